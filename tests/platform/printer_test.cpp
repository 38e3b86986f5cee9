// The file printer: resolution and how pictures reach the PDF file.
#include "platform/printer.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace karvo::test {
namespace {

QString FilePrinterOutput(const std::function<void(QPainter&)>& draw, TPrinter& printer, const TempFolder& folder)
{
    printer.SetPrinterIndex(int(printer.Printers().size()) - 1);
    printer.SetFileOutput(folder.path(), QStringLiteral("proba"));
    printer.BeginPrint();
    printer.BeginDoc();
    draw(printer.Canvas());
    printer.EndDoc();
    printer.EndPrint();
    return printer.WrittenFiles().value(0);
}

// A square of random pixels, which no encoder packs well.
QImage NoisePicture(int size, quint32 seed)
{
    QImage picture(size, size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xFF000000u);
    return picture;
}

TEST(FilePrinter, ReportsSixHundredDotsAnInch)
{
    TPrinter printer;
    printer.SetPrinterIndex(int(printer.Printers().size()) - 1);
    ASSERT_TRUE(printer.IsFilePrinter());
    // A4 is 210 mm across: at 600 dpi at most 4961 pixels (1200 dpi gives twice that).
    const int width = printer.PageWidthPixels();
    const int height = printer.PageHeightPixels();
    EXPECT_GT(width, 4000);
    EXPECT_LE(width, 4961);
    EXPECT_GT(height, 6000);
    EXPECT_LE(height, 7016);
}

TEST(FilePrinter, PicturesGoIntoThePdfWithoutLoss)
{
    TempFolder folder;
    TPrinter printer;
    // Noise: a lossy encoder would pick it for a photograph.
    const QImage picture = NoisePicture(64, 7);
    const QString file = FilePrinterOutput([&](QPainter& canvas) { canvas.drawImage(QRect(100, 100, 640, 640), picture); },
                                           printer, folder);
    ASSERT_EQ(file, folder.file(QStringLiteral("proba_1.pdf")));
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    ASSERT_TRUE(list.waitForFinished(10000));
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // A header of two lines, then one line for the picture: its "enc" column.
    ASSERT_GE(lines.size(), 3) << lines.join(u'\n').toStdString();
    const QStringList columns = lines[2].split(u' ', Qt::SkipEmptyParts);
    ASSERT_GT(columns.size(), 8);
    EXPECT_EQ(columns[8], u"image") << lines[2].toStdString();
}

// The disk fills while the file is written (here: the largest file this
// process may write, which fails the writes as a full disk does).
TEST(FilePrinter, AFileTheDiskCouldNotHoldIsRemovedAndReportedNotLeftLookingPrinted)
{
    TempFolder folder;
    TPrinter printer;
    const QImage picture = NoisePicture(256, 11);
    const auto draw = [&](QPainter& canvas) { canvas.drawImage(QRect(100, 100, 2560, 2560), picture); };

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString failure;
    try {
        FilePrinterOutput(draw, printer, folder);
    } catch (const PrintFileError& error) {
        failure = QString::fromStdString(error.what());
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(failure, QStringLiteral("A fájl nem írható: ") + folder.file(QStringLiteral("proba_1.pdf")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(printer.WrittenFiles(), QStringList{});
    // With room again the print is written whole, under the same number.
    EXPECT_EQ(FilePrinterOutput(draw, printer, folder), folder.file(QStringLiteral("proba_1.pdf")));
    EXPECT_TRUE(ReadFileBytes(folder.file(QStringLiteral("proba_1.pdf"))).trimmed().endsWith("%%EOF"));
}

} // namespace
} // namespace karvo::test
