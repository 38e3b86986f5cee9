#include "platform/printer.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace karvo {

namespace {

QStringList InstalledPrinters()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.removeAll(TPrinter::FilePrinterName());
    return names;
}

} // namespace

TPrinter::TPrinter() : m_printers(InstalledPrinters())
{
    m_printers.append(FilePrinterName());
    Select(-1);
}

TPrinter::~TPrinter()
{
    if (m_painter)
        m_painter->end();
}

QString TPrinter::FilePrinterName()
{
    return QStringLiteral("PDF fájl");
}

void TPrinter::Select(int index)
{
    if (m_painter)
        throw PrinterError(QStringLiteral("Nyomtatás közben nem választható nyomtató"));
    const bool landscape = m_printer && Landscape();
    int chosen = index;
    if (chosen < 0) {
        const QString defaultName = QPrinterInfo::defaultPrinterName();
        chosen = defaultName.isEmpty() ? int(m_printers.size()) - 1 : int(m_printers.indexOf(defaultName));
        if (chosen < 0)
            chosen = int(m_printers.size()) - 1;
    }
    if (chosen >= m_printers.size())
        throw PrinterError(QStringLiteral("Nincs ilyen nyomtató"));
    std::unique_ptr<QPrinter> printer;
    if (chosen == m_printers.size() - 1) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_printers[chosen]);
        if (info.isNull())
            throw PrinterError(QStringLiteral("Nincs ilyen nyomtató: ") + m_printers[chosen]);
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer = std::move(printer);
    m_index = index < 0 ? -1 : chosen;
}

void TPrinter::SetPrinterIndex(int index)
{
    Select(index);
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

QString TPrinter::NextFileName() const
{
    for (int number = 1;; ++number) {
        const QString name =
            m_fileFolder + m_fileBase + QLatin1Char('_') + QString::number(number) + QStringLiteral(".pdf");
        if (!FileExistsResolved(name))
            return name;
    }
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
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int TPrinter::PageHeightPixels() const
{
    if (m_printer->resolution() <= 0)
        throw PrinterError(QStringLiteral("A nyomtató felbontása nem olvasható"));
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

void TPrinter::BeginDoc()
{
    if (m_painter)
        throw PrinterError(QStringLiteral("A nyomtatás már folyik"));
    m_printer->setDocName(Title);
    QString fileName;
    if (IsFilePrinter()) {
        fileName = NextFileName();
        m_printer->setOutputFileName(fileName);
    }
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(m_printer.get()))
        throw PrinterError(QStringLiteral("A nyomtatás nem indítható: ") + m_printers.value(m_index));
    m_painter = std::move(painter);
    if (!fileName.isEmpty())
        m_written.append(fileName);
}

QPainter& TPrinter::Canvas()
{
    if (!m_painter)
        throw PrinterError(QStringLiteral("Nincs megkezdett nyomtatás"));
    return *m_painter;
}

void TPrinter::NewPage()
{
    if (!m_painter || !m_printer->newPage())
        throw PrinterError(QStringLiteral("Új lap nem kezdhető"));
}

void TPrinter::EndDoc()
{
    if (!m_painter)
        throw PrinterError(QStringLiteral("Nincs megkezdett nyomtatás"));
    const bool ended = m_painter->end();
    m_painter.reset();
    if (!ended)
        throw PrinterError(QStringLiteral("A nyomtatás nem zárható le"));
}

TPrinter& ProgramPrinter()
{
    static TPrinter printer;
    return printer;
}

void SelectProgramPrinter(int index)
{
    if (index < -1)
        return;
    try {
        ProgramPrinter().SetPrinterIndex(index);
    } catch (const PrinterError&) {
        // no such printer: the one chosen before stays
    }
}

} // namespace karvo
