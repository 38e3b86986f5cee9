#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace karvo {

class TFtPreview;

// The preview's e-mail panel: recipient, subject and body from the report,
// the mail route (an SMTP server, or "MAPI" for the desktop's mail program)
// remembered in "Email2.ini" of the preview folder.
class TEmailPanel : public QFrame {
    Q_OBJECT
public:
    explicit TEmailPanel(QWidget* parent);

    QLabel* Label11;
    QLineEdit *EditSMTPHost, *EditSMTPPort, *EditSMTPlogin, *EditSMTPsender;
    QLineEdit *EditCimzett, *Edittargy;
    QPlainTextEdit* Memo1;
    QLabel* LabelMelleklet;
    QPushButton *BtnEmailOK, *BtnEmailcancel;

    // Timed messages (the SMTP events).
    std::function<void(const QString&)> ShowMessage;
    // The panel is done (sent or cancelled): the window gives its bars back.
    std::function<void()> Closed;

    // Fills the panel for the report whose PDF is `pdfPath` (in the preview
    // folder); `extraAttachment` is the command line's fifth argument.
    void Open(const TFtPreview& engine, const QString& pdfPath, const QString& extraAttachment);
    void BtnEmailOKClick();
    void BtnEmailcancelClick();

    QString PdfPath() const { return m_pdfPath; }

private:
    void ReadRegistryAccount();
    void SendSmtp();
    void SendMapi();
    QString Email2File() const;

    QString m_folder;
    QString m_pdfPath;
    QString m_extraAttachment;
};

} // namespace karvo
