#pragma once

#include <QLineEdit>
#include <QString>

namespace karvo {

// The amount field: a right-aligned edit that keeps a float value and shows it
// through a display format. It takes digits, "-" and the decimal separator
// ("," becomes "."); "c" clears it, "k" opens the calculator. Leaving it
// converts the text; a text that is no number gives "Hibás szám" and the old
// value stays.
class TCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCurrencyEdit(QWidget* parent = nullptr);

    double Value() const { return m_value; }
    void SetValue(double value);
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format);
    // Counts: only whole numbers from 0. The sign and the decimal separator
    // are not taken; a pasted negative number or fraction is "Hibás szám";
    // an empty count is 0.
    bool WholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool whole) { m_wholeNumbers = whole; }
    // The last conversion on leaving failed.
    bool ConversionFailed() const { return m_conversionFailed; }

signals:
    void OnEnter();
    void OnExit(); // only after a text that converted

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowValue();
    void OpenCalculator();
    void ConvertOnLeaving();

    double m_value = 0;
    QString m_displayFormat = QStringLiteral(",0.00;-,0.00");
    bool m_conversionFailed = false;
    bool m_entered = false;
    bool m_wholeNumbers = false;
};

} // namespace karvo
