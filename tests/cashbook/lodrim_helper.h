#pragma once

// The real cash book in a program folder of its own, on an X server of its
// own with no window manager, against the private database server.

#include "tests/support/testsupport.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace karvo::test {

// A virtual X server for the test (Xvfb, 1024 x 768, no window manager runs
// on it); xdotool, xwininfo and import talk to it.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const QString& display() const { return m_display; }

    // Runs an X tool on this display; its standard output.
    QString tool(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;
    // The mapped windows of the program running as `pid` (menus included).
    QStringList visibleWindowsOf(qint64 pid) const;
    // The windows whose title is exactly `title` (only the mapped ones when
    // `shownOnly`).
    QStringList windows(const QString& title, bool shownOnly = false) const;
    // Where the X server has the window: its position on the screen and its
    // size. Without a window manager that is what the program asked for.
    QRect geometry(const QString& window) const;
    // Types `keys` (xdotool key names) into the window that has the focus.
    void keys(const QStringList& keys) const;
    // Types `text` as it stands into the window that has the focus.
    void type(const QString& text) const;

private:
    QProcess m_process;
    QString m_display;
};

// The main settings file of `folder` set up for the private server (or
// `account`'s) and the company database `database`.
void WriteServerSettings(const TempProgramFolder& folder, const QString& database);
void WriteServerSettings(const TempProgramFolder& folder, const QString& database, const DbServerAccount& account);

// Starts the cash book of `folder` (or `program`) on `x`.
std::unique_ptr<QProcess> StartOnDisplay(const XServer& x, const TempProgramFolder& folder,
                                         const QStringList& arguments, const QString& program = {});

// An installation of the program set up for the private server, with a
// company database of its own.
struct Installation {
    TempProgramFolder folder;
    TestDatabase database;
    XServer x;

    Installation();
    QString title() const;
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& program = {}) const;
    bool windowShown(int count = 1) const;
    // The first start makes the company's tables and its settings row; ended then.
    void makeCompany() const;
    // What the copies showed, for a failure's message.
    std::string trace() const;
    int refusals() const;
    static void end(QProcess& process);
    // Opens the main menu of `program` by its Alt letter, waits for the menu,
    // then chooses the item by its letter (xdotool key names).
    bool chooseMenuItem(const QProcess& program, const QString& menuLetter, const QString& itemLetter) const;
    // A statement on the company database through the server's client; its output.
    QString sql(const QString& statement) const;
    // Starts the program twice: the first start makes the company, the second
    // reads its settings, with every voucher printed at once. A failure is
    // added to the test when a start does not come up.
    std::unique_ptr<QProcess> startPrintingAtOnce() const;
};

} // namespace karvo::test
