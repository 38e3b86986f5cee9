// The real cash book started on a company whose MyISAM tables were damaged
// while closed: the repair is reached from the menu by the keyboard, says
// each table's outcome and its end, and the rows are back.
#include "tests/cashbook/lodrim_helper.h"
#include "tests/support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Goes through damage, start, repair and comparison in that order; the keyboard steps are paced by
// the program's dialog trace and its count of visible windows.
TEST(TableRepairEndToEnd, DamagedMyIsamTablesAreMendedFromTheMenuWithAMessageAndTheirRowsAreBack)
{
    Installation inst;
    const QString db = inst.database.name();
    auto sql = [&](const QString& statement) { return RunSqlClient(statement, db).output.trimmed(); };
    ASSERT_NO_FATAL_FAILURE(inst.makeCompany());
    inst.database.exec(QStringLiteral(
        "update pnzbeall set cegnev='Proba Kft'; alter table partner engine=MyISAM; alter table penztar engine=MyISAM;"
        "insert into partner (PAZON, PNEV1, VAROS) select lpad(seq, 8, '0'), concat('Partner ', seq), 'Győr' "
        "from seq_1_to_300;"
        "insert into penztar (bizszam, datum, kibe, osszeg, storno) values ('200001', '20260105', 'Bevétel', 10, 'N')"));
    // The checksums are taken while the tables are still whole; equal values at the end show that
    // the contents came back, not just the number of rows.
    const QString partners = sql(QStringLiteral("checksum table partner"));
    const QString vouchers = sql(QStringLiteral("checksum table penztar"));
    // Makes the server close its table files, so that it reads the damaged index from disk at the
    // next use.
    inst.database.exec(QStringLiteral("flush tables"));
    for (const QString table : {QStringLiteral("partner"), QStringLiteral("penztar")}) {
        // The .MYI file holds the index and the .MYD file the rows. Overwriting the first 16 bytes
        // of the index leaves the rows intact, so the index can be built anew from them.
        QFile index(TestDbDataFolder() + db + u'/' + table + QStringLiteral(".MYI"));
        ASSERT_TRUE(index.open(QIODevice::ReadWrite)) << index.fileName().toStdString();
        ASSERT_EQ(index.write(QByteArray(16, '\0')), 16);
    }

    inst.folder.setAnswers({});
    QFile::remove(inst.folder.tracePath());
    auto app = inst.start({});
    // Each box the start shows is closed by the keyboard, up to the one that
    // sends the operator to the repair.
    auto boxUp = [&] { return !inst.x.windows(QStringLiteral("LODRIM házipénztár"), true).isEmpty(); };
    auto toldToRepair = [&] {
        return !inst.folder.traceLines().filter(QStringLiteral("Szerviz/Újraszervezés")).isEmpty();
    };
    // A box gets its trace line when it is answered. Waiting for the trace to grow keeps a second
    // Return from being sent to a box that is still closing.
    while (!toldToRepair()) {
        ASSERT_TRUE(WaitFor(boxUp)) << inst.trace();
        const qsizetype closed = inst.folder.traceLines().size();
        inst.x.keys({QStringLiteral("Return")});
        ASSERT_TRUE(WaitFor([&] { return inst.folder.traceLines().size() > closed; })) << inst.trace();
    }
    ASSERT_TRUE(inst.windowShown()) << inst.trace();
    const qsizetype before = inst.folder.traceLines().size();
    // The opened menu is a window of its own, so one more visible window than before means that
    // the next key will reach the menu.
    const qsizetype windows = inst.x.visibleWindowsOf(app->processId()).size();
    inst.x.keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(WaitFor([&] { return inst.x.visibleWindowsOf(app->processId()).size() > windows; })) << inst.trace();
    inst.x.keys({QStringLiteral("uacute")});
    ASSERT_TRUE(WaitFor(boxUp)) << inst.trace();
    inst.x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(WaitFor([&] { return inst.folder.traceLines().size() > before; })) << inst.trace();
    // The two damaged tables are reported as mended and the untouched pnzbeall as sound. The line
    // breaks of the message stand in the trace as a backslash and an n.
    EXPECT_EQ(inst.folder.traceLines().constLast(),
              QStringLiteral("LODRIM házipénztár | penztar: kijavítva\\npartner: kijavítva\\npnzbeall: ép, nem kellett "
                             "javítani\\nAz adatbázistáblák ellenőrzése, javítása befejeződött. | ok"))
        << inst.trace();
    EXPECT_EQ(sql(QStringLiteral("select count(*) from partner")), QStringLiteral("300"));
    EXPECT_EQ(sql(QStringLiteral("checksum table partner")), partners);
    EXPECT_EQ(sql(QStringLiteral("checksum table penztar")), vouchers);
    Installation::end(*app);
}

} // namespace
} // namespace karvo::test
