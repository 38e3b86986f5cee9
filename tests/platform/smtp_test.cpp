/*
 * Sends mail over loopback connections and checks both ends: the result, status text and events
 * the caller gets, and the envelope, headers and decoded parts the test server received. A failed
 * send must report exactly one event naming its kind, a successful one none. Bad addresses,
 * subjects and attachments have to stop a message before any connection, which is shown by what
 * the server did not receive or by a port where nobody listens. The message identifier, the MIME
 * text and the address check are also tested by direct calls.
 */
#include "platform/smtp.h"

#include "platform/errors.h"
#include "tests/support/smtpserver.h"
#include "tests/support/testsupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace karvo;
using karvo::test::LocalSmtpServer;
using karvo::test::ReadFileBytes;
using karvo::test::TempFolder;

namespace {

// 40 rounds of all 256 values give 10240 bytes. Zero bytes, line ends and values above 127 all
// occur, and the data fill many encoded lines, so an encoding that cuts or changes any of them
// shows in the comparison.
QByteArray EveryByte()
{
    QByteArray bytes;
    for (int round = 0; round < 40; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    return bytes;
}

// Keeps the events in the order they came beside the result, so a test can compare the whole list
// at once.
struct Sent {
    SmtpResult result;
    std::vector<SmtpEvent> events;
};

// The callback writes into the local variable by reference, so it may be called only while
// SendSmtpMail runs.
Sent Send(int port, const MailMessage& message)
{
    Sent sent;
    SmtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = port;
    account.heloName = QStringLiteral("postmaster");
    sent.result = SendSmtpMail(account, message, [&](SmtpEvent event) { sent.events.push_back(event); });
    return sent;
}

QString Text(const QString& path)
{
    return QString::fromUtf8(ReadFileBytes(path));
}

} // namespace

TEST(Smtp, DeliversTheMessageWithItsAttachmentsToARealServer)
{
    TempFolder inbox;
    LocalSmtpServer server(QStringLiteral("Capture"), inbox.path());
    ASSERT_TRUE(server.running());
    // The sources lie in a folder of their own, so they cannot be taken for what the server stored
    // in the inbox.
    TempFolder files;
    const QByteArray pdf = EveryByte();
    karvo::test::WriteFileBytes(files.file(QStringLiteral("penztarjelento.pdf")), pdf);
    karvo::test::WriteFileBytes(files.file(QStringLiteral("extra.txt")), "line one\r\nline two\r\n");

    MailMessage message;
    message.from = QStringLiteral("penztar@ceg.test");
    message.to = QStringLiteral("konyvelo@iroda.test");
    // Too long for one encoded word, which may have at most 75 characters: the text is over 75
    // bytes even before base64 makes it a third longer. It has to be split and must come back
    // whole, accents included.
    message.subject = QStringLiteral("Pénztárjelentés – 2026. december, a hónap összes bizonylata és egyenlege");
    // Lines of a single space and a last line without a line end are easily trimmed on the way;
    // the stored body must have them unchanged.
    message.body = QStringLiteral(" \r\nPénztárjelentés a mellékletben található.\r\n \r\n2026.12.26");
    // An empty second member sends the file under its own name. The other one replaces it, so
    // extra.txt arrives as jegyzék.txt, a name that needs encoding too.
    message.attachments = {{files.file(QStringLiteral("penztarjelento.pdf")), {}},
                           {files.file(QStringLiteral("extra.txt")), QStringLiteral("jegyzék.txt")}};
    const Sent sent = Send(server.port(), message);
    ASSERT_TRUE(sent.result.sent) << sent.result.status.toStdString();
    EXPECT_TRUE(sent.events.empty());

    QString envelope;
    // The inbox files of message 1 are read only after this wait, when the message has arrived.
    const QByteArray raw = server.waitForMessage(1, &envelope);
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_EQ(envelope, QStringLiteral("FROM penztar@ceg.test\nRCPT konyvelo@iroda.test\n"));
    EXPECT_EQ(Text(inbox.file(QStringLiteral("1.subject"))), message.subject);
    EXPECT_EQ(Text(inbox.file(QStringLiteral("1.body"))),
              QStringLiteral(" \r\nPénztárjelentés a mellékletben található.\r\n \r\n2026.12.26"));
    EXPECT_EQ(ReadFileBytes(inbox.file(QStringLiteral("1.att1"))), pdf);
    EXPECT_EQ(Text(inbox.file(QStringLiteral("1.att1.name"))), QStringLiteral("penztarjelento.pdf"));
    EXPECT_EQ(ReadFileBytes(inbox.file(QStringLiteral("1.att2"))), QByteArray("line one\r\nline two\r\n"));
    EXPECT_EQ(Text(inbox.file(QStringLiteral("1.att2.name"))), QStringLiteral("jegyzék.txt"));
    // Every header line plain ASCII, the subject in encoded words.
    const QByteArray headers = raw.left(raw.indexOf("\r\n\r\n"));
    // A byte above 127 fails whether char is signed or not: 0xC3, the first byte of é, is negative
    // and below 0x20 when signed, and 195 and above 0x7f when unsigned.
    for (char c : headers)
        EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7f));
    EXPECT_TRUE(headers.contains("Subject: =?UTF-8?B?"));
    // Identified as every mail program's messages are.
    static const QRegularExpression messageId(QStringLiteral("^Message-ID: <[0-9a-z]+\\.[0-9a-z]+@ceg\\.test>$"),
                                              QRegularExpression::MultilineOption);
    // The carriage returns go first: $ matches before a line feed, and a carriage return would
    // stand between it and the closing bracket. The part after the @ is the sender's domain.
    EXPECT_TRUE(messageId.match(QString::fromLatin1(headers).remove(u'\r')).hasMatch()) << headers.toStdString();
}

TEST(Smtp, EveryMessageGetsAnIdentifierOfItsOwn)
{
    MailMessage message;
    message.from = QStringLiteral("penztar@ceg.test");
    message.to = QStringLiteral("konyvelo@iroda.test");
    const QDateTime date = QDateTime::currentDateTime();
    // Both calls get the same message and the same date, so the two identifiers cannot differ by
    // the clock given to them.
    const QByteArray first = MessageId(message, date);
    EXPECT_TRUE(first.startsWith('<') && first.endsWith("@ceg.test>")) << first.toStdString();
    EXPECT_NE(MessageId(message, date), first);
    // Without a sender there is no domain to take, and the identifier must not end in an empty
    // one.
    message.from.clear();
    const QByteArray anonymous = MessageId(message, date);
    EXPECT_FALSE(anonymous.contains("@>")) << anonymous.toStdString();
    const QByteArray mime = BuildMimeMessage(message, date, "b");
    // The line end in front makes the search match only at the start of a header line, so this
    // counts headers and not mentions in the text.
    EXPECT_EQ(mime.count("\r\nMessage-ID: <"), 1);
}

TEST(Smtp, ARefusingServerGivesItsReplyAndTheFailureEvent)
{
    LocalSmtpServer server(QStringLiteral("Refuse"));
    ASSERT_TRUE(server.running());
    MailMessage message;
    message.to = QStringLiteral("valaki@ceg.test");
    message.subject = QStringLiteral("Lista");
    const Sent sent = Send(server.port(), message);
    EXPECT_FALSE(sent.result.sent);
    // The server's own code and words follow the Hungarian opening, so the operator can read why
    // it refused.
    EXPECT_EQ(sent.result.status, QStringLiteral("A kiszolgáló elutasította: 550 5.7.1 Relaying denied"));
    EXPECT_EQ(sent.events, std::vector<SmtpEvent>{SmtpEvent::Failure});
}

TEST(Smtp, NoServerListeningIsAConnectionFailure)
{
    MailMessage message;
    message.to = QStringLiteral("valaki@ceg.test");
    // On loopback a port without a listener refuses at once, so this test does not wait for a time
    // limit.
    const Sent sent = Send(karvo::test::UnusedLoopbackPort(), message);
    EXPECT_FALSE(sent.result.sent);
    EXPECT_EQ(sent.result.status, QStringLiteral("Az SMTP kiszolgáló nem érhető el."));
    EXPECT_EQ(sent.events, std::vector<SmtpEvent>{SmtpEvent::ConnectionFailed});
}

TEST(Smtp, AServerThatNeverAnswersTimesOut)
{
    // Listening, but nobody reads or greets.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which makes bind choose a free one; getsockname reads it back for the
    // account.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket without an accept, so the client
    // connects and then waits for a greeting that does not come.
    ASSERT_EQ(::listen(fd, 4), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    SmtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = ntohs(address.sin_port);
    MailMessage message;
    message.to = QStringLiteral("valaki@ceg.test");
    std::vector<SmtpEvent> events;
    // The last argument is the time limit, kept small because the test has to sit it out.
    const SmtpResult result = SendSmtpMail(account, message, [&](SmtpEvent e) { events.push_back(e); }, 1);
    ::close(fd);
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(result.status, QStringLiteral("Az SMTP kiszolgáló nem válaszolt időben."));
    // The same event as for a refused connection; only the status text tells the two apart.
    EXPECT_EQ(events, std::vector<SmtpEvent>{SmtpEvent::ConnectionFailed});
}

TEST(Smtp, AHostNameThatIsNoNameIsAnInvalidHost)
{
    // Besides the empty name and the blank, these are forms that change their meaning inside a
    // URL: x@ would be read as a user name and /evil as a path.
    for (const QString& host : {QString(), QStringLiteral("a b"), QStringLiteral("x@127.0.0.1"),
                                QStringLiteral("127.0.0.1/evil")}) {
        SmtpAccount account;
        account.host = host;
        std::vector<SmtpEvent> events;
        MailMessage message;
        message.to = QStringLiteral("valaki@ceg.test");
        const SmtpResult result = SendSmtpMail(account, message, [&](SmtpEvent e) { events.push_back(e); });
        EXPECT_FALSE(result.sent) << host.toStdString();
        EXPECT_EQ(events, std::vector<SmtpEvent>{SmtpEvent::InvalidHost}) << host.toStdString();
    }
}

TEST(Smtp, AddressesAndSubjectsThatWouldAddRecipientsOrHeadersAreRefusedBeforeConnecting)
{
    TempFolder inbox;
    LocalSmtpServer server(QStringLiteral("Capture"), inbox.path());
    ASSERT_TRUE(server.running());
    struct Case {
        QString from, to, subject;
    };
    const QString good = QStringLiteral("jo@ceg.test");
    // Each row spoils one field and keeps the other two good, so the refusal can come only from
    // that field. A line end would close the SMTP command or header and begin another, a comma or
    // semicolon would make a list of recipients, and a leading dash is read as an option by many
    // command line programs.
    const std::vector<Case> cases = {
        {good, QStringLiteral("a@ceg.test\r\nRCPT TO:<tolvaj@rossz.test>"), QStringLiteral("Lista")},
        {good, QStringLiteral("a@ceg.test, tolvaj@rossz.test"), QStringLiteral("Lista")},
        {good, QStringLiteral("a@ceg.test;tolvaj@rossz.test"), QStringLiteral("Lista")},
        {good, QStringLiteral("<a@ceg.test>"), QStringLiteral("Lista")},
        {good, QStringLiteral("a@ceg.test>\r\nBcc: tolvaj@rossz.test"), QStringLiteral("Lista")},
        {good, QStringLiteral(""), QStringLiteral("Lista")},
        {good, QStringLiteral("-a@ceg.test"), QStringLiteral("Lista")},
        {QStringLiteral("x@ceg.test\r\nRCPT TO:<tolvaj@rossz.test>"), good, QStringLiteral("Lista")},
        {good, good, QStringLiteral("Lista\r\nBcc: tolvaj@rossz.test")},
        {good, good, QStringLiteral("Lista\nBcc: tolvaj@rossz.test")},
    };
    for (const Case& c : cases) {
        MailMessage message;
        message.from = c.from;
        message.to = c.to;
        message.subject = c.subject;
        const Sent sent = Send(server.port(), message);
        EXPECT_FALSE(sent.result.sent) << c.to.toStdString();
        // A refusal by the server gives this event too, so it does not show where the message was
        // stopped; the numbering checked after the loop does.
        EXPECT_EQ(sent.events, std::vector<SmtpEvent>{SmtpEvent::Failure});
    }
    // The first message that reaches the server is the good one after them.
    MailMessage message;
    message.to = good;
    message.subject = QStringLiteral("Lista");
    ASSERT_TRUE(Send(server.port(), message).result.sent);
    QString envelope;
    // Asking for message 1 is the proof: had any of the ten rows been delivered, that number would
    // belong to it and the envelope would differ.
    ASSERT_FALSE(server.waitForMessage(1, &envelope).isEmpty());
    // A missing sender is allowed, unlike a missing recipient, and goes out as the empty address
    // <>.
    EXPECT_EQ(envelope, QStringLiteral("FROM <>\nRCPT jo@ceg.test\n"));
}

TEST(Smtp, AMissingAttachmentIsAFileErrorAndNothingIsSent)
{
    MailMessage message;
    message.to = QStringLiteral("valaki@ceg.test");
    message.attachments = {{QStringLiteral("/nincs/ilyen/lista.pdf"), {}}};
    // Called directly, the builder throws; SendSmtpMail has to turn the same error into a result
    // and an event.
    EXPECT_THROW(BuildMimeMessage(message, QDateTime::currentDateTime(), "b"), InOutError);
    // Nothing listens there: the file is missed before any connection.
    const Sent sent = Send(karvo::test::UnusedLoopbackPort(), message);
    EXPECT_FALSE(sent.result.sent);
    // A connection attempt would have ended in ConnectionFailed here, so this event shows which
    // check came first.
    EXPECT_EQ(sent.events, std::vector<SmtpEvent>{SmtpEvent::AttachmentNotFound});
    EXPECT_TRUE(sent.result.status.contains(QStringLiteral("/nincs/ilyen/lista.pdf")))
        << sent.result.status.toStdString();
}

TEST(Smtp, PlainAddressesPass)
{
    for (const QString& address : {QStringLiteral("a@b.test"), QStringLiteral("kiss.janos+penztar@ceg-iroda.hu"),
                                   QStringLiteral("A_1@X.HU")})
        EXPECT_TRUE(IsSingleMailAddress(address)) << address.toStdString();
    // Each of these breaks one rule: a missing part on either side of the @, a second @, a scheme
    // in front, a query behind, a blank, a letter outside ASCII, or a dot at the end.
    for (const QString& address : {QStringLiteral("a"), QStringLiteral("a@"), QStringLiteral("@b.hu"),
                                   QStringLiteral("a@@b.hu"), QStringLiteral("mailto:a@b.hu"),
                                   QStringLiteral("a@b.hu?attach=/etc/passwd"), QStringLiteral("a b@c.hu"),
                                   QStringLiteral("á@b.hu"), QStringLiteral("a@b.hu.")})
        EXPECT_FALSE(IsSingleMailAddress(address)) << address.toStdString();
}
