#include "designer/documents.h"

#include "designer/ftpreview.h"
#include "designer/ftpreviewform.h"
#include "designer/laptervmain.h"
#include "designer/templatefile.h"
#include "foundation/bigini.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/oserror.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace karvo {

namespace {

const QString kDocument = QStringLiteral("DOKUMENTUM");
const QString kDirs = QStringLiteral("DIRS");
const QString kXsdDir = QStringLiteral("XSDDIR");

QString InFolderOf(const QString& documentFile, const QString& name)
{
    if (IsAbsoluteListedPath(name))
        return name;
    return AddTrailingSeparator(ExtractFilePath(documentFile).trimmed()) + name;
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo first(ResolvePath(a));
    const QFileInfo second(ResolvePath(b));
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

QString QtFilter(const QString& filter)
{
    // "a|*.x|b|*.y" -> "a (*.x);;b (*.y)"
    const QStringList parts = filter.split(u'|');
    QStringList result;
    for (qsizetype at = 0; at + 1 < parts.size(); at += 2)
        result << parts[at] + QStringLiteral(" (") + QString(parts[at + 1]).replace(u';', u' ') + u')';
    return result.join(QStringLiteral(";;"));
}

} // namespace

QString ChangeFileExtension(const QString& name, const QString& extension)
{
    const QString file = ExtractFileName(name);
    const qsizetype dot = file.lastIndexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(name.size() - file.size() + dot);
    return stem + extension;
}

DocumentFiles ReadDocumentFile(const QString& documentFile)
{
    TBigIniFile ini(documentFile);
    DocumentFiles files;
    files.templateFile = ini.ReadString(kDocument, QStringLiteral("FRM"),
                                        ChangeFileExtension(documentFile, QStringLiteral(".frm")));
    files.dataFile = ini.ReadString(kDocument, QStringLiteral("XML"),
                                    ChangeFileExtension(documentFile, QStringLiteral(".xml")));
    files.templateFile = InFolderOf(documentFile, files.templateFile);
    files.dataFile = InFolderOf(documentFile, files.dataFile);
    return files;
}

void WriteDocumentFile(const QString& name)
{
    TBigIniFile ini(ChangeFileExtension(name, QStringLiteral(".xsd")));
    ini.WriteString(kDocument, QStringLiteral("DEF"), ExtractFileName(ChangeFileExtension(name, QStringLiteral(".def"))));
    ini.WriteString(kDocument, QStringLiteral("FRM"), ExtractFileName(ChangeFileExtension(name, QStringLiteral(".frm"))));
    ini.WriteString(kDocument, QStringLiteral("XML"), ExtractFileName(ChangeFileExtension(name, QStringLiteral(".xml"))));
    ini.UpdateFile();
}

QString ReadLastDocumentFolder(const QString& settingsFile)
{
    TBigIniFile ini(settingsFile);
    return ini.ReadString(kDirs, kXsdDir, ProgramFolder());
}

void WriteLastDocumentFolder(const QString& settingsFile, const QString& folder)
{
    TBigIniFile ini(settingsFile);
    ini.WriteString(kDirs, kXsdDir, AddTrailingSeparator(folder));
    ini.UpdateFile();
}

QString MissingDocumentDataText(const QString& dataFile)
{
    return QStringLiteral("A dokumentumot nem lehet menteni, mert hiányzik az dokumentumot tartalmazó XML állomány: ")
           + dataFile;
}

// The document commands of the designer window.

void TFormLaptervMain::BuildDocumentMenu()
{
    QMenu* document = menuBar()->addMenu(QStringLiteral("&Dokumentum"));
    document->setObjectName(QStringLiteral("Dokumentum1"));
    MJegnyits1 = document->addAction(QStringLiteral("Meg&nyitás"));
    MJegnyits1->setObjectName(QStringLiteral("MJegnyits1"));
    Ments1 = document->addAction(QStringLiteral("&Mentés"));
    Ments1->setObjectName(QStringLiteral("Ments1"));
    QAction* quit = document->addAction(QStringLiteral("&Kilépés"));
    quit->setObjectName(QStringLiteral("DokKilepes1"));
    connect(MJegnyits1, &QAction::triggered, this, Guarded([this] { MJegnyits1Click(); }));
    connect(Ments1, &QAction::triggered, this, Guarded([this] { Ments1Click(); }));
    connect(quit, &QAction::triggered, this, [this] { close(); });
    ChooseDocumentFile = [this](const DocumentDialogRequest& request) {
        QFileDialog dialog(this, request.title, request.folder);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilter(QtFilter(request.filter));
        dialog.setDefaultSuffix(request.defaultExtension);
        if (!request.proposedName.isEmpty())
            dialog.selectFile(request.proposedName);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
}

bool TFormLaptervMain::DocumentDataMissing() const
{
    if (FileExistsResolved(DataFileName))
        return false;
    ShowMessageBox({QStringLiteral("HIBA!"), MissingDocumentDataText(DataFileName), DialogIcon::Error, OkButton,
                    OkButton});
    return true;
}

void TFormLaptervMain::SaveDocument(const QString& name)
{
    if (DocumentDataMissing())
        return;
    SaveTemplate(ChangeFileExtension(name, QStringLiteral(".frm")));
    const QString copy = ChangeFileExtension(name, QStringLiteral(".xml"));
    // Saving over the document's own data file keeps it as it is.
    if (!SameFile(DataFileName, copy)) {
        try {
            QFile data(ResolvePath(DataFileName));
            if (!data.open(QIODevice::ReadOnly))
                throw InOutError(5, CannotReadText(DataFileName));
            WriteWholeFile(copy, data.readAll());
        } catch (const InOutError& error) {
            // The document is written all the same; the operator learns what is missing.
            if (ShowWarning)
                ShowWarning(error.message());
        }
    }
    WriteDocumentFile(name);
    LastDocumentFolder = AddTrailingSeparator(ExtractFilePath(ExpandFileName(name)));
    WriteLastDocumentFolder(DesignerSettingsFile(), LastDocumentFolder);
}

void TFormLaptervMain::OpenDocument(const QString& name)
{
    const DocumentFiles files = ReadDocumentFile(name);
    LoadTemplate(UpperCaseFileNamePart(files.templateFile));
    TFtPreview& engine = Preview();
    engine.ReportTitle = Report.ReportTitle;
    engine.ReportEmail = Report.ReportEmail;
    engine.ReportFax = Report.ReportFax;
    SetZoom(1);
    DataFileName = files.dataFile;
    engine.FillCallback = [this] { FtpTimer(); };
    engine.Show();
    // A fresh engine for the next run, with this run's report texts.
    m_preview.reset();
    m_previewForm = nullptr;
    TFtPreview& fresh = Preview();
    fresh.ReportTitle = Report.ReportTitle;
    fresh.ReportEmail = Report.ReportEmail;
    fresh.ReportFax = Report.ReportFax;
}

void TFormLaptervMain::Ments1Click()
{
    if (DocumentDataMissing())
        return;
    LastDocumentFolder = ReadLastDocumentFolder(DesignerSettingsFile());
    const QString chosen = ChooseDocumentFile(
        {QStringLiteral("Mentés"), QStringLiteral("XSD állományok|*.xsd|minden állomány|*.*"), QStringLiteral("frm"),
         LastDocumentFolder, ExtractFileName(ChangeFileExtension(DataFileName, QStringLiteral(".xsd"))), true});
    if (!chosen.isEmpty())
        SaveDocument(chosen);
}

void TFormLaptervMain::MJegnyits1Click()
{
    LastDocumentFolder = ReadLastDocumentFolder(DesignerSettingsFile());
    const QString chosen =
        ChooseDocumentFile({QStringLiteral("Beolvasás"), QStringLiteral("XSD állományok|*.xsd|Minden állomány|*.*"),
                            QStringLiteral("xsl"), LastDocumentFolder, QString(), false});
    if (chosen.isEmpty())
        return;
    LastDocumentFolder = AddTrailingSeparator(ExtractFilePath(ExpandFileName(chosen)));
    WriteLastDocumentFolder(DesignerSettingsFile(), LastDocumentFolder);
    OpenDocument(chosen);
}

void TFormLaptervMain::Timer2Timer()
{
    Timer2->stop();
    CloseAfterReport = false;
    OpenDocument(Argument(1));
}

} // namespace karvo
