/*
 * Prepares the template folders for a printout and runs the external designer program. A folder
 * that cannot be made raises an exception, whereas a designer that does not start leads to a
 * message and a false result.
 */
#include "cashbook/reportrun.h"

#include "platform/errors.h"
#include "platform/pascalfmt.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>

namespace karvo {

namespace {

void CreateFolderWhenMissing(const QString& folder)
{
    QString path = folder;
    // Drops trailing separators but keeps a lone one, so the root path survives.
    while (path.endsWith(kPathSeparator) && path.size() > 1)
        path.chop(1);
    if (path.isEmpty() || QFileInfo(ResolvePath(path)).isDir())
        return;
    if (!QDir().mkdir(path))
        throw InOutError(3, QStringLiteral("A mappa nem hozható létre: %1").arg(path));
}

} // namespace

void CreateTemplateFolders(const TReportContext& context)
{
    // Parents come first, because mkdir creates a single level and fails when the parent is
    // missing.
    CreateFolderWhenMissing(context.ProgramDir + QStringLiteral("sema"));
    CreateFolderWhenMissing(context.CommonTemplateFolder());
    CreateFolderWhenMissing(context.CompanyTemplateFolder());
}

bool RunDesigner(const TReportContext& context, const QStringList& arguments, AfterRun after)
{
    const QString program = context.DesignerProgram.isEmpty() ? FindSiblingProgram(QStringLiteral("lapterv"))
                                                              : context.DesignerProgram;
    // When no program was found, the message names the place where it was expected.
    const QString shown = program.isEmpty() ? ProgramFolder() + QStringLiteral("lapterv") : program;
    if (program.isEmpty() || !RunProgramMinimised(program, arguments, after)) {
        ShowMessageKind(QStringLiteral("A nyomtatóprogram nem indítható: ") + shown, kMsgError);
        return false;
    }
    return true;
}

QString FormatWholeAmount(double amount)
{
    return FloatToStrF(amount, FloatFormat::Currency, 15, 0);
}

} // namespace karvo
