#pragma once

#include "platform/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace karvo::test {

inline QString FoundationProbePath()
{
    return QStringLiteral(KARVO_FOUNDATION_PROBE_PATH);
}

// A second process sharing files with the test.
class Probe {
public:
    explicit Probe(const QStringList& arguments, const QProcessEnvironment& environment =
                                                     QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(FoundationProbePath(), arguments);
        EXPECT_TRUE(m_process.waitForStarted(5000));
    }
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The next line the probe printed (waits for it).
    QString ReadLine(int timeoutMs = 10000)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(timeoutMs))
                return QStringLiteral("<no line>");
        }
        return QString::fromUtf8(m_process.readLine()).chopped(1);
    }
    void SendLine() { m_process.write("\n"); m_process.waitForBytesWritten(1000); }
    int Finish(int timeoutMs = 20000)
    {
        // Events run meanwhile (a wait that keeps a window alive) may have
        // seen the end already; waitForFinished then answers false at once.
        EXPECT_TRUE(m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs));
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        return m_process.exitCode();
    }
    QStringList RemainingLines()
    {
        QStringList lines = QString::fromUtf8(m_process.readAllStandardOutput()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QProcess m_process;
};

// Long enough to outlast any wait of the code under test, however slow the
// machine; the probe is killed when the test drops it.
constexpr int kHoldUntilDropped = 600000;

// Starts a probe that holds a lock on `path` and returns once it holds it;
// `until` is the event that ends the hold (see the probe's head), `text` what
// the probe then writes.
inline std::unique_ptr<Probe> HoldLock(const QString& path, bool write, const QString& until,
                                       const QString& text = {})
{
    QStringList arguments{QStringLiteral("hold"), path, write ? QStringLiteral("write") : QStringLiteral("read"),
                          until};
    if (!text.isNull())
        arguments << text;
    auto probe = std::make_unique<Probe>(arguments);
    EXPECT_EQ(probe->ReadLine(), QStringLiteral("locked"));
    return probe;
}

inline std::unique_ptr<Probe> HoldLock(const QString& path, bool write, int ms)
{
    return HoldLock(path, write, QString::number(ms));
}

class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const QString& folder) : m_old(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

class ScopedProfile {
public:
    explicit ScopedProfile(ProgramProfile profile) : m_old(CurrentProgramProfile())
    {
        SetProgramProfile(profile);
    }
    ~ScopedProfile() { SetProgramProfile(m_old); }

private:
    ProgramProfile m_old;
};

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace karvo::test
