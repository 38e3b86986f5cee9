/*
 * Builds the window shared by the two archive dialogs and gives them the steps they run. The first
 * show queues the derived class's Prepare, whose steps go through PreparationStep: a failure is
 * reported, Start is disabled and a timer cancels the dialog. The later work runs inside
 * RunGuardedStages, where an exception ends the dialog with the text last given to SetStage.
 * Connection must be set before Prepare runs, because PrepareCommon attaches the queries to it.
 * Everything works on the window's own thread, so the stage marks repaint by processing events
 * explicitly.
 */
#include "cashbook/dbarchiveform.h"

#include "cashbook/floppydrives.h"
#include "cashbook/penzdb.h"
#include "dbaccess/sqltext.h"
#include "foundation/atmeretez.h"
#include "foundation/txtiorutin.h"
#include "platform/colors.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/fields.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/replacementfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

#include <unistd.h>

#include <sys/stat.h>

namespace karvo {

namespace {

// Red is the lowest byte of these values: 255 is 0x0000FF, and 32768 is 0x008000, green at 128
// like the pen of the tick.
constexpr std::uint32_t kStageRunning = 255;  // red
constexpr std::uint32_t kStageDone = 32768;   // green

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text keeps a message or file name with "<" in it from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, 16);
    return label;
}

QPixmap TickPixmap()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2.5));
    painter.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 13), QPointF(14, 3)}));
    return pixmap;
}

QListWidget* MakeList(QWidget* parent, const char* name, int left, int top)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(left, top, 268, 60);
    return list;
}

} // namespace

// Copies in blocks of 1 MiB and commits as the very last act. Each failure returns before Commit,
// which is what leaves the target as it was; a new check must therefore come before it too.
bool CopyFileReplacing(const QString& from, const QString& to, bool ownerOnly)
{
    QFile input(ResolvePath(from));
    if (!input.open(QIODevice::ReadOnly))
        return false;
    ReplacementFile output(ResolvePath(to));
    // The mode is narrowed before the first byte is written, so the content is at no moment
    // readable by others.
    if (!output.valid() || (ownerOnly && !output.SetMode(S_IRUSR | S_IWUSR)))
        return false;
    qint64 copied = 0;
    QByteArray block;
    // An empty block means either the end of the file or a read error; the checks after the loop
    // tell them apart.
    while (!(block = input.read(1 << 20)).isEmpty()) {
        if (!output.Write(block))
            return false;
        copied += block.size();
    }
    // Comparing the count with the size also refuses a source that grew or shrank during the copy.
    return input.error() == QFileDevice::NoError && copied == input.size() && output.Commit();
}

QStringList ReadDescription(const QString& fileName)
{
    QStringList lines;
    if (FileExistsResolved(fileName))
        LoadStringsFromFile(lines, fileName);
    return lines;
}

// No separator stands between "work" and the name: "/opt/p/" and "abc" give "/opt/p/workabc/".
// Each database thus has scratch files of its own.
QString TFormDbArchive::WorkFolderFor(const QString& programFolder, const QString& databaseName)
{
    return AddTrailingSeparator(programFolder) + QStringLiteral("work") + databaseName + u'/';
}

QString TFormDbArchive::DescriptionFileName(const QString& chosenName)
{
    return TFileSplitter::ChangeFileExt(chosenName, QStringLiteral(".txt"));
}

TFormDbArchive::TFormDbArchive(QWidget* parent, const Layout& layout) : TfrmSblDialog(parent), m_layout(layout)
{
    setFixedSize(560, 512);
    MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Adatbázis könyvtár:"), 8, 8, 200);
    EditAB = new QLineEdit(this);
    EditAB->setObjectName(QStringLiteral("EditAB"));
    EditAB->setGeometry(8, 26, 360, 21);
    EditAB->setReadOnly(true);
    LBNET = MakeLabel(this, QStringLiteral("LBNET"),
                      QStringLiteral("Hálozati környezetben, ezt a funkciót célszerű az SQL szerver gépen használni."),
                      8, 52, 544);
    SetTextColor(LBNET, kStageRunning);
    MakeLabel(this, QStringLiteral("Label2"), layout.processCaption, 8, 74, 300);
    ProcessGrid = new DBGrid(this);
    ProcessGrid->setObjectName(layout.processGridName);
    ProcessGrid->setGeometry(8, 92, 440, 110);
    ProcessGrid->SetDataSource(&DsProcess);
    BitBtn1 = new QPushButton(QStringLiteral("&Frissítés"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(456, 92, 96, 25);
    MakeLabel(this, QStringLiteral("Label3"), layout.list1Caption, 8, 210, 268);
    ListBox1 = MakeList(this, "ListBox1", 8, 228);
    MakeLabel(this, QStringLiteral("Label4"), layout.list2Caption, 284, 210, 268);
    ListBox2 = MakeList(this, "ListBox2", 284, 228);
    ZipNameLabel = MakeLabel(this, layout.zipNameLabel, QString(), 8, 296, 544);
    // Stage rows start at 322 and are 24 apart, so four end at 322 + 3 * 24 + 16 = 410. A fifth
    // would reach 434 and cover lbProgress at 424.
    int top = 322;
    const QPixmap tick = TickPixmap();
    for (const StageSpec& stage : layout.stages) {
        auto* image = new QLabel(this);
        image->setObjectName(stage.imageName);
        image->setGeometry(16, top, 16, 16);
        image->setPixmap(tick);
        SetKind(image, ControlKind::Image);
        image->hide();
        // Image and label are added in the same pass, so one index, counted from 0 in the order of
        // layout.stages, finds both.
        StageImages.push_back(image);
        StageLabels.push_back(MakeLabel(this, stage.labelName, stage.caption, 40, top, 300));
        top += 24;
    }
    lbProgress = MakeLabel(this, QStringLiteral("lbProgress"), QString(), 8, 424, 544);
    LBZIPmsg = MakeLabel(this, QStringLiteral("LBZIPmsg"), QString(), 8, 444, 544);
    BtnOK = new QPushButton(QStringLiteral("&Start"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(150, 472, 110, 28);
    BtnOK->setDefault(true);
    BtnMegsem = new QPushButton(QStringLiteral("&Mégsem"), this);
    BtnMegsem->setObjectName(QStringLiteral("BtnMegsem"));
    BtnMegsem->setGeometry(300, 472, 110, 28);
    SetCancelButton(BtnMegsem, true);
    SetButtonModalResult(BtnMegsem, mrCancel);

    Timer1.setInterval(1000);
    // Started by CloseSoon; it fires once and cancels the dialog.
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, Guarded([this] { done(mrCancel); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] {
                QProcess.Close();
                QProcess.Open();
            }));
    ZipMaster1.AddCompLevel = 9;
    ZipMaster1.OnMessage = [this](int code, const QString& text) { ZipMessage(code, text); };
    // Only the statements are set here. The queries get their database in PrepareCommon, since
    // Connection is still null during construction.
    QProcess.SetSQL({QStringLiteral("show processlist")});
    QTables.SetSQL({QStringLiteral("show tables")});
    QUnLock.SetSQL({QStringLiteral("Unlock tables")});
    QDBPath.SetSQL({QStringLiteral("show variables")});
}

// Override cursors belong to the whole application, so one left behind would outlast the dialog.
TFormDbArchive::~TFormDbArchive()
{
    NormalCursor();
}

void TFormDbArchive::NormalCursor()
{
    while (m_hourglass > 0)
        Hourglass(false);
}

void TFormDbArchive::SetDescriptionLines(QListWidget* list, const QStringList& lines)
{
    list->clear();
    list->addItems(lines);
}

QStringList TFormDbArchive::DescriptionLines(const QListWidget* list) const
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

void TFormDbArchive::showEvent(QShowEvent* event)
{
    TfrmSblDialog::showEvent(event);
    if (m_prepared)
        return;
    // Set before the work is queued, so hiding and showing the dialog again doesn't prepare it
    // twice.
    m_prepared = true;
    // After the show, so the boxes of the preparation stand over the dialog.
    QTimer::singleShot(0, this, Guarded([this] { Prepare(); }));
}

// The exception's own text is dropped and the operator sees errorText. False means the closing
// timer is already running, so the caller must just return.
bool TFormDbArchive::PreparationStep(const QString& errorText, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception&) {
        ShowMessageBox({QStringLiteral("FIGYELEM"), errorText, DialogIcon::Warning, OkButton, OkButton});
        CloseSoon();
        return false;
    }
}

// Leaves in one of three ways. A failed step was already reported and closes the dialog by itself;
// a cancelled choice or a refused path closes the tables and the dialog here; success returns the
// mapped path with the thread list still open. After a refusal `chosen` still holds the typed
// name, so callers must test the returned path.
QString TFormDbArchive::AskArchiveName(FileDialogMode mode, const QString& title, const QString& filter,
                                       const QString& errorText, QString& chosen)
{
    chosen.clear();
    const bool asked = PreparationStep(errorText, [&] {
        OpenProcessList();
        FileDialogRequest request;
        request.mode = mode;
        request.title = title;
        request.filter = filter;
        request.defaultExtension = QStringLiteral("zip");
        request.initialFolder = ExtractFilePath(ProposedName);
        request.fileName = ExtractFileName(ProposedName);
        if (!ChooseFileName(request, chosen))
            chosen.clear();
    });
    if (!asked)
        return {};
    try {
        if (!chosen.isEmpty())
            return MapFloppyPath(chosen);
    } catch (const KarvoError& error) {
        ShowMessageBox({QStringLiteral("FIGYELEM"), error.message(), DialogIcon::Warning, OkButton, OkButton});
    }
    CloseTables();
    CloseSoon();
    return {};
}

// The order matters: the scratch files are looked for in the folder made first, and the data
// folder is asked for over the connection opened just before. The first failing step ends the
// sequence.
bool TFormDbArchive::PrepareCommon()
{
    SetHelpContextAll(this, m_layout.helpContext);
    lbProgress->clear();
    if (Connection->Host().toUpper() == u"LOCALHOST")
        LBNET->hide();
    for (TUniSQLQuery* query : {&QProcess, &QTables, &QUnLock, &QDBPath})
        query->SetDatabase(Connection);
    if (!PreparationStep(QStringLiteral("Hiba a munkakönyvtár létrehozása közben"), [this] {
            WorkFolder = ResolvePath(WorkFolderFor(ProgramDir, Connection->Databasename()));
            // The name becomes part of a path, so it is checked before mkpath creates anything.
            // The exception merely makes the step fail; its text isn't shown.
            if (!IsValidDatabaseName(Connection->Databasename()) || !QDir().mkpath(WorkFolder))
                throw KarvoError(WorkFolder);
        }))
        return false;
    if (!PreparationStep(QStringLiteral("Hiba a zipinfo.txt törlése közben"), [this] {
            for (const QString& name : {QStringLiteral("zipinfo.txt"), QStringLiteral("work.zip")}) {
                const QString path = WorkFolder + name;
                // A missing file is fine, but one that cannot be deleted stops the preparation, so
                // no later stage meets an old copy.
                if (FileExistsResolved(path) && !DeleteFileResolved(path))
                    throw KarvoError(path);
            }
        }))
        return false;
    if (!PreparationStep(QStringLiteral("Hiba az adatbázis megnyitása közben"), [this] {
            if (!Connection->Connected())
                Connection->OpenConnection();
        }))
        return false;
    return PreparationStep(QStringLiteral("Hiba az adatbázis könyvtár lekérdezése közben"), [this] { ReadDataFolder(); });
}

// The server answers with one row per variable, the name in field 0 and the value in field 1.
// Without a "datadir" row the box stays empty and the step still succeeds.
void TFormDbArchive::ReadDataFolder()
{
    EditAB->clear();
    QDBPath.Open();
    for (QDBPath.First(); !QDBPath.Eof(); QDBPath.Next()) {
        if (QDBPath.Fields(0).AsString() == u"datadir") {
            EditAB->setText(QDBPath.Fields(1).AsString());
            break;
        }
    }
    QDBPath.Close();
}

void TFormDbArchive::OpenProcessList()
{
    // Closing first makes Open run the statement again, so the list shows the threads of this
    // moment.
    QProcess.Close();
    QProcess.Open();
}

void TFormDbArchive::CloseTables()
{
    QTables.Close();
    QProcess.Close();
}

void TFormDbArchive::StageStarted(int index)
{
    // An index outside the stages makes at() throw, which inside RunGuardedStages ends in Abort.
    SetTextColor(StageLabels.at(size_t(index)), kStageRunning);
    // Lets the new colour appear while the stage blocks the event loop. User input is held back,
    // so no click can start or close anything in the middle of a stage.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormDbArchive::StageDone(int index)
{
    SetTextColor(StageLabels.at(size_t(index)), kStageDone);
    StageImages.at(size_t(index))->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Counts the cursors this dialog has set, so a surplus call with false cannot take back one set
// elsewhere.
void TFormDbArchive::Hourglass(bool on)
{
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_hourglass;
    } else if (m_hourglass > 0) {
        QApplication::restoreOverrideCursor();
        --m_hourglass;
    }
}

// The tables are closed and the cursor restored before the box appears. Its text is m_stage, so
// each stage must call SetStage before it begins, or the failure is reported under the previous
// stage's text.
void TFormDbArchive::Abort(const QString& caption)
{
    CloseTables();
    NormalCursor();
    ShowMessageBox({caption, m_stage, DialogIcon::Warning, OkButton, OkButton});
    done(mrCancel);
}

// Returns normally after a failure as well, with the dialog already ended by Abort; code placed
// after the call runs in both cases.
void TFormDbArchive::RunGuardedStages(const std::function<void()>& stages)
{
    try {
        stages();
    } catch (const std::exception&) {
        Abort(QStringLiteral("FIGYELEM"));
    }
}

// A message passes quietly only when its code is 0 and it contains one of the layout's markers.
// Code 0 with an unknown text counts as an error, and so does any other code even with a marker in
// its text. An empty marker list makes every message an error.
void TFormDbArchive::ZipMessage(int code, const QString& text)
{
    LBZIPmsg->setText(text);
    bool harmless = code == 0;
    if (harmless) {
        harmless = false;
        for (const QString& marker : m_layout.harmlessMarkers)
            harmless = harmless || text.contains(marker);
    }
    if (harmless)
        return;
    // Nothing here clears the flag again, so it tells whether an error has come up since it was
    // last reset.
    ZipError = true;
    ShowMessageBox({QStringLiteral("ZIP hiba"), text, DialogIcon::Error, OkButton, OkButton});
}

void TFormDbArchive::ListTables()
{
    QTables.Close();
    QTables.Open();
}

void TFormDbArchive::UnlockTables()
{
    // The server frees the locks of the session that asks, so this must go over the same
    // connection that locked the tables.
    QUnLock.ExecSQL();
}

} // namespace karvo
