/*
 * Sets up a throw-away cupsd in a temporary folder and points CUPS_SERVER and CUPS_SERVERROOT of
 * this process at it. The constructor writes the configuration and a shell backend, starts the
 * daemon and polls it until it answers; when it gives up it leaves a skip reason instead. The
 * queue methods run the CUPS command line tools, which find the daemon through those two
 * variables. Printed jobs travel through the backend into the "jobs" folder, where Jobs() reads
 * them back. Stop() undoes daemon and environment, both on a failed start and at destruction.
 */
#include "tests/support/privatecups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace karvo::test {

namespace {

// A port of 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort()
{
    // Close-on-exec keeps the descriptor out of programs that another thread might start
    // meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The port stays zero here, which asks the kernel to pick a free one; getsockname then tells
    // which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // Zero means that a call failed; the constructor turns it into a skip reason. The socket is
    // closed by now, as cupsd has to bind the port itself.
    return port;
}

// Writes each job's document and then its description (queue, title), so a
// description is there only for a finished job.
const char kBackend[] = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "capture"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cp "$6" "$dir/$1.job"; else cat > "$dir/$1.job"; fi
printf '%s\n%s\n' "$PRINTER" "$3" > "$dir/$1.tmp"
mv "$dir/$1.tmp" "$dir/$1.info"
exit 0
)";

void WriteExecutable(const QString& path, const QByteArray& bytes)
{
    WriteFileBytes(path, bytes);
    // Owner only: the daemon runs such a backend as the file's owner.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The print system's programs; the administration tools live in sbin.
QString Tool(const QString& name)
{
    // The PATH comes first and the fixed folders second, as an ordinary user's PATH often lacks
    // sbin. The result is empty when neither has the program.
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                           : found;
}

} // namespace

// Each early return leaves m_skipReason filled, so a test has to look at SkipReason() before it
// uses a queue. The checks for tools and port come before anything is written or changed; the
// later failures call Stop() to undo the environment.
PrivateCups::PrivateCups()
{
    const QString cupsd = Tool(QStringLiteral("cupsd"));
    const QString helpers = QStringLiteral("/usr/lib/cups/daemon");
    if (cupsd.isEmpty() || Tool(QStringLiteral("lpadmin")).isEmpty() || Tool(QStringLiteral("lpstat")).isEmpty() ||
        !QFileInfo::exists(helpers)) {
        m_skipReason = QStringLiteral("no cupsd/lpadmin (scripts/install-deps installs cups-daemon and cups-client)");
        return;
    }
    const int port = FreeLoopbackPort();
    if (port == 0) {
        m_skipReason = QStringLiteral("no free port on 127.0.0.1");
        return;
    }
    // TempFolder::path() ends in a slash, so the names below are appended without one.
    const QString root = m_folder.path();
    for (const char* folder : {"conf/ppd", "conf/ssl", "spool/tmp", "cache", "state", "log", "bin/backend", "jobs"})
        QDir().mkpath(root + QString::fromLatin1(folder));
    // The daemon's own helpers (it starts every backend through them).
    QFile::link(helpers, root + QStringLiteral("bin/daemon"));
    // The file name is the URI scheme: CUPS runs bin/backend/capture for a queue whose device URI
    // starts with "capture:", as AddQueue sets it.
    WriteExecutable(root + QStringLiteral("bin/backend/capture"), kBackend);
    WriteFileBytes(root + QStringLiteral("conf/cupsd.conf"),
                   QStringLiteral("Listen 127.0.0.1:%1\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                                  "LogLevel warn\nPreserveJobFiles No\n"
                                  "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                       .arg(port)
                       .toUtf8());
    // One arg() call replaces every %1, so with a root of "/tmp/x/" the first line reads
    // "ServerRoot /tmp/x/conf".
    WriteFileBytes(root + QStringLiteral("conf/cups-files.conf"),
                   QStringLiteral("ServerRoot %1conf\nRequestRoot %1spool\nTempDir %1spool/tmp\nCacheDir %1cache\n"
                                  "StateDir %1state\nServerBin %1bin\nAccessLog %1log/access_log\n"
                                  "ErrorLog %1log/error_log\nPageLog %1log/page_log\nSandboxing Relaxed\n")
                       .arg(root)
                       .toUtf8());
    // A client configuration of its own: no client.conf or lpoptions of the machine applies.
    WriteFileBytes(root + QStringLiteral("conf/client.conf"), QStringLiteral("ServerName 127.0.0.1:%1\n").arg(port).toUtf8());

    // qgetenv gives an empty value both for an unset and for an empty variable; the flags keep the
    // two apart, so that Stop() can unset what was not set before.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_savedServer = qgetenv("CUPS_SERVER");
    m_hadServerRoot = qEnvironmentVariableIsSet("CUPS_SERVERROOT");
    m_savedServerRoot = qgetenv("CUPS_SERVERROOT");
    qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(port).toUtf8());
    qputenv("CUPS_SERVERROOT", (root + QStringLiteral("conf")).toUtf8());
    // From here on Stop() has something to put back; set earlier, it would restore values that
    // were not saved yet.
    m_environmentSet = true;

    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    // With -f the daemon stays in the foreground, so this QProcess is the daemon itself and its
    // state and signals apply to it. Without it cupsd would detach and Stop() could not reach it.
    m_daemon->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("conf/cupsd.conf"),
                            QStringLiteral("-s"), root + QStringLiteral("conf/cups-files.conf")});
    if (!m_daemon->waitForStarted(10000)) {
        m_skipReason = QStringLiteral("cupsd does not start: ") + m_daemon->errorString();
        Stop();
        return;
    }
    // Ready once it answers.
    QElapsedTimer clock;
    clock.start();
    // Starting the process says nothing about the socket, so lpstat asks every 50 ms. The loop
    // gives up once the daemon has ended or 30 seconds are over.
    while (true) {
        QProcess status;
        status.start(Tool(QStringLiteral("lpstat")), {QStringLiteral("-r")});
        status.waitForFinished(10000);
        if (status.exitCode() == 0 && status.readAllStandardOutput().contains("scheduler is running"))
            break;
        if (m_daemon->state() != QProcess::Running || clock.elapsed() > 30000) {
            // The output and the log have to be read before Stop(), which discards the process
            // object.
            m_skipReason = QStringLiteral("cupsd cannot run here: ") + QString::fromLocal8Bit(m_daemon->readAll()) +
                           QString::fromLocal8Bit(ReadFileBytes(root + QStringLiteral("log/error_log")));
            Stop();
            return;
        }
        QThread::msleep(50);
    }
}

PrivateCups::~PrivateCups()
{
    Stop();
}

// May run more than once: the constructor calls it on a failed start and the destructor calls it
// again, when the reset pointer and the cleared flag leave nothing to do.
void PrivateCups::Stop()
{
    if (m_daemon) {
        m_daemon->terminate();
        // The daemon gets ten seconds to end by itself before it is killed.
        if (!m_daemon->waitForFinished(10000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(5000);
        }
        m_daemon.reset();
    }
    if (!m_environmentSet)
        return;
    m_environmentSet = false;
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_savedServer);
    else
        qunsetenv("CUPS_SERVER");
    if (m_hadServerRoot)
        qputenv("CUPS_SERVERROOT", m_savedServerRoot);
    else
        qunsetenv("CUPS_SERVERROOT");
}

// The ASSERT macros need a void function and leave only this one: the caller goes on after a
// failure, which the test result records.
void PrivateCups::Run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Tool(program), arguments);
    ASSERT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(u' ').toStdString() << ": "
                                     << process.readAll().toStdString();
}

void PrivateCups::AddQueue(const QString& name) const
{
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, before it
    // would ask for encryption. The path after "capture:" is what the backend uses as its target
    // folder.
    Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                    QStringLiteral("capture:") + m_folder.file(QStringLiteral("jobs"))});
}

void PrivateCups::DeleteQueue(const QString& name) const
{
    Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

void PrivateCups::RejectJobs(const QString& name) const
{
    Run(QStringLiteral("cupsreject"), {name});
}

void PrivateCups::SetDefault(const QString& name) const
{
    Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

QList<PrivateCups::Job> PrivateCups::Jobs() const
{
    QList<Job> jobs;
    const QDir folder(m_folder.file(QStringLiteral("jobs")));
    // Only .info files count, as the backend renames them into place after the document is
    // complete. "12.info" gives id 12 and the document "12.job".
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.info")}, QDir::Files)) {
        const QStringList lines = QString::fromUtf8(ReadFileBytes(info.filePath())).split(u'\n');
        Job job;
        job.id = info.baseName().toInt();
        // value() gives an empty string where a line is missing.
        job.queue = lines.value(0);
        job.title = lines.value(1);
        job.file = folder.filePath(info.baseName() + QStringLiteral(".job"));
        jobs << job;
    }
    // By number, since the folder lists names as text and would put 10 before 9.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return jobs;
}

bool PrivateCups::WaitUntilIdle(int timeoutMs) const
{
    return WaitFor(
        [] {
            QProcess pending;
            pending.start(Tool(QStringLiteral("lpstat")), {QStringLiteral("-o")});
            pending.waitForFinished(10000);
            // No listed job means idle; a non-zero exit of lpstat counts as still busy, so the
            // wait goes on.
            return pending.exitCode() == 0 && pending.readAllStandardOutput().trimmed().isEmpty();
        },
        timeoutMs);
}

} // namespace karvo::test
