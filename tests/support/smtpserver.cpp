/*
 * Runs an aiosmtpd process on a loopback port for one test and reads back the files its handler
 * stores. The constructor picks a port, starts the interpreter and returns once a connection
 * succeeds or the attempt has failed, so a test checks running() before it sends mail.
 * waitForMessage then polls the folder for numbered files, and the destructor ends the process.
 */
#include "tests/support/smtpserver.h"

#include "tests/support/testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace karvo::test {

namespace {

// The distribution's interpreter holds the aiosmtpd package.
QString Python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A completed connect is the sign that the server listens; the connection closes again without any
// SMTP exchange.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

int UnusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 makes the kernel choose a free port at bind. getsockname overwrites the address with
    // that choice in network byte order, hence the ntohs below.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

LocalSmtpServer::LocalSmtpServer(const QString& handler, const QString& folder) : m_folder(folder)
{
    m_port = UnusedLoopbackPort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONPATH"), FixturePath(QStringLiteral("platform")));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n keeps aiosmtpd from trying to switch to another user, and words after the -c class go to
    // the handler. "Capture" becomes smtpcapture.Capture.
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                          QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                          QStringLiteral("-c"), QStringLiteral("smtpcapture.") + handler};
    if (!folder.isEmpty())
        arguments << folder;
    m_process.start(Python(), arguments);
    if (!m_process.waitForStarted(10000))
        return;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (Accepts(m_port)) {
            m_running = true;
            return;
        }
        // Serves as a 50 ms pause that ends early when the server exits, and updates state()
        // without an event loop.
        m_process.waitForFinished(50);
    }
}

LocalSmtpServer::~LocalSmtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QByteArray LocalSmtpServer::waitForMessage(int number, QString* envelope, int timeoutMs) const
{
    // The number is appended directly, so the folder must end with "/": "/tmp/x/" and 2 give
    // "/tmp/x/2".
    const QString base = m_folder + QString::number(number);
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(base + QStringLiteral(".env"))) {
        if (deadline.hasExpired())
            return {};
        QThread::msleep(20);
    }
    // The .env file alone signals arrival; the .eml file is read without another wait, so it must
    // be complete by then.
    if (envelope)
        *envelope = QString::fromUtf8(ReadFileBytes(base + QStringLiteral(".env")));
    return ReadFileBytes(base + QStringLiteral(".eml"));
}

} // namespace karvo::test
