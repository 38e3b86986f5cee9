// The engine setting of the main settings file reaches the dataset layer.

#include "foundation/bigini.h"
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

TEST(ServerEngine, AnEngineOtherThanMySqlRefusesToConnectWithADatabaseError)
{
    TempProgramFolder folder;
    TestDatabase database;
    WriteServerSettings(folder, database.name());
    {
        TBigIniFile ini(folder.file(QStringLiteral("KARVO.INI")));
        ini.WriteInteger(QStringLiteral("INI"), QStringLiteral("SRVTYPE"), 1);
        ini.UpdateFile();
    }
    folder.setAnswers(QStringList(4, QStringLiteral("ok")));
    // After the error the advice form offers the settings; leaving it ends the program.
    folder.setPresses({QStringLiteral("bbnExit")});
    const auto run = folder.run(folder.lodrim(), {}, 30000);
    EXPECT_TRUE(run.finished) << run.output.toStdString();
    const QStringList trace = folder.traceLines();
    ASSERT_FALSE(trace.isEmpty()) << run.output.toStdString();
    EXPECT_EQ(trace.first(), QStringLiteral("HIBA! | MySQL Error A beállított adatbázis-kezelőhöz (SRVTYPE=1) nincs "
                                            "illesztőprogram, csak a MySQL (SRVTYPE=0) használható. | ok"))
        << trace.join(u'\n').toStdString();
    // Nothing reached the server: the company's tables were never made.
    const ClientResult tables = RunSqlClient(QStringLiteral("show tables"), database.name());
    EXPECT_EQ(tables.exitCode, 0) << tables.errors.toStdString();
    EXPECT_TRUE(tables.output.trimmed().isEmpty()) << tables.output.toStdString();
}
