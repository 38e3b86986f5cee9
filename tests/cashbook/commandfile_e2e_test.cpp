// A start with "COMMANDFILE": the real cash book posts the receipts of
// lodrim.cmd, prints each through the real designer to its file printer and
// ends; the next start finds no command file and imports nothing.
#include "platform/codec1250.h"
#include "tests/cashbook/lodrim_helper.h"
#include "tests/cashbook/printouts_helper.h"
#include "tests/support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

TEST(CommandFileEndToEnd, PostsAndPrintsTheReceiptsThenEndsAndTheNextStartImportsNothing)
{
    Installation installation;
    const QString db = installation.database.name();
    QByteArray file = ToCp1250(QStringLiteral("SZLA %1,,2004.05.01,\"Vevő, Kft\",,,Áru,1000,,,0,,,0,1000\r\n"
                                              "SZLA %1,77,2004.05.02,Másik,,,Szolgáltatás,250,,,0,,,0,250\r\n")
                                   .arg(db));
    WriteFileBytes(installation.folder.file(QStringLiteral("lodrim.cmd")), file);
    installation.folder.setPresses({QStringLiteral("BtnPrnOK"), QStringLiteral("BtnPrnOK")});

    auto first = installation.start({QStringLiteral("COMMANDFILE")});
    ASSERT_TRUE(first->waitForFinished(120000)) << installation.trace();
    EXPECT_EQ(first->exitCode(), 0);

    // The given number 77 takes the width of the highest number stored before it.
    EXPECT_EQ(installation.database.exec(QStringLiteral("select bizszam, datum, nev, osszeg from penztar order by datum")),
              QStringLiteral("200000\t20040501\tVevő, Kft\t1000.00\n000077\t20040502\tMásik\t250.00\n"));
    EXPECT_FALSE(QFile::exists(installation.folder.file(QStringLiteral("lodrim.cmd"))));
    EXPECT_EQ(ReadFileBytes(installation.folder.file(QStringLiteral("lodrim.cm_"))), file);
    const QStringList pdfs = PdfFilesUnder(installation.folder.path());
    ASSERT_EQ(pdfs.size(), 2) << installation.trace();
    const QString printed = PdfText(pdfs[0]) + PdfText(pdfs[1]);
    EXPECT_TRUE(printed.contains(QStringLiteral("BEVÉTELI PÉNZTÁRBIZONYLAT"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("200000"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Vevő, Kft"))) << printed.toStdString();

    auto second = installation.start({QStringLiteral("COMMANDFILE")});
    EXPECT_TRUE(installation.windowShown()) << installation.trace();
    EXPECT_EQ(second->state(), QProcess::Running) << "no command file: the program runs on";
    Installation::end(*second);
    EXPECT_EQ(installation.database.exec(QStringLiteral("select count(*) from penztar")), QStringLiteral("2\n"));
}

} // namespace
} // namespace karvo::test
