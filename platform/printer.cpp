/*
 * Prints through Qt to an installed printer or to a PDF file, behind one object. Select builds the
 * QPrinter, BeginDoc opens a painter on it, Canvas hands that painter out and EndDoc closes it.
 * Between BeginPrint and EndPrint the file printer's painter stays open from job to job, so their
 * pages gather in one file. Three members carry this state: m_inPrint for the print, m_jobOpen for
 * the job and m_painter for the open output. PrintSession pairs the two print calls, and
 * ProgramPrinter shares a single TPrinter.
 */
#include "platform/printer.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace karvo {

namespace {

// Pen widths given in printer pixels print as on an office laser.
constexpr int kFilePrinterDpi = 600;

QStringList InstalledPrinters()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    // An installed printer of the same name would make the list ambiguous, so it is dropped.
    names.removeAll(TPrinter::FilePrinterName());
    return names;
}

} // namespace

TPrinter::TPrinter() : m_printers(InstalledPrinters())
{
    // Select takes the last entry for the file printer, so this must be appended after the
    // installed ones and before the first Select.
    m_printers.append(FilePrinterName());
    Select(-1);
}

TPrinter::~TPrinter()
{
    // The painter has to end while its QPrinter still exists. ClosePainter is not used because it
    // can throw, which a destructor must not do.
    if (m_painter)
        m_painter->end();
}

PrintSession::~PrintSession()
{
    if (m_ended)
        return;
    try {
        m_printer.EndPrint();
    } catch (const PrinterError&) {
        // Ending after a failure that has been reported already.
    }
}

void PrintSession::End()
{
    // Set before the call, so that a throwing EndPrint is not tried again by the destructor.
    m_ended = true;
    m_printer.EndPrint();
}

QString TPrinter::FilePrinterName()
{
    return QStringLiteral("PDF fájl");
}

void TPrinter::Select(int index)
{
    // Changing the printer destroys the old QPrinter, which an open painter would still be using.
    if (m_painter || m_inPrint)
        throw PrinterError(QStringLiteral("Nyomtatás közben nem választható nyomtató"));
    // The orientation carries over to the new printer. In the constructor there is no printer yet,
    // which gives portrait.
    const bool landscape = m_printer && Landscape();
    int chosen = index;
    if (chosen < 0) {
        const QString defaultName = QPrinterInfo::defaultPrinterName();
        // With two installed printers the list has three entries, and without a system default
        // index 2, the file printer, is chosen. A default name that is not in the list gives -1
        // and ends there too.
        chosen = defaultName.isEmpty() ? int(m_printers.size()) - 1 : int(m_printers.indexOf(defaultName));
        if (chosen < 0)
            chosen = int(m_printers.size()) - 1;
    }
    if (chosen >= m_printers.size())
        throw PrinterError(QStringLiteral("Nincs ilyen nyomtató"));
    // Built in a local first, so a throw below leaves the former printer and index in force.
    std::unique_ptr<QPrinter> printer;
    if (chosen == m_printers.size() - 1) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(kFilePrinterDpi);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_printers[chosen]);
        // The names were read at construction, so a printer may have gone since then.
        if (info.isNull())
            throw PrinterError(QStringLiteral("Nincs ilyen nyomtató: ") + m_printers[chosen]);
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer = std::move(printer);
    // Keeps -1 for a default choice instead of the position it led to, so PrinterIndex returns -1
    // as well.
    m_index = index < 0 ? -1 : chosen;
}

void TPrinter::SetPrinterIndex(int index)
{
    Select(index);
}

bool TPrinter::IsFilePrinter() const
{
    // Asks the printer itself, because m_index can be -1 while the file printer is in use.
    return m_printer->outputFormat() == QPrinter::PdfFormat;
}

void TPrinter::SetFileOutput(const QString& folder, const QString& baseName)
{
    // An empty folder stays empty and means the current one. The new place takes effect when the
    // next file is opened.
    m_fileFolder = folder.isEmpty() ? QString() : AddTrailingSeparator(folder);
    m_fileBase = baseName.isEmpty() ? QStringLiteral("Lista") : baseName;
}

// With "Lista_2.pdf" and "Lista_7.PDF" present the result ends in "Lista_8.pdf"; with no match it
// ends in "_1.pdf". At most nine digits are matched, so the number and its successor fit an int.
QString TPrinter::NextFileName() const
{
    // On from the highest number present, so a gap never reuses an old name.
    const QRegularExpression numbered(QStringLiteral("^") + QRegularExpression::escape(m_fileBase)
                                          + QStringLiteral("_(\\d{1,9})\\.pdf$"),
                                      QRegularExpression::CaseInsensitiveOption);
    // The resolved folder serves only for the listing; the returned name keeps the folder as the
    // caller wrote it, and OpenPainter resolves it.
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

int TPrinter::PageWidthPixels() const
{
    if (m_printer->resolution() <= 0)
        throw PrinterError(QStringLiteral("A nyomtató felbontása nem olvasható"));
    // The area depends on resolution, margins and orientation, so ask again after changing the
    // printer or calling SetLandscape.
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
    // A painter can also be open from a single job outside a print, and that job has to end first.
    if (m_inPrint || m_painter)
        throw PrinterError(QStringLiteral("A nyomtatás már folyik"));
    // No output is opened yet. The first BeginDoc does that, so a print without jobs leaves no
    // file.
    m_inPrint = true;
}

void TPrinter::EndPrint()
{
    if (!m_inPrint)
        return;
    // Both flags are cleared before ClosePainter, which may throw, so a failed end does not block
    // the next print. A job still open is ended too.
    m_inPrint = false;
    m_jobOpen = false;
    if (m_painter)
        ClosePainter();
}

void TPrinter::OpenPainter()
{
    // Title, and below it the file name, must be set before the painter begins, as that starts the
    // output.
    m_printer->setDocName(Title);
    QString fileName;
    if (IsFilePrinter()) {
        fileName = NextFileName();
        m_printer->setOutputFileName(ResolvePath(fileName));
    }
    // A local painter keeps m_painter empty when begin fails, so the object does not look busy
    // afterwards.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(m_printer.get())) {
        if (!fileName.isEmpty())
            throw PrintFileError(QStringLiteral("A fájl nem írható: ") + fileName);
        throw PrinterError(QStringLiteral("A nyomtatás nem indítható: ") + m_printers.value(m_index));
    }
    if (!fileName.isEmpty()) {
        // Pictures keep every pixel in the file.
        painter->setRenderHint(QPainter::LosslessImageRendering);
        // Recorded only once the output has opened, so names that could not be written do not
        // appear in WrittenFiles.
        m_written.append(fileName);
    }
    m_painter = std::move(painter);
}

void TPrinter::ClosePainter()
{
    const bool ended = m_painter->end();
    // Dropped before the error is raised, so a later job can open a new painter.
    m_painter.reset();
    if (!ended)
        throw PrinterError(QStringLiteral("A nyomtatás nem zárható le"));
}

void TPrinter::BeginDoc()
{
    if (m_jobOpen)
        throw PrinterError(QStringLiteral("A nyomtatás már folyik"));
    // In a print of three jobs the first opens the file and the other two each start with a new
    // page in it. The painter is the same one, so it still has the pen, font and transformation
    // the last job left.
    if (m_painter && m_inPrint && IsFilePrinter()) {
        // The next job of the print goes on in the print's file.
        if (!m_printer->newPage())
            throw PrinterError(QStringLiteral("Új lap nem kezdhető"));
    } else {
        OpenPainter();
    }
    // Set last, so a start that throws leaves no job open.
    m_jobOpen = true;
}

QPainter& TPrinter::Canvas()
{
    if (!m_jobOpen)
        throw PrinterError(QStringLiteral("Nincs megkezdett nyomtatás"));
    // The reference is good only until the painter closes, in EndDoc or, for a print to a file, in
    // EndPrint.
    return *m_painter;
}

void TPrinter::NewPage()
{
    if (!m_jobOpen || !m_printer->newPage())
        throw PrinterError(QStringLiteral("Új lap nem kezdhető"));
}

void TPrinter::EndDoc()
{
    if (!m_jobOpen)
        throw PrinterError(QStringLiteral("Nincs megkezdett nyomtatás"));
    m_jobOpen = false;
    // Installed printers go on to ClosePainter even inside a print, so there each job is sent
    // separately.
    if (m_inPrint && IsFilePrinter())
        return; // the file ends with the print
    ClosePainter();
}

TPrinter& ProgramPrinter()
{
    // Constructed at the first call, which must come after the Qt application object exists
    // because the constructor creates a QPrinter.
    static TPrinter printer;
    return printer;
}

void SelectProgramPrinter(int index)
{
    // Select would treat any negative index as the default printer, so values below -1 are stopped
    // here.
    if (index < -1)
        return;
    try {
        ProgramPrinter().SetPrinterIndex(index);
    } catch (const PrinterError&) {
        // no such printer: the one chosen before stays
    }
}

} // namespace karvo
