#pragma once

#include "platform/formevents.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace karvo {

// The cash book's own message window: two or three lines in bold on the
// error colours, a close button, Yes/No for questions, a button that ends
// the program, help, and F10/F11 for the calculator and the calendar.
class TFormUzeno : public QDialog {
public:
    explicit TFormUzeno(QWidget* parent = nullptr);
    ~TFormUzeno() override;

    QPlainTextEdit* Memo1;
    QPushButton* BtnOK;
    QPushButton* BtnYes;
    QPushButton* BtnNo;
    QPushButton* BtnClose;
    QPushButton* BtnSugo;

    void SetLines(const QStringList& lines);

protected:
    void FormActivate();
    void FormKeyDown(FormKey& key);
    void FormKeyUp(FormKey& key);
    void BtnCloseClick();

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_keySeen = false;
};

// A message of two lines. The exit button shows only when ERRORMSGHALT is "I".
void ShowMessageForm(const QString& line1, const QString& line2);
// A question of three lines under `caption`; true when answered Yes.
bool AskYesNo(const QString& line1, const QString& line2, const QString& line3, const QString& caption);

} // namespace karvo
