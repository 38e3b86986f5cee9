// Designer documents: saving the template, a copy of the report data and the
// ".xsd" file side by side, and opening them again into the preview.
#include "designer/documents.h"
#include "designer/ftpreview.h"
#include "designer/ftpreviewform.h"
#include "designer/laptervmain.h"
#include "platform/fdutil.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Saves a report as a document from the designer's main window, opens it again and checks the
// files on disk, the window's fields and the preview. The fixture copies the report files from
// kFill into one temporary folder, and the tests then save, move or open documents there and in a
// second folder. Opening ends in a modal preview, so a timer plays the user: it waits for pages,
// notes what it needs from the engine and closes the preview. The settings file is shared by the
// test programs, which is why it is locked before it is read and put back before the lock is
// released.
const QString kFill = QStringLiteral(KARVO_FIXTURES_DIR "/designer/fill/");

// The window's "lapterv.ini" lives beside the test program: kept as found.
// The test programs run side by side share it, so each test holds a lock on
// it from its start to its end.
class Documents : public ::testing::Test {
protected:
    // The lock has to come first: without it the file read here could be the one another test
    // program has just written, and TearDown would then put that back as the original. flock waits
    // until the other holder is done. The lock is on a separate ".lock" file because the settings
    // file itself is removed and created again during a test, and a lock would stay with the
    // removed file.
    void SetUp() override
    {
        settings = probe.DesignerSettingsFile();
        settingsLock.reset(OpenCloexec(settings + QStringLiteral(".lock"), O_RDWR | O_CREAT));
        ASSERT_TRUE(settingsLock.valid());
        ASSERT_EQ(::flock(settingsLock.get(), LOCK_EX), 0);
        // Kept apart from the bytes, so that an empty settings file comes back as an empty file
        // and an absent one stays absent.
        hadSettings = QFile::exists(settings);
        if (hadSettings)
            oldSettings = ReadFileBytes(settings);
        // The tests compare the whole settings text, so nothing from earlier runs may be left in
        // it.
        QFile::remove(settings);
    }
    void TearDown() override
    {
        // Removes what the test wrote even when there was no settings file before and nothing is
        // written back.
        QFile::remove(settings);
        if (hadSettings)
            WriteFileBytes(settings, oldSettings);
    }
    // A report run's state: the template loaded, its data file present.
    void LoadReport(TFormLaptervMain& window, const TempFolder& at)
    {
        for (const char* ext : {".frm", ".def", ".xml"})
            QFile::copy(kFill + QStringLiteral("report") + QLatin1String(ext),
                        at.file(QStringLiteral("report") + QLatin1String(ext)));
        // The copy on disk is "report.frm", so on a file system that tells case apart the window
        // has to find the template whatever the case of the name.
        window.LoadTemplate(at.file(QStringLiteral("REPORT.FRM")));
        // Set by hand in place of a report run; SaveDocument copies this file to the document's
        // ".xml".
        window.DataFileName = at.file(QStringLiteral("report.xml"));
    }
    // Opens `document` and closes its preview once the fill has made pages;
    // the page count seen, -1 when no preview came up in time.
    int OpenAndClose(TFormLaptervMain& window, const QString& document)
    {
        return RunAndClose(window, [&] { window.OpenDocument(document); });
    }
    // The preview is modal, so start() does not return before it is closed, and the closing has to
    // come from a timer that runs inside that nested event loop. The page count and preview folder
    // are handed out through variables the timer's lambda fills.
    int RunAndClose(TFormLaptervMain& window, const std::function<void()>& start)
    {
        // Stays -1 if the timer never meets a preview, which a caller's check for more than 0
        // pages reports as a failure.
        int pages = -1;
        QTimer poll;
        const QDeadlineTimer deadline(15000);
        // The fixture's picture is not beside it: its timed message is collected.
        window.ShowWarning = [this](const QString& text) { warnings.append(text); };
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast gives null both when nothing modal is open and when the modal window is
            // something other than the preview.
            auto* preview = qobject_cast<TFormFtPreview*>(QApplication::activeModalWidget());
            if (!preview) {
                // After 15 seconds another modal window is closed too, as the test would otherwise
                // wait in its event loop for good.
                if (deadline.hasExpired() && QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close();
                return;
            }
            // One page is enough to go on. Past the deadline the preview is closed with 0 pages,
            // so the test fails instead of hanging.
            if (preview->Engine().PageCount() > 0 || deadline.hasExpired()) {
                pages = preview->Engine().PageCount();
                // Read before the click: once the preview is closed the window gets a fresh
                // engine, and these values would be gone.
                previewFolder = preview->Engine().PreviewFolder;
                preview->BtnCANCEL->click();
            }
        });
        // Must be running before start(), which blocks while the preview is open.
        poll.start(50);
        start();
        return pages;
    }
    static std::string Text(const QString& path) { return ReadFileBytes(path).toStdString(); }

    // Used just to ask for the path of the settings file; the tests build their own windows.
    TFormLaptervMain probe{{QStringLiteral("lapterv")}};
    QString settings;
    UniqueFd settingsLock; // released after TearDown put the file back
    bool hadSettings = false;
    QByteArray oldSettings;
    QString previewFolder;
    // Collected texts are printed when a preview fails to come up, to show the reason.
    QStringList warnings;
    // The source report goes into folder, while docs is where documents are saved or moved to.
    // With two folders a test can tell a path worked out from the document's place from one left
    // over from the source.
    TempFolder folder, docs;
};

TEST(DocumentNames, ExtensionOfTheFileNamePartIsReplaced)
{
    EXPECT_EQ(ChangeFileExtension(QStringLiteral("/docs/March"), QStringLiteral(".xsd")), QStringLiteral("/docs/March.xsd"));
    EXPECT_EQ(ChangeFileExtension(QStringLiteral("/docs/March.xsd"), QStringLiteral(".frm")),
              QStringLiteral("/docs/March.frm"));
    // Only the last dot counts, so "a.b.xml" keeps "a.b".
    EXPECT_EQ(ChangeFileExtension(QStringLiteral("/docs/a.b.xml"), QStringLiteral(".xsd")), QStringLiteral("/docs/a.b.xsd"));
    // The file name has no dot but its folder has one. Cutting at the last dot of the whole path
    // would give "/my.xml".
    EXPECT_EQ(ChangeFileExtension(QStringLiteral("/my.docs/March"), QStringLiteral(".xml")),
              QStringLiteral("/my.docs/March.xml"));
}

TEST_F(Documents, SavingWritesTheTemplateTheDataCopyAndTheDocumentSideBySide)
{
    TFormLaptervMain window({QStringLiteral("lapterv")});
    LoadReport(window, folder);
    window.SaveDocument(docs.file(QStringLiteral("March")));
    EXPECT_TRUE(QFile::exists(docs.file(QStringLiteral("March.frm"))));
    // The file on disk ends in ".DEF" while the document names "March.def", so reading it back
    // must not depend on case.
    EXPECT_TRUE(QFile::exists(docs.file(QStringLiteral("March.DEF"))));
    EXPECT_EQ(ReadFileBytes(docs.file(QStringLiteral("March.xml"))), ReadFileBytes(kFill + QStringLiteral("report.xml")));
    // The names are stored without a folder; that is what lets a document be moved together with
    // its files.
    EXPECT_EQ(Text(docs.file(QStringLiteral("March.xsd"))),
              "[DOKUMENTUM]\r\nDEF=March.def\r\nFRM=March.frm\r\nXML=March.xml\r\n\r\n");
    EXPECT_EQ(window.LastDocumentFolder, docs.path());
    EXPECT_EQ(Text(settings), "[DIRS]\r\nXSDDIR=" + docs.path().toStdString() + "\r\n\r\n");
}

TEST_F(Documents, WithoutTheReportDataNothingIsSaved)
{
    TFormLaptervMain window({QStringLiteral("lapterv")});
    window.DataFileName = folder.file(QStringLiteral("nincs.xml"));
    ScriptedDialogs dialogs;
    window.SaveDocument(docs.file(QStringLiteral("March")));
    // The menu command has to stop at the same check as the direct call, so two equal boxes are
    // expected.
    window.Ments1->trigger();
    ASSERT_EQ(dialogs.shown().size(), 2u);
    for (const MessageBoxRequest& box : dialogs.shown()) {
        EXPECT_EQ(box.caption, QStringLiteral("HIBA!"));
        EXPECT_EQ(box.text, QStringLiteral("A dokumentumot nem lehet menteni, mert hiányzik az dokumentumot tartalmazó "
                                           "XML állomány: ")
                                + folder.file(QStringLiteral("nincs.xml")));
    }
    EXPECT_TRUE(QDir(docs.path()).entryList(QDir::Files).isEmpty());
    // A refused save must not store a document folder either.
    EXPECT_FALSE(QFile::exists(settings));
}

TEST_F(Documents, SavingOverItsOwnDataFileKeepsTheData)
{
    TFormLaptervMain window({QStringLiteral("lapterv")});
    LoadReport(window, folder);
    // The document's data file would be "report.xml" in the same folder, which is the source
    // itself. Opening the target for writing first would empty it before it was read.
    window.SaveDocument(folder.file(QStringLiteral("report.xsd")));
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("report.xml"))), ReadFileBytes(kFill + QStringLiteral("report.xml")));
}

TEST_F(Documents, ADocumentMovedWithItsFilesOpensInItsNewFolder)
{
    {
        TFormLaptervMain window({QStringLiteral("lapterv")});
        LoadReport(window, folder);
        window.SaveDocument(folder.file(QStringLiteral("March")));
    }
    // With the four files moved away, the old folder can no longer serve the names, so a stored
    // path to it would make the opening fail.
    for (const QString& name : {QStringLiteral("March.frm"), QStringLiteral("March.DEF"), QStringLiteral("March.xml"),
                                QStringLiteral("March.xsd")})
        ASSERT_TRUE(QFile::rename(folder.file(name), docs.file(name)));

    TFormLaptervMain window({QStringLiteral("lapterv"), docs.file(QStringLiteral("March.xsd"))});
    EXPECT_GT(OpenAndClose(window, docs.file(QStringLiteral("March.xsd"))), 0) << warnings.join(u'|').toStdString();
    EXPECT_EQ(window.DataFileName, docs.file(QStringLiteral("March.xml")));
    // The window holds the template name in upper case, though the file is "March.frm".
    EXPECT_EQ(window.TemplateFileName, docs.file(QStringLiteral("MARCH.FRM")));
    EXPECT_EQ(previewFolder, docs.path());
    EXPECT_EQ(window.Model().Zoom, 1);
    // The next run gets a fresh engine with the report's texts.
    EXPECT_EQ(window.Preview().PageCount(), 0);
    EXPECT_EQ(window.Preview().ReportTitle, QStringLiteral("Pénztárjelentés"));
}

TEST_F(Documents, AStartWithADocumentOpensItAfterTheWindowIsUpAndStaysOpen)
{
    {
        TFormLaptervMain window({QStringLiteral("lapterv")});
        LoadReport(window, folder);
        window.SaveDocument(docs.file(QStringLiteral("Report.XSD")));
    }
    TFormLaptervMain window({QStringLiteral("lapterv"), docs.file(QStringLiteral("Report.XSD"))});
    // Activation only starts Timer2; the document is opened when the event loop runs the timer.
    window.FormActivate();
    EXPECT_FALSE(window.CloseAfterReport);
    ASSERT_TRUE(window.Timer2->isActive());
    const int pages = RunAndClose(window, [&] {
        // Waiting here runs the event loop, in which Timer2 opens the document and its modal
        // preview. Both conditions are needed: a stopped timer alone does not show that the
        // document was read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Timer2->isActive() && !window.DataFileName.isEmpty(); }, 15000));
    });
    EXPECT_GT(pages, 0);
    EXPECT_EQ(window.DataFileName, docs.file(QStringLiteral("Report.xml")));
    EXPECT_FALSE(window.Timer2->isActive());
}

TEST_F(Documents, MissingNamesDefaultToTheDocumentsNameAndAbsoluteOnesAreKept)
{
    for (const char* ext : {".frm", ".def"})
        QFile::copy(kFill + QStringLiteral("report") + QLatin1String(ext),
                    folder.file(QStringLiteral("layout") + QLatin1String(ext)));
    // The data file gets the document's name and folder, while the layout lies elsewhere under
    // another name, so the two rules are told apart.
    QFile::copy(kFill + QStringLiteral("report.xml"), docs.file(QStringLiteral("April.xml")));
    // There is no XML line, so the data file must come from the document's own name: "April.xsd"
    // gives "April.xml".
    WriteFileBytes(docs.file(QStringLiteral("April.xsd")),
                   (QStringLiteral("[DOKUMENTUM]\r\nFRM= \"") + folder.file(QStringLiteral("layout.frm")) +
                    QStringLiteral("\"\r\n"))
                       .toLatin1());
    const DocumentFiles files = ReadDocumentFile(docs.file(QStringLiteral("April.xsd")));
    EXPECT_EQ(files.dataFile, docs.file(QStringLiteral("April.xml")));

    // Written again with the plain absolute name, and this form is then opened in the window.
    WriteFileBytes(docs.file(QStringLiteral("April.xsd")),
                   (QStringLiteral("[DOKUMENTUM]\r\nFRM=") + folder.file(QStringLiteral("layout.frm")) +
                    QStringLiteral("\r\n"))
                       .toLatin1());
    TFormLaptervMain window({QStringLiteral("lapterv"), docs.file(QStringLiteral("April.xsd"))});
    EXPECT_GT(OpenAndClose(window, docs.file(QStringLiteral("April.xsd"))), 0);
    EXPECT_EQ(window.TemplateFileName, folder.file(QStringLiteral("LAYOUT.FRM")));
    EXPECT_EQ(window.DataFileName, docs.file(QStringLiteral("April.xml")));
}

TEST_F(Documents, TheMenuCommandsRememberTheDocumentFolder)
{
    TFormLaptervMain window({QStringLiteral("lapterv")});
    LoadReport(window, folder);
    QList<FileDialogRequest> asked;
    window.ChooseFile = [&](const FileDialogRequest& request) {
        asked.append(request);
        // The empty name for the open dialog counts as cancelled, so no preview comes up that
        // would have to be closed.
        return request.mode == FileDialogMode::Save ? docs.file(QStringLiteral("May.xsd")) : QString();
    };
    window.Ments1->trigger();
    window.MJegnyits1->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].title, QStringLiteral("Mentés"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("XSD állományok|*.xsd|minden állomány|*.*"));
    EXPECT_EQ(asked[0].defaultExtension, QStringLiteral("frm"));
    // Proposed from the report's own file name, with the extension changed to ".xsd".
    EXPECT_EQ(asked[0].fileName, QStringLiteral("report.xsd"));
    EXPECT_EQ(asked[1].title, QStringLiteral("Beolvasás"));
    EXPECT_EQ(asked[1].filter, QStringLiteral("XSD állományok|*.xsd|Minden állomány|*.*"));
    EXPECT_EQ(asked[1].initialFolder, docs.path()) << "the folder of the document saved before";
    EXPECT_EQ(asked[1].mode, FileDialogMode::Open);
    EXPECT_TRUE(QFile::exists(docs.file(QStringLiteral("May.xsd"))));
}

TEST_F(Documents, AnExportNameWithXsdSavesTheDocument)
{
    TFormLaptervMain window({QStringLiteral("lapterv")});
    LoadReport(window, folder);
    // The answer comes through the preview's export dialog, but its ".xsd" ending must lead to the
    // same set of files that SaveDocument writes.
    window.PreviewForm().ChooseExportFile = [&](const QString&, const QString&, const QStringList&) {
        return docs.file(QStringLiteral("June.xsd"));
    };
    window.PreviewForm().BtnExportClick();
    EXPECT_EQ(Text(docs.file(QStringLiteral("June.xsd"))),
              "[DOKUMENTUM]\r\nDEF=June.def\r\nFRM=June.frm\r\nXML=June.xml\r\n\r\n");
    EXPECT_TRUE(QFile::exists(docs.file(QStringLiteral("June.xml"))));
}

} // namespace
} // namespace karvo::test
