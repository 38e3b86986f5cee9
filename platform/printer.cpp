/*
 * Prints through Qt either into numbered PDF files or to a CUPS queue, and a queue job is also
 * written as a temporary PDF first and handed over once it is whole. BeginDoc opens the painter,
 * Canvas and NewPage work on it, and EndDoc closes it. Between BeginPrint and EndPrint the painter
 * outlives EndDoc, so several documents share one file or queue job. PrintSession aborts such a
 * print when it is destroyed before End. The painter, the job printer and the job file are opened
 * together and must be closed in that order.
 */
#include "platform/printer.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <algorithm>

namespace karvo {

namespace {

// Pen widths given in printer pixels print as on an office laser.
constexpr int kFilePrinterDpi = 600;

// Qt's PDF writer does not tell when its file could not be written (a full
// disk): only a whole file ends with the end mark of its trailer.
bool IsWholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    // The last 64 bytes are enough for the end mark; a shorter file is read from its start, and
    // trimming drops the line break after the mark.
    file.seek(std::max<qint64>(0, file.size() - 64));
    return file.read(64).trimmed().endsWith("%%EOF");
}

QStringList InstalledPrinters()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    // The file printer's name must stay unique, since SelectProgramPrinter finds printers by name
    // and takes the first match.
    names.removeAll(TPrinter::FilePrinterName());
    return names;
}

// Hands a finished print to a queue; the print system's refusal is an error.
void HandToQueue(const QString& queue, const QString& file, const QString& title)
{
    // "name/instance": the instance's options live on this side only.
    const QByteArray name = queue.section(u'/', 0, 0).toLocal8Bit();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), QFile::encodeName(file).constData(),
                                   title.toUtf8().constData(), 0, nullptr);
    // CUPS numbers its jobs from 1 and returns 0 for a refusal.
    if (job <= 0)
        throw PrinterError(QStringLiteral("A nyomtatási sor nem fogadta el a nyomtatást: %1: %2")
                               .arg(queue, QString::fromUtf8(cupsLastErrorString())));
}

} // namespace

TPrinter::TPrinter() : m_printers(InstalledPrinters())
{
    // The file printer is the last entry; Select and DefaultQueueIndex recognise it by that
    // position, so nothing may be appended after it.
    m_printers.append(FilePrinterName());
    Select(-1);
}

TPrinter::~TPrinter()
{
    // The painter has to end while the device it paints on still exists. An unfinished job is not
    // handed to a queue here.
    if (m_painter)
        m_painter->end();
}

PrintSession::~PrintSession()
{
    if (!m_ended)
        m_printer.AbortPrint(); // a failure, reported already: nothing reaches a queue
}

void PrintSession::End()
{
    // Set before the call, so if EndPrint throws, the destructor does not abort on top of it.
    m_ended = true;
    m_printer.EndPrint();
}

QString TPrinter::FilePrinterName()
{
    return QStringLiteral("PDF fájl");
}

// The new printer is built completely before it replaces the old one, so a throw leaves the
// earlier choice in force.
void TPrinter::Select(int index)
{
    if (m_painter || m_inPrint)
        throw PrinterError(QStringLiteral("Nyomtatás közben nem választható nyomtató"));
    // The orientation carries over to the new printer; the constructor's call has no earlier
    // printer to ask.
    const bool landscape = m_printer && Landscape();
    const int queue = DefaultQueueIndex();
    // With two queues and the file printer at 2, -1 gives the default queue's index, or 2 when
    // there is no default; 3 is refused.
    const int chosen = index >= 0 ? index : queue >= 0 ? queue : int(m_printers.size()) - 1;
    if (chosen >= m_printers.size())
        throw PrinterError(QStringLiteral("Nincs ilyen nyomtató"));
    std::unique_ptr<QPrinter> printer;
    if (chosen == m_printers.size() - 1) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(kFilePrinterDpi);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_printers[chosen]);
        if (info.isNull())
            throw PrinterError(QStringLiteral("Nincs ilyen nyomtató: ") + m_printers[chosen]);
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer = std::move(printer);
    // m_index remembers that the default was asked for (-1), while m_chosen holds the entry it led
    // to.
    m_index = index < 0 ? -1 : chosen;
    m_chosen = chosen;
}

void TPrinter::SetPrinterIndex(int index)
{
    Select(index);
}

int TPrinter::DefaultQueueIndex() const
{
    const int found = int(m_printers.indexOf(QPrinterInfo::defaultPrinterName()));
    // A default name that is not in the list gives -1 from indexOf and passes through; the last
    // entry is no queue and also becomes -1.
    return found < m_printers.size() - 1 ? found : -1;
}

bool TPrinter::IsFilePrinter() const
{
    return m_printer->outputFormat() == QPrinter::PdfFormat;
}

void TPrinter::SetFileOutput(const QString& folder, const QString& baseName)
{
    m_fileFolder = folder.isEmpty() ? QString() : AddTrailingSeparator(folder);
    m_fileBase = baseName.isEmpty() ? QStringLiteral("Lista") : baseName;
}

// With "Lista_1.pdf" and "Lista_7.pdf" present the next name is "Lista_8.pdf". Case is ignored
// because ResolvePath would lead a new name to an old file that differs only in case. Nine digits
// at most keep the number within an int.
QString TPrinter::NextFileName() const
{
    // On from the highest number present, so a gap never reuses an old name.
    const QRegularExpression numbered(QStringLiteral("^") + QRegularExpression::escape(m_fileBase)
                                          + QStringLiteral("_(\\d{1,9})\\.pdf$"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QString folder = m_fileFolder.isEmpty() ? QStringLiteral(".") : ResolvePath(m_fileFolder);
    int highest = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = numbered.match(name);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return m_fileFolder + m_fileBase + QLatin1Char('_') + QString::number(highest + 1) + QStringLiteral(".pdf");
}

void TPrinter::SetLandscape(bool landscape)
{
    if (!m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait))
        throw PrinterError(QStringLiteral("A nyomtató laptájolása nem állítható"));
}

bool TPrinter::Landscape() const
{
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape;
}

// This is the printable width, margins excluded, at the printer's resolution; it changes with the
// orientation and the chosen printer.
int TPrinter::PageWidthPixels() const
{
    if (m_printer->resolution() <= 0)
        throw PrinterError(QStringLiteral("A nyomtató felbontása nem olvasható"));
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int TPrinter::PageHeightPixels() const
{
    if (m_printer->resolution() <= 0)
        throw PrinterError(QStringLiteral("A nyomtató felbontása nem olvasható"));
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

void TPrinter::BeginPrint()
{
    if (m_inPrint || m_painter)
        throw PrinterError(QStringLiteral("A nyomtatás már folyik"));
    // No file is opened yet: the first BeginDoc does that, so a print without documents leaves
    // nothing behind.
    m_inPrint = true;
}

void TPrinter::EndPrint()
{
    if (!m_inPrint)
        return;
    // Both flags are cleared before ClosePainter, which may throw, so the next print can begin
    // after a failure.
    m_inPrint = false;
    m_jobOpen = false;
    if (m_painter)
        ClosePainter(true);
}

void TPrinter::AbortPrint()
{
    if (!m_inPrint)
        return;
    m_inPrint = false;
    m_jobOpen = false;
    if (!m_painter)
        return;
    // PrintSession's destructor calls this, and an exception leaving a destructor would end the
    // program.
    try {
        ClosePainter(false);
    } catch (const PrinterError&) {
        // the print is dropped anyway
    }
}

QPrinter& TPrinter::Target() const
{
    return m_jobPrinter ? *m_jobPrinter : *m_printer;
}

void TPrinter::OpenPainter()
{
    m_printer->setDocName(Title);
    QString fileName;
    if (IsFilePrinter()) {
        fileName = NextFileName();
        m_printer->setOutputFileName(ResolvePath(fileName));
    } else {
        // The job is written first, so the queue's answer to it can be read.
        m_jobFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/karvo-print-XXXXXX.pdf"));
        if (!m_jobFile->open()) {
            m_jobFile.reset();
            throw PrinterError(QStringLiteral("A nyomtatás nem indítható: ") + m_printers.value(m_chosen));
        }
        // Closing keeps the temporary file on disk under its name, for QPrinter to write to; it is
        // deleted with the object.
        m_jobFile->close();
        m_jobPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_jobPrinter->setOutputFormat(QPrinter::PdfFormat);
        // The same resolution and layout make the pixel sizes measured on m_printer hold for the
        // job too.
        m_jobPrinter->setResolution(m_printer->resolution());
        m_jobPrinter->setPageLayout(m_printer->pageLayout());
        m_jobPrinter->setDocName(Title);
        m_jobPrinter->setOutputFileName(m_jobFile->fileName());
    }
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&Target())) {
        // Without this, Target() would go on pointing at the failed job.
        m_jobPrinter.reset();
        m_jobFile.reset();
        if (!fileName.isEmpty())
            throw PrintFileError(QStringLiteral("A fájl nem írható: ") + fileName);
        throw PrinterError(QStringLiteral("A nyomtatás nem indítható: ") + m_printers.value(m_index));
    }
    if (!fileName.isEmpty()) {
        // Pictures keep every pixel in the file.
        painter->setRenderHint(QPainter::LosslessImageRendering);
        // Listed once the painter has begun, so the last entry is the file being printed, which
        // ClosePainter relies on.
        m_written.append(fileName);
    }
    m_painter = std::move(painter);
}

void TPrinter::ClosePainter(bool handOver)
{
    const bool ended = m_painter->end();
    m_painter.reset();
    m_jobPrinter.reset();
    // The local owner deletes the temporary file on every way out, after the hand-over or a throw.
    const std::unique_ptr<QTemporaryFile> job = std::move(m_jobFile);
    if (!ended)
        throw PrinterError(QStringLiteral("A nyomtatás nem zárható le"));
    if (!job && IsFilePrinter() && !IsWholePdf(m_printer->outputFileName())) {
        // Never left to look like a print.
        QFile::remove(m_printer->outputFileName());
        const QString name = m_written.isEmpty() ? m_printer->outputFileName() : m_written.takeLast();
        throw PrintFileError(QStringLiteral("A fájl nem írható: ") + name);
    }
    if (job && !IsWholePdf(job->fileName()))
        throw PrinterError(QStringLiteral("A nyomtatás nem zárható le"));
    if (job && handOver)
        HandToQueue(m_printers.value(m_chosen), job->fileName(), Title);
}

void TPrinter::BeginDoc()
{
    if (m_jobOpen)
        throw PrinterError(QStringLiteral("A nyomtatás már folyik"));
    if (m_painter && m_inPrint) {
        // The next job of the print goes on in the print's file or queue job.
        if (!Target().newPage())
            throw PrinterError(QStringLiteral("Új lap nem kezdhető"));
    } else {
        OpenPainter();
    }
    m_jobOpen = true;
}

QPainter& TPrinter::Canvas()
{
    // The flag is tested rather than the painter, which stays open between the documents of one
    // print.
    if (!m_jobOpen)
        throw PrinterError(QStringLiteral("Nincs megkezdett nyomtatás"));
    return *m_painter;
}

void TPrinter::NewPage()
{
    if (!m_jobOpen || !Target().newPage())
        throw PrinterError(QStringLiteral("Új lap nem kezdhető"));
}

void TPrinter::EndDoc()
{
    if (!m_jobOpen)
        throw PrinterError(QStringLiteral("Nincs megkezdett nyomtatás"));
    m_jobOpen = false;
    if (m_inPrint)
        return; // the file or queue job ends with the print
    ClosePainter(true);
}

TPrinter& ProgramPrinter()
{
    // Built on first use, when the printer list is read; the application object must exist by
    // then.
    static TPrinter printer;
    return printer;
}

// A name, when given, overrides the index. An unknown name or an index below -1 changes nothing,
// and -1 chooses the default.
void SelectProgramPrinter(int index, const QString& name)
{
    if (!name.isEmpty()) {
        index = int(ProgramPrinter().Printers().indexOf(name));
        if (index < 0)
            return;
    }
    if (index < -1)
        return;
    try {
        ProgramPrinter().SetPrinterIndex(index);
    } catch (const PrinterError&) {
        // no such printer: the one chosen before stays
    }
}

} // namespace karvo
