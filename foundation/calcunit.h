#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace karvo {

// The small chain calculator of the amount fields ("Számológép"): an entry
// line, a paper tape and a memory. It works strictly from left to right.
// Closing with Accepted ("B") means the text of Edit1 is the result.
class TFormCalculator : public QDialog {
    Q_OBJECT
public:
    explicit TFormCalculator(QWidget* owner);

    QString ResultText() const;

    double Accumulator() const { return m_accumulator; }
    double Memory() const { return m_memory; }
    QChar PendingOperator() const { return m_operator; }

    // The handlers of the buttons and the entry line.
    void FormActivate();
    void DigitClick(QPushButton* button);
    void OperatorClick(QPushButton* button);
    void Button24Click(); // "="
    void Button11Click(); // "+/-"
    void Button21Click(); // "C"
    void Button16Click(); // "AC"
    void Button25Click(); // "MC"
    void Button2Click();  // "MR"
    void Button3Click();  // "M-"
    void Button4Click();  // "M+"
    void Button1Click();  // result
    void BitBtn1Click();  // close
    void Edit1KeyUp();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* AddButton(const QString& name, const QString& caption, const QString& hint,
                           int column, int row);
    void Evaluate();
    void AddTapeLine(const QString& line);
    void SelectLastTapeLine();
    void AfterButton();

    QLineEdit* m_edit1 = nullptr;
    QListWidget* m_listBox1 = nullptr;
    QLabel* m_label1 = nullptr;
    QPushButton* m_plus = nullptr;
    QPushButton* m_minus = nullptr;
    QPushButton* m_times = nullptr;
    QPushButton* m_divide = nullptr;

    double m_accumulator = 0;
    double m_memory = 0;
    QChar m_operator = u'+';
    // The result "=" left in Edit1; an operator pressed on it takes it as it
    // stands instead of applying the pending operator to it once more.
    QString m_resultShown;
};

} // namespace karvo
