#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace karvo {

// The SMTP component: one message with file attachments, sent over libcurl
// (STARTTLS when the server offers it, implicit TLS on port 465, AUTH only
// when a user name and a password are both given). The password never
// reaches a status text or a trace.
struct SmtpAccount {
    QString host;
    int port = 25;
    QString heloName; // the name given with EHLO; empty: libcurl's own
    QString user;
    QString password;
};

struct MailAttachment {
    QString path;
    QString displayName; // empty: the path's file-name part
};

struct MailMessage {
    QString from; // one address, may be empty (null sender)
    QString to;   // one address
    QString subject;
    QString body; // lines ended by LF or CR LF
    QList<MailAttachment> attachments;
};

// What went wrong, as the component's events name it.
enum class SmtpEvent { InvalidHost, ConnectionFailed, Failure, AttachmentNotFound, AuthenticationFailed };

struct SmtpResult {
    bool sent = false;
    QString status; // the last server reply or the client's error text
};

// Sends synchronously; `onEvent` hears each failure as it happens. Refuses
// (without connecting) an address that is not one plain address and a
// subject holding a line break, so outside texts cannot add recipients or
// headers, and an attachment it cannot read (AttachmentNotFound). Connecting
// and each server reply wait at most `timeoutSeconds`.
SmtpResult SendSmtpMail(const SmtpAccount& account, const MailMessage& message,
                        const std::function<void(SmtpEvent)>& onEvent = {}, int timeoutSeconds = 30);

// One plain address "local@domain": letters, digits and "._+-" only, so no
// blank, separator, quote, URI character or line break; not starting with "-".
bool IsSingleMailAddress(const QString& address);

// A new message's identifier: "<" unique "@" the sender's domain ">".
QByteArray MessageId(const MailMessage& message, const QDateTime& date);
// The message as sent: headers (a Message-ID among them), a UTF-8 base64
// text part and a base64 part per attachment. A file that cannot be read raises an input/output error.
QByteArray BuildMimeMessage(const MailMessage& message, const QDateTime& date, const QByteArray& boundary);
// An RFC 2047 encoded word (UTF-8, base64) when `text` is not plain ASCII.
QByteArray EncodedHeaderText(const QString& text);

} // namespace karvo
