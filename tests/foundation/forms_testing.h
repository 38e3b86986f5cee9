#pragma once

#include "foundation/formprepsettings.h"
#include "foundation/stilus.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace karvo::test {

// The form-preparation record and the style settings of one test, with a
// per-machine folder of its own; the previous values come back afterwards.
class FormPrepScope {
public:
    FormPrepScope() : m_saved(CurrentFormPrepSettings()), m_savedStyle(StyleSettings)
    {
        StyleSettings = TStyleSettings();
        FormPrepSettings& settings = CurrentFormPrepSettings();
        settings = FormPrepSettings();
        settings.programFolder = m_folder.path();
        settings.machineFolder = m_folder.path();
        settings.languageFolder = m_folder.path() + QStringLiteral("Language");
    }
    ~FormPrepScope()
    {
        CurrentFormPrepSettings() = m_saved;
        StyleSettings = m_savedStyle;
    }
    FormPrepScope(const FormPrepScope&) = delete;
    FormPrepScope& operator=(const FormPrepScope&) = delete;

    FormPrepSettings& settings() { return CurrentFormPrepSettings(); }
    QString folder() const { return m_folder.path(); }

private:
    FormPrepSettings m_saved;
    TStyleSettings m_savedStyle;
    TempFolder m_folder;
};

// Runs the current test again in a child process of this program with
// `platform` as QT_QPA_PLATFORM; returns the child's exit code.
inline int RerunCurrentTestWith(const QString& platform, const QString& marker,
                                const QProcessEnvironment& extra = {})
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(marker, QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                           QString::fromUtf8(info->name()))});
    if (!child.waitForStarted(5000) || !child.waitForFinished(60000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

inline QString OffscreenWith1024Screen()
{
    return QStringLiteral("offscreen:configfile=") + FixturePath(QStringLiteral("foundation/screen1024.json"));
}

// Runs `step` on the modal window once it is up (the top-most modal widget
// other than `notThis`).
inline void WhenModal(std::function<void(QWidget*)> step, QWidget* notThis = nullptr, int attempts = 200)
{
    QTimer::singleShot(10, [step = std::move(step), notThis, attempts]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != notThis && modal->isVisible() && modal->isActiveWindow()) {
            step(modal);
        } else if (attempts > 0) {
            WhenModal(std::move(step), notThis, attempts - 1);
        } else {
            ADD_FAILURE() << "no modal window appeared";
        }
    });
}

} // namespace karvo::test
