#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QPainter;
class QPrinter;
class QTemporaryFile;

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

// The printer object of the program: the print system's queues (CUPS) and,
// last in the list, a file printer (600 dpi) that writes one numbered PDF file
// per print, every job of the print in it. A queue gets each print as one job
// too, handed over when the print ends; a queue that refuses it is an error.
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
    // The list entry of the print system's default queue; -1 when it names
    // none.
    int DefaultQueueIndex() const;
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

    // One print: every job between these goes into one file (the file
    // printer) or one job of the queue. Jobs outside a print each get a file
    // or a queue job of their own. EndPrint hands the print over and throws
    // PrinterError when the print system refuses it; AbortPrint drops it.
    void BeginPrint();
    void EndPrint();
    void AbortPrint();

    void BeginDoc();
    QPainter& Canvas();
    void NewPage();
    void EndDoc();
    bool Printing() const { return m_jobOpen; }

private:
    void Select(int index);
    QString NextFileName() const;
    QPrinter& Target() const;
    void OpenPainter();
    void ClosePainter(bool handOver);

    QStringList m_printers;
    int m_index = -1;
    int m_chosen = -1; // the list entry in use
    std::unique_ptr<QPrinter> m_printer;
    // A queue's job is written here and handed to the queue when it ends.
    std::unique_ptr<QPrinter> m_jobPrinter;
    std::unique_ptr<QTemporaryFile> m_jobFile;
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
// A printer `name`, when given, wins over the index (the list changes as
// queues come and go); a name no printer has keeps the printer chosen before.
void SelectProgramPrinter(int index, const QString& name = {});

} // namespace karvo
