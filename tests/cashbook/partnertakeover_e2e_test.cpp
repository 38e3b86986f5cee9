// The real cash book with the suite's partner export beside it: the partner
// takeover is reached by the keyboard alone from the partner list, the list
// is replaced, and the keyboard is back in the grid.
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include "foundation/bigini.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// An export program that leaves `partners` rows in partner.csv of its folder.
QString WriteExportProgram(const TempProgramFolder& folder, int partners)
{
    QDir().mkpath(folder.file(QStringLiteral("suite")));
    const QString program = folder.file(QStringLiteral("suite/partexp"));
    QFile file(program);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = PART ] || exit 2\n"
                              "for i in $(seq %1); do printf '\"T%07d\";\"Atvett %d\";\"\";\"N\";\"\";\"\";\"\";\"\";\"\";"
                              "\"6720\";\"HU\";\"\";\"Szeged\";\"Fo u. 1\";\"\";\"\";0;\"HUF\";\"\";\"\";\"N\";\"A\";"
                              "\"2026-01-01\";\"2026-01-01\";\"\";\"\"\\r\\n' $i $i; done > partner.csv\n")
                   .arg(partners)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

TEST(PartnerTakeoverEndToEnd, TheTakeoverIsReachedByItsAltLetterAndGivesTheKeyboardBackToTheList)
{
    Installation inst;
    ASSERT_FALSE(inst.x.display().isEmpty());
    ASSERT_NO_FATAL_FAILURE(inst.makeCompany());
    inst.database.exec(QStringLiteral("update pnzbeall set cegnev='Proba Kft';"
                                      "insert into partner (PAZON, PNEV1) select lpad(seq, 8, '0'), "
                                      "concat('Regi ', seq) from seq_1_to_20"));
    const QString program = WriteExportProgram(inst.folder, 3);
    {
        TBigIniFile ini(inst.folder.file(QStringLiteral("KARVO.INI")));
        ini.WriteString(QStringLiteral("LODRIM"), QStringLiteral("TOVIIF"), program);
        ini.UpdateFile();
    }
    auto app = inst.start({});
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    ASSERT_TRUE(inst.folder.waitForKeyboardIn(inst.title())) << inst.trace();
    // Szerviz, then "Partnerek" (no letter of its own: the seventh item).
    const qsizetype windows = inst.x.visibleWindowsOf(app->processId()).size();
    inst.x.keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(app->processId()).size() > windows; }))
        << inst.trace();
    inst.x.keys(QStringList(6, QStringLiteral("Down")) << QStringLiteral("Return"));
    ASSERT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("DBGrid1"))) << inst.trace();

    inst.x.keys({QStringLiteral("alt+p")});
    EXPECT_TRUE(WaitFor([&] {
        return inst.sql(QStringLiteral("select count(*), min(PAZON), max(PAZON) from partner")) ==
               QStringLiteral("3\tT0000001\tT0000003");
    })) << inst.sql(QStringLiteral("select count(*) from partner")).toStdString() << inst.trace();
    EXPECT_TRUE(WaitFor([&] { return !QFile::exists(inst.folder.file(QStringLiteral("suite/partner.csv"))); }));
    EXPECT_TRUE(inst.folder.waitForKeyboard(QStringLiteral("DBGrid1"))) << inst.trace();
    EXPECT_EQ(inst.folder.keyboardState().window, inst.title() + QStringLiteral(" – [Partnerek]"));
    Installation::end(*app);
}

} // namespace
} // namespace karvo::test
