#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace karvo {

// The one-line prompt of the preview's search and go-to-page.
class TFormSpecInput : public QDialog {
    Q_OBJECT
public:
    // The cancel button's result; only OK hands the text back.
    static constexpr int kResultIgnore = 5;

    explicit TFormSpecInput(QWidget* parent = nullptr);

    QLabel* LabelPrompt;
    QLineEdit* Edit1;
    QPushButton* BtnOK;
    QPushButton* BtnMegsem;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The text typed, or an empty text when the prompt was not closed with OK.
QString SpecInput(const QString& caption, const QString& prompt, const QString& defaultText);

} // namespace karvo
