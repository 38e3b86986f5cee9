#include "cashbook/main.h"

#include "cashbook/atsz.h"
#include "cashbook/backup.h"
#include "cashbook/beallkep.h"
#include "cashbook/bizbe.h"
#include "cashbook/cegvaltas.h"
#include "cashbook/codelists.h"
#include "cashbook/commandfile.h"
#include "cashbook/companyreport.h"
#include "cashbook/import.h"
#include "cashbook/kereses.h"
#include "cashbook/nyomtat.h"
#include "cashbook/partnerek.h"
#include "cashbook/penzdb.h"
#include "cashbook/tablelock.h"
#include "cashbook/pjelento.h"
#include "cashbook/pnapi.h"
#include "cashbook/provancs.h"
#include "cashbook/restore.h"
#include "foundation/atmeretez.h"
#include "foundation/bigini.h"
#include "foundation/formprepsettings.h"
#include "foundation/kezstilus.h"
#include "foundation/uzeno.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/exitservice.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/mnemonics.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/replacementfile.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

constexpr int kMainHelpContext = 100;
constexpr int kStatusHeight = 24;
constexpr int kServicePanelHeight = 41;

// Trims as well as uppercases, so start parameters and ini values compare without regard to case
// or outer blanks.
QString Upper(const QString& text) { return text.trimmed().toUpper(); }

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int pixelSize, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int width)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 8, width, 25);
    return button;
}

} // namespace

// Turns a key into the character FeedServiceSequence works with. A null result means the key is to
// be ignored, while a key with no usable code gives a character that breaks a sequence already
// begun.
QChar ServiceKeyCharacter(int qtKey, Qt::KeyboardModifiers modifiers)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        // Modifier and lock keys give null, so pressing Shift between two letters leaves the
        // sequence typed so far intact.
        return {};
    default:
        break;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // Keypad digits have codes of their own on Windows (0x60 on).
        if (modifiers & Qt::KeypadModifier)
            return QChar(0x60 + (qtKey - Qt::Key_0));
        return QChar(qtKey);
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QChar(qtKey);
    if (qtKey > 0 && qtKey < 0x100)
        return QChar(qtKey);
    return QChar(0xFFFD); // a key no sequence holds
}

// Adds one key to the buffer and returns true on the key that completes the sequence. The buffer
// holds a beginning of the sequence or nothing: a key that does not fit empties it, and so does a
// full match. With the sequence "ABC", the keys A, B, C give "A", "AB" and then true; A, X empties
// the buffer and the typing starts over. The sequence has to be in upper case, since the keys are
// uppercased here.
bool FeedServiceSequence(QString& buffer, QChar character, const QString& sequence)
{
    if (character.isNull())
        return false;
    const QChar upper = character.toUpper();
    // A character equal to the last one is not added again, so pressing A twice before B still
    // leaves "AB".
    if (buffer.isEmpty() || buffer.back() != upper)
        buffer += upper;
    if (!sequence.startsWith(buffer)) {
        buffer.clear();
        return false;
    }
    if (buffer == sequence) {
        buffer.clear();
        return true;
    }
    return false;
}

// Builds the parameters of the new copy from the old first parameter and the newly chosen company.
// "DB=OLD" with "NEW" chosen gives "DB=NEW" and "RESTART"; with nothing chosen "DB=OLD" is passed
// on unchanged. "CEGVALTAS" is dropped, which leaves "RESTART" alone.
QStringList RestartArguments(const QString& firstParameter, const QString& chosenDatabase)
{
    // The chooser has run: the new copy opens the company, not the chooser again.
    QString first = Upper(firstParameter) == u"CEGVALTAS" ? QString() : firstParameter;
    if (!chosenDatabase.isEmpty() && Upper(first).startsWith(QStringLiteral("DB=")))
        first = QStringLiteral("DB=") + chosenDatabase;
    // An empty first parameter vanishes from a command line; so it does here.
    QStringList arguments;
    if (!first.isEmpty())
        arguments << first;
    // This word is what RestartRequested looks for in the new copy, in exactly this spelling.
    arguments << QStringLiteral("RESTART");
    return arguments;
}

// Checks parameters 1 to 4, skipping the program name at index 0. The position varies because
// RestartArguments leaves out an empty first parameter.
bool RestartRequested(const QStringList& arguments)
{
    for (int i = 1; i <= 4 && i < arguments.size(); ++i) {
        if (arguments[i] == u"RESTART")
            return true;
    }
    return false;
}

QString UpdatePackageRefusal(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QStringLiteral("A frissítő csomag nem olvasható: ") + path;
    if (info.st_uid != ::geteuid())
        return QStringLiteral("A frissítő csomag más felhasználó fájlja, ezért nem indítható: ") + path;
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("A frissítő csomagot más felhasználók is módosíthatják, ezért nem indítható: ") +
               path;
    if (!(info.st_mode & S_IXUSR))
        return QStringLiteral("A frissítő csomag nem futtatható program, ezért nem indítható: ") + path;
    return {};
}

// --- Creation ------------------------------------------------------------------

TfrmMain::TfrmMain(const QStringList& arguments) : m_arguments(arguments)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("LODRIM"));
    SetHelpContext(this, kMainHelpContext);
    SetFormHelpFile(this, QStringLiteral("lodrim.hlp"));

    CreateControls();
    CreateMenu();

    // The guard checks as the form is loaded, before the form's creation.
    XJustOne1 = new TXJustOne(this);
    XJustOne1->Terminate = false;
    XJustOne1->AlreadyExist = [this](TXJustOne* sender) { XJustOne1AlreadyExist(sender); };
    XJustOne1->Loaded();

    // The patch mode never opens the window.
    if (QCoreApplication::applicationFilePath().contains(QStringLiteral("patch"))) {
        RunPatchMode();
        EndProgramNow(0);
    }

    ReadServiceSequence();
    SetMainForm(this);

    InstallKeyHook(this);
    // The key hook chained in front of the window's own shortcut handler.
    FormEvents* events = FormEvents::Of(this);
    auto hooked = events->onShortCut;
    events->onShortCut = [this, hooked](FormKey& key) {
        if (hooked)
            hooked(key);
        if (!key.handled && key.key != 0)
            FormShortCut(key);
    };
    // The application's help file, which forms without one of their own
    // fall back to; their preparation finds its page.
    CurrentFormPrepSettings().applicationHelpFile = ProgramDir + QStringLiteral("lodrim.hlp");
    SetupFormOwnColours(this);
    FormResize();
}

// The destroy event is fired here, while the window's own members still exist; once this body ends
// they are torn down.
TfrmMain::~TfrmMain() { FormEvents::FireDestroy(this); }

void TfrmMain::CreateControls()
{
    resize(800, 560);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_client);
    m_mdiArea = new QMdiArea(m_client);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));

    pnlMain = new QFrame(m_client);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setAutoFillBackground(true);

    imgMain = new QLabel(pnlMain);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setAlignment(Qt::AlignCenter);
    SetKind(imgMain, ControlKind::Image);

    Label1 = MakeLabel(pnlMain, "Label1", QStringLiteral("V 2.11"), 13, false);
    Label1->setGeometry(8, 8, 60, 16);
    Label1->installEventFilter(this);

    Panel1 = new QFrame(pnlMain);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    lblDatabase = MakeLabel(Panel1, "lblDatabase", {}, 16, true);
    lblDatabase->setStyleSheet(QStringLiteral("color: black"));
    lblDatabase->setGeometry(8, 2, 200, 20);
    LabelCegnev = MakeLabel(Panel1, "LabelCegnev", {}, 13, true);
    LabelCegnev->setGeometry(220, 4, 560, 16);

    pnlGodMode = new QFrame(pnlMain);
    pnlGodMode->setObjectName(QStringLiteral("pnlGodMode"));
    pnlGodMode->setFrameShape(QFrame::Panel);
    pnlGodMode->setFrameShadow(QFrame::Raised);
    pnlGodMode->hide();
    bbnJav = MakeButton(pnlGodMode, "bbnJav", QStringLiteral("&Javítás"), 8, 100);
    bbnAtsz = MakeButton(pnlGodMode, "bbnAtsz", QStringLiteral("Átszá&mozás"), 116, 100);
    bbnDel = MakeButton(pnlGodMode, "bbnDel", QStringLiteral("&Törlés"), 224, 100);
    bbnAdatImport = MakeButton(pnlGodMode, "bbnAdatImport", QStringLiteral("Adat&import"), 332, 100);
    btnSzervizKilep =
        MakeButton(pnlGodMode, "btnSzervizKilep", QStringLiteral("Ki&lépés a szervízmódból"), 440, 180);
    connect(btnSzervizKilep, &QPushButton::clicked, this, Guarded([this] { btnSzervizKilepClick(); }));
    connect(bbnJav, &QPushButton::clicked, this, Guarded([this] { bbnJavClick(); }));
    connect(bbnAtsz, &QPushButton::clicked, this, Guarded([this] { bbnAtszClick(); }));
    connect(bbnDel, &QPushButton::clicked, this, Guarded([this] { bbnDelClick(); }));
    connect(bbnAdatImport, &QPushButton::clicked, this, Guarded([this] { Adatimport1Click(); }));
}

void TfrmMain::CreateMenu()
{
    mnuMain = menuBar();
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    auto menu = [this](const char* name, const QString& caption) {
        QMenu* sub = mnuMain->addMenu(caption);
        sub->setObjectName(QString::fromLatin1(name));
        return sub;
    };
    auto top = [this](const char* name, const QString& caption) {
        QAction* action = mnuMain->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    auto on = [this](QAction* action, void (TfrmMain::*handler)()) {
        connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    };

    Bizonylat1 = menu("Bizonylat1", QStringLiteral("&Bizonylat"));
    Bevitel1 = item(Bizonylat1, "Bevitel1", QStringLiteral("&Bevitel"));
    Keress1 = item(Bizonylat1, "Keress1", QStringLiteral("&Keresés"));
    Storn1 = item(Bizonylat1, "Storn1", QStringLiteral("&Stornó"));
    Nyomtats1 = item(Bizonylat1, "Nyomtats1", QStringLiteral("Nyomtatás"));
    Pnztrjelent1 = top("Pnztrjelent1", QStringLiteral("&Pénztárjelentő"));
    Napitlag1 = top("Napitlag1", QStringLiteral("Napi átlag"));
    Rovancs1 = top("Rovancs1", QStringLiteral("Rovancs"));
    Szervz1 = menu("Szervz1", QStringLiteral("S&zerviz"));
    Cgvlts1 = item(Szervz1, "Cgvlts1", QStringLiteral("&Cégváltás"));
    Ments1 = item(Szervz1, "Ments1", QStringLiteral("&Mentés"));
    Tlts1 = item(Szervz1, "Tlts1", QStringLiteral("&Töltés"));
    jraszervezs1 = item(Szervz1, "jraszervezs1", QStringLiteral("&Újraszervezés"));
    Teljestrls1 = item(Szervz1, "Teljestrls1", QStringLiteral("Teljes törlés"));
    Belltsok1 = item(Szervz1, "Belltsok1", QStringLiteral("Beállítások"));
    Partnerek1 = item(Szervz1, "Partnerek1", QStringLiteral("Partnerek"));
    Programfrissits1 = item(Szervz1, "Programfrissits1", QStringLiteral("Program frissités"));
    Adatimport1 = item(Szervz1, "Adatimport1", QStringLiteral("Adat import"));
    smHelp = menu("smHelp", QStringLiteral("&Segítség"));
    Sg1 = item(smHelp, "Sg1", QStringLiteral("S&úgó"));
    Dokumentci1 = item(smHelp, "Dokumentci1", QStringLiteral("&Dokumentáció"));
    Dokumentci1->setVisible(false);
    smExit = top("smExit", QStringLiteral("&Kilépés"));
    for (QAction* item : mnuMain->actions())
        m_menuCaptions.push_back({item, item->text()});
    // A partner list opened from the voucher form is a work form too.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { YieldMenuLetters(); });

    on(Bevitel1, &TfrmMain::Bevitel1Click);
    on(Keress1, &TfrmMain::Keress1Click);
    on(Storn1, &TfrmMain::Storn1Click);
    on(Nyomtats1, &TfrmMain::Nyomtats1Click);
    on(Pnztrjelent1, &TfrmMain::Pnztrjelent1Click);
    on(Cgvlts1, &TfrmMain::Cgvlts1Click);
    on(Belltsok1, &TfrmMain::Belltsok1Click);
    on(Ments1, &TfrmMain::Ments1Click);
    on(Tlts1, &TfrmMain::Tlts1Click);
    on(jraszervezs1, &TfrmMain::jraszervezs1Click);
    on(Teljestrls1, &TfrmMain::Teljestrls1Click);
    on(Programfrissits1, &TfrmMain::Programfrissits1Click);
    on(Sg1, &TfrmMain::Sg1Click);
    on(Dokumentci1, &TfrmMain::Dokumentci1Click);
    on(Napitlag1, &TfrmMain::Napitlag1Click);
    on(Rovancs1, &TfrmMain::Rovancs1Click);
    on(Partnerek1, &TfrmMain::Partnerek1Click);
    on(Adatimport1, &TfrmMain::Adatimport1Click);
    connect(smExit, &QAction::triggered, this, [this] { close(); });
}

// Reads the key sequence that toggles the service mode. The value is trimmed and uppercased to
// suit FeedServiceSequence, and a blank entry falls back to the default, because an empty sequence
// could not be matched.
void TfrmMain::ReadServiceSequence()
{
    TBigIniFile ini(MainIniName.isEmpty() ? QStringLiteral("karvo.ini") : MainIniName);
    const QString value =
        Upper(ini.ReadString(QStringLiteral("LODRIM"), QString::fromLatin1(kServiceSequenceKey),
                             QString::fromLatin1(kDefaultServiceSequence)));
    ServiceSequence = value.isEmpty() ? QString::fromLatin1(kDefaultServiceSequence) : value;
}

void TfrmMain::ShowPlainMessage(const QString& text)
{
    ShowMessageBox({QString::fromUtf8(kLodrimTitle), text, DialogIcon::None, OkButton, OkButton});
}

QString TfrmMain::StartParameter(int index) const { return m_arguments.value(index); }

// --- Patch mode ----------------------------------------------------------------

void TfrmMain::RunPatchMode()
{
    QString folder = MapWindowsPath(QStringLiteral("c:\\Program Files\\drxovelarik"));
    if (!InputQuery(QStringLiteral("Ovelarik program javitás"), QStringLiteral("Hely:"), folder))
        return;
    const QString target = ResolvePath(AddTrailingSeparator(folder) + QStringLiteral("lodrim"));
    if (!QFileInfo::exists(target)) {
        ShowPlainMessage(QStringLiteral("HIBA! A megadott helyen nem található LODRIM.EXE fájl."));
        return;
    }
    // The copy goes in beside the old program and replaces it only when
    // complete: a full disk, or the running program as its own target, keeps
    // the old program.
    QFile program(QCoreApplication::applicationFilePath());
    struct stat programStat {};
    QByteArray bytes;
    if (program.open(QIODevice::ReadOnly) && ::fstat(program.handle(), &programStat) == 0)
        bytes = program.readAll();
    errno = 0;
    const bool read = program.isOpen() && bytes.size() == programStat.st_size;
    const int readError = read ? 0 : (errno != 0 ? errno : EIO);
    const bool copied = read && ReplaceFileContents(target, bytes, programStat.st_mode & 07777);
    if (copied) {
        ShowPlainMessage(QStringLiteral("Javitás sikeressen végrehajtva."));
        return;
    }
    // The reason, and the file it concerns.
    const QString reason = read ? SystemErrorReason(errno) + QStringLiteral(": ") + target
                                : SystemErrorReason(readError) + QStringLiteral(": ") +
                                      QCoreApplication::applicationFilePath();
    ShowPlainMessage(QStringLiteral("HIBA! Javitás sikertelen. (") + reason + u')');
}

// --- Activation, closing, layout --------------------------------------------------

bool TfrmMain::event(QEvent* event)
{
    const bool result = QMainWindow::event(event);
    // The platform may activate a window it showed or restored only after the
    // window closed again: a closed window does no activation work.
    if (event->type() == QEvent::WindowActivate && !m_inActivate && isVisible()) {
        if (m_skipActivation)
            m_skipActivation = false; // already served
        else
            RunGuarded([this] { FormActivate(); });
    } else if (event->type() == QEvent::Show && !m_showSeen) {
        m_showSeen = true;
        // Without a window manager a new window may never be activated: the
        // first activation then runs once the window is up.
        QTimer::singleShot(0, this, [this] {
            activateWindow();
            if (FirstActivation && !m_inActivate)
                RunGuarded([this] { FormActivate(); });
        });
    }
    return result;
}

void TfrmMain::FormActivate()
{
    m_inActivate = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inActivate};

    LabelCegnev->clear();
    if (FirstActivation) {
        FirstActivation = false;
        OpenCompany();
        if (TerminateRequested() || m_dataModule->EndRequested())
            return;
        RemoveRestoreLeftovers(m_dataModule->dbMysql, ProgramDir);
        // A new installation gets its code lists before any form reads them.
        RunGuarded([] { EnsureCodeLists(); });
        const QPixmap logo(ResolvePath(ProgramDir + QStringLiteral("logo.bmp")));
        if (!logo.isNull())
            imgMain->setPixmap(logo);
        m_helpFile = ProgramDir + QStringLiteral("LODRIM.HLP");
        SetFormHelpFile(this, m_helpFile);
        CurrentFormPrepSettings().applicationHelpFile = m_helpFile;
        lblDatabase->setText(DatabaseName);
        FormResize();
        if (IsCompanyDatabaseName(DatabaseName)) // a refused name is named nowhere
            setWindowTitle(windowTitle() + QStringLiteral(" (") + DatabaseName + u')');

        ApplyCompanyState();
        const QString first = Upper(StartParameter(1));
        if (first == u"CEGVALTAS" || CompanyChooserPending) {
            CompanyChooserPending = false;
            Cgvlts1Click();
            if (m_restartPending || TerminateRequested())
                return;
        }
        if (m_tablesDamaged)
            ShowPlainMessage(QStringLiteral("A(z) \"%1\" cégadatbázis táblái nem nyithatók meg. A "
                                            "Szerviz/Újraszervezés menüpont megpróbálja kijavítani őket.")
                                 .arg(DatabaseName));
        else if (!m_companyOpen)
            ShowPlainMessage(QStringLiteral("A(z) \"%1\" cégadatbázis nincs megnyitva, ezért a bizonylatok, a "
                                            "listák és a karbantartás nem használhatók. Válasszon céget a "
                                            "Szerviz/Cégváltás menüpontban!")
                                 .arg(DatabaseName));
        const QString commandFile = ResolvePath(ProgramDir + QStringLiteral("lodrim.cmd"));
        if (m_companyOpen && first.startsWith(QStringLiteral("COMMANDFILE")) && QFileInfo::exists(commandFile)) {
            // An import that an error ended leaves the program open.
            bool imported = false;
            RunGuarded([&] {
                RunCommandFile(commandFile);
                imported = true;
            });
            if (imported) {
                // The end goes through the exit service, as a restart's does:
                // closing the window alone ends the program only when no
                // window shows up before the close is acted upon.
                close();
                RequestTerminate();
                return;
            }
        }
    }
    // Without a company there is no name to ask for; nor over the settings
    // form, where the name is being given.
    ShowCompanyName();
    if (LabelCegnev->text().isEmpty() && (m_companyOpen || !m_dataModule) && !SettingsFormOpen())
        ShowPlainMessage(QStringLiteral("Kérem, hogy a Szerviz/Beállitások menüpontban adja meg a cég nevét és "
                                        "az egyéb beállításokat!"));
    // The activation that gives the window back after this one's boxes (or
    // that comes late for a new window) was served by this run.
    m_skipActivation = !isActiveWindow();
}

// While a work form is open, closing the window means closing that form: the active one, or the
// last in the list when none is active. The window's own event is then ignored, so leaving the
// program takes a second close. When termination has been requested, the window closes at once.
void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (HasMdiChild() && !TerminateRequested()) {
        if (QMdiSubWindow* window = m_mdiArea->activeSubWindow() ? m_mdiArea->activeSubWindow()
                                                                 : m_mdiArea->subWindowList().constLast()) {
            if (QWidget* form = window->widget())
                form->close();
            else
                window->close();
        }
        pnlMain->show();
        event->ignore();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Lays the main panel out from the bottom up. With a client height of 500 and the service panel
// shown, that panel starts at 459, the status line at 435, and the picture takes the 435 above;
// with the service panel hidden the status line starts at 476.
void TfrmMain::FormResize()
{
    // A resize can arrive before CreateControls has built the client area, and there is nothing to
    // lay out then.
    if (!m_client)
        return;
    const QRect area = m_client->rect();
    m_mdiArea->setGeometry(area);
    pnlMain->setGeometry(area);
    const int width = pnlMain->width();
    int bottom = pnlMain->height();
    // Asks for visibility relative to pnlMain, so the answer is right even while pnlMain itself is
    // hidden or the window is not up yet.
    if (pnlGodMode->isVisibleTo(pnlMain)) {
        bottom -= kServicePanelHeight;
        pnlGodMode->setGeometry(0, bottom, width, kServicePanelHeight);
    }
    bottom -= kStatusHeight;
    Panel1->setGeometry(0, bottom, width, kStatusHeight);
    // The company name follows the database name, however long that is.
    lblDatabase->adjustSize();
    lblDatabase->move(8, (kStatusHeight - lblDatabase->height()) / 2);
    const int nameLeft = lblDatabase->text().isEmpty() ? 8 : lblDatabase->geometry().right() + 16;
    // For a database label 92 wide at 8 the right edge is 99, so the name starts at 115 and in a
    // width of 800 gets 677. A very long database name leaves a width of 0, not a negative one.
    LabelCegnev->setGeometry(nameLeft, 4, std::max(0, width - nameLeft - 8), 16);
    imgMain->setGeometry(0, 0, width, bottom);
    Label1->raise();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease)
        RunGuarded([this] { ShowHelpTopic(m_helpFile, 0); });
    return QMainWindow::eventFilter(watched, event);
}

// --- Work forms ------------------------------------------------------------------

void TfrmMain::AttachMdiChild(TfrmSblMdiChild* form)
{
    // The keys the work form's own shortcut handling leaves reach the window's.
    FormEvents* events = FormEvents::Of(form);
    auto own = events->onShortCut;
    QPointer<TfrmMain> self(this);
    events->onShortCut = [own, self](FormKey& key) {
        if (own)
            own(key);
        if (self && !key.handled && key.key != 0)
            self->FormShortCut(key);
    };
    form->ShowInMdiArea(m_mdiArea);
    EnableMenuItems(mnuMain, true);
    smHelp->menuAction()->setEnabled(true);
    smExit->setEnabled(true);
    YieldMenuLetters();
    pnlMain->hide();
    pnlGodMode->hide();
}

bool TfrmMain::HasMdiChild() const { return !m_mdiArea->subWindowList().isEmpty(); }

void TfrmMain::YieldMenuLetters()
{
    // Within one window an Alt letter names one action: a letter that an
    // open work form's buttons name is theirs (Qt would only move the focus
    // between the two), so the menu's top-level item shows its caption
    // without it meanwhile. Every top-level item counts, disabled ones too.
    QSet<QChar> taken;
    for (const QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (window->widget())
            taken |= FormMnemonics(window->widget());
    const bool workForm = HasMdiChild();
    for (const auto& [item, caption] : m_menuCaptions) {
        const QString own =
            item == smExit ? (workForm ? QStringLiteral("&Vissza") : QStringLiteral("&Kilépés")) : caption;
        item->setText(taken.contains(MnemonicLetter(own)) ? WithoutMnemonic(own) : own);
    }
}

bool TfrmMain::SettingsFormOpen() const
{
    for (const QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (dynamic_cast<const TfrmBeallKep*>(window->widget()))
            return true;
    return false;
}

void TfrmMain::ShowCompanyName() { LabelCegnev->setText(PnzBeall.cegnev.trimmed()); }

// Blocks the caller until the last work form is gone, while events are still processed. The outer
// loop asks again after each wake-up, because closing one form may leave others open.
void TfrmMain::WaitForMdiChildren()
{
    while (HasMdiChild() && !TerminateRequested()) {
        QEventLoop loop;
        for (QMdiSubWindow* window : m_mdiArea->subWindowList())
            connect(window, &QObject::destroyed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    RestoreMainMenu();
}

// Opens a work form through the given function and returns when it has been closed. If opening or
// starting throws, the forms are closed and the exception goes on to the caller's guard.
void TfrmMain::RunWorkForm(const std::function<void()>& openAndStart)
{
    // Restores the menu on both ways out. After a normal end WaitForMdiChildren has done so
    // already, and doing it twice changes nothing.
    struct MenuComesBack {
        TfrmMain& main;
        ~MenuComesBack() { main.RestoreMainMenu(); }
    } menuComesBack{*this};
    try {
        openAndStart();
    } catch (...) {
        CloseWorkForms();
        throw;
    }
    WaitForMdiChildren();
}

void TfrmMain::CloseWorkForms()
{
    // The list is a copy, so windows may leave the area while it is being walked.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        // A form half started is no form to keep, whatever it says to closing.
        if (QWidget* form = window->widget()) {
            form->close();
            form->deleteLater();
        }
        window->close();
    }
}

void TfrmMain::RestoreMainMenu()
{
    YieldMenuLetters();
    EnableMenuItems(mnuMain, false);
    // A work form (the settings) may have given the company its name.
    ShowCompanyName();
    pnlMain->show();
    pnlGodMode->setVisible(ServiceMode);
    ApplyCompanyState();
    FormResize();
}

void TfrmMain::SetCompanyCommandsEnabled(bool on)
{
    for (QAction* item : {Bizonylat1->menuAction(), Pnztrjelent1, Napitlag1, Rovancs1, Ments1, Tlts1, jraszervezs1,
                          Teljestrls1, Belltsok1, Partnerek1, Adatimport1})
        item->setEnabled(on);
    for (QPushButton* button : {bbnJav, bbnAtsz, bbnDel, bbnAdatImport})
        button->setEnabled(on);
}

void TfrmMain::ApplyCompanyState()
{
    // Only a data module that could not open the company says so; a company
    // change always restarts the program, so nothing is enabled again.
    if (!m_dataModule || m_companyOpen)
        return;
    SetCompanyCommandsEnabled(false);
    jraszervezs1->setEnabled(m_tablesDamaged);
}

// --- Keys and service mode ---------------------------------------------------------

void TfrmMain::FormShortCut(FormKey& key)
{
    if (key.key == Qt::Key_Escape) {
        key.handled = true;
        // Escape behaves like the exit item: with a work form open it closes the form, otherwise
        // the program.
        close();
        return;
    }
    if (key.key == Qt::Key_F1) {
        key.handled = true;
        ShowHelpTopic(m_helpFile, kMainHelpContext);
        return;
    }
    // The sequence is listened for on the bare main window, and the repeats of a held key are not
    // fed to it.
    if (HasMdiChild() || key.autoRepeat)
        return;
    if (FeedServiceSequence(KeyBuffer, ServiceKeyCharacter(key.key, key.modifiers), ServiceSequence))
        SetServiceMode(!ServiceMode);
}

void TfrmMain::SetServiceMode(bool on)
{
    ServiceMode = on;
    pnlGodMode->setVisible(on);
    // The layout has to be redone because the service panel takes its height from the picture and
    // moves the status line.
    FormResize();
}

void TfrmMain::btnSzervizKilepClick() { SetServiceMode(!ServiceMode); }

// --- Single instance and restart ------------------------------------------------------

void TfrmMain::XJustOne1AlreadyExist(TXJustOne*)
{
    // After a restart the old copy may still be closing down when the new one checks, so a copy
    // started with that mark is let through without a message.
    if (RestartRequested(m_arguments))
        return;
    ShowPlainMessage(
        QStringLiteral("A LODRIM program már fut ezen a gépen. Ez a prg. csak egy példányban inditható!"));
    RequestTerminate();
}

void TfrmMain::Restart()
{
    // A program told to end (its modal forms ended with it) starts no new copy.
    if (TerminateRequested())
        return;
    m_restartPending = true;
    close();
    // The new copy must find no session of this one (nor its table locks).
    if (m_dataModule)
        m_dataModule->FormDestroy();
    QString program = ResolvePath(ProgramDir + QStringLiteral("lodrim"));
    if (!QFileInfo::exists(program))
        program = ResolvePath(ProgramDir + QStringLiteral("lodrim.exe"));
    StartProgram(program, RestartArguments(StartParameter(1), ChosenDatabase), ProgramDir);
    RequestTerminate();
}

// --- Menu commands ---------------------------------------------------------------

void TfrmMain::Cgvlts1Click()
{
    // Emptied first, so that a name left from an earlier choice is not mistaken for a new one when
    // the form is closed without choosing.
    ChosenDatabase.clear();
    if (!m_dataModule)
        return;
    // The one way to the company chooser: the menu item, "CEGVALTAS" and a
    // start without a company all come here. Run as a work form, the menu
    // comes back however it ends.
    RunWorkForm([this] { AttachMdiChild(new Tfrmcegvaltas(ChosenDatabase, m_dataModule->dbMysql)); });
    if (!ChosenDatabase.isEmpty()) {
        DatabaseName = ChosenDatabase;
        // Runs after DatabaseName has taken the new name and before the restart, so the settings
        // are written with the chosen company.
        WriteIniSettings();
        Restart();
    }
}

void TfrmMain::Belltsok1Click()
{
    RunWorkForm([this] { OpenMdiChild<TfrmBeallKep>(); });
}

namespace {

// The date the backup and restore names and descriptions carry.
QString BackupDate() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

void TfrmMain::Ments1Click()
{
    if (!m_dataModule)
        return;
    RunBackup(&m_dataModule->dbLodrim, DatabaseName + BackupDate(), PnzBeall.cegnev + u' ' + BackupDate(), this);
}

void TfrmMain::Tlts1Click()
{
    if (m_dataModule)
        RunRestore(&m_dataModule->dbLodrim, BackupDir + DatabaseName + BackupDate(), PnzBeall.cegnev + u' ' + BackupDate(), this);
    // Whatever the restore did, everything is read afresh.
    Restart();
}

void TfrmMain::Programfrissits1Click()
{
    // The update package beside the program, with or without ".exe".
    QString package = ResolvePath(ProgramDir + QStringLiteral("newver"));
    if (!QFileInfo(package).isFile())
        package = ResolvePath(ProgramDir + QStringLiteral("newver.exe"));
    if (!QFileInfo(package).isFile()) {
        MessageBoxKind(QStringLiteral("A frissítő csomag (newver) nem található a program mappájában."),
                       kMsgWarning);
        return;
    }
    if (const QString refusal = UpdatePackageRefusal(package); !refusal.isEmpty()) {
        MessageBoxKind(refusal, kMsgError);
        return;
    }
    if (MessageBoxKind(QStringLiteral("Indulhat a program frissítése? A frissítő csomag: ") + package,
                       kMsgQuestion) != kAnswerYes)
        return;
    const QFileInfo info(package);
    const QString copy = info.absolutePath() + QStringLiteral("/_") + info.fileName();
    DeleteFileResolved(copy);
    // The program ends only for an update that runs.
    if (!QFile::copy(package, copy) || !StartProgram(copy, {}, ProgramDir)) {
        MessageBoxKind(QStringLiteral("A frissítő csomag nem indítható el, a program nem frissült: ") + copy,
                       kMsgError);
        return;
    }
    close();
}

bool TfrmMain::VoucherMissing(const QString& warning, bool insertCounts)
{
    // A reopen that came while the server was away (a renumbering or a sort
    // that failed then) left a table closed: it opens again now, or the
    // server still away is told and the command stops.
    OpenTables();
    const bool inserting = insertCounts && VoucherTable && VoucherTable->State() == DataSetState::Insert;
    if (inserting || !VoucherTableEmpty())
        return false;
    MessageBoxKind(warning, kMsgWarning);
    return true;
}

namespace {

// The voucher form as a work form, titled for what it is opened for.
TfrmBizbe* OpenVoucherForm(TfrmMain& main, const QString& title, int helpContext)
{
    auto* form = main.OpenMdiChild<TfrmBizbe>();
    // An empty title leaves the form's own captions alone, as entering a new voucher does.
    if (!title.isEmpty()) {
        form->setWindowTitle(title);
        form->lblKerTitle->setText(title);
        FitCaptionWidth(form->lblKerTitle);
    }
    SetHelpContextAll(form, helpContext);
    return form;
}

// The browse panel's action button for a reversal or a deletion: shown, the
// default (what PgDn presses), with the panel's cancel button beside it.
void ShowBrowseAction(TfrmBizbe& form, const QString& caption)
{
    form.bbnKerOk->setText(caption);
    form.bbnKerOk->show();
    form.bbnKerOk->setDefault(true);
    SetCancelButton(form.bbnKerMegse, true);
}

} // namespace

void TfrmMain::Bevitel1Click()
{
    OpenTables(); // as for the commands that need a voucher
    RunWorkForm([this] { OpenVoucherForm(*this, {}, 1100)->StartNew(); });
}

void TfrmMain::Keress1Click()
{
    if (VoucherMissing(QStringLiteral("Nincs megjeleníthető bizonylat!"), true))
        return;
    // The rows are read again before browsing starts, with the table kept on its present voucher.
    VoucherTable->RefreshKeepPosition();
    RunWorkForm([this] { OpenVoucherForm(*this, QStringLiteral("BIZONYLAT BÖNGÉSZÉS"), 1200)->StartBrowse(); });
}

void TfrmMain::Storn1Click()
{
    if (VoucherMissing(QStringLiteral("Nincs bizonylat a pénztárban!"), false))
        return;
    // The search reads the table again when it misses, so vouchers another
    // copy stored since the table was read are found too.
    RunWorkForm([this] {
        TfrmBizbe* form = OpenVoucherForm(*this, QStringLiteral("BIZONYLAT STORNÓ"), 1300);
        form->StartBrowse();
        ShowBrowseAction(*form, QStringLiteral("PgDn &Storno"));
        // The voucher to reverse is asked for by its number, which the
        // search finds only in number order.
        form->SortByNumber();
        TfrmKeres* dialog = PrepareSearchDialog();
        form->PrepareSearch(*dialog);
        dialog->exec();
    });
}

void TfrmMain::Nyomtats1Click()
{
    if (VoucherMissing(QStringLiteral("Nincs kinyomtatható bizonylat!"), true))
        return;
    TfrmNyomtat* dialog = PrepareVoucherPrint(this);
    dialog->DirectPrint = false;
    dialog->exec();
}

void TfrmMain::Pnztrjelent1Click()
{
    if (VoucherMissing(QStringLiteral("Nincs nyomtatható bizonylat!"), true))
        return;
    ShowPeriodReport(&CompanyReportContext, this);
}

void TfrmMain::bbnJavClick()
{
    if (VoucherMissing(QStringLiteral("Nincs bizonylat a pénztárban!"), false))
        return;
    ReadVouchersAtLast();
    RunWorkForm([this] { OpenVoucherForm(*this, QStringLiteral("BIZONYLAT JAVÍTÁS"), 1100)->StartModify(); });
}

void TfrmMain::bbnAtszClick()
{
    if (VoucherMissing(QStringLiteral("Nincs bizonylat a pénztárban!"), false))
        return;
    PrepareRenumberDialog(this)->exec();
}

void TfrmMain::bbnDelClick()
{
    if (VoucherMissing(QStringLiteral("Nincs bizonylat a pénztárban!"), false))
        return;
    ReadVouchersAtLast();
    RunWorkForm([this] {
        TfrmBizbe* form = OpenVoucherForm(*this, QStringLiteral("BIZONYLAT TÖRLÉS"), 1100);
        form->StartBrowse();
        ShowBrowseAction(*form, QStringLiteral("PgDn &Törlés"));
        form->DeleteMode = true;
    });
}

void TfrmMain::Sg1Click() { ShowHelpTopic(m_helpFile, kMainHelpContext); }

void TfrmMain::Dokumentci1Click()
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(ResolvePath(ProgramDir + QStringLiteral("lodrim.rtf"))));
}

void TfrmMain::Partnerek1Click()
{
    OpenMdiChild<TFormPartnerek>()->OpenTable();
    WaitForMdiChildren();
}

void TfrmMain::Napitlag1Click() { ShowDailyBalances(&CompanyReportContext, this); }

void TfrmMain::Rovancs1Click() { ShowCashCount(&CompanyReportContext, this); }

void TfrmMain::Adatimport1Click()
{
    TfrmImport dialog(this);
    CentreOver(&dialog, this);
    dialog.exec();
}

void TfrmMain::RunCommandFile(const QString& fileName) { RunCommandFileImport(fileName, this); }

// --- The company database -----------------------------------------------------------

void TfrmMain::OpenCompany()
{
    // Its creation connects, or asks the program to end.
    m_dataModule = new TfrmPenzDb(this);
    m_tablesDamaged = false;
    try {
        m_dataModule->FormCreate();
    } catch (...) {
        // The start stopped half way: the window stays, without a company.
        // Tables of a connected company that fail to open are damaged: the
        // repair stays on offer for them.
        ShowDefaultError(ExceptionText(std::current_exception()));
        m_companyOpen = false;
        m_tablesDamaged = m_dataModule->dbLodrim.Connected();
        return;
    }
    m_companyOpen = !CompanyChooserPending && !m_dataModule->EndRequested() && m_dataModule->dbLodrim.Connected() &&
                    VoucherTable && VoucherTable->Active();
}

// Returns false after showing the error, so callers just stop. The exception does not leave this
// function.
bool TfrmMain::ConnectCompany()
{
    try {
        m_dataModule->dbLodrim.SetConnected(true);
        return true;
    } catch (...) {
        ShowErrorBox(QStringLiteral("Az adatbázishoz nem lehet kapcsolódni: ") + DatabaseName,
                     QStringLiteral("HIBA!"));
        return false;
    }
}

void TfrmMain::jraszervezs1Click()
{
    if (!m_dataModule)
        return;
    if (!m_dataModule->dbLodrim.Connected() && !ConnectCompany())
        return;
    QList<TableRepairOutcome> outcomes;
    {
        TprogressDisplay progress(this);
        progress.AddStep(QStringLiteral("Adatbázistáblák ellenőrzése, javítása"));
        progress.Show();
        outcomes = m_dataModule->RepairTables();
        progress.NextStep();
        m_dataModule->dbLodrim.SetConnected(false);
    }
    const bool repaired = std::none_of(outcomes.begin(), outcomes.end(), [](const TableRepairOutcome& outcome) {
        return outcome.state == TableRepairOutcome::State::Broken;
    });
    if (repaired)
        ShowPlainMessage(TableRepairReport(outcomes));
    else
        ShowErrorBox(TableRepairReport(outcomes), QStringLiteral("HIBA!"));
    if (!m_companyOpen) {
        // The company opens now that its tables do.
        if (repaired)
            ReopenCompany();
        return;
    }
    // The repaired tables are read again through the new session.
    if (ConnectCompany())
        m_dataModule->dbLodrim.RereadDatasets();
}

void TfrmMain::ReopenCompany()
{
    if (m_dataModule) {
        m_dataModule->FormDestroy();
        delete m_dataModule;
    }
    OpenCompany();
    if (TerminateRequested() || !m_dataModule || m_dataModule->EndRequested())
        return;
    if (m_companyOpen)
        SetCompanyCommandsEnabled(true);
    else
        ApplyCompanyState();
    LabelCegnev->setText(PnzBeall.cegnev.trimmed());
}

void TfrmMain::Teljestrls1Click()
{
    if (!m_dataModule)
        return;
    if (MessageBoxKind(QStringLiteral("A teljes törlés során MINDEN eddig bevitt adat elveszik! Indulhat a "
                                      "teljes törlés?"),
                       kMsgQuestion) != kAnswerYes)
        return;
    CloseTables();
    const QString failure = m_dataModule->DeleteAllData(SuiteMode);
    OpenTables();
    // Told once the tables are free again.
    if (!failure.isEmpty())
        MessageBoxKind(failure, kMsgError);
}

} // namespace karvo
