// The engine and port settings of the main settings file reach the dataset layer.

#include "foundation/bigini.h"
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Starts the cash book with one key of the main settings file changed; after
// the error the advice form offers the settings, and leaving it ends the
// program. The boxes shown, and whether the company's tables stayed unmade.
struct RefusedStart {
    QStringList trace;
    bool nothingReachedTheServer = false;
    QString keptValue; // the key as the file holds it afterwards
};

RefusedStart StartWithMainSetting(const QString& key, const QString& value)
{
    TempProgramFolder folder;
    TestDatabase database;
    WriteServerSettings(folder, database.name());
    {
        TBigIniFile ini(folder.file(QStringLiteral("KARVO.INI")));
        ini.WriteString(QStringLiteral("INI"), key, value);
        ini.UpdateFile();
    }
    folder.setAnswers(QStringList(4, QStringLiteral("ok")));
    folder.setPresses({QStringLiteral("bbnExit")});
    const auto run = folder.run(folder.lodrim(), {}, 30000);
    EXPECT_TRUE(run.finished) << run.output.toStdString();
    RefusedStart result;
    result.trace = folder.traceLines();
    EXPECT_FALSE(result.trace.isEmpty()) << run.output.toStdString();
    const ClientResult tables = RunSqlClient(QStringLiteral("show tables"), database.name());
    EXPECT_EQ(tables.exitCode, 0) << tables.errors.toStdString();
    result.nothingReachedTheServer = tables.output.trimmed().isEmpty();
    result.keptValue = TBigIniFile(folder.file(QStringLiteral("KARVO.INI"))).ReadString(QStringLiteral("INI"), key, {});
    return result;
}

} // namespace

TEST(ServerEngine, AnEngineOtherThanMySqlRefusesToConnectWithADatabaseError)
{
    const RefusedStart start = StartWithMainSetting(QStringLiteral("SRVTYPE"), QStringLiteral("1"));
    ASSERT_FALSE(start.trace.isEmpty());
    EXPECT_EQ(start.trace.first(), QStringLiteral("HIBA! | MySQL Error A beállított adatbázis-kezelőhöz (SRVTYPE=1) "
                                                  "nincs illesztőprogram, csak a MySQL (SRVTYPE=0) használható. | ok"))
        << start.trace.join(u'\n').toStdString();
    EXPECT_TRUE(start.nothingReachedTheServer) << "the company's tables were never made";
}

TEST(ServerPort, APortAboveTheRangeOfPortsReachesNoServerAndIsSaidBeforeTheAdvice)
{
    // The client library would make this the test server's own port.
    const QString port = QString::number(TestDbServer().port + 65536);
    const RefusedStart start = StartWithMainSetting(QStringLiteral("SRVPORT"), port);
    ASSERT_FALSE(start.trace.isEmpty());
    EXPECT_EQ(start.trace.first(), QStringLiteral("HIBA! | MySQL Error A beállított port (SRVPORT=%1) nem használható: "
                                                  "a port csak 1 és 65535 közötti szám lehet. | ok")
                                       .arg(port))
        << start.trace.join(u'\n').toStdString();
    EXPECT_TRUE(start.nothingReachedTheServer) << "the company's tables were never made";
    EXPECT_EQ(start.keptValue, port) << "the value stays for the operator to mend in the settings";
}
