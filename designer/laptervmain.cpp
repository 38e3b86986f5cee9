/*
 * Runs the template designer's main window: the program's arguments pick the kind of run, a
 * template is edited with the mouse and dialogs, and reports are filled into a preview window.
 * m_model holds the state and the panels are a picture of it, so code changes the model first and
 * then calls RefreshView, or LayoutSections where the panels must survive, as in a section drag.
 * Sizes in the model carry its zoom, which is why saving and reporting go back to zoom 1 first.
 * The mouse handlers share m_drag from press to release. Preview() makes the printer, the engine
 * and its window on first use.
 */
#include "designer/laptervmain.h"

#include "designer/blocktulaj.h"
#include "designer/fejezetek.h"
#include "designer/ftpreview.h"
#include "designer/sectiontulaj.h"
#include "designer/ftpreviewform.h"
#include "designer/previewtrace.h"
#include "designer/rtfkezelo.h"
#include "designer/templatefile.h"
#include "designer/uzenoform.h"
#include "designer/wordwrappanel.h"
#include "foundation/atmeretez.h"
#include "foundation/formprepsettings.h"
#include "platform/desktopprograms.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/guard.h"
#include "platform/printer.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"

#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace karvo {

namespace {

const QString kCaptionPrefix = QStringLiteral("XSL szerkesztő ");

// Gives the horizontal flag alone. Center leaves the switch and shares the final return, so a
// value outside the three names is centred too.
Qt::Alignment QtAlignment(BlockAlignment alignment)
{
    switch (alignment) {
    case BlockAlignment::Left: return Qt::AlignLeft;
    case BlockAlignment::Right: return Qt::AlignRight;
    case BlockAlignment::Center: break;
    }
    return Qt::AlignHCenter;
}

void SetBorder(QFrame* frame, bool border)
{
    frame->setFrameStyle(border ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    frame->setLineWidth(1);
}

// Qt leaves a child widget's Window colour unpainted unless autoFillBackground is on, so the
// palette change alone would not show.
void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Every dialog of the designer: the form preparation, then centred over the
// designer window (there may be no window manager to place it).
void PrepareDesignerDialog(QDialog& dialog)
{
    // Comes before the centring, which has to use the size the dialog has after its preparation.
    SetupFormOwnColours(&dialog);
    if (QWidget* owner = dialog.parentWidget()) {
        const QRect frame = owner->frameGeometry();
        dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
}

// Made by the window on first use; a failure is the run time's file error.
void CreateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    // Makes one level, so the parent folder must exist. EEXIST is accepted because another program
    // may make the folder between the check above and this call.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        throw RunTimeFileError(errno, folder);
}

} // namespace

// Turns the computer's name into a folder name by leaving characters out: "PC-1.local" gives
// "PC1local". An empty name gives an empty result.
QString DesignerSettingsFolderName(const QString& computerName)
{
    QString name;
    for (QChar c : computerName) {
        // Everything that sorts before the digit 0 is dropped, which covers the space, the dot,
        // the hyphen and the slash; the colon and the backslash sort later and need their own
        // tests.
        if (c < u'0' || c == u':' || c == u'\\')
            continue;
        name += c;
    }
    return name;
}

TemplateScale CurrentTemplateScale()
{
    // The form preparation's factors, so a template keeps its size in files
    // while the designer shows it scaled like its forms.
    TemplateScale scale;
    scale.geometry = ScreenScaleFactor();
    const double fontFactor = CurrentFormPrepSettings().fontFactor;
    // A font factor of zero or less counts as not set, and fonts then follow the geometry.
    scale.font = fontFactor > 0 ? fontFactor : scale.geometry;
    return scale;
}

// Builds the widgets first and calls FormCreate last, because that reads the names of the finished
// children and draws the view into ScrollBox1. The dialogs and warnings are std::function members,
// so a caller can put its own in their place after construction.
TFormLaptervMain::TFormLaptervMain(QStringList arguments, QWidget* parent)
    : QMainWindow(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("FormLaptervMain"));
    setWindowTitle(QStringLiteral("XSL Szerkesztő"));
    resize(800, 600);
    ShowWarning = [](const QString& text) { ShowTimedMessage(text); };

    ChooseFile = [](const FileDialogRequest& request) { return RunFileDialog(request); };
    ChooseFont = [this](QFont& font) { return RunFontDialog(font, this); };
    BuildMenus();
    BuildToolBar();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    setCentralWidget(ScrollBox1);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Both timers are made stopped; FormActivate starts the one that the arguments ask for.
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, Guarded([this] { Timer2Timer(); }));

    FormCreate();
}

TFormLaptervMain::~TFormLaptervMain()
{
    // The preview window before the printer it prints on.
    m_preview.reset();
}

// Prepares the settings folder, an empty model and the first view. The folder must exist before
// the preview trace is pointed at it, and a failure to make it leaves as an exception, so the
// window is not constructed.
void TFormLaptervMain::FormCreate()
{
    Activated = false;
    CloseAfterReport = true;
    BlockClipboard.Clear();

    m_settingsFolder = ResolvePath(ProgramFolder() + DesignerSettingsFolderName(HostComputerName()));
    CreateFolder(m_settingsFolder);
    m_settingsFolder = AddTrailingSeparator(m_settingsFolder);
    SetPreviewTraceFolder(m_settingsFolder);

    m_model = TemplateModel();
    // Collects the names of the menus, actions, tool buttons and timers made so far. The model
    // must be fresh at this point, since assigning a new TemplateModel later would lose the list.
    for (const QObject* child : findChildren<QObject*>()) {
        if (!child->objectName().isEmpty())
            m_model.ReservedNames.append(child->objectName());
    }
    m_model.ReservedNames.append(objectName());
    PrepareForm();
    RefreshView();
}

void TFormLaptervMain::PrepareForm()
{
    SetupFormOwnColours(this);
}

// Position 0 is the program's name. A position past the end gives an empty string, so callers need
// no count check.
QString TFormLaptervMain::Argument(int position) const
{
    return m_arguments.value(position);
}

// The base class handles the event first. WindowActivate comes back each time the user returns to
// the window; the Activated flag in FormActivate keeps the start-up work to the first time.
bool TFormLaptervMain::event(QEvent* event)
{
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        RunGuarded([this] { FormActivate(); });
    return result;
}

// Chooses the run from the first argument: empty opens the plain designer, PRINTERSETUP shows the
// print panel alone, FRMEDIT loads the template in argument 2, a name with ".XSD" goes to Timer2,
// and anything else is taken as a data file for Timer1. CloseAfterReport stays true for FRMEDIT,
// so there the window closes after its first report.
void TFormLaptervMain::FormActivate()
{
    if (Activated)
        return;
    // Set first, so an activation during the modal work below does nothing.
    Activated = true;
    const QString first = Argument(1);
    if (first.isEmpty()) {
        CloseAfterReport = false;
        return;
    }
    // Printing at once and the batch and set-up starts edit nothing.
    const bool printAtOnce = Argument(4) == u"PRINT";
    // Runs before the choice below, so the window is already out of the way when a dialog or the
    // preview comes up.
    if (printAtOnce) {
        ToolBar1->setVisible(false);
        showMinimized();
    }
    if (first == u"PRINTERSETUP") {
        ToolBar1->setVisible(false);
        PreviewForm().PrinterSetup(Argument(2));
        RequestTerminate();
    } else if (first == u"FRMEDIT") {
        LoadTemplate(UpperCaseFileNamePart(Argument(2)));
        Preview().ReportTitle = Report.ReportTitle;
        Preview().ReportEmail = Report.ReportEmail;
        Preview().ReportFax = Report.ReportFax;
    } else if (ExtractFileName(first).toUpper().contains(QStringLiteral(".XSD"))) {
        // The test above looks at the file name without its folder and in upper case, so
        // "list.xsd" matches while a folder called "a.xsd" does not.
        CloseAfterReport = false;
        Timer2->start();
    } else {
        ToolBar1->setVisible(false);
        ScrollBox1->setVisible(false);
        // The report starts from the timer and not from here, so this activation event can finish
        // before the preview opens.
        Timer1->start();
    }
}

// Makes the engine on first use and returns the same one until RenewPreview drops it. The
// reference is therefore good only up to the next RenewPreview.
TFtPreview& TFormLaptervMain::Preview()
{
    if (!m_preview) {
        // The printer is kept apart from the engine: RenewPreview replaces the engine and its
        // window, while the printer object is used again.
        if (!m_printer)
            m_printer = std::make_unique<TPrinter>();
        // Also fills in m_previewForm, which is why PreviewForm() has to call Preview() before it
        // uses that pointer.
        m_preview = CreatePreviewEngine(m_arguments, *m_printer, &m_previewForm);
        m_previewForm->SaveDocument = [this](const QString& name) { SaveDocument(name); };
    }
    return *m_preview;
}

TFormFtPreview& TFormLaptervMain::PreviewForm()
{
    Preview();
    return *m_previewForm;
}

// The unattended report run: finds the template that belongs to the data file, loads it, shows the
// preview and closes the designer. With "/d/list.a.xml" as argument 1 and "/f/" as argument 2 it
// looks for "/f/list.FRM", and if that is not there, for "list.FRM" under argument 3. Both folder
// arguments are put straight before the name, so they must end with a separator.
void TFormLaptervMain::Timer1Timer()
{
    // Stopped first, as the timer would otherwise fire again each second while the preview or a
    // message runs its own event loop.
    Timer1->stop();
    const QString dataFile = Argument(1);
    if (dataFile.isEmpty())
        return;
    const QString name = ExtractFileName(dataFile);
    // Cuts at the first dot, not the last, so "list.a.xml" has the base "list".
    const qsizetype dot = name.indexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    QString templateFile = Argument(2) + base + QStringLiteral(".FRM");
    if (!FileExistsResolved(templateFile))
        templateFile = Argument(3) + base + QStringLiteral(".FRM");
    try {
        LoadTemplate(templateFile);
    } catch (...) {
        // The caller waits for this program: a template that cannot be
        // loaded ends the run instead of leaving the designer open.
        if (ShowWarning)
            ShowWarning(ExceptionText(std::current_exception()));
        close();
        return;
    }
    TFtPreview& engine = Preview();
    engine.ReportTitle = Report.ReportTitle;
    engine.ReportEmail = Report.ReportEmail;
    engine.ReportFax = Report.ReportFax;
    DataFileName = dataFile;
    // Set before Show, because the preview window calls it to get its pages once it is up.
    engine.FillCallback = [this] { FtpTimer(); };
    engine.Show();
    ShowTextFile(Argument(5));
    close();
}

// The fill callback of the preview. The Timer1 stopped here is the preview window's own, not the
// designer's timer of the same name.
void TFormLaptervMain::FtpTimer()
{
    PreviewForm().Timer1->stop();
    FillReport(DataFileName, Preview(), QStringLiteral("GR"));
    // Printing at once has to come after the fill, when the engine has its pages.
    if (Argument(4) == u"PRINT")
        PreviewForm().BtnPrintClick();
}

void TFormLaptervMain::ScrollToTopLeft()
{
    ScrollBox1->verticalScrollBar()->setValue(0);
    ScrollBox1->horizontalScrollBar()->setValue(0);
}

// Loads a template into m_model and shows it. Exceptions pass through to the caller, which for the
// unattended run means the end of the program.
void TFormLaptervMain::LoadTemplate(const QString& fileName)
{
    // Its destructor redraws on every way out, an exception included, so the panels match whatever
    // the model holds after a load that stopped half-way.
    struct RefreshAtEnd {
        TFormLaptervMain* window;
        ~RefreshAtEnd()
        {
            window->RefreshView();
            window->ScrollToTopLeft();
        }
    } refresh{this};

    TemplateLoadHooks hooks;
    // TemplateFileName follows the name the loader settles on, which need not be the name asked
    // for. The open and save dialogs start from it later.
    hooks.nameChosen = [this](const QString& templateFile) {
        TemplateFileName = templateFile;
        ScrollToTopLeft();
    };
    // The title changes at this step of the load, so a load that fails earlier keeps the former
    // title.
    hooks.fieldListRead = [this, fileName] { setWindowTitle(kCaptionPrefix + fileName); };
    hooks.showMessage = [this](const QString& text) {
        if (ShowWarning)
            ShowWarning(text);
    };
    LoadTemplatePair(m_model, fileName, CurrentTemplateScale(), hooks);
}

void TFormLaptervMain::FillReport(const QString& dataFile, TFtPreview& engine, const QString& mode)
{
    const ReportFillSource source{m_model, CurrentTemplateScale(), Report, [this](const QString& text) {
                                      if (ShowWarning)
                                          ShowWarning(text);
                                  }};
    // The namespace is needed: inside the class the plain name finds this member and not the free
    // function.
    karvo::FillReport(source, dataFile, engine, mode);
}

// Writes the template at zoom 1, so that the zoom on the screen does not end up in the stored
// sizes. The view stays at zoom 1 afterwards.
void TFormLaptervMain::SaveTemplate(const QString& fileName)
{
    m_model.SetZoom(1);
    RefreshView();
    ScrollToTopLeft();
    setWindowTitle(kCaptionPrefix + fileName);
    SaveTemplatePair(m_model, fileName, CurrentTemplateScale());
}

// Passes the value on as it is; the tool bar buttons keep it between kMinZoom and kMaxZoom before
// they call.
void TFormLaptervMain::SetZoom(int newZoom)
{
    m_model.SetZoom(newZoom);
    RefreshView();
}

void TFormLaptervMain::RemoveBlock(const QString& blockName)
{
    if (m_model.RemoveBlock(blockName))
        RefreshView();
}

void TFormLaptervMain::ChooseOrientation(bool portrait)
{
    m_model.SetOrientation(portrait);
    RefreshView();
}

// Finds the panel by the section's name, so that name must be unique among the sections. Gives
// null before the first RefreshView and for a slot out of range.
QFrame* TFormLaptervMain::SectionPanel(int slot) const
{
    if (!m_sectionArea || slot < 0 || slot >= m_model.SectionCount())
        return nullptr;
    return m_sectionArea->findChild<QFrame*>(m_model.Sections[slot].name, Qt::FindDirectChildrenOnly);
}

TBlockPanel* TFormLaptervMain::BlockPanel(int slot, int entry) const
{
    QFrame* section = SectionPanel(slot);
    if (!section || entry < 0 || entry >= static_cast<int>(m_model.Sections[slot].blocks.size()))
        return nullptr;
    // Relies on RefreshView making the panels in the order of the section's blocks: the entry
    // number is used as an index into the children.
    const auto panels = section->findChildren<TBlockPanel*>(QString(), Qt::FindDirectChildrenOnly);
    return entry < panels.size() ? panels[entry] : nullptr;
}

// Builds all section and block panels anew from the model and swaps them in for the former ones.
// Pointers to panels taken before this call must not be used after it, while pointers into the
// model are not affected.
void TFormLaptervMain::RefreshView()
{
    // setChecked does not emit triggered, so this does not lead back into ChooseOrientation.
    A4allo1->setChecked(m_model.Portrait);
    A4fekvo1->setChecked(!m_model.Portrait);
    // A new area would start at the top left; the positions are kept here and put back at the end.
    const int vertical = ScrollBox1->verticalScrollBar()->value();
    const int horizontal = ScrollBox1->horizontalScrollBar()->value();

    const BlockMouseHandlers sectionHandlers{
        [this](QWidget* sender, QMouseEvent* event) { sectionMouseDown(sender, event); },
        [this](QWidget* sender, QMouseEvent* event) { sectionMouseMove(sender, event); },
        [this](QWidget* sender, QMouseEvent* event) { sectionMouseUp(sender, event); }};
    const BlockMouseHandlers blockHandlers{
        [this](QWidget* sender, QMouseEvent* event) { BlockMouseDown(sender, event); },
        [this](QWidget* sender, QMouseEvent* event) { BlockMouseMove(sender, event); },
        [this](QWidget* sender, QMouseEvent* event) { BlockMouseUp(sender, event); }};

    auto* area = new QWidget;
    area->setObjectName(QString());
    for (int slot = 0; slot < m_model.SectionCount(); ++slot) {
        const TemplateSection& section = m_model.Sections[slot];
        auto* panel = new TSectionPanel(area);
        panel->setObjectName(section.name);
        panel->setStatusTip(section.hint);
        // The mouse handlers get a bare widget and read the slot from this property to find the
        // section in the model.
        panel->setProperty("Tag", slot);
        // Without tracking, Qt sends move events only while a button is down, and the cursor could
        // not change shape over an edge.
        panel->setMouseTracking(true);
        panel->SetMouseHandlers(sectionHandlers);
        SetBackground(panel, Qt::white);
        SetBorder(panel, section.border);
        panel->setFont(ToQFont(section.font));
        for (const TemplateBlock& block : section.blocks) {
            TBlockPanel* view = nullptr;
            if (block.wordwrapPanel) {
                auto* wrapping = new TWordwrapPanel(panel);
                wrapping->L->setMouseTracking(true);
                view = wrapping;
            } else {
                view = new TBlockPanel(panel);
            }
            view->setObjectName(block.name);
            // Tag and the object name together lead BlockOf from a panel back to its block.
            view->Tag = slot;
            view->Caption = block.caption;
            view->ShowHint = block.wordWrap;
            view->Alignment = QtAlignment(block.alignment);
            view->setStatusTip(block.hint);
            view->setFont(ToQFont(block.font));
            view->setMouseTracking(true);
            view->SetMouseHandlers(blockHandlers);
            SetBorder(view, block.border);
            SetBackground(view, block.selected ? QColor(Qt::yellow)
                                               : QApplication::palette().color(QPalette::Button));
        }
    }
    // The former panels may be the ones whose mouse handler is running.
    if (QWidget* former = ScrollBox1->takeWidget()) {
        // takeWidget has released the former area from ScrollBox1. Left in place, it would be
        // deleted at once by setWidget below.
        former->hide();
        former->deleteLater();
    }
    ScrollBox1->setWidget(area);
    m_sectionArea = area;
    LayoutSections();
    // Has to follow LayoutSections: a scroll bar cuts a value to its range, and the range comes
    // from the size of the area.
    ScrollBox1->verticalScrollBar()->setValue(vertical);
    ScrollBox1->horizontalScrollBar()->setValue(horizontal);
}

// Moves and sizes the existing panels to the model without making new ones, so the panel under the
// mouse stays alive during a section drag.
void TFormLaptervMain::LayoutSections()
{
    if (!m_sectionArea)
        return;
    int right = 0;
    int bottom = 0;
    for (int slot = 0; slot < m_model.SectionCount(); ++slot) {
        const TemplateSection& section = m_model.Sections[slot];
        if (QFrame* panel = SectionPanel(slot))
            panel->setGeometry(section.left, section.top, section.width, section.height);
        for (const TemplateBlock& block : section.blocks)
            ShowBlockGeometry(slot, block);
        right = std::max(right, section.left + section.width);
        bottom = std::max(bottom, section.top + section.height);
    }
    // The area reaches to the farthest right and bottom edge, with two pixels added below.
    // Sections 645 wide that end at 100 and 152 give 645 by 154; a model without sections gives 1
    // by 2, so the size is never zero.
    m_sectionArea->resize(std::max(right, 1), std::max(bottom + 2, 1));
}

// Searches by name where BlockPanel goes by position. Gives null when the section or the block has
// no panel.
TBlockPanel* TFormLaptervMain::PanelOf(int slot, const QString& name) const
{
    QFrame* section = SectionPanel(slot);
    return section ? section->findChild<TBlockPanel*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

void TFormLaptervMain::ShowBlockGeometry(int slot, const TemplateBlock& block) const
{
    if (TBlockPanel* panel = PanelOf(slot, block.name))
        panel->setGeometry(block.left, block.top, block.width, block.height);
}

// Leads from a panel to its block in the model, or to null for a null pointer, another kind of
// widget or a name that is gone. The pointer goes into the section's list, so it must not be kept
// over an added or removed block.
TemplateBlock* TFormLaptervMain::BlockOf(const QWidget* panel)
{
    const auto* block = qobject_cast<const TBlockPanel*>(panel);
    if (!block || block->Tag < 0 || block->Tag >= m_model.SectionCount())
        return nullptr;
    for (TemplateBlock& candidate : m_model.Sections[block->Tag].blocks) {
        if (candidate.name == block->objectName())
            return &candidate;
    }
    return nullptr;
}

void TFormLaptervMain::Warn(const QString& text) const
{
    if (ShowWarning)
        ShowWarning(text);
}

// Menus and tool bar.

void TFormLaptervMain::BuildMenus()
{
    // Gives the action back so that a shortcut can be set on it in the same statement. Handlers go
    // through Guarded because Qt does not support exceptions that pass through its event loop.
    const auto addItem = [this](QMenu* menu, const QString& name, const QString& text, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, Guarded(handler));
        return action;
    };
    BuildDocumentMenu();

    QMenu* templates = menuBar()->addMenu(QStringLiteral("&Formátum file"));
    templates->setObjectName(QStringLiteral("Formatumfile1"));
    addItem(templates, QStringLiteral("Megnyitas1"), QStringLiteral("&Megnyitás"), [this] { OpenCommand(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(templates, QStringLiteral("Mentes1"), QStringLiteral("&Mentés"), [this] { SaveCommand(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(templates, QStringLiteral("Mentesmaskent1"), QStringLiteral("Mentés másként.."), [this] { SaveCommand(); });
    addItem(templates, QStringLiteral("Exit1"), QStringLiteral("E&xit"), [this] { close(); });

    QMenu* page = menuBar()->addMenu(QStringLiteral("Oldal"));
    page->setObjectName(QStringLiteral("Oldal1"));
    // An action group is exclusive by default, so checking one orientation clears the other.
    auto* orientation = new QActionGroup(this);
    A4allo1 = page->addAction(QStringLiteral("A4 álló"));
    A4allo1->setObjectName(QStringLiteral("A4allo1"));
    A4fekvo1 = page->addAction(QStringLiteral("A4 fekvő"));
    A4fekvo1->setObjectName(QStringLiteral("A4fekvo1"));
    for (QAction* action : {A4allo1, A4fekvo1}) {
        action->setCheckable(true);
        orientation->addAction(action);
    }
    connect(A4allo1, &QAction::triggered, this, Guarded([this] { ChooseOrientation(true); }));
    connect(A4fekvo1, &QAction::triggered, this, Guarded([this] { ChooseOrientation(false); }));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    addItem(help, QStringLiteral("Kezels1"), QStringLiteral("Egér használat"), [this] { Kezels1Click(); });

    Report1 = menuBar()->addAction(QStringLiteral("Report"));
    Report1->setObjectName(QStringLiteral("Report1"));
    connect(Report1, &QAction::triggered, this, Guarded([this] { ReportCommand(); }));

    const std::pair<Qt::Key, bool (*)()> programs[] = {
        {Qt::Key_F10, &StartCalculator}, {Qt::Key_F11, &StartCalendar}, {Qt::Key_F12, &StartTerminal}};
    for (const auto& [key, start] : programs) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Copies the function pointer into the lambda, which outlives the loop; before C++20 a
        // structured binding cannot be captured by its plain name.
        connect(shortcut, &QShortcut::activated, this, [start = start] { start(); });
    }
}

void TFormLaptervMain::BuildToolBar()
{
    ToolBar1 = addToolBar(QString());
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    const auto button = [this](const QString& name, const QString& hint, const QString& caption, bool tool) {
        auto* result = new QToolButton(ToolBar1);
        result->setObjectName(name);
        // A button without a caption of its own shows its hint as text.
        result->setText(caption.isEmpty() ? hint : caption);
        result->setToolTip(hint);
        result->setStatusTip(hint);
        result->setCheckable(tool);
        result->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBar1->addWidget(result);
        return result;
    };
    TBOpen = button(QStringLiteral("TBOpen"), QStringLiteral("Megnyitás"), {}, false);
    TBSave = button(QStringLiteral("TBSave"), QStringLiteral("Mentés"), {}, false);
    ToolBar1->addSeparator();
    TBTXT = button(QStringLiteral("TBTXT"), QStringLiteral("Fix szöveg"), QStringLiteral("Mező"), true);
    TBM = button(QStringLiteral("TBM"), QStringLiteral("Adat"), {}, true);
    TBIMG = button(QStringLiteral("TBIMG"), QStringLiteral("Kép"), {}, true);
    TBLINE = button(QStringLiteral("TBLINE"), QStringLiteral("Vonal"), {}, true);
    TBNone = button(QStringLiteral("TBNone"), QStringLiteral("Semmi"), {}, false);
    ToolBar1->addSeparator();
    TBFejezetek = button(QStringLiteral("TBFejezetek"), QStringLiteral("Fejezetek"), {}, false);
    TBKilepes = button(QStringLiteral("TBKilepes"), QStringLiteral("Kilépés"), {}, false);
    TBZoomIn = button(QStringLiteral("TBZoomIn"), QStringLiteral("Nagyitás"), QStringLiteral("+"), false);
    TBZoomOut = button(QStringLiteral("TBZoomOut"), QStringLiteral("Kicsinyités"), QStringLiteral("-"), false);

    connect(TBOpen, &QToolButton::clicked, this, Guarded([this] { OpenCommand(); }));
    connect(TBSave, &QToolButton::clicked, this, Guarded([this] { SaveCommand(); }));
    // At most one tool is pressed.
    for (QToolButton* tool : {TBTXT, TBM, TBIMG, TBLINE}) {
        // Releasing the others emits toggled(false), which returns at the test below, so the
        // handlers do not call each other in circles. Unlike in an exclusive button group, a
        // pressed tool can also be released by clicking it again.
        connect(tool, &QToolButton::toggled, this, [this, tool](bool pressed) {
            if (!pressed)
                return;
            for (QToolButton* other : {TBTXT, TBM, TBIMG, TBLINE})
                if (other != tool)
                    other->setChecked(false);
        });
    }
    connect(TBNone, &QToolButton::clicked, this, [this] { ReleaseTools(); });
    connect(TBFejezetek, &QToolButton::clicked, this, Guarded([this] { SectionListCommand(); }));
    connect(TBKilepes, &QToolButton::clicked, this, [this] { close(); });
    // The zoom steps by one and stops at the limits; at a limit the click just redraws the view.
    connect(TBZoomIn, &QToolButton::clicked, this, Guarded([this] { SetZoom(std::min(m_model.Zoom + 1, kMaxZoom)); }));
    connect(TBZoomOut, &QToolButton::clicked, this, Guarded([this] { SetZoom(std::max(m_model.Zoom - 1, kMinZoom)); }));
}

void TFormLaptervMain::ReleaseTools()
{
    for (QToolButton* tool : {TBTXT, TBM, TBIMG, TBLINE})
        tool->setChecked(false);
}

void TFormLaptervMain::Kezels1Click()
{
    MessageBoxRequest request;
    request.caption = QStringLiteral("Egér használat");
    request.text = QStringLiteral("Jobb oldali egérgomb: Tulajdonságok\r\n"
                                  "Bal oldali egér gomb + egér mozgatás: Mozgatás, átméretezés\r\n"
                                  "  (Ha \"kijelölt\" akkor a mozgatás az összes kijelöltre vonatkozik)\r\n"
                                  "Shift + Bal oldali egér gomb: Kijelölés\r\n");
    request.buttons = OkButton;
    ShowMessageBox(request);
}

void TFormLaptervMain::OpenCommand()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Beolvasás");
    request.filter = QStringLiteral(
        "sablonok|*.frm;*.xsl|XSL fájlok|*.xsl|FRM fájlok|*.frm|DEF fájlok|*.def|Minden fájl|*.*");
    request.defaultExtension = QStringLiteral("xsl");
    // The next template is most often beside the current one.
    if (!TemplateFileName.isEmpty())
        request.initialFolder = ExtractFilePath(TemplateFileName);
    // A missing ChooseFile counts as a cancelled dialog, just like an empty name.
    const QString chosen = ChooseFile ? ChooseFile(request) : QString();
    if (chosen.isEmpty())
        return;
    LoadTemplate(UpperCaseFileNamePart(chosen));
    Preview().ReportTitle = Report.ReportTitle;
    Preview().ReportEmail = Report.ReportEmail;
    Preview().ReportFax = Report.ReportFax;
}

void TFormLaptervMain::SaveCommand()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Mentés");
    request.filter = QStringLiteral("FRM fájlok|*.frm");
    request.defaultExtension = QStringLiteral("frm");
    request.mode = FileDialogMode::Save;
    if (!TemplateFileName.isEmpty()) {
        request.initialFolder = ExtractFilePath(TemplateFileName);
        request.fileName = ExtractFileName(TemplateFileName);
    }
    const QString chosen = ChooseFile ? ChooseFile(request) : QString();
    if (!chosen.isEmpty())
        SaveTemplate(chosen);
}

// Makes a report from a data file the user picks, with the template now in the designer. A
// cancelled dialog leaves the zoom and the preview as they were.
void TFormLaptervMain::ReportCommand()
{
    FileDialogRequest request;
    request.title = QStringLiteral("XML report fájl");
    request.filter = QStringLiteral("XML fájlok|*.xml|Minden fájl|*.*");
    request.defaultExtension = QStringLiteral("XML");
    const QString chosen = ChooseFile ? ChooseFile(request) : QString();
    if (chosen.isEmpty())
        return;
    // The fill reads sizes from the model, so a zoom left on would enlarge the report too.
    SetZoom(1);
    DataFileName = chosen;
    TFtPreview& engine = Preview();
    engine.FillCallback = [this] { FtpTimer(); };
    engine.Show();
    if (CloseAfterReport) {
        close();
        return;
    }
    RenewPreview();
}

void TFormLaptervMain::GiveReportTexts(TFtPreview& engine) const
{
    engine.ReportTitle = Report.ReportTitle;
    engine.ReportEmail = Report.ReportEmail;
    engine.ReportFax = Report.ReportFax;
}

// Drops the used engine so that the next report starts without the pages of the last one. The
// window pointer is cleared with it, and Preview() sets it again while making the new engine.
void TFormLaptervMain::RenewPreview()
{
    m_preview.reset();
    m_previewForm = nullptr;
    GiveReportTexts(Preview());
}

void TFormLaptervMain::SectionListCommand()
{
    TFormFejezetek dialog(m_model, this);
    dialog.ShowWarning = ShowWarning;
    // Redraws the designer while the dialog is still open, so its changes show at once.
    dialog.ModelChanged = [this] { RefreshView(); };
    PrepareDesignerDialog(dialog);
    dialog.exec();
    RefreshView();
}

// Property dialogs.

int TFormLaptervMain::BlockTulaj(TemplateBlock& block)
{
    std::unique_ptr<TFormBlockTulaj> dialog =
        CreateBlockDialog(block, {BlockClipboard, m_model.FieldList, ChooseFile, ChooseFont}, this);
    // No dialog for this block gives 0, which BlockRightClick handles like a dialog closed without
    // a removal.
    if (!dialog)
        return 0;
    dialog->ShowWarning = ShowWarning;
    PrepareDesignerDialog(*dialog);
    return dialog->exec();
}

// Gives the entry of the block whose properties are to open next, or -1 when the dialog was not
// accepted. Opening it is left to SectionRightClick, after this dialog is gone.
int TFormLaptervMain::EditSectionProperties(TemplateSection& section)
{
    TFormSectionTulaj dialog(section, m_model, this);
    dialog.ShowWarning = ShowWarning;
    PrepareDesignerDialog(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.ChosenEntry() : -1;
}

namespace {

// Zoom 1 for a dialog, and back: a value the dialog left as it was gets its
// exact former value again, so no rounding creeps in at a higher zoom.
struct Unzoomed {
    // Refers into the block or section itself, so that object must stay where it is until Restore
    // has run.
    int& value;
    int former;
    int shown;
    Unzoomed(int& target, int zoom) : value(target), former(target), shown(target / zoom) { value = shown; }
    // At zoom 2 a height of 45 is shown as 22. Left at 22 it becomes 45 again, where a plain
    // multiplication would give 44; changed to 30 it becomes 60.
    void Restore(int zoom) { value = value == shown ? former : value * zoom; }
};

} // namespace

void TFormLaptervMain::SectionRightClick(int slot)
{
    const int vertical = ScrollBox1->verticalScrollBar()->value();
    ScrollBox1->verticalScrollBar()->setValue(0);
    TemplateSection& section = m_model.Sections[slot];
    const int zoom = m_model.Zoom;
    Unzoomed height(section.height, zoom);
    Unzoomed width(section.width, zoom);
    const int chosen = EditSectionProperties(section);
    height.Restore(zoom);
    width.Restore(zoom);
    // Follows Restore, because the sections are stacked by their zoomed heights.
    m_model.Restack(2);
    RefreshView();
    ScrollBox1->verticalScrollBar()->setValue(vertical);
    if (chosen >= 0 && chosen < static_cast<int>(section.blocks.size()))
        BlockRightClick(slot, section.blocks[chosen].name, false);
}

// Opens the properties of one block and takes the result into the model. `onLabel` is true when
// the click came from a widget inside the block's panel; the dialog's result then also goes to the
// selected blocks of every section.
void TFormLaptervMain::BlockRightClick(int slot, const QString& name, bool onLabel)
{
    auto& blocks = m_model.Sections[slot].blocks;
    auto found = std::find_if(blocks.begin(), blocks.end(), [&](const TemplateBlock& b) { return b.name == name; });
    if (found == blocks.end())
        return;
    TemplateBlock& block = *found;
    const int zoom = m_model.Zoom;
    // Read before the Unzoomed values are made, since those overwrite the block with its zoom 1
    // numbers. The move of the selection needs the zoomed position.
    const int formerTop = block.top;
    const int formerLeft = block.left;
    Unzoomed top(block.top, zoom);
    Unzoomed left(block.left, zoom);
    Unzoomed height(block.height, zoom);
    Unzoomed width(block.width, zoom);
    Unzoomed fontHeight(block.font.height, zoom);
    const int result = BlockTulaj(block);
    if (result == kBlockRemoved) {
        // This way out skips Restore: after the removal the Unzoomed references no longer point to
        // a block. EndDrag clears the drag that the mouse press began on the panel.
        m_model.RemoveBlock(name);
        EndDrag();
        RefreshView();
        return;
    }
    for (Unzoomed* value : {&top, &left, &height, &width, &fontHeight})
        value->Restore(zoom);
    if (onLabel) {
        // The dialog's size, font and move go to the whole selection.
        for (TemplateSection& section : m_model.Sections) {
            for (TemplateBlock& other : section.blocks) {
                if (&other == &block || !other.selected)
                    continue;
                // Size and font are copied, but the position is shifted by the same distance. At
                // zoom 2 a top of 40 is shown as 20; changed to 25 it becomes 50, and each
                // selected block moves down by 10.
                other.height = block.height;
                other.width = block.width;
                other.font = block.font;
                other.top += block.top - formerTop;
                other.left += block.left - formerLeft;
            }
        }
    }
    RefreshView();
}

// New blocks.

void TFormLaptervMain::AddBlock(int slot, QPoint position, BlockKind kind)
{
    // Adds a block of the given kind at a point inside the section and redraws. A section that
    // already has kMaxBlocks gets a warning and stays unchanged.
    TemplateSection& section = m_model.Sections[slot];
    if (static_cast<int>(section.blocks.size()) >= kMaxBlocks) {
        Warn(QStringLiteral("Túl sok Block van "));
        return;
    }
    QString prefix;
    // The prefix is more than a label: BlockMouseDown asks KindOfBlock for the kind by the name
    // alone.
    switch (kind) {
    case BlockKind::Text: prefix = QStringLiteral("TXT"); break;
    case BlockKind::DataField: prefix = QStringLiteral("MEZO"); break;
    case BlockKind::Picture: prefix = QStringLiteral("IMG"); break;
    case BlockKind::Line: prefix = QStringLiteral("LINE"); break;
    case BlockKind::Unknown: return;
    }
    // The number starts at the row's count and skips names in use, so a
    // delete or a section move never blocks the next block.
    int number = static_cast<int>(section.blocks.size());
    // The third text added to section 1, with two blocks there, is tried as "TXT1_2", then
    // "TXT1_3" and so on until a name is free.
    const auto nameFor = [&](int n) { return prefix + QString::number(slot) + u'_' + QString::number(n); };
    while (m_model.IsNameTaken(nameFor(number), nullptr))
        ++number;
    TemplateBlock block;
    block.name = nameFor(number);
    block.left = position.x();
    block.top = position.y();
    block.font = section.font;
    block.alignment = BlockAlignment::Center;
    block.height = 20;
    block.width = 80;
    switch (kind) {
    case BlockKind::Text: block.caption = QStringLiteral("TXT") + QString::number(number); break;
    case BlockKind::DataField: block.caption = QStringLiteral("[M1]"); break;
    case BlockKind::Picture: block.caption = QStringLiteral("Img1.bmp"); break;
    default:
        block.height = 2;
        // A line runs from the click towards 645: clicked at 100 it is 545 wide before scaling. At
        // 645 or beyond nothing would be left, so it gets 185.
        block.width = 645 - position.x() > 0 ? 645 - position.x() : 185;
        break;
    }
    block.hint = kind == BlockKind::Line ? block.name : block.caption;
    const TemplateScale scale = CurrentTemplateScale();
    // The sizes above are unscaled, so they are brought to the screen's scale here. The position
    // came from the mouse and is in screen pixels already.
    block.height = ScaleUp(block.height, scale.geometry);
    block.width = ScaleUp(block.width, scale.geometry);
    section.blocks.push_back(std::move(block));
    RefreshView();
}

// Mouse handlers.

void TFormLaptervMain::EndDrag()
{
    if (m_drag.control)
        m_drag.control->unsetCursor();
    m_drag = DragState();
}

// A press near the bottom edge starts a resize, elsewhere the right button opens the properties
// and the left button places a block if a tool is pressed.
void TFormLaptervMain::sectionMouseDown(QWidget* sender, QMouseEvent* event)
{
    const int slot = sender->property("Tag").toInt();
    if (slot < 0 || slot >= m_model.SectionCount())
        return;
    const QPoint at = event->position().toPoint();
    m_drag.control = sender;
    m_drag.lastX = at.x();
    m_drag.lastY = at.y();
    // Tested before the buttons, so the edge wins: in a section 100 high the rows from 95 down
    // resize it, with whichever button was pressed.
    if (std::abs(at.y() - sender->height()) <= 5) {
        m_drag.sectionResize = true;
        return;
    }
    if (event->button() == Qt::RightButton) {
        SectionRightClick(slot);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    BlockKind kind = BlockKind::Unknown;
    if (TBTXT->isChecked())
        kind = BlockKind::Text;
    else if (TBM->isChecked())
        kind = BlockKind::DataField;
    else if (TBIMG->isChecked())
        kind = BlockKind::Picture;
    else if (TBLINE->isChecked())
        kind = BlockKind::Line;
    // The kind has been read by now. Releasing the tools here makes each press of a tool good for
    // one block, and it happens even if AddBlock refuses.
    ReleaseTools();
    if (kind != BlockKind::Unknown)
        AddBlock(slot, at, kind);
}

void TFormLaptervMain::sectionMouseMove(QWidget* sender, QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Without a resize under way on this very panel, a move just sets the cursor, using the same
    // five pixels as the press.
    if (!m_drag.sectionResize || m_drag.control != sender) {
        if (std::abs(at.y() - sender->height()) <= 5)
            sender->setCursor(Qt::SizeVerCursor);
        else
            sender->unsetCursor();
        return;
    }
    const int slot = sender->property("Tag").toInt();
    if (slot < 0 || slot >= m_model.SectionCount())
        return;
    TemplateSection& section = m_model.Sections[slot];
    // Adds the distance moved since the last event: 100 high, last at 98 and now at 110 gives 112.
    // The panel's top stays put, so lastY must move along or the distance would be counted again.
    const int height = at.y() + section.height - m_drag.lastY;
    // Ends the drag before anything is stored, so the section keeps its last height of at least 6
    // and a new press is needed to go on.
    if (height < 6) {
        EndDrag();
        return;
    }
    section.height = height;
    m_drag.lastY = at.y();
    m_model.Restack(2);
    const int vertical = ScrollBox1->verticalScrollBar()->value();
    // RefreshView would replace the panel being dragged, and the check of m_drag.control against
    // the sender would then stop the resize.
    LayoutSections();
    ScrollBox1->verticalScrollBar()->setValue(vertical);
}

void TFormLaptervMain::sectionMouseUp(QWidget*, QMouseEvent*)
{
    m_drag.control = nullptr;
    m_drag.sectionResize = false;
}

// Decides what a press on a block means: Shift toggles the selection, the right button opens the
// properties, and otherwise the place of the press picks a resize or a move. BlockMouseMove
// carries out what is noted in m_drag.
void TFormLaptervMain::BlockMouseDown(QWidget* sender, QMouseEvent* event)
{
    auto* panel = qobject_cast<TBlockPanel*>(sender);
    // A press may come from a widget inside the panel; the panel is then its parent.
    const bool onLabel = !panel;
    if (!panel)
        panel = qobject_cast<TBlockPanel*>(sender->parentWidget());
    TemplateBlock* block = BlockOf(panel);
    if (!block)
        return;
    const QPoint at = event->position().toPoint();
    if (event->modifiers() & Qt::ShiftModifier) {
        block->selected = !block->selected;
        // Colours this one panel instead of rebuilding the view, and returns before a drag can
        // begin.
        SetBackground(panel, block->selected ? QColor(Qt::yellow) : QApplication::palette().color(QPalette::Button));
        return;
    }
    m_drag.control = panel;
    m_drag.lastX = at.x();
    m_drag.lastY = at.y();
    if (event->button() == Qt::RightButton) {
        BlockRightClick(panel->Tag, block->name, onLabel);
        return;
    }
    const int w = panel->width();
    const int h = panel->height();
    const bool left = event->button() == Qt::LeftButton;
    // The order of the tests settles the corners and thin blocks. In a block 80 by 20, x from 75
    // is the right edge and x up to 5 the left; between them y from 15 is the bottom, y up to 5
    // the top, and 6 to 14 moves it. A line comes before the bottom and top tests because at 2
    // pixels high it would lie wholly within them and could not be moved.
    if (std::abs(at.x() - w) <= 5)
        m_drag.right = true;
    else if (at.x() <= 5)
        m_drag.left = true;
    else if (left && KindOfBlock(block->name) == BlockKind::Line)
        m_drag.move = true;
    else if (std::abs(at.y() - h) <= 5)
        m_drag.bottom = true;
    else if (at.y() <= 5)
        m_drag.top = true;
    else if (left)
        m_drag.move = true;
}

// Without a drag it shows by the cursor what a press here would do; with one it applies the
// mouse's movement to the model and then to the panels.
void TFormLaptervMain::BlockMouseMove(QWidget* sender, QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int x = at.x();
    const int y = at.y();
    const DragState& drag = m_drag;
    const bool dragging = drag.control && (drag.move || drag.top || drag.bottom || drag.left || drag.right);
    if (!dragging) {
        const int w = sender->width();
        const int h = sender->height();
        if (std::abs(x - w) <= 5 || x <= 5)
            sender->setCursor(Qt::SizeHorCursor);
        else if (std::abs(y - h) <= 5 || y <= 5)
            sender->setCursor(Qt::SizeVerCursor);
        else
            sender->setCursor(Qt::SizeAllCursor);
        return;
    }
    // Goes by the panel noted at the press, as the sender may be a widget inside it. A block found
    // this way also proves that the control is a TBlockPanel, which the cast below depends on.
    TemplateBlock* block = BlockOf(m_drag.control);
    if (!block)
        return;
    const int slot = static_cast<TBlockPanel*>(m_drag.control)->Tag;
    if (m_drag.bottom || m_drag.top || m_drag.left || m_drag.right) {
        int size = 0;
        if (m_drag.bottom)
            size = y + block->height - m_drag.lastY;
        else if (m_drag.top)
            size = block->height + m_drag.lastY - y;
        else if (m_drag.left)
            size = block->width + m_drag.lastX - x;
        else
            size = x + block->width - m_drag.lastX;
        // Checked before anything is stored, so a block dragged too small keeps its last size and
        // the drag ends.
        if (size < 3) {
            EndDrag();
            return;
        }
        // With the bottom and right edges the panel's origin stays, so the last position has to
        // follow the mouse. With the top and left edges the origin moves along and brings the
        // mouse back to the same local position, so it stays as it was.
        if (m_drag.bottom) {
            block->height = size;
            m_drag.lastY = y;
        } else if (m_drag.top) {
            block->height = size;
            block->top = y + block->top - m_drag.lastY;
        } else if (m_drag.left) {
            // With lastX 3 and x now -7, a block 80 wide at left 50 becomes 90 wide at 40, and its
            // right edge stays at 130.
            block->width = size;
            block->left = x + block->left - m_drag.lastX;
        } else {
            block->width = size;
            m_drag.lastX = x;
        }
        ShowBlockGeometry(slot, *block);
        return;
    }
    // A move shifts the panel under the mouse too, so lastX and lastY keep the values of the
    // press.
    const int dx = x - m_drag.lastX;
    const int dy = y - m_drag.lastY;
    // Dragging a selected block takes the selected blocks of its own section along; those in other
    // sections stay. Dragging one that is not selected moves it alone.
    if (block->selected) {
        for (TemplateBlock& other : m_model.Sections[slot].blocks) {
            if (!other.selected)
                continue;
            other.left += dx;
            other.top += dy;
            ShowBlockGeometry(slot, other);
        }
    } else {
        block->left += dx;
        block->top += dy;
        ShowBlockGeometry(slot, *block);
    }
}

void TFormLaptervMain::BlockMouseUp(QWidget*, QMouseEvent*)
{
    m_drag = DragState();
}

} // namespace karvo
