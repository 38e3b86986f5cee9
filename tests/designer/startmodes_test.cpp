// The real designer started with the cash book's print job command lines.
#include "designer/ftpreview.h"
#include "designer/templatefile.h"
#include "designer/templatemodel.h"
#include "platform/codec1250.h"
#include "tests/designer/fill_helper.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

const QString kFixtures = QStringLiteral(KARVO_FIXTURES_DIR "/designer/print/");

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
    for (int n = 1; n <= details; ++n) {
        lines << QStringLiteral("<DETAIL ID=\"WDetail1\" height=\"200\">") << QStringLiteral("wfdSorsz=") + DetailNumber(n)
              << QStringLiteral("wfdOsszeg=%1.00").arg(n) << QStringLiteral("wfdMegj=Sor %1").arg(n)
              << QStringLiteral("</DETAIL>");
    }
    lines << QStringLiteral("<FOOTER ID=\"WFooter1\">") << QStringLiteral("wfdOsszeg=999.00") << QStringLiteral("</FOOTER>");
    lines << QStringLiteral("</GROUP>") << QStringLiteral("</GROUP>") << QStringLiteral("</REPORT>");
    return ToCp1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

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
    QString common() const { return programs.file(QStringLiteral("sema/alap/")); }
    QString company() const { return programs.file(QStringLiteral("sema/lodrim/")); }
    QString work() const { return programs.file(QStringLiteral("home/karvo/")); }
    QString dataFile() const { return work() + QStringLiteral("biznyomtat_BE.xml"); }

    void InstallTemplate(const QString& folder) const
    {
        // Written with the cash book's lower-case extension, looked up as ".FRM".
        for (const QString& ext : {QStringLiteral(".frm"), QStringLiteral(".def")})
            QFile::copy(kFixtures + QStringLiteral("biznyomtat_BE") + ext, folder + QStringLiteral("biznyomtat_BE") + ext);
    }
    void WriteData(int details, const QString& email = {}) const { WriteFileBytes(dataFile(), DataFile(details, email)); }

    // The voucher print's command line.
    TempProgramFolder::Result RunVoucherPrint(const QString& mode, const QStringList& extra = {}) const
    {
        QStringList arguments{dataFile(), company(), common(), mode};
        arguments << extra;
        return programs.run(programs.lapterv(), arguments, 30000);
    }

    QStringList PdfFiles() const
    {
        QStringList files;
        for (const QFileInfo& info : QDir(work()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            files << info.absoluteFilePath();
        return files;
    }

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
        for (const QString& ext : {QStringLiteral(".frm"), QStringLiteral(".def")})
            QFile::copy(kFixtures + QStringLiteral("biznyomtat_BE") + ext, common() + c.name + ext);
        const QString data = work() + c.name + QStringLiteral(".xml");
        WriteFileBytes(data, DataFile(3));
        QFile::remove(work() + QStringLiteral("FtPreview.ini"));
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

TEST_F(DesignerRun, PrintOpensThePanelAtOnceAndWritesEveryPageAcrossTheJobFiles)
{
    InstallTemplate(common());
    WriteData(41);
    ASSERT_EQ(PagesOfFill(), 9);
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    const auto result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);

    const QStringList files = PdfFiles();
    ASSERT_EQ(files, QStringList({work() + QStringLiteral("biznyomtat_BE_1.pdf"), work() + QStringLiteral("biznyomtat_BE_2.pdf"),
                                  work() + QStringLiteral("biznyomtat_BE_3.pdf")}));
    EXPECT_EQ(PdfPages(files[0]), 4);
    EXPECT_EQ(PdfPages(files[1]), 4);
    EXPECT_EQ(PdfPages(files[2]), 1);
    QString text;
    for (const QString& file : files)
        text += RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    qsizetype position = text.indexOf(QStringLiteral("Teszt lista"));
    EXPECT_GE(position, 0);
    for (int n = 1; n <= 41; ++n) {
        const qsizetype next = text.indexOf(DetailNumber(n), position);
        ASSERT_GT(next, position) << DetailNumber(n).toStdString();
        position = next;
    }
    EXPECT_GT(text.indexOf(QStringLiteral("999.00"), position), position);
    const QString stamp = QString::fromLatin1(ReadFileBytes(work() + QStringLiteral("Nyomtatva.txt")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[INI\\]\r\nTIME=\\d{4}\\.\\d{2}\\.\\d{2} \\d{1,2}:\\d{2}:\\d{2}\r\n"))
                    .match(stamp)
                    .hasMatch())
        << stamp.toStdString();
}

TEST_F(DesignerRun, CancellingThePrintPanelEndsTheProgramWithoutPrinting)
{
    InstallTemplate(company());
    WriteData(3);
    programs.setPresses({QStringLiteral("BtnPrnCancel")});
    const auto result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(PdfFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("Nyomtatva.txt")));
}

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

TEST_F(DesignerRun, WithoutNoCopiesArgumentTheStoredCopiesArePrinted)
{
    InstallTemplate(common());
    WriteData(3);
    WriteFileBytes(work() + QStringLiteral("FtPreview.ini"), "[INIT]\r\nCOPY=2\r\n");
    programs.setPresses({QStringLiteral("BtnPrnOK")});
    const auto result = RunVoucherPrint(QStringLiteral("PRINT"));
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(PdfFiles().size(), 2);
}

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
        QFile::remove(c.folder + QStringLiteral("FtPreview.ini"));
        programs.setPresses({QStringLiteral("BtnPrnSave")});
        const auto result = programs.run(programs.lapterv(), c.arguments, 30000);
        ASSERT_TRUE(result.finished) << result.output.toStdString();
        EXPECT_EQ(result.exitCode, 0);
        const QString ini = QString::fromLatin1(ReadFileBytes(c.folder + QStringLiteral("FtPreview.ini")));
        EXPECT_EQ(ini.toStdString(), std::string("[INIT]\r\nALLPAGES=I\r\nRANGE=N\r\nFROM=1\r\nTO=32000\r\nCOPY=1\r\nXSZORZO=100\r\n"
                                      "YSZORZO=100\r\nFONTSZ=100\r\nFELSO=2\r\nBAL=2\r\nModGR=I\r\nModTXT=N\r\nPORT=0\r\n"
                                      "PRTIPUS=0\r\nPRINTERS=0\r\n\r\n"))
            << c.folder.toStdString();
    }
}

TEST_F(DesignerRun, MissingTemplateInBothFoldersEndsWithAMessage)
{
    WriteData(3);
    const auto result = programs.run(programs.lapterv(),
                                     {dataFile(), common(), company(), QStringLiteral("PREVIEW")}, 20000);
    ASSERT_TRUE(result.finished) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0);
    const QStringList trace = programs.traceLines();
    ASSERT_EQ(trace.size(), 1) << trace.join(u'\n').toStdString();
    // The file error of the second candidate, in the timed message window.
    EXPECT_EQ(trace[0].toStdString(), "XSL formátum kezelő | I/O error 2 | ok");
}

} // namespace
} // namespace karvo::test
