#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QPainter;
class QPrinter;

namespace karvo {

// A printer that cannot be chosen, asked or written to.
class PrinterError : public std::runtime_error {
public:
    explicit PrinterError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The file printer's file cannot be written; the text names it.
class PrintFileError : public PrinterError {
public:
    using PrinterError::PrinterError;
};

// The printer object of the program: the installed printers (CUPS) and, last
// in the list, a file printer (600 dpi) that writes one numbered PDF file per
// print, every job of the print in it.
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The name the file printer has in the list.
    static QString FilePrinterName();

    // The installed printers, then the file printer.
    QStringList Printers() const { return m_printers; }
    int PrinterIndex() const { return m_index; }
    // -1: the system's default printer (the file printer when none).
    void SetPrinterIndex(int index);
    bool IsFilePrinter() const;

    // The title of the next job.
    QString Title;
    // Where and under which name the file printer writes its files:
    // `<folder><base>_<n>.pdf`, n one above the highest number present.
    void SetFileOutput(const QString& folder, const QString& baseName);
    QStringList WrittenFiles() const { return m_written; }

    void SetLandscape(bool landscape);
    bool Landscape() const;
    // The printable area in device pixels; throws PrinterError when the
    // printer does not tell its resolution.
    int PageWidthPixels() const;
    int PageHeightPixels() const;

    // One print: on the file printer every job between these goes into one
    // file. Jobs outside a print each get a file of their own.
    void BeginPrint();
    void EndPrint();

    void BeginDoc();
    QPainter& Canvas();
    void NewPage();
    void EndDoc();
    bool Printing() const { return m_jobOpen; }

private:
    void Select(int index);
    QString NextFileName() const;
    void OpenPainter();
    void ClosePainter();

    QStringList m_printers;
    int m_index = -1;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    QString m_fileFolder;
    QString m_fileBase = QStringLiteral("Lista");
    QStringList m_written;
    bool m_inPrint = false;
    bool m_jobOpen = false;
};

// Begins a print on construction and ends it on every path.
class PrintSession {
public:
    explicit PrintSession(TPrinter& printer) : m_printer(printer) { m_printer.BeginPrint(); }
    ~PrintSession();
    PrintSession(const PrintSession&) = delete;
    PrintSession& operator=(const PrintSession&) = delete;
    // Ends the print now, reporting a failure.
    void End();

private:
    TPrinter& m_printer;
    bool m_ended = false;
};

// The program's printer object, created on first use.
TPrinter& ProgramPrinter();
// Makes `index` (-1: the default printer) the program printer's index; an
// index that no printer has is ignored and the printer chosen before stays.
void SelectProgramPrinter(int index);

} // namespace karvo
