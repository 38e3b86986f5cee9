#include "designer/emailpanel.h"

#include "designer/ftpreview.h"
#include "foundation/bigini.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/hourglass.h"
#include "platform/mapi.h"
#include "platform/numconv.h"
#include "platform/pascaldate.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/smtp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace karvo {

namespace {

// Section of Email2.ini. Open reads the keys Server, Port, Sender and User that BtnEmailOKClick
// writes, so a key must be renamed in both.
const QString kSmtp = QStringLiteral("SMTP");
const QString kAccounts = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts");
const QString kCaption = QStringLiteral("E-mail");

QLabel* Label(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    // With Qt's default AutoText a text that looks like HTML would be rendered as rich text; the
    // attachment label shows a file name, which must appear literally.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

QLineEdit* Edit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

// Grey and left out of the Tab order, but editable.
void MakeRouteBox(QLineEdit* edit)
{
    edit->setFocusPolicy(Qt::ClickFocus);
    // Works on a copy of the palette and changes the Base role alone, so text and selection
    // colours stay as they were.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
    edit->setPalette(palette);
}

// Has no default branch: a value outside the five cases gives a null string, which SendSmtp would
// hand to ShowMessage as it is.
QString EventText(SmtpEvent event)
{
    switch (event) {
    case SmtpEvent::InvalidHost: return QStringLiteral("E-mal kapcsolodási hiba (Invalid Host)");
    case SmtpEvent::ConnectionFailed: return QStringLiteral("E-mal kapcsolodási hiba (Connecton Failure)");
    case SmtpEvent::Failure: return QStringLiteral("E-mal kapcsolodási hiba (Failure)");
    case SmtpEvent::AttachmentNotFound: return QStringLiteral("E-mail bejelentkezés hibás (Authetication not found)");
    case SmtpEvent::AuthenticationFailed: return QStringLiteral("E-mail bejelentkezés hibás (Authentication failed)");
    }
    return {};
}

void MailBox(const QString& caption, const QString& text)
{
    ShowMessageBox({caption, text, DialogIcon::None, OkButton, OkButton});
}

} // namespace

// Creates the children with the panel as parent, so Qt deletes them with it and the raw member
// pointers need no delete. Positions are fixed pixels within the 560 by 420 frame; no layout moves
// them.
TEmailPanel::TEmailPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelEmail"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setGeometry(20, 10, 560, 420);

    Label11 = Label(this, QStringLiteral("Lista küldése E-mail -ben"), {8, 6, 400, 22});
    Label11->setObjectName(QStringLiteral("Label11"));
    QFont bold = Label11->font();
    bold.setBold(true);
    Label11->setFont(bold);

    Label(this, QStringLiteral("SMTP  Host:"), {8, 36, 80, 22});
    EditSMTPHost = Edit(this, QStringLiteral("EditSMTPHost"), {90, 36, 200, 22});
    Label(this, QStringLiteral("Port:"), {300, 36, 40, 22});
    EditSMTPPort = Edit(this, QStringLiteral("EditSMTPPort"), {340, 36, 60, 22});
    Label(this, QStringLiteral("Login:"), {8, 64, 80, 22});
    EditSMTPlogin = Edit(this, QStringLiteral("EditSMTPlogin"), {90, 64, 200, 22});
    Label(this, QStringLiteral("Sender:"), {300, 64, 50, 22});
    EditSMTPsender = Edit(this, QStringLiteral("EditSMTPsender"), {350, 64, 200, 22});
    // These boxes come first in creation order, which is Qt's default Tab order. Click-only focus
    // makes Tab pass them by, so it runs from recipient to subject, body and buttons.
    for (QLineEdit* box : {EditSMTPHost, EditSMTPPort, EditSMTPlogin, EditSMTPsender})
        MakeRouteBox(box);

    Label(this, QStringLiteral("Cimzett:"), {8, 100, 80, 22});
    EditCimzett = Edit(this, QStringLiteral("EditCimzett"), {90, 100, 460, 22});
    Label(this, QStringLiteral("Tárgy:"), {8, 128, 80, 22});
    Edittargy = Edit(this, QStringLiteral("Edittargy"), {90, 128, 460, 22});
    Label(this, QStringLiteral("Levél szövege:"), {8, 156, 120, 22});
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 180, 542, 160);
    // Tab moves on from the body to the send button instead of inserting a tab character.
    Memo1->setTabChangesFocus(true);
    LabelMelleklet = Label(this, QString(), {8, 346, 542, 22});
    LabelMelleklet->setObjectName(QStringLiteral("LabelMelleklet"));

    BtnEmailOK = new QPushButton(QStringLiteral("Küldés"), this);
    BtnEmailOK->setObjectName(QStringLiteral("BtnEmailOK"));
    BtnEmailOK->setGeometry(140, 378, 110, 30);
    BtnEmailOK->setDefault(true);
    BtnEmailcancel = new QPushButton(QStringLiteral("&Mégsem"), this);
    BtnEmailcancel->setObjectName(QStringLiteral("BtnEmailcancel"));
    BtnEmailcancel->setGeometry(260, 378, 110, 30);
    // Without this, focus on the cancel button in a dialog would make it the one that Return
    // presses, in place of the send button.
    BtnEmailcancel->setAutoDefault(false);
    // Hidden explicitly, so showing the parent does not bring the panel up; Open does that.
    setVisible(false);
}

// Joins the two parts without a separator, so m_folder must end in one: "C:\temp\" gives
// "C:\temp\Email2.ini".
QString TEmailPanel::Email2File() const
{
    return m_folder + QStringLiteral("Email2.ini");
}

void TEmailPanel::Open(const TFtPreview& engine, const QString& pdfPath, const QString& extraAttachment)
{
    m_folder = engine.PreviewFolder;
    m_pdfPath = pdfPath;
    m_extraAttachment = extraAttachment;
    Edittargy->setText(engine.ReportTitle);
    EditCimzett->setText(engine.ReportEmail);
    LabelMelleklet->setText(engine.PageCount() > 0 ? QStringLiteral("Melléklet: ") + ExtractFileName(pdfPath)
                                                   : QString());
    Memo1->setPlainText(QStringLiteral(" \n") + engine.ReportTitle + QStringLiteral(" a mellékletben található.\n \n")
                        + DateToStr(Today()));
    // These values must be set before ReadRegistryAccount, which may return early and leave some
    // of them in place.
    EditSMTPHost->setText(QStringLiteral("MAPI"));
    EditSMTPPort->setText(QStringLiteral("25"));
    EditSMTPsender->clear();
    EditSMTPlogin->setText(QStringLiteral("postmaster"));
    ReadRegistryAccount();
    DeleteFileResolved(QStringLiteral("Email.ini"));
    {
        // Port, Sender and User fall back to the text already in their boxes, so a registry port
        // of 587 stays when the file has no Port key. Server falls back to "MAPI" instead: a host
        // found in the registry does not by itself select SMTP.
        TBigIniFile ini(Email2File());
        EditSMTPHost->setText(ini.ReadString(kSmtp, QStringLiteral("Server"), QStringLiteral("MAPI")));
        EditSMTPPort->setText(ini.ReadString(kSmtp, QStringLiteral("Port"), EditSMTPPort->text()));
        EditSMTPsender->setText(ini.ReadString(kSmtp, QStringLiteral("Sender"), EditSMTPsender->text()));
        EditSMTPlogin->setText(ini.ReadString(kSmtp, QStringLiteral("User"), EditSMTPlogin->text()));
    }
    StampPrintTime(m_folder);
    setVisible(true);
    // Lifts the panel above sibling widgets that share its area of the window.
    raise();
    EditCimzett->setFocus();
}

void TEmailPanel::ReadRegistryAccount()
{
    // The first account's values in order; the first one missing ends it.
    const QStringList accounts = RegistrySubkeys(kAccounts);
    if (accounts.isEmpty())
        return;
    const QString account = kAccounts + u'\\' + accounts.first();
    // Written before the port is checked, so an account without a usable port changes the host box
    // but leaves port, sender and login as Open set them.
    EditSMTPHost->setText(RegistryReadString(account, QStringLiteral("SMTP Server")));
    bool found = false;
    const QString port = RegistryReadString(account, QStringLiteral("SMTP Port"), {}, &found);
    bool whole = false;
    // Accepts " 25 " as 25; "25x" or an empty value is not a whole number and ends the reading.
    const int number = port.trimmed().toInt(&whole);
    if (!found || !whole)
        return;
    EditSMTPPort->setText(QString::number(number));
    EditSMTPsender->setText(RegistryReadString(account, QStringLiteral("SMTP Email Address")));
    EditSMTPlogin->setText(RegistryReadString(account, QStringLiteral("SMTP User")));
}

// Saves the route before sending, so it is remembered even when the send fails. The inner block
// ends the hourglass before a message box can open.
void TEmailPanel::BtnEmailOKClick()
{
    {
        HourglassCursor hourglass;
        TBigIniFile ini(Email2File());
        ini.WriteString(kSmtp, QStringLiteral("Server"), EditSMTPHost->text());
        ini.WriteString(kSmtp, QStringLiteral("Port"), EditSMTPPort->text());
        ini.WriteString(kSmtp, QStringLiteral("Sender"), EditSMTPsender->text());
        ini.WriteString(kSmtp, QStringLiteral("User"), EditSMTPlogin->text());
        ini.UpdateFile();
    }
    // The comparison ignores case, so "mapi" also selects the desktop's mail program; other text
    // is taken as an SMTP host name.
    if (EditSMTPHost->text().toUpper() != u"MAPI")
        SendSmtp();
    else
        SendMapi();
    // Reached after a failed send as well, once its message box is closed; Closed then runs for
    // either result.
    BtnEmailcancelClick();
}

void TEmailPanel::SendSmtp()
{
    SmtpAccount account;
    account.host = EditSMTPHost->text();
    // Not a number: the error display says so in the user's words and nothing is sent.
    try {
        account.port = StrToInt(EditSMTPPort->text());
    } catch (const ConversionError&) {
        throw ConversionError(
            QStringLiteral("'%1' nem érvényes portszám, a levél nem ment el.").arg(EditSMTPPort->text()));
    }
    // The login names this client to the server; no password is kept, so
    // the server is not asked to authenticate.
    account.heloName = EditSMTPlogin->text();
    MailMessage message;
    message.from = EditSMTPsender->text();
    message.to = EditCimzett->text();
    message.subject = Edittargy->text();
    message.body = Memo1->toPlainText();
    message.attachments.append({m_pdfPath, {}});
    if (!m_extraAttachment.isEmpty() && FileExistsResolved(m_extraAttachment))
        message.attachments.append({m_extraAttachment, {}});
    SmtpResult result;
    {
        HourglassCursor hourglass;
        result = SendSmtpMail(account, message, [this](SmtpEvent event) {
            if (ShowMessage)
                ShowMessage(EventText(event));
        });
    }
    if (result.sent)
        MailBox(kCaption, QStringLiteral("Levél elküldve."));
    else
        MailBox(kCaption, QStringLiteral("Nem sikerült a levél elküldése!\r\n") + result.status);
}

void TEmailPanel::SendMapi()
{
    TMAPIMail mail;
    mail.Subject = Edittargy->text();
    mail.Body = Memo1->toPlainText();
    // The recipient box goes in as a single entry; several addresses typed there are not split.
    mail.Recipients = QStringList{EditCimzett->text()};
    mail.Attachments = QStringList{m_pdfPath};
    // Runs parallel to Attachments: the name at an index belongs to the path at the same index, so
    // both lists must grow together.
    mail.AttachmentNames = QStringList{ExtractFileName(m_pdfPath)};
    // A successful send shows no box here, unlike SendSmtp, which reports both results.
    if (!mail.Send())
        MailBox(QStringLiteral("FIGYELEM!"),
            QStringLiteral("A levél nem lett elküldve!\r\nERROR:") + MapiErrorText(mail.ResultCode)
                + QStringLiteral(" \r\nEllenörizze a Beállitások/vezérlőpult/internetbeállitások -ban az E-mail "
                                 "beállitásokat\r\nés az OutlokExpressben a beállitásokat\r\nés az INTERNET "
                                 "kapcsolatot\r\nA küldendő listafile:")
                + m_pdfPath);
}

// Serves as the common exit for cancelling and sending. The panel is hidden first, so it is
// already gone when Closed lets the window rearrange itself.
void TEmailPanel::BtnEmailcancelClick()
{
    setVisible(false);
    if (Closed)
        Closed();
}

} // namespace karvo
