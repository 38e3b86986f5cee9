/*
 * Builds a MIME message with attachments and sends it to one recipient through libcurl's SMTP
 * client. SendSmtpMail checks the account and the addresses first, then has BuildMimeMessage put
 * the whole message together in memory, and only then opens a connection. During the transfer
 * ReadMessage feeds that buffer to libcurl while KeepServerReplies collects what the server
 * answers. A failure ends in a status text and, when a callback was given, one event; success
 * raises no event and returns the server's last reply.
 */
#include "platform/smtp.h"

#include "platform/errors.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace karvo {

namespace {

void InitialiseCurl()
{
    // curl_global_init must run before other libcurl use and may not be safe to call from several
    // threads at once, so call_once lets a single caller run it while others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsPlainAscii(const QString& text)
{
    // Control characters and DEL fail the test as well, so a text with a tab in it is sent
    // encoded.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray Base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray result;
    // Room for the text, two bytes for each full line and two for a last short one. 100 bytes
    // encode to 136 characters in lines of 76 and 60, and 136 + 2 + 2 = 140 is exactly what they
    // take.
    result.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        result += encoded.mid(at, 76);
        result += "\r\n";
    }
    return result;
}

QByteArray ReadAttachment(const QString& path)
{
    QFile file(ResolvePath(path));
    // The error carries the path as the caller gave it, not the resolved one. ENOENT stands in
    // when the failed open left no errno.
    if (!file.open(QIODevice::ReadOnly))
        throw InOutError(RunTimeFileErrorCode(errno ? errno : ENOENT, path), CannotReadText(path));
    return file.readAll();
}

QByteArray ContentType(const QString& name)
{
    return name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? QByteArrayLiteral("application/pdf")
                                                                      : QByteArrayLiteral("application/octet-stream");
}

// A quoted header parameter: plain ASCII as it stands (quotes and
// backslashes dropped), anything else as an encoded word.
QByteArray QuotedParameter(const QString& text)
{
    QString plain = text;
    plain.remove(u'"').remove(u'\\');
    return '"' + EncodedHeaderText(plain) + '"';
}

QByteArray DateHeader(const QDateTime& date)
{
    // The C locale keeps day and month names English, as mail headers require, whatever the user's
    // language. The time is turned into UTC first, which makes the fixed +0000 true: 14:05 at two
    // hours ahead becomes 12:05.
    return QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000";
}

// The read position of one transfer. The bytes are not owned and must outlive the transfer.
struct UploadState {
    const QByteArray* bytes;
    qsizetype sent = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* state = static_cast<UploadState*>(user);
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(state->bytes->size() - state->sent);
    // Copies no more than libcurl's buffer holds. With 100000 bytes to send and room for 65536,
    // the calls return 65536 and then 34464; a further call returns 0, which libcurl takes as the
    // end of the data.
    const size_t chunk = std::min(room, left);
    std::memcpy(buffer, state->bytes->constData() + state->sent, chunk);
    state->sent += static_cast<qsizetype>(chunk);
    return chunk;
}

// The refusal is kept apart because a later reply overwrites last and would hide the reason for
// the failure.
struct ServerReplies {
    QString last;
    QString firstRefusal; // the first 4xx or 5xx reply
};

// Keeps the server's replies only: what the client sends may hold the
// login, so it is never looked at.
int KeepServerReplies(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // libcurl also passes its own notes and the outgoing data to this callback; only incoming
    // reply lines get past this test.
    if (type == CURLINFO_HEADER_IN) {
        auto* replies = static_cast<ServerReplies*>(user);
        const QString line = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
        if (!line.isEmpty())
            replies->last = line;
        if (replies->firstRefusal.isEmpty() && (line.startsWith(u'4') || line.startsWith(u'5')))
            replies->firstRefusal = line;
    }
    return 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool IsValidHostName(const QString& host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    // The first pattern takes names and IPv4 addresses that begin and end with a letter or digit.
    // An address such as ::1 fails it and needs the second, which counts only when there is a
    // colon. Characters such as / and @, which would change the meaning of the URL built from the
    // host, match neither.
    return name.match(host).hasMatch() || (host.contains(u':') && ipv6.match(host).hasMatch());
}

SmtpEvent EventOf(CURLcode code)
{
    // A timeout is reported as a failed connection even if the server had already answered
    // something. Codes without a case of their own become the general Failure.
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST: return SmtpEvent::InvalidHost;
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR: return SmtpEvent::ConnectionFailed;
    case CURLE_LOGIN_DENIED: return SmtpEvent::AuthenticationFailed;
    default: return SmtpEvent::Failure;
    }
}

QString ClientErrorText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("Az SMTP kiszolgáló neve nem található.");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Az SMTP kiszolgáló nem érhető el.");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Az SMTP kiszolgáló nem válaszolt időben.");
    case CURLE_LOGIN_DENIED: return QStringLiteral("Az SMTP kiszolgáló elutasította a bejelentkezést.");
    default: return QString::fromUtf8(curl_easy_strerror(code));
    }
}

} // namespace

bool IsSingleMailAddress(const QString& address)
{
    // Nothing that a mail URI or a header could read as more than one address.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._+\\-]+@[A-Za-z0-9.\\-]+$"));
    return !address.startsWith(u'-') && !address.contains(QStringLiteral(".."))
           && pattern.match(address).hasMatch() && !address.endsWith(u'.');
}

QByteArray EncodedHeaderText(const QString& text)
{
    if (IsPlainAscii(text))
        return text.toLatin1();
    // Encoded words of at most 75 characters, whole characters in each.
    QByteArray result;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Mail readers drop the white space between two neighbouring encoded words, so this
        // folding adds no blank to the text.
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype at = 0; at < text.size();) {
        // A surrogate pair is converted as one unit; half of it alone has no valid UTF-8 form.
        const qsizetype length = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(at, length).toUtf8();
        // Base64 turns every started group of 3 bytes into 4 characters, so 45 bytes make 60 and
        // still fit, while a 46th would make 64 and starts a new word. With 10 characters before
        // and 2 after, a word is at most 72 long.
        if ((chunk.size() + character.size() + 2) / 3 * 4 > 60)
            flush();
        chunk += character;
        at += length;
    }
    flush();
    return result;
}

QByteArray MessageId(const MailMessage& message, const QDateTime& date)
{
    // The sender's domain names the message; without a sender, this machine.
    QByteArray domain = message.from.section(u'@', 1).toLatin1();
    if (domain.isEmpty()) {
        for (const char c : HostComputerName().toLatin1()) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')
                domain += c;
        }
    }
    if (domain.isEmpty())
        domain = "localhost";
    // 64 random bits and the time in milliseconds, both in base 36, keep two messages from sharing
    // an id.
    return '<' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '.'
        + QByteArray::number(date.toMSecsSinceEpoch(), 36) + "@" + domain + '>';
}

// Puts the headers, the text part and one part per attachment into a single buffer. The addresses
// go into the headers as they are, so they must have been checked before, as SendSmtpMail does. An
// attachment that cannot be opened ends the build with an InOutError.
QByteArray BuildMimeMessage(const MailMessage& message, const QDateTime& date, const QByteArray& boundary)
{
    QByteArray mime;
    mime += "Date: " + DateHeader(date) + "\r\n";
    mime += "Message-ID: " + MessageId(message, date) + "\r\n";
    if (!message.from.isEmpty())
        mime += "From: <" + message.from.toLatin1() + ">\r\n";
    mime += "To: <" + message.to.toLatin1() + ">\r\n";
    mime += "Subject: " + EncodedHeaderText(message.subject) + "\r\n";
    mime += "MIME-Version: 1.0\r\n";
    // The quotes are needed because the boundary contains =, which a bare parameter value may not.
    mime += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    mime += "\r\n";
    mime += "--" + boundary + "\r\n";
    mime += "Content-Type: text/plain; charset=UTF-8\r\n";
    mime += "Content-Transfer-Encoding: base64\r\n\r\n";
    QString body = message.body;
    // Line ends are first brought down to LF and then all raised to CR LF. Without the first step
    // an existing CR LF would become CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    mime += Base64Lines(body.toUtf8());
    for (const MailAttachment& attachment : message.attachments) {
        const QString name =
            attachment.displayName.isEmpty() ? ExtractFileName(attachment.path) : attachment.displayName;
        const QByteArray bytes = ReadAttachment(attachment.path);
        mime += "--" + boundary + "\r\n";
        mime += "Content-Type: " + ContentType(name) + "; name=" + QuotedParameter(name) + "\r\n";
        mime += "Content-Transfer-Encoding: base64\r\n";
        mime += "Content-Disposition: attachment; filename=" + QuotedParameter(name) + "\r\n\r\n";
        // Base64 has no hyphen in its alphabet, so no content line can be mistaken for a boundary
        // line.
        mime += Base64Lines(bytes);
    }
    // The two hyphens after the boundary mark the end of the last part.
    mime += "--" + boundary + "--\r\n";
    return mime;
}

// Runs its checks from cheap to costly, so wrong input or an unreadable attachment is reported
// before any connection is made. The call blocks until the transfer has ended.
SmtpResult SendSmtpMail(const SmtpAccount& account, const MailMessage& message,
                        const std::function<void(SmtpEvent)>& onEvent, int timeoutSeconds)
{
    // Each failure of the checks and the transfer leaves through here, so the callback hears of it
    // before the result is returned.
    const auto fail = [&](SmtpEvent event, const QString& status) {
        if (onEvent)
            onEvent(event);
        return SmtpResult{false, status};
    };
    const QString host = account.host.trimmed();
    if (host.isEmpty() || !IsValidHostName(host))
        return fail(SmtpEvent::InvalidHost, QStringLiteral("Hibás SMTP kiszolgálónév: ") + account.host);
    if (account.port <= 0 || account.port > 65535)
        return fail(SmtpEvent::InvalidHost, QStringLiteral("Hibás SMTP port: ") + QString::number(account.port));
    if (!IsSingleMailAddress(message.to))
        return fail(SmtpEvent::Failure, QStringLiteral("Hibás címzett: ") + message.to);
    if (!message.from.isEmpty() && !IsSingleMailAddress(message.from))
        return fail(SmtpEvent::Failure, QStringLiteral("Hibás feladó: ") + message.from);
    if (HasLineBreak(message.subject))
        return fail(SmtpEvent::Failure, QStringLiteral("A tárgy nem tartalmazhat sortörést."));
    static const QRegularExpression heloPattern(QStringLiteral("^[A-Za-z0-9.\\-_]*$"));
    // A name with other characters is dropped and the mail still goes out; libcurl then picks the
    // name it greets the server with.
    const QString helo = heloPattern.match(account.heloName).hasMatch() ? account.heloName : QString();

    const QByteArray boundary =
        "=_karvo_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray mime;
    try {
        mime = BuildMimeMessage(message, QDateTime::currentDateTime(), boundary);
    } catch (const InOutError& error) {
        // The event is AttachmentNotFound whatever kept the file from being opened, a missing
        // permission included; the text tells more.
        return fail(SmtpEvent::AttachmentNotFound, error.message());
    }

    InitialiseCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(SmtpEvent::Failure, QStringLiteral("Az SMTP kapcsolat nem készíthető el."));
    const bool ipv6 = host.contains(u':');
    const QByteArray url = (account.port == 465 ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://"))
                           + (ipv6 ? '[' + host.toLatin1() + ']' : host.toLatin1()) + ':'
                           + QByteArray::number(account.port) + '/' + helo.toLatin1();
    // Without a sender this is <>, the empty return path of SMTP.
    const QByteArray from = '<' + message.from.toLatin1() + '>';
    std::unique_ptr<curl_slist, SlistDeleter> recipients(
        curl_slist_append(nullptr, ('<' + message.to.toLatin1() + '>').constData()));
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    UploadState upload{&mime};
    ServerReplies replies;
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    // With only one of the two filled in, no login is set.
    if (!user.isEmpty() && !password.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // Knowing the size beforehand lets libcurl announce it to a server that supports this, which
    // can then refuse too large a mail early.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeoutSeconds));
    // Less than one byte per second for timeoutSeconds ends the transfer. There is no limit on the
    // total time, so a large mail on a slow line can finish as long as it keeps moving.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &KeepServerReplies);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds the reply keeper only

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK)
        return {true, replies.last};
    QString status = ClientErrorText(code);
    const bool serverSpoke = code != CURLE_COULDNT_CONNECT && code != CURLE_COULDNT_RESOLVE_HOST;
    const QString reply = replies.firstRefusal.isEmpty() ? replies.last : replies.firstRefusal;
    // A server's own words win over the client's text. "550 No such user" is shown as the refusal,
    // whereas a timeout after "354 Go ahead" keeps the timeout text and adds that reply in
    // brackets.
    if (serverSpoke && !reply.isEmpty())
        status = reply.startsWith(u'5') || reply.startsWith(u'4')
                     ? QStringLiteral("A kiszolgáló elutasította: ") + reply
                     : status + QStringLiteral(" (") + reply + u')';
    return fail(EventOf(code), status);
}

} // namespace karvo
