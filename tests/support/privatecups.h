#pragma once

#include "tests/support/testsupport.h"

#include <QList>
#include <QProcess>
#include <QString>

#include <memory>

namespace karvo::test {

// A print system of the test's own: a cupsd whose configuration, spool, logs
// and capturing backend live in a temporary folder, listening on a free port
// of 127.0.0.1 only. While it lives, this process and the programs it starts
// reach it instead of the machine's print system (CUPS_SERVER and
// CUPS_SERVERROOT); the machine's own daemon and queues are never asked or
// changed. The destructor stops the daemon and puts the environment back.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Empty when the daemon runs; otherwise why it cannot (to skip with).
    QString SkipReason() const { return m_skipReason; }

    // Raw queues: what a job holds reaches the capturing backend unchanged.
    void AddQueue(const QString& name) const;
    void DeleteQueue(const QString& name) const;
    void RejectJobs(const QString& name) const;
    void SetDefault(const QString& name) const;

    struct Job {
        int id = 0;
        QString queue;
        QString title;
        QString file; // the job's document as the backend got it
    };
    // The jobs the backend has finished, in the order they came.
    QList<Job> Jobs() const;
    // Waits until the print system holds no pending job; false on time-out.
    bool WaitUntilIdle(int timeoutMs = 60000) const;

private:
    void Run(const QString& program, const QStringList& arguments) const;
    void Stop();

    TempFolder m_folder;
    std::unique_ptr<QProcess> m_daemon;
    QString m_skipReason;
    QByteArray m_savedServer, m_savedServerRoot;
    bool m_hadServer = false, m_hadServerRoot = false, m_environmentSet = false;
};

} // namespace karvo::test
