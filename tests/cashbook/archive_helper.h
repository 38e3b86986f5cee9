#pragma once

// Driving the backup and restore dialogs in-process: the file dialog and the
// message boxes answered by script, the "&Start" button pressed once the
// dialog has prepared itself, and a company filled with vouchers.

#include "platform/dialogs.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <vector>

namespace karvo::test {

// Answers file dialogs in turn with the names given ("" cancels).
class ScriptedFiles {
public:
    explicit ScriptedFiles(QStringList answers);
    ~ScriptedFiles();
    ScriptedFiles(const ScriptedFiles&) = delete;
    ScriptedFiles& operator=(const ScriptedFiles&) = delete;
    const std::vector<FileDialogRequest>& requests() const { return m_requests; }

private:
    QStringList m_answers;
    std::vector<FileDialogRequest> m_requests;
};

// Records every message box and answers it with its default button; a box
// whose caption is `caption` runs `onBox` first (a disk being changed).
class RecordedBoxes {
public:
    RecordedBoxes();
    ~RecordedBoxes();
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    void onCaption(const QString& caption, std::function<DialogButton(const MessageBoxRequest&)> onBox);
    // "caption|text" of every box so far.
    QStringList lines() const;

private:
    std::vector<MessageBoxRequest> m_shown;
    QString m_caption;
    std::function<DialogButton(const MessageBoxRequest&)> m_onBox;
};

// Calls `act` on the first visible top-level `Form` for which `ready` holds,
// checking every 20 ms for at most a minute.
template <class Form>
void WhenReady(std::function<bool(Form&)> ready, std::function<void(Form&)> act)
{
    auto* timer = new QTimer(qApp);
    auto started = std::make_shared<qint64>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, act, started] {
        if (++*started > 3000) {
            timer->deleteLater();
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<Form*>(window);
            if (form && form->isVisible() && ready(*form)) {
                timer->stop();
                timer->deleteLater();
                act(*form);
                return;
            }
        }
    });
    timer->start();
}

// Vouchers with accented texts; `bulk` adds rows of random text that pack badly.
void FillVouchers(const TestDatabase& db, int rows, int bulk = 0);
// CHECKSUM TABLE of the company tables, without the database name.
QString CompanyChecksums(const QString& database);
QStringList FilesIn(const QString& folder);

} // namespace karvo::test
