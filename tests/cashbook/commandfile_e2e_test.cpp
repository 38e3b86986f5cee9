// A start with "COMMANDFILE": the real cash book posts the receipts of
// lodrim.cmd, prints each through the real designer to its file printer and
// ends; the next start finds no command file and imports nothing.
#include "platform/codec1250.h"
#include "tests/cashbook/lodrim_helper.h"
#include "tests/cashbook/printouts_helper.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QProcess>

#include <csignal>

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


// The other program waits for the cash book to end. Started from a shell
// wrapper on a platform that activates a window as it shows it (offscreen),
// the activation that the printouts left queued reaches the main window
// after the import closed it: the program must end all the same, and show
// nothing for it.
TEST(CommandFileEndToEnd, EndsAfterASuccessfulImportStartedFromAShellWrapper)
{
    Installation installation;
    // A designer that notes how it was started and ends at once.
    QFile::remove(installation.folder.lapterv());
    WriteFileBytes(installation.folder.lapterv(),
                   QByteArrayLiteral("#!/bin/sh\nprintf '%s|' \"$@\" >> \"$(dirname \"$0\")/lapterv-runs.txt\"\n"
                                     "echo >> \"$(dirname \"$0\")/lapterv-runs.txt\"\nexit 0\n"));
    QFile::setPermissions(installation.folder.lapterv(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteFileBytes(installation.folder.file(QStringLiteral("lodrim.cm_")), QByteArrayLiteral("old"));
    const QByteArray file =
        ToCp1250(QStringLiteral("  SZLA %1,,2004.05.01,Kis Pál,,,Áru,1000,,,0,,,0,1000  \r\n"
                                "szla %1,,2004.05.03,Rossz Sor,,,x,5,,,0,,,0,5\r\n"
                                "SZLA,%1,,2004.05.03,Rossz Sor,,,x,5,,,0,,,0,5\r\n"
                                "SZLA %1,45,2004-05-02,\"Nagy, Béla\",,K-17,\"Díj, március\",250.5,,második,10,,,0,"
                                "260.5\r\n")
                     .arg(installation.database.name()));
    WriteFileBytes(installation.folder.file(QStringLiteral("lodrim.cmd")), file);
    // No answers: a box would wait for someone to answer it.
    WriteFileBytes(installation.folder.answersPath(), QByteArray());

    QProcess wrapper;
    QProcessEnvironment env = installation.folder.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PROGRAM_FOLDER"), installation.folder.path());
    wrapper.setProcessEnvironment(env);
    // The function prints the program's process id, then waits for its end and prints its exit code.
    wrapper.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), QStringLiteral("run() { ( cd \"$PROGRAM_FOLDER\" && exec env ./lodrim COMMANDFILE ) "
                                                        ">/dev/null 2>&1 & app=$!; echo $app; wait $app; echo $?; }; run")});
    ASSERT_TRUE(wrapper.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return wrapper.canReadLine() || wrapper.state() == QProcess::NotRunning; }));
    const qint64 pid = wrapper.readLine().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    const bool ended = wrapper.waitForFinished(60000);
    if (!ended) {
        ::kill(pid_t(pid), SIGKILL);
        wrapper.waitForFinished(10000);
    }
    EXPECT_TRUE(ended) << "the cash book stayed open\n" << installation.trace();
    EXPECT_EQ(wrapper.readAll().trimmed(), QByteArrayLiteral("0"));
    EXPECT_EQ(installation.folder.traceLines(), QStringList()) << "no box for a successful import";

    EXPECT_EQ(installation.database.exec(QStringLiteral("select bizszam, datum, nev, szoveg1, osszeg from penztar "
                                                        "order by datum")),
              QStringLiteral("200000\t20040501\tKis Pál\tÁru\t1000.00\n"
                             "000045\t20040502\tNagy, Béla\tK-17        Díj, március\t260.50\n"));
    EXPECT_EQ(ReadFileBytes(installation.folder.file(QStringLiteral("lodrim.cm_"))), file);
    EXPECT_FALSE(QFile::exists(installation.folder.file(QStringLiteral("lodrim.cmd"))));
    const QStringList runs =
        QString::fromUtf8(ReadFileBytes(installation.folder.file(QStringLiteral("lapterv-runs.txt"))))
            .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs[0].endsWith(QStringLiteral("PRINT|"))) << runs[0].toStdString();
}

} // namespace
} // namespace karvo::test
