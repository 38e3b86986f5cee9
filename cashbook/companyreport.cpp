/*
 * Gives the voucher printouts their data source and drives the one print dialog that is kept for
 * the whole run. The dialog is handed CompanyReportContext as a function, which gathers the
 * connection, folders and settings at the moment it is called. A ReportDatabaseScope alters what
 * that function returns for as long as it lives. Printing goes from PrepareVoucherPrint through
 * the read to the print.
 */
#include "cashbook/companyreport.h"

#include "cashbook/nyomtat.h"
#include "cashbook/penzdb.h"
#include "foundation/atmeretez.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QPointer>

namespace karvo {

namespace {

// The pointer turns null by itself when the owner deletes the dialog, so the next
// PrepareVoucherPrint builds a new one instead of using a dead pointer.
QPointer<TfrmNyomtat>& VoucherPrintForm()
{
    static QPointer<TfrmNyomtat> form;
    return form;
}

// The connection a ReportDatabaseScope puts in place of the company's.
struct ReportDatabase {
    TUniSQLDatabase* database = nullptr;
    QString name;
};
ReportDatabase& ScopedReportDatabase()
{
    static ReportDatabase current;
    return current;
}

} // namespace

ReportDatabaseScope::ReportDatabaseScope(TUniSQLDatabase& database, const QString& databaseName)
    : m_savedDatabase(ScopedReportDatabase().database), m_savedName(ScopedReportDatabase().name)
{
    // The previous pair was saved in the initialisers, before this overwrites it, so nested scopes
    // unwind correctly. Only the address is kept: the database must outlive the scope.
    ScopedReportDatabase() = {&database, databaseName};
}

ReportDatabaseScope::~ReportDatabaseScope() { ScopedReportDatabase() = {m_savedDatabase, m_savedName}; }

TfrmNyomtat* VoucherPrintDialog()
{
    return VoucherPrintForm();
}

TReportContext CompanyReportContext()
{
    TReportContext context;
    context.Database = frmPenzDb ? &frmPenzDb->dbLodrim : nullptr;
    context.ProgramDir = ProgramDir;
    context.WorkDir = WorkDir;
    context.CompanyFolderName = CompanyFolderName;
    context.DatabaseName = DatabaseName;
    // A scope replaces just the connection and its name. The settings below still come from
    // PnzBeall, so the caller must have loaded that company's record first, as the command-file
    // import does in UseCompany.
    if (const ReportDatabase& scoped = ScopedReportDatabase(); scoped.database) {
        context.Database = scoped.database;
        context.DatabaseName = scoped.name;
    }
    // The designer stands beside the program; ProgramDir is that folder.
    for (const QString& name : {QStringLiteral("lapterv"), QStringLiteral("lapterv.exe")}) {
        const QFileInfo candidate(ResolvePath(ProgramDir + name));
        if (candidate.isFile() && candidate.isExecutable()) {
            context.DesignerProgram = candidate.filePath();
            break;
        }
    }
    TReportSettings& s = context.Settings;
    s.cegnev = PnzBeall.cegnev;
    s.penznem = PnzBeall.penznem.toUpper();
    s.ebizszam = PnzBeall.ebizszam.isNull() ? QString() : QString(PnzBeall.ebizszam);
    s.peldany = PnzBeall.peldany;
    s.bizperlap = PnzBeall.bizperlap;
    s.ureselotte = PnzBeall.ureselotte;
    s.uresutana = PnzBeall.uresutana;
    s.nyitosszeg = PnzBeall.nyitosszeg;
    return context;
}

TfrmNyomtat* PrepareVoucherPrint(QWidget* owner)
{
    QPointer<TfrmNyomtat>& form = VoucherPrintForm();
    if (!form) {
        form = new TfrmNyomtat(&CompanyReportContext, owner);
        // The current voucher is proposed just when the dialog is created; later calls leave the
        // range as it was.
        if (VoucherTable && VoucherTable->Active()) {
            const QString current = VoucherTable->FieldByName(QStringLiteral("bizszam")).AsString();
            form->SetRange(current, current);
        }
    }
    form->hide();
    CentreOver(form, owner);
    return form;
}

void PrintVoucherAtOnce(QWidget* owner, const QString& number, const QString& kind)
{
    PrintReadVoucher(*ReadVoucherToPrint(owner, number, kind));
}

TfrmNyomtat* ReadVoucherToPrint(QWidget* owner, const QString& number, const QString& kind)
{
    TfrmNyomtat* form = PrepareVoucherPrint(owner);
    form->DirectPrint = true;
    form->DirectKind = kind;
    form->SetRange(number, number);
    form->ReadVouchers();
    return form;
}

void PrintReadVoucher(TfrmNyomtat& form)
{
    form.PrintReadVouchers();
    form.close();
}

} // namespace karvo
