/*
 * Opens and saves documents made of a description file in INI form, a template and a data file.
 * Opening reads the description, loads the template, sets the data file name and shows the
 * preview. Saving derives sibling names from the chosen one and writes the template, then the data
 * copy, then the description. The window's DataFileName links the two, and the last used folder is
 * kept in the designer's settings.
 */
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
    // The existence tests matter because the canonical path of a missing file is empty, so two
    // missing files would otherwise compare as equal. Canonical paths also recognise one file
    // reached through a symbolic link.
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

} // namespace

QString ChangeFileExtension(const QString& name, const QString& extension)
{
    const QString file = ExtractFileName(name);
    // The dot is sought in the file name alone, so a dot in a folder name does no harm. For
    // /a.b/doc.xsd the stem is the first 12 - 7 + 3 = 8 characters, /a.b/doc; for /a.b/doc the
    // extension is simply appended.
    const qsizetype dot = file.lastIndexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(name.size() - file.size() + dot);
    return stem + extension;
}

DocumentFiles ReadDocumentFile(const QString& documentFile)
{
    TBigIniFile ini(documentFile);
    DocumentFiles files;
    // A missing entry falls back to the document's own name with the matching extension.
    files.templateFile = ini.ReadString(kDocument, QStringLiteral("FRM"),
                                        ChangeFileExtension(documentFile, QStringLiteral(".frm")));
    files.dataFile = ini.ReadString(kDocument, QStringLiteral("XML"),
                                    ChangeFileExtension(documentFile, QStringLiteral(".xml")));
    files.templateFile = InFolderOf(documentFile, files.templateFile);
    files.dataFile = InFolderOf(documentFile, files.dataFile);
    return files;
}

// Entries are stored without a folder, and ReadDocumentFile looks for them beside the description,
// so the files can be moved together. The description gets the extension .xsd whatever extension
// the given name has.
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
    // Until a folder has been stored, the program's own folder is the starting point.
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
    // Opening and saving run through Guarded because they read and write files and may throw from
    // inside a Qt signal.
    connect(MJegnyits1, &QAction::triggered, this, Guarded([this] { MJegnyits1Click(); }));
    connect(Ments1, &QAction::triggered, this, Guarded([this] { Ments1Click(); }));
    connect(quit, &QAction::triggered, this, [this] { close(); });
}

// Shows the error message itself, so a caller only has to stop when it gives true.
bool TFormLaptervMain::DocumentDataMissing() const
{
    if (FileExistsResolved(DataFileName))
        return false;
    ShowMessageBox({QStringLiteral("HIBA!"), MissingDocumentDataText(DataFileName), DialogIcon::Error, OkButton,
                    OkButton});
    return true;
}

// For /docs/a.xsd this writes a.frm, a.xml and a.xsd in /docs. The template is saved outside the
// try block, so an exception there ends the save before the description is written, whereas a
// failed data copy only warns.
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
    // Loading comes before DataFileName is assigned, so an exception while loading skips that
    // assignment and the preview steps.
    LoadTemplate(UpperCaseFileNamePart(files.templateFile));
    TFtPreview& engine = Preview();
    GiveReportTexts(engine);
    SetZoom(1);
    DataFileName = files.dataFile;
    // The callback captures the bare window pointer, so it may be called only while this window
    // exists.
    engine.FillCallback = [this] { FtpTimer(); };
    engine.Show();
    RenewPreview();
}

void TFormLaptervMain::Ments1Click()
{
    // Checked before the file dialog so that the operator is not asked for a name in vain;
    // SaveDocument checks again because the data file can vanish while the dialog is open.
    if (DocumentDataMissing())
        return;
    LastDocumentFolder = ReadLastDocumentFolder(DesignerSettingsFile());
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.title = QStringLiteral("Mentés");
    request.filter = QStringLiteral("XSD állományok|*.xsd|minden állomány|*.*");
    request.defaultExtension = QStringLiteral("frm");
    request.initialFolder = LastDocumentFolder;
    request.fileName = ExtractFileName(ChangeFileExtension(DataFileName, QStringLiteral(".xsd")));
    // Without a chooser the result is empty, the same as a cancelled dialog, and nothing is saved.
    // The extension of the chosen name does not matter, since SaveDocument replaces it for each
    // file: a.frm also yields a.xsd.
    const QString chosen = ChooseFile ? ChooseFile(request) : QString();
    if (!chosen.isEmpty())
        SaveDocument(chosen);
}

void TFormLaptervMain::MJegnyits1Click()
{
    LastDocumentFolder = ReadLastDocumentFolder(DesignerSettingsFile());
    FileDialogRequest request;
    request.title = QStringLiteral("Beolvasás");
    request.filter = QStringLiteral("XSD állományok|*.xsd|Minden állomány|*.*");
    request.defaultExtension = QStringLiteral("xsl");
    request.initialFolder = LastDocumentFolder;
    const QString chosen = ChooseFile ? ChooseFile(request) : QString();
    if (chosen.isEmpty())
        return;
    LastDocumentFolder = AddTrailingSeparator(ExtractFilePath(ExpandFileName(chosen)));
    // The folder is stored before the document is opened, so it is remembered even if opening
    // fails. A cancelled dialog has returned before this and stores nothing.
    WriteLastDocumentFolder(DesignerSettingsFile(), LastDocumentFolder);
    OpenDocument(chosen);
}

void TFormLaptervMain::Timer2Timer()
{
    // Stopped first so that a repeating timer cannot open the document a second time.
    Timer2->stop();
    CloseAfterReport = false;
    OpenDocument(Argument(1));
}

} // namespace karvo
