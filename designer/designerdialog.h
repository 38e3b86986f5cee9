#pragma once

#include <QDialog>
#include <QSpinBox>

#include <functional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace karvo {

// A whole number within a range, with up-down arrows. A value outside the
// range is shown as the nearest bound; one the operator did not touch is
// handed back as it was, so confirming a dialog never rewrites it.
class TNumberBox : public QSpinBox {
    Q_OBJECT
public:
    TNumberBox(int minimum, int maximum, QWidget* parent);

    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    void SetNumber(int value);
    // The shown value after an edit, else the value given to SetNumber.
    int Number() const;
    bool InRange() const;
    bool Touched() const { return m_touched; }

    void stepBy(int steps) override;

private:
    int m_minimum;
    int m_maximum;
    int m_original = 0;
    bool m_touched = false;
    bool m_setting = false;
};

// The frame every dialog of the designer shares: F9 presses its OK button,
// F10, F11 and F12 start the calculator, the calendar and a terminal, Enter
// moves on (CR_TAB 1) or confirms (CR_TAB 2), F2 acts as the Down arrow, and
// minimising it minimises the program.
class TDesignerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDesignerDialog(QWidget* parent);

    // Where the dialog's warnings go: the designer's timed message window.
    std::function<void(const QString&)> ShowWarning;
    QPushButton* OkButton = nullptr;

    // Warns (and gives false) when a number box holds a value out of range.
    bool CheckNumbers(std::initializer_list<TNumberBox*> boxes, std::initializer_list<QString> labels);
    // The border width to keep: the box's number, except that a ticked
    // border whose kept width draws nothing takes the width the box shows.
    static int BorderWidth(const QCheckBox* ticked, const TNumberBox* width);

protected:
    QPushButton* MakeButton(const QString& name, const QString& text, const QRect& geometry);
    TNumberBox* MakeNumber(const QString& name, int minimum, int maximum, const QRect& geometry);
    QLabel* MakeLabel(const QString& text, const QRect& geometry);
    void Warn(const QString& text) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool KeyDown(QKeyEvent* key);
};

} // namespace karvo
