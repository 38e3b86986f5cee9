// The real cash book asked for help by the keyboard in its dialogs: each
// opens the program's help page at its own topic through the desktop's
// opener (a stand-in here that keeps what it was given).
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <iterator>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

struct HelpCase {
    const char* name;
    QStringList opening; // the keys that open the dialog from the main window
    QString topic;
};

TEST(HelpEndToEnd, F1InADialogOpensTheHelpPageAtTheDialogsTopic)
{
    Installation inst;
    WriteFileBytes(inst.folder.file(QStringLiteral("lodrim.html")), "<html></html>");
    const QString bin = inst.folder.file(QStringLiteral("bin/"));
    QDir().mkpath(bin);
    const QString opened = inst.folder.file(QStringLiteral("opened.txt"));
    WriteFileBytes(bin + QStringLiteral("xdg-open"), QStringLiteral("#!/bin/sh\necho \"$1\" >> %1\n").arg(opened).toUtf8());
    QFile::setPermissions(bin + QStringLiteral("xdg-open"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    WriteFileBytes(opened, {});
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    auto sql = [&](const QString& statement) { return RunSqlClient(statement, inst.database.name()).output.trimmed(); };
    ASSERT_NO_FATAL_FAILURE(inst.makeCompany());
    sql(QStringLiteral("update pnzbeall set cegnev='Proba Kft'"));
    // A voucher for the reports to show.
    sql(QStringLiteral("insert into penztar (bizszam, datum, kibe, osszeg, storno) "
                       "values ('200000', date_format(now(), '%Y%m%d'), 'Bevétel', 10, 'N')"));
    auto app = inst.start({});
    qputenv("PATH", path);
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    // The window that the keys are typed into, once it has them.
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(inst.title())) << inst.trace();

    const QString page = QUrl::fromLocalFile(inst.folder.file(QStringLiteral("lodrim.html"))).toString();
    const HelpCase cases[] = {
        {"cash report", {QStringLiteral("alt+p")}, QStringLiteral("2000")},
        {"daily average", {QStringLiteral("alt+b"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")},
         QStringLiteral("2200")},
    };
    QStringList expected;
    for (const HelpCase& c : cases) {
        const QString main = inst.folder.keyboardState().window;
        inst.x.keys(c.opening);
        ASSERT_TRUE(WaitFor([&] {
            const TempProgramFolder::KeyboardState state = inst.folder.keyboardState();
            return !state.control.isEmpty() && state.window != main;
        })) << c.name << inst.trace();
        inst.x.keys({QStringLiteral("F1")});
        expected << page + u'#' + c.topic;
        ASSERT_TRUE(WaitFor([&] { return QString::fromUtf8(ReadFileBytes(opened)).split(u'\n', Qt::SkipEmptyParts) == expected; }))
            << c.name << ": " << QString::fromUtf8(ReadFileBytes(opened)).toStdString() << inst.trace();
        if (&c != &cases[std::size(cases) - 1]) {
            inst.x.keys({QStringLiteral("Escape")});
            ASSERT_TRUE(WaitFor([&] { return inst.folder.keyboardState().window == main; })) << c.name << inst.trace();
        }
    }
    Installation::end(*app);
}

} // namespace
} // namespace karvo::test
