// The real designer started with the cash book's print job command lines.
#include "designer/ftpreview.h"
#include "designer/laptervmain.h"
#include "designer/templatefile.h"
#include "designer/templatemodel.h"
#include "platform/codec1250.h"
#include "platform/sysinfo.h"
#include "tests/designer/fill_helper.h"
#include "tests/support/privatecups.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Ends with a slash because file names are appended directly.
const QString kFixtures = QStringLiteral(KARVO_FIXTURES_DIR "/designer/print/");

// Pads to four digits, so 7 gives "P0007". With a fixed width no number is the beginning of
// another, as "P1" would be of "P10", and a text search for one row cannot hit a different one.
QString DetailNumber(int n)
{
    return QStringLiteral("P%1").arg(n, 4, 10, QLatin1Char('0'));
}

// A report data file of `details` numbered detail rows.
QByteArray DataFile(int details, const QString& email = {})
{
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>"), QStringLiteral("<REPORT>")};
    lines << QStringLiteral("<info Title=\"Bizonylat\" Email=\"%1\" Fax=\"\">").arg(email) << QStringLiteral("</info>");
    lines << QStringLiteral("<HEADER ID=\"Fejlec\">") << QStringLiteral("Cim=Teszt lista") << QStringLiteral("</HEADER>");
    lines << QStringLiteral("<GROUP ID=\"WGroup1\">") << QStringLiteral("<GROUP ID=\"WGroup2\">");
    lines << QStringLiteral("<HEADER ID=\"WHeader1\">") << QStringLiteral("wfdPenznem=HUF") << QStringLiteral("</HEADER>");
    // Row 3 carries wfdSorsz=P0003, wfdOsszeg=3.00 and wfdMegj=Sor 3. With no details the loop
    // adds nothing and the groups keep just their header and footer.
    for (int n = 1; n <= details; ++n) {
        lines << QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"200\">") << QStringLiteral("wfdSorsz=") + DetailNumber(n)
              << QStringLiteral("wfdOsszeg=%1.00").arg(n) << QStringLiteral("wfdMegj=Sor %1").arg(n)
              << QStringLiteral("</DETAIL>");
    }
    // No detail amount in these tests comes near 999.00 (the longest file ends at 41.00), so
    // finding it in a print proves that the footer was reached.
    lines << QStringLiteral("<FOOTER ID=\"WFooter1\">") << QStringLiteral("wfdOsszeg=999.00") << QStringLiteral("</FOOTER>");
    lines << QStringLiteral("</GROUP>") << QStringLiteral("</GROUP>") << QStringLiteral("</REPORT>");
    return ToCp1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Gives back what the tool wrote within ten seconds. The exit code is not looked at: a tool that
// cannot be started yields an empty text, which the callers' checks then report as a failure.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the count from pdfinfo's "Pages:" line. The answer is -1 when there is no such line, for
// example for a broken file, so it cannot be mistaken for a real page count.
int PdfPages(const QString& file)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A program folder set up like the cash book's: the common and the company
// template folders under "sema/", the per-user folder for the data files.
class DesignerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(programs.file(QStringLiteral("sema/alap")));
        QDir().mkpath(programs.file(QStringLiteral("sema/lodrim")));
        QDir().mkpath(work());
        // Ten answers for the timed messages a run may show.
        programs.setAnswers(QStringList(10, QStringLiteral("ok")));
    }
    // The folder paths end with a slash, since the tests join file names to them without a
    // separator and pass them like that on the command line.
    QString common() const { return programs.file(QStringLiteral("sema/alap/")); }
    QString company() const { return programs.file(QStringLiteral("sema/lodrim/")); }
    QString work() const { return programs.file(QStringLiteral("home/karvo/")); }
    // The base name of this file matters: the run looks for a template of the same name, and the
    // PDF files are named after it with a running number.
    QString dataFile() const { return work() + QStringLiteral("biznyomtat_BE.xml"); }

    void InstallTemplate(const QString& folder) const
    {
        // Written with the cash book's lower-case extension, looked up as ".FRM".
        for (const QString& ext : {QStringLiteral(".frm"), QStringLiteral(".def")})
            QFile::copy(kFixtures + QStringLiteral("biznyomtat_BE") + ext, folder + QStringLiteral("biznyomtat_BE") + ext);
    }
    void WriteData(int details, const QString& email = {}) const { WriteFileBytes(dataFile(), DataFile(details, email)); }

    // The voucher print's command line. A settings file that cannot be written
    // is tried 10,001 times, each after a pause that a busy machine stretches:
    // that alone takes some 20 s on an idle one.
    TempProgramFolder::Result RunVoucherPrint(const QString& mode, const QStringList& extra = {}) const
    {
        // The company folder stands before the common one, so it is the first place searched for
        // the template. Tests that need the other order build their own argument list.
        QStringList arguments{dataFile(), company(), common(), mode};
        arguments << extra;
        // Three minutes leave room for the repeated tries on an unwritable settings file, also on
        // a busy machine.
        return programs.run(programs.lapterv(), arguments, 180000);
    }

    // QDir matches name filters without regard to case unless told otherwise, so a file ending in
    // ".PDF" is listed as well. The numbering test relies on this for its count of three.
    QStringList PdfFiles() const
    {
        QStringList files;
        for (const QFileInfo& info : QDir(work()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            files << info.absoluteFilePath();
        return files;
    }

    // Fills the template inside the test process to learn how many pages the program's own run
    // should print. It reads the common folder and the data file, so InstallTemplate(common()) and
    // WriteData must come first.
    int PagesOfFill() const
    {
        TemplateModel model;
        LoadTemplatePair(model, common() + QStringLiteral("BIZNYOMTAT_BE.FRM"), {}, {});
        FillResult result;
        RunFill(result, model, dataFile());
        return result.engine->PageCount();
    }

    TempProgramFolder programs;
};

// Closing the preview must end the whole process with exit code 0, because the caller waits for
// it. A preview that stayed open would run into the 30-second limit and fail on result.finished.
TEST_F(DesignerRun, BatchPreviewsOfTheCashBookReportsEndWhenThePreviewCloses)
{
    // The report lines of the cash book: which folder comes first and
    // whether a fourth argument is passed.
    struct Case {
        QString name;
        bool companyFirst;
        QStringList rest;
    };
    InstallTemplate(common());
    for (const Case& c : {Case{QStringLiteral("biznyomtat_BE"), true, {QStringLiteral("PREVIEW")}},
                          Case{QStringLiteral("penztarjelento"), false, {QStringLiteral("PREVIEW")}},
                          Case{QStringLiteral("PnzNapi"), false, {}}, Case{QStringLiteral("provancs"), false, {}}}) {
        // Each report looks for a template named after its data file, so the one fixture pair is
        // copied under every report name. QFile::copy does not overwrite, so for the first case,
        // already installed above, this changes nothing.
        for (const QString& ext : {QStringLiteral(".frm"), QStringLiteral(".def")})
            QFile::copy(kFixtures + QStringLiteral("biznyomtat_BE") + ext, common() + c.name + ext);
        const QString data = work() + c.name + QStringLiteral(".xml");
        WriteFileBytes(data, DataFile(3));
        // The four cases share one folder. Without this, the settings stored by an earlier case
        // would satisfy the check at the end of the loop.
        QFile::remove(work() + QStringLiteral("FtPreview.ini"));
        // Names the button to press in the next run. The list is set anew before each run.
        programs.setPresses({QStringLiteral("BtnCANCEL")});
        QStringList arguments{data, c.companyFirst ? company() : common(), c.companyFirst ? common() : company()};
        arguments << c.rest;
        const auto result = programs.run(programs.lapterv(), arguments, 30000);
        ASSERT_TRUE(result.finished) << c.name.toStdString() << result.output.toStdString();
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(PdfFiles().isEmpty());
        // The preview stored its screen settings on closing, beside the data file.
        const QString ini = QString::fromLatin1(ReadFileBytes(work() + QStringLiteral("FtPreview.ini")));
        EXPECT_TRUE(ini.contains(QStringLiteral("[DRAW]\r\nXSZ="))) << c.name.toStdString();
    }
    EXPECT_TRUE(programs.traceLines().isEmpty());
}

// Printing to a file joins several print jobs into one PDF. The test counts the jobs in the trace
// and then reads the PDF's text to see that no row was lost or put out of order where the jobs
// meet.
TEST_F(DesignerRun, PrintOpensThePanelAtOnceAndWritesEveryJobOfThePrintIntoOneFile)
{
    InstallTemplate(common());
    WriteData(41);
    // Guards the numbers below: nine pages in jobs of at most four make 4 + 4 + 1, so three jobs.
    // If the fixture changes its page count, the test stops here and not at a puzzling trace
    // count.
    ASSERT_EQ(PagesOfFill(), 9);
    // The trace switch shows the four-page jobs the file printer joins.
    const QString settings = programs.file(DesignerSettingsFolderName(HostComputerName()) + u'/');
    QDir().mkpath(settings);
    // An empty file is enough: its presence turns the trace on. It has to be there before the
    // program starts.
    WriteFileBytes(settings + QStringLiteral("DEBUG.INI"), "");
    // Numbers go on from the highest present, past the gap.
    WriteFileBytes(work() + QStringLiteral("biznyomtat_BE_2.pdf"), "old");
    WriteFileBytes(work() + QStringLiteral("BIZNYOMTAT_BE_7.PDF"), "old");
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    const auto result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);

    // The highest number present is 7, in a file with an upper-case name, so the new one is 8.
    // Ignoring that file would give 3, and filling the first gap would give 1.
    const QString file = work() + QStringLiteral("biznyomtat_BE_8.pdf");
    ASSERT_EQ(PdfFiles().size(), 3) << PdfFiles().join(u' ').toStdString();
    ASSERT_TRUE(PdfFiles().contains(file)) << PdfFiles().join(u' ').toStdString();
    EXPECT_EQ(ReadFileBytes(work() + QStringLiteral("biznyomtat_BE_2.pdf")), QByteArray("old"));
    EXPECT_EQ(PdfPages(file), 9);
    const QString trace = QString::fromLatin1(ReadFileBytes(settings + QStringLiteral("DEBUG.TXT")));
    EXPECT_EQ(trace.count(QStringLiteral("BEGINDOC")), 3) << trace.toStdString();
    EXPECT_EQ(trace.count(QStringLiteral("ENDDOC")), 3);
    // The final "-" sends the text to standard output, where RunTool collects it, and "-layout"
    // keeps the text arranged as on the page.
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    qsizetype position = text.indexOf(QStringLiteral("Teszt lista"));
    EXPECT_GE(position, 0);
    for (int n = 1; n <= 41; ++n) {
        // Each search starts at the previous hit and must land further on, so the loop proves
        // order as well as presence. A missing row gives -1, which fails the same comparison.
        const qsizetype next = text.indexOf(DetailNumber(n), position);
        ASSERT_GT(next, position) << DetailNumber(n).toStdString();
        position = next;
    }
    EXPECT_GT(text.indexOf(QStringLiteral("999.00"), position), position);
    const QString stamp = QString::fromLatin1(ReadFileBytes(work() + QStringLiteral("Nyomtatva.txt")));
    // The hour may have one digit, as in 9:05:07, while minutes and seconds have two.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[INI\\]\r\nTIME=\\d{4}\\.\\d{2}\\.\\d{2} \\d{1,2}:\\d{2}:\\d{2}\r\n"))
                    .match(stamp)
                    .hasMatch())
        << stamp.toStdString();
    EXPECT_TRUE(programs.traceLines().isEmpty()) << programs.traceLines().join(u'\n').toStdString();
}

// With CR_TAB=2 set, Enter and Escape on a panel button must still act as its OK and Cancel. Four
// runs cover both keys in both uses of the panel, printing at once and printer set-up.
TEST_F(DesignerRun, EnterAndEscapeInThePrintPanelPressItsButtonsUnderCrTab2)
{
    struct Case {
        QString name;
        QStringList arguments; // empty: the voucher print in PRINT mode
        QString step;
        bool printed;       // a PDF file was written
        bool settingsSaved; // "FtPreview.ini" holds the panel's settings
    };
    InstallTemplate(common());
    WriteData(3);
    WriteFileBytes(programs.file(QStringLiteral("Stilus.ini")), "[STILUS]\r\nCR_TAB=2\r\n");
    const QString setupFolder = programs.file(QStringLiteral("settings/"));
    QDir().mkpath(setupFolder);
    const QStringList setup{QStringLiteral("PRINTERSETUP"), setupFolder};
    // A step written as "button:key" sends that key to the button, where a bare name, as in the
    // other tests, presses it.
    for (const Case& c : {Case{QStringLiteral("print, Enter"), {}, QStringLiteral("BtnPrnOK:Return"), true, true},
                          Case{QStringLiteral("print, Escape"), {}, QStringLiteral("BtnPrnOK:Escape"), false, false},
                          Case{QStringLiteral("set-up, Enter"), setup, QStringLiteral("BtnPrnSave:Return"), false, true},
                          Case{QStringLiteral("set-up, Escape"), setup, QStringLiteral("BtnPrnSave:Escape"), false, false}}) {
        // A print run keeps its settings beside the data file, the set-up run in the folder named
        // on its command line.
        const QString ini = (c.arguments.isEmpty() ? work() : setupFolder) + QStringLiteral("FtPreview.ini");
        // All four runs share these folders, so the settings and PDF files of the run before are
        // removed. Otherwise a cancelled case would find the files of the printed one.
        QFile::remove(ini);
        for (const QString& pdf : PdfFiles())
            QFile::remove(pdf);
        programs.setPresses({c.step});
        const auto result = c.arguments.isEmpty() ? RunVoucherPrint(QStringLiteral("PRINT"))
                                                  : programs.run(programs.lapterv(), c.arguments, 30000);
        ASSERT_TRUE(result.finished) << c.name.toStdString() << result.output.toStdString();
        // A print run that did not print says so in its exit code.
        EXPECT_EQ(result.exitCode, c.arguments.isEmpty() && !c.printed ? 1 : 0) << c.name.toStdString();
        EXPECT_EQ(PdfFiles().size(), c.printed ? 1 : 0) << c.name.toStdString();
        // The content is checked and not just the file, because FtPreview.ini can also exist with
        // other sections alone, such as the preview's [DRAW]. The existence test stands first so
        // that a missing file is not read.
        EXPECT_EQ(QFileInfo::exists(ini) && ReadFileBytes(ini).contains("[INIT]\r\nALLPAGES=I"), c.settingsSaved)
            << c.name.toStdString();
        EXPECT_EQ(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")), c.printed) << c.name.toStdString();
        QFile::remove(work() + QStringLiteral("Nyomtatva.txt"));
    }
    EXPECT_TRUE(programs.traceLines().isEmpty()) << programs.traceLines().join(u'\n').toStdString();
}

// The counterpart of the panel test: here the key goes to BtnPrint in the preview window itself.
// It must close the preview and not press that button, so the run has to end without a PDF file.
TEST_F(DesignerRun, EnterOutsideThePrintPanelStillClosesThePreviewUnderCrTab2)
{
    InstallTemplate(common());
    WriteData(3);
    WriteFileBytes(programs.file(QStringLiteral("Stilus.ini")), "[STILUS]\r\nCR_TAB=2\r\n");
    programs.setPresses({QStringLiteral("BtnPrint:Return")});
    const auto result = RunVoucherPrint(QStringLiteral("PREVIEW"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(PdfFiles().isEmpty());
    // Closed like the OK button: the screen settings are stored.
    EXPECT_TRUE(ReadFileBytes(work() + QStringLiteral("FtPreview.ini")).contains("[DRAW]"));
}

// A fill that yields no page must not leave an empty PDF or a print stamp behind. It has to tell
// the user and return 1, so that the caller does not take the voucher as printed.
TEST_F(DesignerRun, APrintWithoutAPageStartsNoJobAndSaysSo)
{
    // No section of the template matches, or no data file at all.
    struct Case {
        QString name;
        QByteArray data; // empty: no data file
    };
    InstallTemplate(common());
    for (const Case& c : {Case{QStringLiteral("no matching section"),
                               "<REPORT>\r\n<DETAIL ID=\"Nincs\">\r\nx=1\r\n</DETAIL>\r\n</REPORT>\r\n"},
                          Case{QStringLiteral("no data file"), {}}}) {
        QFile::remove(dataFile());
        // The trace is removed before each run because the check below compares the whole list. A
        // line left from the first case would make the second one fail.
        QFile::remove(programs.tracePath());
        if (!c.data.isEmpty())
            WriteFileBytes(dataFile(), c.data);
        programs.setPresses({QStringLiteral("BtnPrnOK")});
        const auto result = RunVoucherPrint(QStringLiteral("PRINT"));
        ASSERT_TRUE(result.finished) << c.name.toStdString() << result.output.toStdString();
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(PdfFiles().isEmpty()) << c.name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt"))) << c.name.toStdString();
        // A trace line holds the title, the text and the given answer of a message, separated by "
        // | ". The "ok" is one of the answers prepared in SetUp.
        EXPECT_EQ(programs.traceLines(),
                  QStringList({QStringLiteral("XSL formátum kezelő | Nincs nyomtatandó oldal, a nyomtatás elmarad. | ok")}))
            << c.name.toStdString();
    }
}

// The template lies in the company folder here, so this run also covers a template found in the
// first of the two folders. The exit code 1 tells the caller that nothing was printed.
TEST_F(DesignerRun, CancellingThePrintPanelEndsTheProgramWithoutPrinting)
{
    InstallTemplate(company());
    WriteData(3);
    programs.setPresses({QStringLiteral("BtnPrnCancel")});
    const auto result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(PdfFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")));
}

// With /NOPLDDLG the stored count must not carry over: the file holds COPY=3 before the run and
// COPY=1 after it, so the single copy is written back too.
TEST_F(DesignerRun, NoCopiesBoxPrintsOneCopyWhateverTheStoredCopies)
{
    InstallTemplate(common());
    WriteData(3);
    WriteFileBytes(work() + QStringLiteral("FtPreview.ini"), "[INIT]\r\nCOPY=3\r\n");
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    const auto result = RunVoucherPrint(QStringLiteral("PRINT"), {QStringLiteral("/NOPLDDLG")});
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(PdfFiles().size(), 1);
    const QString ini = QString::fromLatin1(ReadFileBytes(work() + QStringLiteral("FtPreview.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("COPY=1\r\n"))) << ini.toStdString();
}

TEST_F(DesignerRun, APrintAtOnceTakesItsCopiesFromItsDataNotFromThePanelsLastCount)
{
    // The panel's last count (2) serves prints started from the panel (the
    // preview window's tests); a print at once brings the voucher's own copies.
    InstallTemplate(common());
    WriteData(3);
    WriteFileBytes(work() + QStringLiteral("FtPreview.ini"), "[INIT]\r\nCOPY=2\r\n");
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    const auto result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(PdfFiles().size(), 1);
    // The panel's own count stays for the next print from the panel.
    const QString ini = QString::fromLatin1(ReadFileBytes(work() + QStringLiteral("FtPreview.ini")));
    // Unlike the run with /NOPLDDLG, which stores COPY=1, this one must leave the stored 2 alone.
    EXPECT_TRUE(ini.contains(QStringLiteral("COPY=2\r\n"))) << ini.toStdString();
}

// Prints through a print system of the test's own: raw queues whose jobs a
// backend keeps in files.
class QueuePrint : public DesignerRun {
protected:
    // The base SetUp runs first because the template is copied into folders it makes. GTEST_SKIP
    // returns from here at once and the test body is not run, so a machine without a usable print
    // system skips these tests and does not fail them.
    void SetUp() override
    {
        DesignerRun::SetUp();
        if (!cups.SkipReason().isEmpty())
            GTEST_SKIP() << cups.SkipReason().toStdString();
        InstallTemplate(common());
    }
    // The voucher print at once, Enter on the panel, then Mégsem when the
    // panel stays open; the exit code says whether it printed.
    TempProgramFolder::Result PrintAtOnce(bool prints = true) const
    {
        // The second press matters when the print fails: the panel then stays open, and without it
        // the program would wait until the time limit.
        programs.setPresses({QStringLiteral("BtnPrnOK"), QStringLiteral("BtnPrnCancel")});
        auto result = RunVoucherPrint(QStringLiteral("PRINT"));
        EXPECT_TRUE(result.finished) << result.output.toStdString();
        EXPECT_EQ(result.exitCode, prints ? 0 : 1);
        // The queue goes on working after the program has ended. Waiting here lets the tests read
        // the job list and the job files right after this call.
        EXPECT_TRUE(cups.WaitUntilIdle());
        return result;
    }
    // Lists the queue of every job known to the print system, so the list grows from print to
    // print within a test. Two prints on Beta give Beta twice.
    QStringList JobQueues() const
    {
        QStringList queues;
        for (const PrivateCups::Job& job : cups.Jobs())
            queues << job.queue;
        return queues;
    }
    QString Settings() const { return QString::fromUtf8(ReadFileBytes(work() + QStringLiteral("FtPreview.ini"))); }

    PrivateCups cups;
};

// Nine pages reach the queue as a single job, whereas the PDF printer above works through them in
// jobs of four. Split jobs could be mixed with other people's prints on a shared printer.
TEST_F(QueuePrint, APrintIsOneJobOfTheQueueWithEveryPage)
{
    cups.AddQueue(QStringLiteral("Iroda"));
    WriteData(41);
    ASSERT_EQ(PagesOfFill(), 9);
    PrintAtOnce();
    const QList<PrivateCups::Job> jobs = cups.Jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].queue, u"Iroda");
    // The job is titled with the data file's name, without its folder.
    EXPECT_EQ(jobs[0].title, u"biznyomtat_BE.xml");
    EXPECT_EQ(PdfPages(jobs[0].file), 9);
    const QString text = RunTool(QStringLiteral("pdftotext"), {jobs[0].file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(DetailNumber(1)) && text.contains(DetailNumber(41))) << text.toStdString();
    // A print that went to a queue must not leave a PDF file in the data folder as well.
    EXPECT_TRUE(PdfFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")));
    EXPECT_TRUE(programs.traceLines().isEmpty()) << programs.traceLines().join(u'\n').toStdString();
}

TEST_F(QueuePrint, AQueueThatRefusesThePrintIsToldAndNothingIsStamped)
{
    cups.AddQueue(QStringLiteral("Iroda"));
    cups.RejectJobs(QStringLiteral("Iroda"));
    WriteData(3);
    // False stands for the expected exit code 1. The panel stays open after the refusal and the
    // second press, BtnPrnCancel, ends the run.
    PrintAtOnce(false);
    EXPECT_TRUE(cups.Jobs().isEmpty());
    EXPECT_TRUE(PdfFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")));
    const QStringList trace = programs.traceLines();
    ASSERT_EQ(trace.size(), 1) << trace.join(u'\n').toStdString();
    EXPECT_TRUE(trace[0].contains(QStringLiteral("Hiba a nyomtatás közben(1), probálja meg késöbb!"))) << trace[0].toStdString();
}

// No settings file exists yet, so nothing names a printer and the system's default decides. Beta
// is made the default because it is second in the list: simply taking the first queue would print
// on Alfa and fail.
TEST_F(QueuePrint, TheFirstPrintGoesToThePrintSystemsDefaultQueue)
{
    cups.AddQueue(QStringLiteral("Alfa"));
    cups.AddQueue(QStringLiteral("Beta"));
    cups.SetDefault(QStringLiteral("Beta"));
    WriteData(3);
    PrintAtOnce();
    EXPECT_EQ(JobQueues(), QStringList{QStringLiteral("Beta")});
    // The choice is stored both as a position counted from 0 (Alfa 0, Beta 1) and as a name, which
    // the next test shows to be the one that counts.
    EXPECT_TRUE(Settings().contains(QStringLiteral("PRINTERS=1\r\nPRINTERNAME=Beta\r\n"))) << Settings().toStdString();
}

TEST_F(QueuePrint, TheChosenPrinterIsFoundByNameAndItsLossIsToldBeforePrinting)
{
    cups.AddQueue(QStringLiteral("Alfa"));
    cups.AddQueue(QStringLiteral("Beta"));
    WriteData(3);
    // Beta chosen: the second of the list.
    WriteFileBytes(work() + QStringLiteral("FtPreview.ini"), "[INIT]\r\nPRINTERS=1\r\n");
    PrintAtOnce();
    ASSERT_EQ(JobQueues(), QStringList{QStringLiteral("Beta")});
    // A queue that sorts before it moves it down the list.
    cups.AddQueue(QStringLiteral("AAA"));
    // The list is now AAA, Alfa, Beta. The stored position 1 would mean Alfa, so a second job on
    // Beta proves that the name was used, and the position is stored again as 2.
    PrintAtOnce();
    EXPECT_EQ(JobQueues(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Beta")}));
    EXPECT_TRUE(Settings().contains(QStringLiteral("PRINTERS=2\r\n"))) << Settings().toStdString();
    EXPECT_TRUE(Settings().contains(QStringLiteral("PRINTERNAME=Beta\r\n"))) << Settings().toStdString();
    EXPECT_TRUE(programs.traceLines().isEmpty()) << programs.traceLines().join(u'\n').toStdString();

    // Gone: said when the panel opens and again at Enter; nothing is printed
    // anywhere and the name stays for when the queue comes back.
    cups.DeleteQueue(QStringLiteral("Beta"));
    PrintAtOnce(false);
    // The two jobs are those of the earlier prints. A third would mean that the print had gone to
    // some other queue in place of the missing one.
    EXPECT_EQ(JobQueues().size(), 2);
    EXPECT_TRUE(PdfFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")));
    const QStringList trace = programs.traceLines();
    ASSERT_EQ(trace.size(), 2) << trace.join(u'\n').toStdString();
    for (const QString& line : trace)
        EXPECT_TRUE(line.contains(QStringLiteral("A legutóbb választott nyomtató nem található: Beta. Válasszon nyomtatót!")))
            << line.toStdString();
    EXPECT_TRUE(Settings().contains(QStringLiteral("PRINTERNAME=Beta\r\n"))) << Settings().toStdString();
}

// Runs the set-up panel alone, without data or template, and checks where its settings end up: in
// the folder named on the command line, or in the current folder when none is named.
TEST_F(DesignerRun, PrinterSetupStoresThePrintSettingsInTheNamedFolder)
{
    struct Case {
        QStringList arguments;
        QString folder;
    };
    const QString named = programs.file(QStringLiteral("settings/"));
    QDir().mkpath(named);
    // The cash book's own line names no folder: the current folder.
    for (const Case& c : {Case{{QStringLiteral("PRINTERSETUP"), named}, named},
                          Case{{QStringLiteral("PRINTERSETUP")}, programs.path()}}) {
        // Makes sure that the file read below was written by this run.
        QFile::remove(c.folder + QStringLiteral("FtPreview.ini"));
        programs.setPresses({QStringLiteral("BtnPrnSave")});
        const auto result = programs.run(programs.lapterv(), c.arguments, 30000);
        ASSERT_TRUE(result.finished) << result.output.toStdString();
        EXPECT_EQ(result.exitCode, 0);
        const QString ini = QString::fromLatin1(ReadFileBytes(c.folder + QStringLiteral("FtPreview.ini")));
        // The whole file is compared, which fixes the default values, the order of the keys and
        // the CRLF line ends. A new or renamed key in the panel's settings has to be added here
        // too. Without any queue, the PDF file is the printer at position 0.
        EXPECT_EQ(ini.toStdString(), std::string("[INIT]\r\nALLPAGES=I\r\nRANGE=N\r\nFROM=1\r\nTO=32000\r\nCOPY=1\r\nXSZORZO=100\r\n"
                                      "YSZORZO=100\r\nFONTSZ=100\r\nFELSO=2\r\nBAL=2\r\nModGR=I\r\nModTXT=N\r\nPORT=0\r\n"
                                      "PRTIPUS=0\r\nPRINTERS=0\r\nPRINTERNAME=PDF fájl\r\n\r\n"))
            << c.folder.toStdString();
    }
}

TEST_F(DesignerRun, MissingTemplateInBothFoldersEndsWithAMessageNamingTheFile)
{
    WriteData(3);
    // The common folder comes first here and the company folder second, the reverse of
    // RunVoucherPrint. That is why the message below names the company folder.
    const auto result = programs.run(programs.lapterv(),
                                     {dataFile(), common(), company(), QStringLiteral("PREVIEW")}, 20000);
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);
    // The second candidate's field list is the first file read.
    EXPECT_EQ(programs.traceLines(), QStringList({QStringLiteral("XSL formátum kezelő | A sablon nem olvasható: ")
                                                  + company() + QStringLiteral("biznyomtat_BE.DEF | ok")}));
}

// Makes a folder (no entry can be added, removed or renamed) or a file
// unwritable even for the superuser, and gives it back on every path.
class UnwritableFolder {
public:
    // Sets the immutable attribute, which stops the superuser too, where plain permission bits
    // would not. QProcess::execute returns 0 only if chattr ran and succeeded. It fails without
    // the needed rights or on a file system that does not know the attribute, and done() then lets
    // the test skip itself.
    explicit UnwritableFolder(QString folder) : m_folder(std::move(folder))
    {
        m_done = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_folder}) == 0;
    }
    // Takes the attribute off only if it was set here. The destructor also runs when a test
    // returns early from an ASSERT or a skip, and without it the temporary folder could not be
    // emptied afterwards.
    ~UnwritableFolder()
    {
        if (m_done)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
    }
    bool done() const { return m_done; }

private:
    QString m_folder;
    bool m_done = false;
};

TEST_F(DesignerRun, AnUnwritableDataFolderIsReportedOnceWithTheFileName)
{
    InstallTemplate(common());
    WriteData(3);
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    // Declared outside the inner block so that the result outlives the lock. The folder is
    // writable again before the checks run.
    TempProgramFolder::Result result;
    {
        UnwritableFolder locked(work());
        if (!locked.done())
            GTEST_SKIP() << "chattr cannot make the folder unwritable here";
        result = RunVoucherPrint(QStringLiteral("PRINT"));
    }
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    // The settings are named once and the print goes on, to the print file
    // that cannot be written either.
    EXPECT_EQ(programs.traceLines(),
              QStringList({QStringLiteral("error | A fájl nem írható: ") + work() + QStringLiteral("FtPreview.ini | ok"),
                           QStringLiteral("XSL formátum kezelő | A fájl nem írható: ") + work()
                               + QStringLiteral("biznyomtat_BE_1.pdf | ok")}));
    // The trace list above is compared as a whole: one line for the settings in spite of the many
    // tries, then one for the print file, in this order.
    EXPECT_TRUE(PdfFiles().isEmpty());
}

TEST_F(DesignerRun, APrintThatCouldNotBeWrittenEndsWithExitCodeOne)
{
    // The print goes on after the settings are named, to a print file that
    // cannot be written either: the run says so and its exit code too.
    struct Case {
        const char* settings;
        QString printFile;
    };
    InstallTemplate(common());
    WriteData(3);
    // The first case prints in graphic mode to a numbered PDF file, the second in character mode
    // to TMP.PRN. Both ways of writing must report their failure alike.
    for (const Case& c : {Case{"[INIT]\r\nCOPY=1\r\n", QStringLiteral("biznyomtat_BE_1.pdf")},
                          Case{"[INIT]\r\nModGR=N\r\nModTXT=I\r\n", QStringLiteral("TMP.PRN")}}) {
        // Written before the folder is locked, and on the second pass possible only because the
        // lock of the first pass has already ended with its block.
        WriteFileBytes(work() + QStringLiteral("FtPreview.ini"), c.settings);
        programs.setPresses({QStringLiteral("BtnPrnOK"), QStringLiteral("BtnPrnCancel")});
        // Both cases run in the same program folder. A fresh trace keeps the count of two lines
        // valid for each case, and the new answers make up for those already used.
        QFile::remove(programs.tracePath());
        programs.setAnswers(QStringList(10, QStringLiteral("ok")));
        TempProgramFolder::Result result;
        {
            UnwritableFolder locked(work());
            if (!locked.done())
                GTEST_SKIP() << "chattr cannot make the folder unwritable here";
            result = RunVoucherPrint(QStringLiteral("PRINT"));
        }
        ASSERT_TRUE(result.finished) << c.printFile.toStdString() << result.output.toStdString();
        EXPECT_EQ(result.exitCode, 1) << c.printFile.toStdString();
        const QStringList trace = programs.traceLines();
        ASSERT_EQ(trace.size(), 2) << trace.join(u'\n').toStdString();
        EXPECT_TRUE(trace[1].contains(QStringLiteral("A fájl nem írható: ") + work() + c.printFile)) << trace[1].toStdString();
        EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")));
        EXPECT_FALSE(QFileInfo::exists(work() + c.printFile));
    }
}

// Here just the settings file is locked and the folder stays writable, so the PDF file can be
// made. Failing to save the settings must neither stop the print nor change the exit code from 0.
TEST_F(DesignerRun, PrintSettingsThatCannotBeSavedAreNamedOnceAndThePrintGoesOn)
{
    InstallTemplate(common());
    WriteData(3);
    const QString settings = work() + QStringLiteral("FtPreview.ini");
    WriteFileBytes(settings, "[INIT]\r\nCOPY=1\r\n");
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    TempProgramFolder::Result result;
    {
        UnwritableFolder locked(settings);
        if (!locked.done())
            GTEST_SKIP() << "chattr cannot make the file unwritable here";
        result = RunVoucherPrint(QStringLiteral("PRINT"));
    }
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(programs.traceLines(),
              QStringList({QStringLiteral("error | A fájl nem írható: ") + settings + QStringLiteral(" | ok")}));
    EXPECT_EQ(PdfFiles().size(), 1) << PdfFiles().join(u' ').toStdString();
    // The unchanged content shows that the file was really locked during the run and that the
    // failed saving did not cut it short.
    EXPECT_EQ(ReadFileBytes(settings), QByteArray("[INIT]\r\nCOPY=1\r\n"));
}

// Character mode writes TMP.PRN and then passes it on in one of two ways: without a script it is
// copied to a file named after the port, with WPRN.BAT in the program folder the script takes it
// over. The test runs both, one after the other.
TEST_F(DesignerRun, CharacterModeWritesThePrintFileAndHandsItToThePort)
{
    InstallTemplate(common());
    WriteData(3);
    // HP control codes on LPT1, the mode chosen in the stored settings.
    const QByteArray settings = "[INIT]\r\nModGR=N\r\nModTXT=I\r\nPRTIPUS=1\r\nPORT=1\r\n";
    WriteFileBytes(work() + QStringLiteral("FtPreview.ini"), settings);
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    auto result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(PdfFiles().isEmpty());
    // Keeps the printed bytes for two checks: the codes and rows they contain, and that the port
    // file is an exact copy of them.
    const QByteArray print = ReadFileBytes(work() + QStringLiteral("TMP.PRN"));
    // The default margins (5.6 mm down) come first, then the HP codes.
    EXPECT_TRUE(print.startsWith("\r\n\r\n\x1B(s17H")) << print.toStdString();
    EXPECT_TRUE(print.contains("P0003"));
    EXPECT_FALSE(print.contains("\x0F"));
    // No script in the installation: the port's default file beside the data.
    EXPECT_EQ(ReadFileBytes(work() + QStringLiteral("LPT1.prn")), print);
    EXPECT_TRUE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")));

    // The installation's script gets the print file and the port name.
    const QString arguments = programs.file(QStringLiteral("wprn-arguments.txt"));
    WriteFileBytes(programs.file(QStringLiteral("WPRN.BAT")),
                   ("printf '%s|%s\\n' \"$1\" \"$2\" > '" + arguments + "'\n").toUtf8());
    // The first run may have stored its settings again, so the second starts from the same ones.
    WriteFileBytes(work() + QStringLiteral("FtPreview.ini"), settings);
    // The first run left this file. It has to go, or the later check that the script replaces the
    // port file would fail.
    QFile::remove(work() + QStringLiteral("LPT1.prn"));
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    QElapsedTimer waited;
    waited.start();
    // The script can still be running when the program has ended, so the test waits up to ten
    // seconds. It looks at the size because the shell creates the file empty before printf fills
    // it, and it builds a new QFileInfo each time because an existing one keeps its cached size.
    while (!QFileInfo(arguments).size() && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(arguments)), work() + QStringLiteral("TMP.PRN|LPT1\n"));
    EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("LPT1.prn")));
    EXPECT_TRUE(programs.traceLines().isEmpty()) << programs.traceLines().join(u'\n').toStdString();
}

} // namespace
} // namespace karvo::test
