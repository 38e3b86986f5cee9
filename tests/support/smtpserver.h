#pragma once

#include <QProcess>
#include <QString>

namespace karvo::test {

// A real SMTP server on 127.0.0.1 and a free port for one test: aiosmtpd with
// a handler of tests/fixtures/platform/smtpcapture.py ("Capture" stores each
// message in the folder, "Refuse" refuses every recipient). Stopped when
// the object goes.
class LocalSmtpServer {
public:
    explicit LocalSmtpServer(const QString& handler, const QString& folder = {});
    ~LocalSmtpServer();
    LocalSmtpServer(const LocalSmtpServer&) = delete;
    LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

    bool running() const { return m_running; }
    int port() const { return m_port; }
    // Waits (bounded) until message `number` (from 1) has arrived; its raw
    // bytes, or empty on time-out. `envelope` gets "FROM x" and "RCPT y" lines.
    QByteArray waitForMessage(int number, QString* envelope = nullptr, int timeoutMs = 15000) const;

private:
    QProcess m_process;
    QString m_folder;
    int m_port = 0;
    bool m_running = false;
};

// A TCP port on 127.0.0.1 on which nothing listens (just released).
int UnusedLoopbackPort();

} // namespace karvo::test
