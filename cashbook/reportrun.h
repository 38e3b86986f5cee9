#pragma once

#include "cashbook/wreport.h"
#include "foundation/uzeno.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace karvo {

class TUniSQLDatabase;

// What the printouts read of the settings record.
struct TReportSettings {
    QString cegnev;
    QString penznem;
    QString ebizszam;
    int peldany = 1;
    int bizperlap = 0;
    int ureselotte = 0;
    int uresutana = 0;
    double nyitosszeg = 0;
};

// Where a printout runs: the company connection, the folders and settings.
struct TReportContext {
    TUniSQLDatabase* Database = nullptr;
    QString ProgramDir;        // ends with "/"
    QString WorkDir;           // ends with "/"
    QString CompanyFolderName; // the database name fixed at start, with "/"
    QString DatabaseName;      // the current company database
    TReportSettings Settings;
    // The designer program; empty: "lapterv" beside this program.
    QString DesignerProgram;

    QString CommonTemplateFolder() const { return ProgramDir + QStringLiteral("sema/alap/"); }
    QString CompanyTemplateFolder() const { return ProgramDir + QStringLiteral("sema/") + CompanyFolderName.trimmed(); }
};

// Where a dialog reads its context at every run (settings may change while
// it lives).
using ReportContextSource = std::function<TReportContext()>;

// Creates "sema", "sema/alap" and the company's template folder when they
// are missing; a folder that cannot be made raises the input/output error.
void CreateTemplateFolders(const TReportContext& context);

// Starts the designer with `arguments`, the application minimised, and waits
// for it. When it cannot be started the operator is told which program it
// was; false then.
bool RunDesigner(const TReportContext& context, const QStringList& arguments,
                 AfterRun after = AfterRun::Restore);

// For one run, a report writes its files into the work folder; afterwards it
// holds no printer any more, on every path.
class ReportToWorkFolder {
public:
    ReportToWorkFolder(TWreport& report, const TReportContext& context) : m_report(report)
    {
        m_printer.OutputFolder = context.WorkDir;
        m_report.Printer = &m_printer;
    }
    ~ReportToWorkFolder() { m_report.Printer = nullptr; }
    ReportToWorkFolder(const ReportToWorkFolder&) = delete;
    ReportToWorkFolder& operator=(const ReportToWorkFolder&) = delete;
    TWRPrinterPF* printer() { return &m_printer; }

private:
    TWreport& m_report;
    TWRPrinterPF m_printer;
};

// "Currency format without decimals": the amount to the nearest integer,
// thousands separated by blanks ("1 000").
QString FormatWholeAmount(double amount);

} // namespace karvo
