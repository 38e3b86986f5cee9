/*
 * Runs the real program on a virtual X server and drives it from outside, with X tools, signals
 * and SQL. An XServer starts Xvfb, learns its display number and loads extra keys before a client
 * connects; its other methods each run a tool against that display and parse the printed text. An
 * Installation joins such a server with a program folder and a database, and the settings file
 * written in its constructor leads the started copies to that database. Progress is seen only from
 * window titles, trace lines and query results, so the methods poll with WaitFor before they take
 * the next step.
 */
#include "tests/cashbook/lodrim_helper.h"

#include "foundation/bigini.h"
#include "foundation/karvodir.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace karvo::test {

namespace {

// Must match the program's message letter for letter, its spelling included, because refusals()
// searches the trace lines for this text.
const QString kRefusal =
    QStringLiteral("A LODRIM program már fut ezen a gépen. Ez a prg. csak egy példányban inditható!");

// The accented letters of Hungarian on keys of their own. For a letter the
// keymap lacks, xdotool binds a spare key for the one press and takes it
// back at once; a busy program reads the new keymap only after that and
// finds no letter on the key.
const char kHungarianLetterKeys[] =
    "    key <I120> { [ aacute, Aacute ] };\n"
    "    key <I149> { [ eacute, Eacute ] };\n"
    "    key <I154> { [ iacute, Iacute ] };\n"
    "    key <I168> { [ oacute, Oacute ] };\n"
    "    key <I178> { [ odiaeresis, Odiaeresis ] };\n"
    "    key <I183> { [ odoubleacute, Odoubleacute ] };\n"
    "    key <I184> { [ uacute, Uacute ] };\n"
    "    key <I217> { [ udiaeresis, Udiaeresis ] };\n"
    "    key <I219> { [ udoubleacute, Udoubleacute ] };\n";

// Empty output stands for a failed start, a timeout or a non-zero exit, but also for a successful
// run that prints nothing, so a caller has to check the effect by other means.
QByteArray RunXkbcomp(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess xkbcomp;
    xkbcomp.start(QStringLiteral("xkbcomp"), arguments);
    if (!xkbcomp.waitForStarted(10000))
        return {};
    xkbcomp.write(input);
    // Marks the end of the input; without it an xkbcomp reading from "-" would wait for more until
    // the timeout.
    xkbcomp.closeWriteChannel();
    if (!xkbcomp.waitForFinished(60000) || xkbcomp.exitStatus() != QProcess::NormalExit || xkbcomp.exitCode() != 0)
        return {};
    return xkbcomp.readAllStandardOutput();
}

// Before any program connects, so each reads the keymap with the letters.
bool AddHungarianLetterKeys(const QString& display)
{
    // Dumps the server's current keymap as text, to be extended and loaded back whole, so the
    // existing keys stay as they are.
    QByteArray keymap = RunXkbcomp({QStringLiteral("-xkb"), display, QStringLiteral("-")});
    const qsizetype symbols = keymap.indexOf("xkb_symbols");
    // The end of the line that opens the symbols section; the new keys go in right after it,
    // inside the braces.
    const qsizetype body = symbols < 0 ? -1 : keymap.indexOf('\n', symbols);
    if (body < 0)
        return false;
    keymap.insert(body + 1, kHungarianLetterKeys);
    RunXkbcomp({QStringLiteral("-w"), QStringLiteral("0"), QStringLiteral("-"), display}, keymap);
    // Loading prints nothing to standard output, so success is proved by reading the keymap again
    // and finding a letter of the last key added.
    return RunXkbcomp({QStringLiteral("-xkb"), display, QStringLiteral("-")}).contains("udoubleacute");
}

} // namespace

XServer::XServer()
{
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output once it is ready, so servers running side by side do not collide.
    m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"),
                                             // No reset when the last client leaves: a copy connecting
                                             // just then (a restart) would find no server.
                                             QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(10000))
        return;
    QByteArray out;
    // The number may arrive in pieces, so it counts as complete only with its newline: "9" and
    // then "9\n" give ":99". On a timeout or an early exit without output the display stays empty,
    // which callers can test for.
    while (!out.contains('\n') && m_process.waitForReadyRead(60000))
        out += m_process.readAllStandardOutput();
    if (!out.trimmed().isEmpty())
        m_display = u':' + QString::fromLatin1(out.trimmed());
    if (!m_display.isEmpty() && !AddHungarianLetterKeys(m_display))
        ADD_FAILURE() << "xkbcomp (x11-xkb-utils) cannot give " << m_display.toStdString()
                      << " keys for the accented letters";
}

XServer::~XServer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

// Waits at most 15 seconds. A tool that fails without output yields an empty string, so callers
// who must tell the cases apart need `exitCode`.
QString XServer::tool(const QString& program, const QStringList& arguments, int* exitCode) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(15000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList XServer::visibleWindowsOf(qint64 pid) const
{
    // Splitting empty output would otherwise give one empty entry, and no window would count as
    // one.
    return tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(pid)})
        .split(u'\n', Qt::SkipEmptyParts);
}

QStringList XServer::windows(const QString& title, bool shownOnly) const
{
    QStringList arguments{QStringLiteral("search")};
    if (shownOnly)
        arguments << QStringLiteral("--onlyvisible");
    // xdotool takes the name as a regular expression: the parentheses of "LODRIM (abc)" need
    // escaping, and the anchors keep out longer captions that contain the title.
    arguments << QStringLiteral("--name") << u'^' + QRegularExpression::escape(title) + u'$';
    return tool(QStringLiteral("xdotool"), arguments).split(u'\n', Qt::SkipEmptyParts);
}

QRect XServer::geometry(const QString& window) const
{
    const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    // The first whole number after the label, or -1 if the label is absent, so an unknown window
    // gives -1 in all four values.
    auto value = [&info](const char* label) {
        const QRegularExpression line(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        const QRegularExpressionMatch match = line.match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

void XServer::keys(const QStringList& keys) const
{
    // One xdotool run for each key, so a press has been sent before the next begins.
    for (const QString& key : keys)
        tool(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

void XServer::type(const QString& text) const
{
    // The "--" ends the options, so text that begins with a dash is still typed.
    tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--"), text});
}

void WriteServerSettings(const TempProgramFolder& folder, const QString& database)
{
    WriteServerSettings(folder, database, TestDbServer());
}

void WriteServerSettings(const TempProgramFolder& folder, const QString& database, const DbServerAccount& account)
{
    TBigIniFile ini(folder.file(QStringLiteral("KARVO.INI")));
    ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVHOST"), account.host);
    ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVPORT"), QString::number(account.port));
    // User and password pass through ScrambleSetting; host, port and database name are written as
    // they stand.
    ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVUSER"), ScrambleSetting(account.user));
    ini.WriteString(QStringLiteral("INI"), QStringLiteral("SRVPSW"), ScrambleSetting(account.password));
    ini.WriteString(QStringLiteral("INI"), QStringLiteral("DBNAME"), database);
    ini.UpdateFile();
}

// The members are built in the order of their declaration before this body runs, so the folder and
// the database name already exist here.
Installation::Installation()
{
    WriteServerSettings(folder, database.name());
    // Every box a copy shows is answered (each copy reads the answers from the start).
    folder.setAnswers(QStringList(8, QStringLiteral("ok")));
}

QString Installation::title() const { return QStringLiteral("LODRIM (") + database.name() + u')'; }

std::unique_ptr<QProcess> Installation::start(const QStringList& arguments, const QString& program) const
{
    return StartOnDisplay(x, folder, arguments, program);
}

// The caller owns the process and must hold the pointer while the program is needed, since
// destroying a QProcess kills what it runs.
std::unique_ptr<QProcess> StartOnDisplay(const XServer& x, const TempProgramFolder& folder,
                                         const QStringList& arguments, const QString& program)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = folder.environment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    // Forces Qt's X11 platform, whatever the inherited environment asks for.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(folder.path());
    // Lets readAll() return error output too, for failure messages.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program.isEmpty() ? folder.lodrim() : program, arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

bool Installation::windowShown(int count) const
{
    // `count` is a lower limit; copies on the same database share one caption, so 2 waits for a
    // second copy.
    return WaitFor([&] { return x.windows(title()).size() >= count; });
}

void Installation::makeCompany() const
{
    auto process = start({});
    ASSERT_TRUE(windowShown()) << trace();
    // The window alone does not prove that the settings row exists, and ending the program earlier
    // could leave the company unfinished.
    ASSERT_TRUE(WaitFor([&] {
        return RunSqlClient(QStringLiteral("select count(*) from pnzbeall"), database.name()).output.trimmed() == u"1";
    })) << trace();
    end(*process);
}

std::string Installation::trace() const
{
    return (folder.traceLines().join(u'\n') + u'\n' +
            x.tool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}))
        .toStdString();
}

// Counts over all copies run in this folder so far, so tests compare running totals.
int Installation::refusals() const { return folder.traceLines().filter(kRefusal).size(); }

void Installation::end(QProcess& process)
{
    // A process that has ended reports the id 0, and kill with 0 would signal the test's own
    // process group.
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000))
        process.kill();
}

bool Installation::chooseMenuItem(const QProcess& program, const QString& menuLetter,
                                  const QString& itemLetter) const
{
    // The menu is a window of its own, so it is open once the count exceeds this one, say 2 after
    // 1. True means only that the item's letter was sent, not that the item has acted.
    const qsizetype before = x.visibleWindowsOf(program.processId()).size();
    x.keys({QStringLiteral("alt+") + menuLetter});
    if (!WaitFor([&] { return x.visibleWindowsOf(program.processId()).size() > before; }))
        return false;
    x.keys({itemLetter});
    return true;
}

QString Installation::sql(const QString& statement) const
{
    return RunSqlClient(statement, database.name()).output.trimmed();
}

std::unique_ptr<QProcess> Installation::startPrintingAtOnce() const
{
    auto app = start({});
    if (!windowShown() || !WaitFor([&] { return sql(QStringLiteral("select count(*) from pnzbeall")) == u"1"; })) {
        ADD_FAILURE() << "the company was not made" << trace();
        return app;
    }
    // The first copy must be gone before the update and the second start: settings are read at the
    // start, and a running copy would have the new one refused.
    end(*app);
    sql(QStringLiteral("update pnzbeall set azonnalnyomtat='I', cegnev='Proba Kft'"));
    app = start({});
    if (!windowShown())
        ADD_FAILURE() << "the second start shows no window" << trace();
    return app;
}

} // namespace karvo::test
