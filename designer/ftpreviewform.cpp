/*
 * Builds the preview dialog in code and links it with the report engine in both directions:
 * clicks, keys and timers call the engine to turn, zoom, search, print or export pages, and the
 * engine answers through a link object that refreshes the page images, counter and buttons.
 * ShowModal opens the window first and starts the report fill from a timer, and export and print
 * are held back until that fill has ended. The print panel and the e-mail panel lie over the page
 * area and block or hide the bars while open. Settings live in FtPreview.ini: read when the engine
 * is attached, written back when a print is confirmed or stored and when the window hides.
 */
#include "designer/ftpreviewform.h"

#include "designer/filedialogs.h"

#include "designer/charprint.h"
#include "designer/emailpanel.h"
#include "designer/previewtrace.h"
#include "designer/specinputform.h"
#include "designer/uzenoform.h"
#include "foundation/bigini.h"
#include "foundation/stilus.h"
#include "platform/dialogs.h"
#include "platform/exitservice.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "platform/pascaldate.h"
#include "platform/paths.h"
#include "platform/printer.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace karvo {

namespace {

// Both bars have this fixed height. LayoutBars takes it off the page area only for a bar that is
// not hidden, so a window 600 high leaves 600 - 36 - 36 = 528 pixels for the page.
constexpr int kBarHeight = 36;
constexpr int kScrollBarWidth = 16;
const QString kInit = QStringLiteral("INIT");

// Hands back the same pointer with its concrete type, so that creating, naming and assigning a
// widget to its member fit in one expression without a cast.
template <typename W>
W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setGeometry(geometry);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. With this off, only buttons given setDefault explicitly react to
    // the dialog's Enter.
    button->setAutoDefault(false);
    return button;
}

QToolButton* ToolButton(QWidget* parent, const QString& name, const QString& glyph, const QString& hint,
                        const QRect& geometry)
{
    auto* button = Named(new QToolButton(parent), name);
    button->setText(glyph);
    button->setToolTip(hint);
    button->setGeometry(geometry);
    return button;
}

QLabel* Label(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses whether a text is rich text. An ampersand still works as a
    // shortcut once the label has a buddy.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

QSpinBox* UpDownEdit(QWidget* parent, const QString& name, int minimum, int maximum, int value,
                     const QRect& geometry)
{
    auto* box = Named(new QSpinBox(parent), name);
    // The range has to come before the value: a new QSpinBox spans 0 to 99 and cuts what it is
    // given, so the percentage boxes that start at 100 would otherwise start at 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setGeometry(geometry);
    return box;
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("I") : QStringLiteral("N");
}

// The base of a data file's name: its file-name part up to the first ".".
QString BaseName(const QString& path)
{
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.indexOf(u'.');
    // "lista.old.dat" gives "lista", a name without a dot is kept whole, and a name that begins
    // with a dot gives an empty string.
    return dot < 0 ? name : name.left(dot);
}

} // namespace

// The order of the building calls matters: BuildPageArea creates Paneljobb, the parent of both the
// print panel and the e-mail panel, and LayoutBars reads widgets from all of them, so it comes
// last. The engine is not known yet; Attach supplies it before the window may be used.
TFormFtPreview::TFormFtPreview(QStringList arguments, TPrinter& printer, QWidget* parent)
    : QDialog(parent), m_arguments(std::move(arguments)), m_printer(printer)
{
    setObjectName(QStringLiteral("FormFtPreview"));
    setWindowTitle(QStringLiteral("Report megjelenítő"));
    resize(800, 600);
    // Input, ShowMessage and ChooseExportFile are callable members instead of direct calls, so a
    // caller can put other functions in their place without touching the click handlers.
    Input = [](const QString& caption, const QString& prompt, const QString& text) {
        return SpecInput(caption, prompt, text);
    };
    ShowMessage = [](const QString& text) { ShowTimedMessage(text); };
    ChooseExportFile = [this](const QString& folder, const QString& proposed, const QStringList& filters) {
        QFileDialog dialog(this, QStringLiteral("Export "), folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        FollowChosenFileType(dialog, QStringLiteral("htm"));
        // Existing files are replaced without a question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(proposed);
        // A cancelled dialog yields an empty string, which BtnExportClick takes as the sign to
        // write nothing.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };

    BuildPageArea();
    BuildPrintPanel();
    PanelEmail = new TEmailPanel(Paneljobb);
    // The lambda looks up the form's own ShowMessage at the time of the call, so a function put
    // there later also serves the e-mail panel.
    PanelEmail->ShowMessage = [this](const QString& text) { ShowMessage(text); };
    PanelEmail->Closed = [this] { CloseEmailPanel(); };
    connect(PanelEmail->BtnEmailOK, &QPushButton::clicked, this, Guarded([this] { PanelEmail->BtnEmailOKClick(); }));
    connect(PanelEmail->BtnEmailcancel, &QPushButton::clicked, this,
            Guarded([this] { PanelEmail->BtnEmailcancelClick(); }));
    BuildTopBar();
    BuildBottomBar();

    // Gives the window a second on the screen before the fill starts. Single shot, because the
    // fill runs at most once for each ShowModal; WhenFilled may run it sooner.
    Timer1 = Named(new QTimer(this), QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { RunFill(); }));
    Timer2 = Named(new QTimer(this), QStringLiteral("Timer2"));
    Timer3 = Named(new QTimer(this), QStringLiteral("Timer3"));
    // Half a second passes between a step past the page's end and the turning of the page.
    // Starting a running QTimer begins its interval anew, so a held arrow postpones the turn
    // rather than queuing several.
    for (QTimer* timer : {Timer2, Timer3}) {
        timer->setInterval(500);
        timer->setSingleShot(true);
    }
    // Turns forward after a step below the page's end. The bar lands on 1, not 0: a step up from
    // there first scrolls to 0, and only the next one meets the condition that turns back.
    // ScrollTo is called as well because setValue sends no signal when the value stays the same.
    connect(Timer3, &QTimer::timeout, this, Guarded([this] {
                m_engine->NextPage();
                ScrollBar1->setValue(1);
                ScrollTo(ScrollBar1->value());
                UpdatePageButtons();
            }));
    // The mirror case: the earlier page opens at its lower end, one short of the maximum, so that
    // a step down reaches the maximum before a further one can turn the page again.
    connect(Timer2, &QTimer::timeout, this, Guarded([this] {
                m_engine->PriorPage();
                ScrollBar1->setValue(ScrollBar1->maximum() - 1);
                ScrollTo(ScrollBar1->value());
                UpdatePageButtons();
            }));
    LayoutBars();
}

// hideEvent normally has removed the filter by now; Qt ignores the removal of a filter that is not
// installed. The application object lives longer than this window and must not keep pointing to
// it.
TFormFtPreview::~TFormFtPreview()
{
    qApp->removeEventFilter(this);
}

// A position beyond the list gives an empty string, so callers compare without checking the
// length. As used here, 1 holds a mode word or the report's path, 2 the folder of a printer setup,
// and 5 an option or a value for the e-mail panel.
QString TFormFtPreview::Argument(int position) const
{
    return m_arguments.value(position);
}

void TFormFtPreview::BuildTopBar()
{
    PanelTop = Named(new QFrame(this), QStringLiteral("PanelTop"));
    PanelTop->setFrameStyle(QFrame::Panel | QFrame::Raised);
    BtnFirst = ToolButton(PanelTop, QStringLiteral("BtnFirst"), QStringLiteral("|◀"),
                          QStringLiteral("Első oldal"), {4, 5, 30, 26});
    BtnPrior = ToolButton(PanelTop, QStringLiteral("BtnPrior"), QStringLiteral("◀"),
                          QStringLiteral("Elöző oldal"), {36, 5, 30, 26});
    BtnNext = ToolButton(PanelTop, QStringLiteral("BtnNext"), QStringLiteral("▶"),
                         QStringLiteral("Következő oldal"), {68, 5, 30, 26});
    BtnLast = ToolButton(PanelTop, QStringLiteral("BtnLast"), QStringLiteral("▶|"),
                         QStringLiteral("Utolsó oldal"), {100, 5, 30, 26});
    BtnKeres = Button(PanelTop, QStringLiteral("BtnKeres"), QStringLiteral("F7 &Keresés"), {140, 5, 100, 26});
    BtnTovabb = Button(PanelTop, QStringLiteral("BtnTovabb"), QStringLiteral("F3 &Tovább keresés"),
                       {244, 5, 140, 26});
    BtnGoto = Button(PanelTop, QStringLiteral("BtnGoto"), QStringLiteral("F4 &Ugrás oldalszámhoz"),
                     {388, 5, 170, 26});
    Label1 = Label(PanelTop, QStringLiteral("Nagyitás:"), {570, 5, 70, 26});
    Label1->setObjectName(QStringLiteral("Label1"));
    BtnZoomP = ToolButton(PanelTop, QStringLiteral("BtnZoomP"), QStringLiteral("+"),
                          QStringLiteral("Nagyobb méret"), {640, 5, 30, 26});
    BtnZoomM = ToolButton(PanelTop, QStringLiteral("BtnZoomM"), QStringLiteral("-"),
                          QStringLiteral("Kisebb méret"), {672, 5, 30, 26});
    // These handlers use m_engine without testing it, so Attach must have run before the window is
    // shown.
    connect(BtnFirst, &QToolButton::clicked, this, Guarded([this] { BtnFirstClick(); }));
    connect(BtnPrior, &QToolButton::clicked, this, Guarded([this] { BtnPriorClick(); }));
    connect(BtnNext, &QToolButton::clicked, this, Guarded([this] { BtnNextClick(); }));
    connect(BtnLast, &QToolButton::clicked, this, Guarded([this] { BtnLastClick(); }));
    connect(BtnKeres, &QPushButton::clicked, this, Guarded([this] { BtnKeresClick(); }));
    connect(BtnTovabb, &QPushButton::clicked, this, Guarded([this] { BtnTovabbClick(); }));
    connect(BtnGoto, &QPushButton::clicked, this, Guarded([this] { BtnGotoClick(); }));
    connect(BtnZoomP, &QToolButton::clicked, this, Guarded([this] { BtnZoomPClick(); }));
    connect(BtnZoomM, &QToolButton::clicked, this, Guarded([this] { BtnZoomMClick(); }));
}

void TFormFtPreview::BuildBottomBar()
{
    PanelBottom = Named(new QFrame(this), QStringLiteral("PanelBottom"));
    PanelBottom->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Edit1 = Named(new QLineEdit(PanelBottom), QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setGeometry(4, 6, 70, 24);
    Edit2 = Named(new QLineEdit(PanelBottom), QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit2->setGeometry(78, 6, 130, 24);
    BtnExport = Button(PanelBottom, QStringLiteral("BtnExport"), QStringLiteral("&Export "), {214, 5, 70, 26});
    BtnEmail = Button(PanelBottom, QStringLiteral("BtnEmail"), QStringLiteral("Küld E-mail-ben"),
                      {288, 5, 120, 26});
    BtnFont = Button(PanelBottom, QStringLiteral("BtnFont"), QStringLiteral("Betü a képernyőn"),
                     {412, 5, 130, 26});
    BtnPrint = Button(PanelBottom, QStringLiteral("BtnPrint"), QStringLiteral("&Nyomtatás"), {546, 5, 100, 26});
    BtnOK = Button(PanelBottom, QStringLiteral("BtnOK"), QStringLiteral("&Rendben"), {650, 5, 70, 26});
    // Hidden, and placed where BtnCANCEL also starts; LayoutBars moves only the latter. F9 reaches
    // the same result through FormKeyDown.
    BtnOK->setVisible(false);
    BtnCANCEL = Button(PanelBottom, QStringLiteral("BtnCANCEL"), QStringLiteral("&Bezárás"), {650, 5, 90, 26});
    connect(BtnFont, &QPushButton::clicked, this, Guarded([this] { BtnFontClick(); }));
    // A report is printed and exported whole: pressed before the fill has
    // ended, they wait for it.
    connect(BtnExport, &QPushButton::clicked, this, Guarded([this] { WhenFilled([this] { BtnExportClick(); }); }));
    // Needs no WhenFilled: ShowModal disables this button while a fill is to come and RunFill
    // enables it when the fill ends.
    connect(BtnEmail, &QPushButton::clicked, this, Guarded([this] { BtnEmailClick(); }));
    connect(BtnPrint, &QPushButton::clicked, this, Guarded([this] { WhenFilled([this] { BtnPrintClick(); }); }));
    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { done(kResultOK); }));
    connect(BtnCANCEL, &QPushButton::clicked, this, Guarded([this] { BtnCANCELClick(); }));
}

// Sets up two scroll areas side by side, the narrow copy on the left and the page on the right,
// with a splitter between them. Both have their own vertical bars switched off, so ScrollBar1 is
// the one visible vertical control and moves the two together through ScrollTo.
void TFormFtPreview::BuildPageArea()
{
    PanelBal = Named(new QFrame(this), QStringLiteral("PanelBal"));
    ScrollBoxBal = Named(new QScrollArea(PanelBal), QStringLiteral("ScrollBoxBal"));
    ScrollBoxBal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxBal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because QScrollArea::setWidget takes ownership of the label; the
    // same holds for Image1.
    Image2 = Named(new QLabel, QStringLiteral("Image2"));
    ScrollBoxBal->setWidget(Image2);
    PanelElvalaszt = Named(new QFrame(this), QStringLiteral("PanelElvalaszt"));
    PanelElvalaszt->setCursor(Qt::SplitHCursor);
    PanelElvalaszt->setFrameStyle(QFrame::VLine | QFrame::Plain);
    // The splitter is a plain frame without behaviour of its own; eventFilter catches the release
    // of the mouse on it and calls SplitAt.
    PanelElvalaszt->installEventFilter(this);

    Paneljobb = Named(new QFrame(this), QStringLiteral("Paneljobb"));
    ScrollBox1 = Named(new QScrollArea(Paneljobb), QStringLiteral("ScrollBox1"));
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    Image1 = Named(new QLabel, QStringLiteral("Image1"));
    ScrollBox1->setWidget(Image1);
    ScrollBar1 = Named(new QScrollBar(Qt::Vertical, Paneljobb), QStringLiteral("ScrollBar1"));
    ScrollBar1->setSingleStep(10);
    ScrollBar1->setPageStep(10);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int value) { ScrollTo(value); });
    // Lets single steps run on into the neighbouring page. Only a step made while the bar already
    // stands at its end starts a timer: on the second of five pages (CurrentPage 1) at the
    // maximum, 1 < 4 holds and Timer3 starts. A step that still has room to scroll, or a page
    // step, turns nothing.
    connect(ScrollBar1, &QScrollBar::actionTriggered, this, Guarded([this](int action) {
                if (!m_engine)
                    return;
                // The value is not yet moved when the action is reported.
                if (action == QAbstractSlider::SliderSingleStepAdd
                    && ScrollBar1->value() >= ScrollBar1->maximum()
                    && m_engine->CurrentPage < m_engine->PageCount() - 1)
                    Timer3->start();
                if (action == QAbstractSlider::SliderSingleStepSub && ScrollBar1->value() <= 0
                    && m_engine->CurrentPage > 0)
                    Timer2->start();
            }));
}

// Builds the print panel as a child of the page area, so it covers the page instead of opening a
// window of its own. It stays hidden until BtnPrintClick or PrinterSetup shows it, and both of
// them set its boxes first.
void TFormFtPreview::BuildPrintPanel()
{
    PanelPrint = Named(new QFrame(Paneljobb), QStringLiteral("PanelPrint"));
    PanelPrint->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A child widget lets its parent show through by default; without this the page would be seen
    // behind the boxes.
    PanelPrint->setAutoFillBackground(true);
    PanelPrint->setGeometry(12, 10, 560, 340);
    LabelPrn = Named(Label(PanelPrint, QStringLiteral("Nyomtatás"), {2, 2, 556, 22}), QStringLiteral("LabelPrn"));
    QFont bold = LabelPrn->font();
    bold.setBold(true);
    bold.setItalic(true);
    LabelPrn->setFont(bold);
    QPalette labelColours = LabelPrn->palette();
    labelColours.setColor(QPalette::Window, Qt::blue);
    labelColours.setColor(QPalette::WindowText, Qt::yellow);
    LabelPrn->setPalette(labelColours);
    // The blue window colour of the palette is painted only when the label fills its own
    // background.
    LabelPrn->setAutoFillBackground(true);

    GroupBox1 = Named(new QGroupBox(QStringLiteral("Nyomtatandó tartomány"), PanelPrint), QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 30, 260, 90);
    AllPagesRb = Named(new QRadioButton(QStringLiteral("&Mind"), GroupBox1), QStringLiteral("AllPagesRb"));
    AllPagesRb->setGeometry(10, 22, 120, 22);
    AllPagesRb->setChecked(true);
    RangeRb = Named(new QRadioButton(QStringLiteral("&Oldalak"), GroupBox1), QStringLiteral("RangeRb"));
    RangeRb->setGeometry(10, 52, 80, 22);
    FromEdt = UpDownEdit(GroupBox1, QStringLiteral("FromEdt"), 0, 32000, 0, {92, 50, 60, 24});
    Label(GroupBox1, QStringLiteral("-tól"), {154, 52, 26, 22});
    ToEdt = UpDownEdit(GroupBox1, QStringLiteral("ToEdt"), 0, 32000, 0, {180, 50, 60, 24});
    Label(GroupBox1, QStringLiteral("-ig"), {242, 52, 18, 22});

    GroupBox2 = Named(new QGroupBox(QStringLiteral("Másolatok"), PanelPrint), QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(276, 30, 120, 90);
    // Zero is allowed: PrintGraphic then prints nothing and reports that nothing was printed.
    EditCopy = UpDownEdit(GroupBox2, QStringLiteral("EditCopy"), 0, 10, 1, {10, 30, 60, 24});

    GroupBox3 = Named(new QGroupBox(QStringLiteral("Mód:"), PanelPrint), QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(404, 30, 148, 90);
    RbmodGr = Named(new QRadioButton(QStringLiteral("Grafikus"), GroupBox3), QStringLiteral("RbmodGr"));
    RbmodGr->setGeometry(10, 22, 120, 22);
    RbmodGr->setChecked(true);
    rbModTXT = Named(new QRadioButton(QStringLiteral("Karakteres"), GroupBox3), QStringLiteral("rbModTXT"));
    rbModTXT->setGeometry(10, 52, 120, 22);

    QLabel* printerLabel = Label(PanelPrint, QStringLiteral("Nyom&tató:"), {8, 130, 80, 24});
    cbPrinters = Named(new QComboBox(PanelPrint), QStringLiteral("cbPrinters"));
    printerLabel->setBuddy(cbPrinters);
    cbPrinters->setGeometry(90, 130, 300, 24);
    // The entries keep the order of Printers(), because the box's index is handed to
    // SetPrinterIndex as it is. Sorting or filtering the box would select a different queue.
    cbPrinters->addItems(m_printer.Printers());

    Label(PanelPrint, QStringLiteral("Felső margó %"), {8, 166, 100, 24});
    // Both margins are percentages of the page, from 2 to 50; BtnPrnOKClick turns them into
    // millimetres.
    EditFelsoMargo = UpDownEdit(PanelPrint, QStringLiteral("EditFelsoMargo"), 2, 50, 2, {110, 166, 60, 24});
    Label(PanelPrint, QStringLiteral("Bal margó %"), {190, 166, 90, 24});
    EditBalMargo = UpDownEdit(PanelPrint, QStringLiteral("EditBalMargo"), 2, 50, 2, {280, 166, 60, 24});
    Label(PanelPrint, QStringLiteral("Méretezés X %"), {8, 200, 100, 24});
    EditXszorzo = UpDownEdit(PanelPrint, QStringLiteral("EditXszorzo"), 0, 400, 100, {110, 200, 60, 24});
    Label(PanelPrint, QStringLiteral("Y %"), {190, 200, 90, 24});
    EditYszorzo = UpDownEdit(PanelPrint, QStringLiteral("EditYszorzo"), 0, 400, 100, {280, 200, 60, 24});
    Label(PanelPrint, QStringLiteral("Betü méret %:"), {360, 200, 100, 24});
    EditFontsz = UpDownEdit(PanelPrint, QStringLiteral("EditFontsz"), 0, 400, 100, {460, 200, 60, 24});

    Label(PanelPrint, QStringLiteral("Vezérlés:"), {8, 236, 100, 24});
    CBPrTipus = Named(new QComboBox(PanelPrint), QStringLiteral("CBPrTipus"));
    // The position in this list is what gets stored in the settings file and passed to
    // CharPrinterProfile::ForType, so a new entry belongs at the end. The port list below is
    // stored by position as well.
    CBPrTipus->addItems({QStringLiteral("EPSON"), QStringLiteral("HP")});
    CBPrTipus->setGeometry(110, 236, 90, 24);
    Cbport = Named(new QComboBox(PanelPrint), QStringLiteral("Cbport"));
    Cbport->addItems({QStringLiteral("PRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
                      QStringLiteral("LPT4"), QStringLiteral("LPT5")});
    Cbport->setGeometry(210, 236, 90, 24);

    BtnPrnOK = Button(PanelPrint, QStringLiteral("BtnPrnOK"), QStringLiteral("&Nyomtatás"), {140, 290, 110, 30});
    // Enter presses this button in a normal print. PrinterSetup passes the default to BtnPrnSave
    // for its run and gives it back afterwards.
    BtnPrnOK->setDefault(true);
    BtnPrnCancel = Button(PanelPrint, QStringLiteral("BtnPrnCancel"), QStringLiteral("&Mégsem"), {260, 290, 110, 30});
    BtnPrnSave = Button(PanelPrint, QStringLiteral("BtnPrnSave"), QStringLiteral("Tárolás"), {20, 290, 110, 30});
    BtnPrnSave->setVisible(false);
    PanelPrint->setVisible(false);

    // Either button of a pair reports its change, so the rule runs twice for one click. That does
    // no harm, since each rule derives the enabled state afresh from the buttons.
    connect(AllPagesRb, &QRadioButton::toggled, this, [this] { PageRangeRule(); });
    connect(RangeRb, &QRadioButton::toggled, this, [this] { PageRangeRule(); });
    connect(RbmodGr, &QRadioButton::toggled, this, [this] { ModeRule(); });
    connect(rbModTXT, &QRadioButton::toggled, this, [this] { ModeRule(); });
    connect(BtnPrnOK, &QPushButton::clicked, this, Guarded([this] { BtnPrnOKClick(); }));
    connect(BtnPrnCancel, &QPushButton::clicked, this, Guarded([this] { BtnPrnCancelClick(); }));
    // The closing stands here and not in BtnPrnSaveClick, because BtnPrnOKClick calls that method
    // too and must go on to print after storing.
    connect(BtnPrnSave, &QPushButton::clicked, this, Guarded([this] {
                BtnPrnSaveClick();
                if (m_setupRun)
                    done(kResultOK);
            }));
}

// Keeps a plain pointer, not ownership: the engine owns the link and the link owns this form. The
// link is the engine's last declared member and is therefore destroyed first, so the engine's
// other members still exist while the form goes.
void TFormFtPreview::Attach(TFtPreview& engine)
{
    m_engine = &engine;
    FormCreate();
}

void TFormFtPreview::FormCreate()
{
    SearchText.clear();
    // The starting zoom in pixels a millimetre. With 3.5 down the page, the 280 mm page height
    // comes to 980 pixels.
    m_engine->Screen.ScreenScaleX = 4.0;
    m_engine->Screen.ScreenScaleY = 3.5;
    // Provisional print factors; the print panel sets them before printing.
    try {
        // Device pixels over the page's millimetres: a sheet 4200 pixels wide gives 4200 / 210 =
        // 20 pixels a millimetre. A printer that cannot be asked leads to a message, and the
        // window still opens.
        Print.PrintScaleX = m_printer.PageWidthPixels() / 210.0;
        Print.PrintScaleY = m_printer.PageHeightPixels() / 275.0;
    } catch (const std::exception& error) {
        ShowDefaultError(QString::fromStdString(error.what()));
    }
    // The first argument is either the word PRINTERSETUP, with the folder following as the second,
    // or a path whose folder part is taken. Without arguments the folder keeps the value it had.
    const QString first = Argument(1);
    if (first == u"PRINTERSETUP")
        m_previewFolder = Argument(2);
    else if (!first.isEmpty())
        m_previewFolder = ExtractFilePath(first);
    // Has to precede LoadPrintSettings, because PreviewFolder() reads the engine's value as soon
    // as an engine is attached. File names are simply joined to it, so a folder that is not empty
    // must end with "/".
    m_engine->PreviewFolder = m_previewFolder;
    LoadPrintSettings();
    // Removes the stamp of an earlier run, which could otherwise be taken for a print made in this
    // one. BtnPrnOKClick writes it again after a successful print.
    DeleteFileResolved(PreviewFolder() + QStringLiteral("Nyomtatva.txt"));
}

// Once attached, the engine's folder is the valid one, since PrinterSetup changes it there without
// updating m_previewFolder.
QString TFormFtPreview::PreviewFolder() const
{
    return m_engine ? m_engine->PreviewFolder : m_previewFolder;
}

// Fills the print panel from the settings file, with a default for each missing key. The keys must
// match those of BtnPrnSaveClick. Numbers outside a box's range are cut to it by the spin box.
void TFormFtPreview::LoadPrintSettings()
{
    TBigIniFile ini(PreviewFolder() + QStringLiteral("FtPreview.ini"));
    // Only the exact letter "I" counts as yes; a lower-case letter or any other text reads as no.
    const auto yes = [&](const QString& key, const QString& fallback) {
        return ini.ReadString(kInit, key, fallback) == u"I";
    };
    // Qt refuses to uncheck the checked button of an exclusive group directly. A stored "N" for
    // all pages therefore takes effect only through the next line, when RANGE holds "I" and checks
    // the other button.
    AllPagesRb->setChecked(yes(QStringLiteral("ALLPAGES"), QStringLiteral("I")));
    RangeRb->setChecked(yes(QStringLiteral("RANGE"), QStringLiteral("N")));
    FromEdt->setValue(ini.ReadInteger(kInit, QStringLiteral("FROM"), 1));
    ToEdt->setValue(ini.ReadInteger(kInit, QStringLiteral("TO"), 9999));
    EditCopy->setValue(ini.ReadInteger(kInit, QStringLiteral("COPY"), 1));
    // Taken from the box and not from the file, so it is already within 0 to 10: a stored 25 is
    // remembered as 10. It keeps the panel's own count while a print at once shows another one.
    m_panelCopies = EditCopy->value();
    EditXszorzo->setValue(ini.ReadInteger(kInit, QStringLiteral("XSZORZO"), 100));
    EditYszorzo->setValue(ini.ReadInteger(kInit, QStringLiteral("YSZORZO"), 100));
    EditFontsz->setValue(ini.ReadInteger(kInit, QStringLiteral("FONTSZ"), 100));
    EditFelsoMargo->setValue(ini.ReadInteger(kInit, QStringLiteral("FELSO"), 2));
    EditBalMargo->setValue(ini.ReadInteger(kInit, QStringLiteral("BAL"), 2));
    RbmodGr->setChecked(yes(QStringLiteral("ModGR"), QStringLiteral("I")));
    rbModTXT->setChecked(yes(QStringLiteral("ModTXT"), QStringLiteral("N")));
    // Turns a stored position into a selection, or into none when the list no longer has it: for
    // the two entries of CBPrTipus 0 and 1 are accepted, while 2 and -1 both give -1.
    const auto index = [&](QComboBox* box, const QString& key) {
        const int value = ini.ReadInteger(kInit, key, 0);
        box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
    };
    index(Cbport, QStringLiteral("PORT"));
    index(CBPrTipus, QStringLiteral("PRTIPUS"));
    // By name first: the queue list is sorted by name and changes whenever a
    // queue comes or goes. The index is all that older files hold; without
    // either, the print system's default queue (the first entry when it
    // names none).
    m_missingPrinter = ini.ReadString(kInit, QStringLiteral("PRINTERNAME"), QString());
    // The member first holds the stored name and is cleared when the queue is found. A name left
    // in it afterwards means that the remembered printer is gone, which PrinterMissing relies on.
    if (!m_missingPrinter.isEmpty()) {
        cbPrinters->setCurrentIndex(cbPrinters->findText(m_missingPrinter));
        if (cbPrinters->currentIndex() >= 0)
            m_missingPrinter.clear();
    } else if (!ini.ReadString(kInit, QStringLiteral("PRINTERS"), QString()).isEmpty()) {
        // The branch tests the key as a string, because a stored 0 is a real choice and could not
        // be told from a missing key by ReadInteger's default.
        index(cbPrinters, QStringLiteral("PRINTERS"));
    } else {
        const int queue = m_printer.DefaultQueueIndex();
        cbPrinters->setCurrentIndex(queue >= 0 ? queue : 0);
    }
    try {
        // A failure is not reported at this point: ComputePrinterScales selects the queue again
        // before a graphic print, and there a failure is shown and stops the print.
        m_printer.SetPrinterIndex(cbPrinters->currentIndex());
    } catch (const std::exception&) {
    }
}

QString TFormFtPreview::MissingPrinterText() const
{
    return QStringLiteral("A legutóbb választott nyomtató nem található: ") + m_missingPrinter +
           QStringLiteral(". Válasszon nyomtatót!");
}

// Both halves are needed: the stored name stays set after it was not found, and picking another
// queue ends the state through the index alone.
bool TFormFtPreview::PrinterMissing() const
{
    return !m_missingPrinter.isEmpty() && cbPrinters->currentIndex() < 0;
}

// Stores the whole panel. Runs from the store button and also from BtnPrnOKClick, so that each
// confirmed print becomes the default of the next.
void TFormFtPreview::BtnPrnSaveClick()
{
    TBigIniFile ini(PreviewFolder() + QStringLiteral("FtPreview.ini"));
    ini.WriteString(kInit, QStringLiteral("ALLPAGES"), YesNo(AllPagesRb->isChecked()));
    ini.WriteString(kInit, QStringLiteral("RANGE"), YesNo(RangeRb->isChecked()));
    ini.WriteInteger(kInit, QStringLiteral("FROM"), FromEdt->value());
    ini.WriteInteger(kInit, QStringLiteral("TO"), ToEdt->value());
    // A print at once takes its copies from its data; the count kept is the panel's own.
    ini.WriteInteger(kInit, QStringLiteral("COPY"), CopiesAtOnce() ? m_panelCopies : EditCopy->value());
    ini.WriteInteger(kInit, QStringLiteral("XSZORZO"), EditXszorzo->value());
    ini.WriteInteger(kInit, QStringLiteral("YSZORZO"), EditYszorzo->value());
    ini.WriteInteger(kInit, QStringLiteral("FONTSZ"), EditFontsz->value());
    ini.WriteInteger(kInit, QStringLiteral("FELSO"), EditFelsoMargo->value());
    ini.WriteInteger(kInit, QStringLiteral("BAL"), EditBalMargo->value());
    ini.WriteString(kInit, QStringLiteral("ModGR"), YesNo(RbmodGr->isChecked()));
    ini.WriteString(kInit, QStringLiteral("ModTXT"), YesNo(rbModTXT->isChecked()));
    // An empty selection is written as -1 and comes back as no selection through the range check
    // in LoadPrintSettings.
    ini.WriteInteger(kInit, QStringLiteral("PORT"), Cbport->currentIndex());
    ini.WriteInteger(kInit, QStringLiteral("PRTIPUS"), CBPrTipus->currentIndex());
    ini.WriteInteger(kInit, QStringLiteral("PRINTERS"), cbPrinters->currentIndex());
    // With no queue selected the missing name is written back instead of an empty one, so the
    // operator's earlier choice is found again once that queue returns.
    ini.WriteString(kInit, QStringLiteral("PRINTERNAME"),
                    cbPrinters->currentIndex() < 0 ? m_missingPrinter : cbPrinters->currentText());
    ini.UpdateFile();
}

void TFormFtPreview::PageRangeRule()
{
    // Looks at one button only, as the two exclude each other. The boxes keep their values while
    // disabled.
    const bool range = !AllPagesRb->isChecked();
    FromEdt->setEnabled(range);
    ToEdt->setEnabled(range);
}

// Matches the boxes to the mode: scaling and the print queue apply to graphic printing, the port
// and the control type to character printing.
void TFormFtPreview::ModeRule()
{
    const bool graphic = RbmodGr->isChecked();
    for (QWidget* box : {static_cast<QWidget*>(EditXszorzo), static_cast<QWidget*>(EditYszorzo),
                         static_cast<QWidget*>(EditFontsz), static_cast<QWidget*>(cbPrinters)})
        box->setEnabled(graphic);
    // Margins stay open in both modes, since PrintCharacterMode passes them on too.
    EditFelsoMargo->setEnabled(true);
    EditBalMargo->setEnabled(true);
    Cbport->setEnabled(!graphic);
    CBPrTipus->setEnabled(!graphic);
}

// Enlarges the button's font, widens the button where the caption needs it and shifts its
// right-hand neighbours by the same amount.
void TFormFtPreview::EmphasizeEmailButton()
{
    QFont font = BtnEmail->font();
    font.setBold(true);
    font.setPointSize(15);
    BtnEmail->setFont(font);
    // With a wanted width of 170 and a present one of 120 the growth is 50, so BtnFont moves from
    // 412 to 462 and BtnPrint from 546 to 596. A second call finds the button wide enough, gets 0
    // and moves nothing.
    const int growth = std::max(BtnEmail->sizeHint().width() - BtnEmail->width(), 0);
    BtnEmail->resize(BtnEmail->width() + growth, BtnEmail->height());
    for (QPushButton* later : {BtnFont, BtnPrint})
        later->move(later->x() + growth, later->y());
    LayoutBars();
    BtnEmail->update();
}

// Places all the panels from the window's size, the position of the splitter and which parts are
// hidden. There is no layout manager, so whoever shows or hides a bar, or moves the splitter, must
// call this afterwards.
void TFormFtPreview::LayoutBars()
{
    const int w = width();
    const int h = height();
    // isHidden tells whether a bar was hidden on purpose. isVisible would also be false while the
    // window itself is not on the screen yet, and the constructor's call would then leave no room
    // for the bars.
    const int top = PanelTop->isHidden() ? 0 : kBarHeight;
    const int bottom = PanelBottom->isHidden() ? 0 : kBarHeight;
    PanelTop->setGeometry(0, 0, w, kBarHeight);
    PanelBottom->setGeometry(0, h - kBarHeight, w, kBarHeight);
    // Keeps to the right edge but does not slide over the print button: at a width of 800 it goes
    // to max(700, 546 + 100 + 4) = 700, at 700 it stops at 650.
    BtnCANCEL->move(std::max(w - 100, BtnPrint->x() + BtnPrint->width() + 4), 5);
    const int middle = std::max(h - top - bottom, 1);
    // The left pane's width is read and kept; SplitAt is the place that changes it.
    const int leftWidth = PanelBal->width();
    PanelBal->setGeometry(0, top, leftWidth, middle);
    ScrollBoxBal->setGeometry(0, 0, leftWidth, middle);
    PanelElvalaszt->setGeometry(PanelElvalaszt->x(), top, 2, middle);
    const int right = PanelElvalaszt->x() + 2;
    Paneljobb->setGeometry(right, top, std::max(w - right, 1), middle);
    // While the scroll bar is hidden, the page area takes over its 16 pixels.
    const int bar = ScrollBar1->isHidden() ? 0 : kScrollBarWidth;
    ScrollBox1->setGeometry(0, 0, std::max(Paneljobb->width() - bar, 1), middle);
    ScrollBar1->setGeometry(Paneljobb->width() - kScrollBarWidth, 0, kScrollBarWidth, middle);
}

// Lays out the panels first and then has the engine show the current page again, because the
// scroll range depends on the new height of the bar. Zoom calls it too, after changing the scale.
void TFormFtPreview::FormResize()
{
    LayoutBars();
    if (m_engine && m_engine->CurrentPage >= 0)
        m_engine->GotoPage(m_engine->CurrentPage);
    // Centred while narrower than the page area.
    const int free = Paneljobb->width() - Image1->width();
    ScrollBox1->setAlignment(free > 0 ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    Paneljobb->update();
}

void TFormFtPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    RunGuarded([this] { FormResize(); });
}

// Takes over the images the engine has just drawn and fits the scroll bar to the page's lowest
// row. It is reached through the link, so the form need not ask for new images after turning a
// page.
void TFormFtPreview::PageImagesChanged(double lowest)
{
    Image1->setPixmap(QPixmap::fromImage(m_engine->PageImage));
    // The scroll areas do not resize their widgets, so each label must be given its image's size
    // or the scroll range would still belong to the earlier image.
    Image1->resize(m_engine->PageImage.size());
    Image2->setPixmap(QPixmap::fromImage(m_engine->SideImage));
    Image2->resize(m_engine->SideImage.size());
    const SideScrollRange range =
        SideScrollBarRange(lowest, ScrollBar1->height(), ScrollBar1->width(), ScrollBar1->value());
    // The maximum comes first, because a scroll bar cuts a value to its present range: a position
    // of 500 set under an old maximum of 300 would end as 300.
    ScrollBar1->setMaximum(std::max(range.maximum, 0));
    ScrollBar1->setValue(range.position);
}

// Moves the two page areas but not ScrollBar1, which is why callers usually set both. Each area
// limits the value to its own range, so a negative or too large position ends at the edge.
void TFormFtPreview::ScrollTo(int vertical)
{
    ScrollBox1->verticalScrollBar()->setValue(vertical);
    ScrollBoxBal->verticalScrollBar()->setValue(vertical);
}

void TFormFtPreview::FocusPage()
{
    ScrollBox1->setFocus();
}

// Without pages the index is -1 and the count 0: -1 > 0 and -1 < -1 are both false, so all four
// buttons are disabled.
void TFormFtPreview::UpdatePageButtons()
{
    if (!m_engine)
        return;
    const int current = m_engine->CurrentPage;
    BtnFirst->setEnabled(current > 0);
    BtnPrior->setEnabled(current > 0);
    BtnNext->setEnabled(current < m_engine->PageCount() - 1);
    BtnLast->setEnabled(current < m_engine->PageCount() - 1);
}

// The first and last page also return to the left edge, while stepping to a neighbour keeps the
// horizontal position. ScrollTo repeats the bar's own signal on purpose: a bar already at 0 sends
// none, although the areas may stand elsewhere.
void TFormFtPreview::BtnFirstClick()
{
    m_engine->GotoPage(0);
    UpdatePageButtons();
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBar1->setValue(0);
    ScrollTo(0);
    FocusPage();
}

void TFormFtPreview::BtnPriorClick()
{
    m_engine->PriorPage();
    UpdatePageButtons();
    ScrollBar1->setValue(0);
    ScrollTo(0);
    FocusPage();
}

void TFormFtPreview::BtnNextClick()
{
    m_engine->NextPage();
    UpdatePageButtons();
    ScrollBar1->setValue(0);
    ScrollTo(0);
    FocusPage();
}

void TFormFtPreview::BtnLastClick()
{
    m_engine->LastPage();
    UpdatePageButtons();
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBar1->setValue(0);
    ScrollTo(0);
    FocusPage();
}

// Changes the scale by one step and keeps about the same part of the page in view. The old
// positions and ranges must be read before the reset to 0, and the new ranges are known only after
// the page has been drawn and laid out again.
void TFormFtPreview::Zoom(double step)
{
    QScrollBar* across = ScrollBox1->horizontalScrollBar();
    QScrollBar* down = ScrollBox1->verticalScrollBar();
    const int oldX = across->value(), oldXRange = across->maximum();
    const int oldY = down->value(), oldYRange = down->maximum();
    across->setValue(0);
    ScrollTo(0);
    ScrollBar1->setValue(0);
    ScreenDrawSettings& screen = m_engine->Screen;
    // Only the horizontal scale is checked against the limits, and both change by the same step.
    // From 4.0 and 3.5 with steps of 0.5 the ends are 6.0 with 5.5 and 2.0 with 1.5; at an end the
    // page is just drawn again.
    if (step > 0 && screen.ScreenScaleX < 6) {
        screen.ScreenScaleX += step;
        screen.ScreenScaleY += step;
    } else if (step < 0 && screen.ScreenScaleX > 2) {
        screen.ScreenScaleX += step;
        screen.ScreenScaleY += step;
    }
    if (m_engine->CurrentPage >= 0)
        m_engine->GotoPage(m_engine->CurrentPage);
    FormResize();
    ScrollBox1->widget()->adjustSize();
    // Keeps the relative position: 300 of 600 becomes 450 when the new range is 900. An old range
    // of 0 means that the page fitted entirely, and gives 0 without a division by zero.
    const auto scaled = [](int position, int oldRange, int newRange) {
        return oldRange > 0 ? static_cast<int>(RoundHalfEven(double(position) / oldRange * newRange)) : 0;
    };
    across->setValue(scaled(oldX, oldXRange, across->maximum()));
    down->setValue(scaled(oldY, oldYRange, down->maximum()));
    ScrollBar1->setValue(down->value());
    ScrollBoxBal->verticalScrollBar()->setValue(down->value());
    ScrollBox1->setVisible(true);
    ScrollBar1->setFocus();
}

void TFormFtPreview::BtnZoomPClick()
{
    // The page area is out of sight while the larger page is drawn; Zoom shows it again near its
    // end.
    ScrollBox1->setVisible(false);
    Zoom(0.5);
}

void TFormFtPreview::BtnZoomMClick()
{
    Zoom(-0.5);
}

// Marks each matching text on all pages and goes to the first page that has one. The marks are
// element kinds, so they stay for later drawings until another search. An empty input ends the
// search and leaves the earlier marks as they are.
void TFormFtPreview::BtnKeresClick()
{
    SearchText = Input(QStringLiteral("Keresés"), QStringLiteral("Keresendo:"), SearchText);
    if (SearchText.isEmpty())
        return;
    // The old marks go first, since the scan below considers only plain texts and would pass over
    // elements that still carry a mark.
    for (TPage& page : m_engine->Pages)
        for (TElem& element : page.elements)
            if (element.kind == kElemHighlightedText)
                element.kind = kElemText;
    int hitPage = -1;
    int hitPosition = 0;
    for (size_t p = 0; p < m_engine->Pages.size(); ++p) {
        for (TElem& element : m_engine->Pages[p].elements) {
            if (element.kind != kElemText)
                continue;
            // The comparison is case-sensitive and finds the words anywhere within a text.
            if (element.text.contains(SearchText)) {
                element.kind = kElemHighlightedText;
                if (hitPage < 0) {
                    hitPage = int(p);
                    // The hit is placed 30 pixels below the top edge: y1 = 100 mm at 3.5 gives 350
                    // - 30 = 320. Near the top of a page the result is negative, and the scroll
                    // bars turn it into 0.
                    hitPosition = int(RoundHalfEven(element.y1 * m_engine->Screen.ScreenScaleY)) - 30;
                }
            }
            QCoreApplication::processEvents();
        }
    }
    if (hitPage < 0) {
        ShowMessageBox({QStringLiteral("Figyelem"), QStringLiteral("Nincs ilyen"), DialogIcon::None, OkButton,
                        OkButton});
    } else {
        // The page must be changed before scrolling, because the position refers to the new page
        // and is limited by its scroll range.
        m_engine->GotoPage(hitPage);
        ScrollTo(hitPosition);
        ScrollBar1->setValue(hitPosition);
    }
    UpdatePageButtons();
    FocusPage();
}

// Goes on to the next page with a hit, using the text of the last search. It starts after the
// current page, so several hits on one page are one stop: with hits on pages 2, 2 and 5, it goes
// from 2 to 5. It does not begin again at the front.
void TFormFtPreview::BtnTovabbClick()
{
    if (SearchText.isEmpty())
        return;
    bool found = false;
    for (int p = m_engine->CurrentPage + 1; p < m_engine->PageCount() && !found; ++p) {
        for (const TElem& element : m_engine->Pages[size_t(p)].elements) {
            // Plain texts are accepted beside marked ones, since an element added to the pages
            // after the marking still has the plain kind.
            if ((element.kind == kElemText || element.kind == kElemHighlightedText)
                && element.text.contains(SearchText)) {
                const int position = int(RoundHalfEven(element.y1 * m_engine->Screen.ScreenScaleY)) - 30;
                m_engine->GotoPage(p);
                ScrollTo(position);
                ScrollBar1->setValue(position);
                found = true;
                break;
            }
        }
    }
    if (!found)
        ShowMessageBox({QStringLiteral("Figyelem"), QStringLiteral("Nincs több ilyen"), DialogIcon::None,
                        OkButton, OkButton});
    UpdatePageButtons();
    FocusPage();
}

// The operator counts from 1, the engine from 0: "3" opens index 2. Text that is no whole number
// ends the method at once, and a number outside the report leaves the page as it is; neither gives
// a message.
void TFormFtPreview::BtnGotoClick()
{
    const QString text = Input(QStringLiteral("Ugrás oldalszámhoz"), QStringLiteral("Oldal:"), QString());
    bool whole = false;
    const int page = text.toInt(&whole);
    if (!whole)
        return;
    if (page >= 1 && page <= m_engine->PageCount())
        m_engine->GotoPage(page - 1);
    UpdatePageButtons();
    FocusPage();
}

void TFormFtPreview::BtnFontClick()
{
    // Without an override the dialog opens on the designer's own font, as it
    // was stored with the window, rather than on the first family installed.
    const QString family = m_engine->Screen.ScreenFontOverride.isEmpty() ? QStringLiteral("MS Sans Serif")
                                                                          : m_engine->Screen.ScreenFontOverride;
    // The 8 points serve only to open the dialog. Family and boldness are taken from the answer,
    // while the size in it is not used.
    QFont chosen(family, 8);
    chosen.setBold(m_engine->Screen.ScreenBold);
    if (!RunFontDialog(chosen, this))
        return;
    // Changes how the page is drawn on the screen, not the elements themselves. FormClose stores
    // both values when the window hides.
    m_engine->Screen.ScreenFontOverride = chosen.family();
    m_engine->Screen.ScreenBold = chosen.bold();
    if (m_engine->CurrentPage >= 0)
        m_engine->GotoPage(m_engine->CurrentPage);
}

// The print margins count for exports only after a print has been confirmed in this window; until
// then the layout keeps its own defaults.
ExportLayout TFormFtPreview::CurrentExportLayout() const
{
    ExportLayout layout;
    if (m_printConfirmed) {
        layout.PrintLeftMargin = Print.PrintLeftMargin;
        layout.PrintTopMargin = Print.PrintTopMargin;
    }
    layout.Landscape = m_engine->Landscape;
    return layout;
}

// Offers CSV, XML and DBF only when the engine has a function for them. HTM, RTF and XSD are not
// in the list but are written when the chosen name contains them.
void TFormFtPreview::BtnExportClick()
{
    QStringList filters{QStringLiteral("TXT dokumentum (*.txt)")};
    if (m_engine->CsvExport)
        filters << QStringLiteral("CSV fájl (*.csv)");
    if (m_engine->XmlExport)
        filters << QStringLiteral("XML dokumentum (*.xml)");
    if (m_engine->DbfExport)
        filters << QStringLiteral("DBF tábla (*.dbf)");
    filters << QStringLiteral("PDF dokumentum (*.pdf)");
    const QString chosen = ChooseExportFile(PreviewFolder(), BaseName(m_engine->PreviewDataFile), filters);
    if (!chosen.isEmpty()) {
        // One name can ask for several outputs ("a.pdf.txt").
        const QString name = ExtractFileName(chosen).toUpper();
        // Taken once, so that RTF and TXT files written under one name share the same layout.
        // WritePdf asks for its own.
        const ExportLayout layout = CurrentExportLayout();
        if (name.contains(QStringLiteral(".XSD")) && SaveDocument)
            SaveDocument(chosen);
        if (name.contains(QStringLiteral(".HTM")))
            ExportHTML(*m_engine, chosen);
        if (name.contains(QStringLiteral(".PDF")))
            WritePdf(chosen);
        if (name.contains(QStringLiteral(".RTF")))
            ExportRTF(*m_engine, layout, chosen);
        if (name.contains(QStringLiteral(".TXT")))
            ExportTXT(*m_engine, layout, chosen);
        if (name.contains(QStringLiteral(".CSV")) && m_engine->CsvExport)
            m_engine->CsvExport(chosen);
        if (name.contains(QStringLiteral(".DBF")) && m_engine->DbfExport)
            m_engine->DbfExport(chosen);
        if (name.contains(QStringLiteral(".XML")) && m_engine->XmlExport)
            m_engine->XmlExport(chosen);
    }
    FocusPage();
}

// Passes the data file's time of change along with the pages, or an invalid QDateTime when that
// file does not exist.
void TFormFtPreview::WritePdf(const QString& fileName)
{
    const QFileInfo data(ResolvePath(m_engine->PreviewDataFile));
    ExportPDF(*m_engine, CurrentExportLayout(), fileName, data.exists() ? data.lastModified() : QDateTime());
}

// Writes the PDF before the panel opens, because its path is handed to Open. For a data file
// "lista.dat" it is "lista.pdf" in the preview folder. The bars are disabled but stay in view, and
// FormKeyDown holds back the page keys meanwhile.
void TFormFtPreview::BtnEmailClick()
{
    const QString pdf = PreviewFolder() + BaseName(m_engine->PreviewDataFile) + QStringLiteral(".pdf");
    WritePdf(pdf);
    PanelTop->setEnabled(false);
    PanelBottom->setEnabled(false);
    ScrollBar1->setVisible(false);
    LayoutBars();
    PanelEmail->move(20, PanelEmail->y());
    PanelEmail->Open(*m_engine, pdf, Argument(5));
}

// Undoes the blocking done by BtnEmailClick. The panel calls it through its Closed function, so it
// need not know the form.
void TFormFtPreview::CloseEmailPanel()
{
    PanelTop->setEnabled(true);
    Paneljobb->setEnabled(true);
    PanelBottom->setEnabled(true);
    ScrollBar1->setVisible(true);
    LayoutBars();
    FocusPage();
}

// Setting Aborted first lets a fill that is still running see that the window is closing; RunFill
// then also drops an action that was waiting for its end.
void TFormFtPreview::BtnCANCELClick()
{
    if (m_engine)
        m_engine->Aborted = true;
    done(kResultIgnore);
}

// QDialog comes here both for Escape and for the window's close button, so each way of closing
// sets Aborted and returns the same result as the button.
void TFormFtPreview::reject()
{
    RunGuarded([this] { BtnCANCELClick(); });
}

void TFormFtPreview::FormClose()
{
    // A program ending on a file error stores nothing more.
    if (TerminateRequested())
        return;
    TBigIniFile ini(PreviewFolder() + QStringLiteral("FtPreview.ini"));
    const QString draw = QStringLiteral("DRAW");
    // The scales are stored as whole hundredths, so 4.5 is written as 450. Rounding keeps a
    // product just below a whole number from losing one.
    ini.WriteInteger(draw, QStringLiteral("XSZ"), int(RoundHalfEven(m_engine->Screen.ScreenScaleX * 100)));
    ini.WriteInteger(draw, QStringLiteral("YSZ"), int(RoundHalfEven(m_engine->Screen.ScreenScaleY * 100)));
    ini.WriteString(draw, QStringLiteral("DRAWFONT"), m_engine->Screen.ScreenFontOverride);
    ini.WriteString(draw, QStringLiteral("DRAWBOLD"), YesNo(m_engine->Screen.ScreenBold));
    ini.UpdateFile();
}

void TFormFtPreview::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    // A printer setup changes only the print settings, which its store button writes, so the
    // screen settings are left alone after such a run.
    if (m_engine && !m_setupRun)
        RunGuarded([this] { FormClose(); });
    QDialog::hideEvent(event);
}

void TFormFtPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Key presses go to the child that has the focus, so the filter is set on the application to
    // see them first. It is active only while the window is shown; hideEvent takes it away.
    qApp->installEventFilter(this);
    RunGuarded([this] { FormActivate(); });
}

void TFormFtPreview::FormActivate()
{
    BtnOK->setText(StyleSettings.CrTab == 1 ? QStringLiteral("F9 Rendben") : QStringLiteral("&Rendben"));
    UpdatePageButtons();
    // The argument is an offset from the splitter's place. At the first showing that place is 0,
    // so 0 + 2 is raised to the minimum of 10, and the left pane becomes 10 - 10 = 0 wide: it
    // starts closed.
    SplitAt(2);
    if (!m_setupRun)
        FitPageOnScreen();
    LayoutBars();
    if (PanelPrint->isVisible())
        EditFelsoMargo->setFocus();
    else
        FocusPage();
}

// Widens the window so that a whole page fits, keeps it within the free area of the screen and
// moves it back inside if needed. With the splitter at 10, an image 840 wide and a frame of 1 it
// wants 10 + 2 + 840 + 2 + 16 = 870. A wider window is narrowed only to the screen's limit.
void TFormFtPreview::FitPageOnScreen()
{
    // Wide enough for a whole page beside the split pane, within the screen.
    const int wanted = PanelElvalaszt->x() + 2 + m_engine->PageImageWidth() + 2 * ScrollBox1->frameWidth() +
                       kScrollBarWidth;
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    // The size set by resize excludes the title bar and borders, so their share is measured here
    // and counted against the screen area.
    const QSize frame = frameGeometry().size() - size();
    const int w = std::min(std::max(width(), wanted), available.width() - frame.width());
    const int h = std::min(height(), available.height() - frame.height());
    resize(w, h);
    const QSize outer = QSize(w, h) + frame;
    // QRect::right() is the last column inside, hence the + 1. The inner maximum keeps the upper
    // bound from falling below the lower one, which std::clamp requires, even if the window is
    // larger than the screen area.
    move(std::clamp(pos().x(), available.left(), std::max(available.right() + 1 - outer.width(), available.left())),
         std::clamp(pos().y(), available.top(), std::max(available.bottom() + 1 - outer.height(), available.top())));
}

// Moves the splitter by x, measured from its own left edge as mouse positions on it are. Released
// at 300 with the splitter at 10, it goes to 310, and the left pane becomes 300 wide.
void TFormFtPreview::SplitAt(int x)
{
    x += PanelElvalaszt->x();
    x = std::max(x, 10);
    x = std::min(x, width() - 50);
    // In a window narrower than 50 pixels the line before gives a negative place; this brings it
    // back to 0.
    x = std::clamp(x, 0, std::max(width(), 0));
    PanelBal->resize(std::max(x - 10, 0), PanelBal->height());
    PanelElvalaszt->move(x, PanelElvalaszt->y());
    LayoutBars();
    if (m_engine && !m_engine->PageImage.isNull()) {
        Image2->setPixmap(QPixmap::fromImage(m_engine->PageImage));
        Image2->resize(m_engine->PageImage.size());
    }
    // The right area starts where the left pane ends: with 300 columns shown on the left, the
    // right one begins at column 300 of the page, as far as its range allows.
    ScrollBox1->horizontalScrollBar()->setValue(PanelBal->width());
    ScrollBoxBal->horizontalScrollBar()->setValue(0);
}

// Serves the splitter and, as the application's filter, the key presses of the window. The
// application's filter sees a mouse release first and consumes it, so the splitter's own filter
// does not move it a second time.
bool TFormFtPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelElvalaszt && event->type() == QEvent::MouseButtonRelease) {
        const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
        RunGuarded([this, x] { SplitAt(x); });
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Qt also delivers a key press to the window's QWindow, which is no widget; the cast drops
        // that one, so a key is not handled twice. The window test leaves the keys of dialogs
        // opened from here to those dialogs.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            bool handled = false;
            RunGuarded([&] { handled = FormKeyDown(key->key(), key->modifiers()); });
            return handled;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true when the key has been used up and must not reach the focused widget. The open
// panels are asked first, because the same key means something else while one of them is shown.
bool TFormFtPreview::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (PanelEmail->isVisible()) {
        // The panel's boxes keep their editing keys; Enter sends except in the body.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !PanelEmail->Memo1->hasFocus()) {
            PanelEmail->BtnEmailOK->click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            PanelEmail->BtnEmailcancel->click();
            return true;
        }
        // All other keys go to the panel's boxes, so End or F7 cannot turn or search pages behind
        // it.
        return false;
    }
    switch (key) {
    case Qt::Key_F9: done(kResultOK); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (PanelPrint->isVisible() && StyleSettings.CrTab == 2) {
            // The open panel is a dialog of its own: Enter presses its default button.
            PrintPanelDefaultButton()->click();
            return true;
        }
        // CrTab decides what Enter does: 1 moves the focus on as Tab would, 2 accepts the window.
        // With other values the key goes on to the focused widget.
        if (StyleSettings.CrTab == 1) {
            focusNextChild();
            return true;
        }
        if (StyleSettings.CrTab == 2) {
            done(kResultOK);
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (PanelPrint->isVisible()) {
            BtnPrnCancel->click();
            return true;
        }
        if (m_engine)
            m_engine->Aborted = true;
        // The key is passed on although it was noticed: QDialog then handles Escape itself and
        // calls reject, which closes the window.
        return false;
    case Qt::Key_Home: BtnFirstClick(); return true;
    case Qt::Key_End: BtnLastClick(); return true;
    case Qt::Key_PageUp: BtnPriorClick(); return true;
    case Qt::Key_PageDown: BtnNextClick(); return true;
    case Qt::Key_Plus:
        // Only the plus and minus of the number pad zoom; those of the main keyboard go on to the
        // focused widget.
        if (!keypad)
            return false;
        BtnZoomPClick();
        return true;
    case Qt::Key_Minus:
        if (!keypad)
            return false;
        BtnZoomMClick();
        return true;
    case Qt::Key_F3: BtnTovabbClick(); return true;
    case Qt::Key_F7: BtnKeresClick(); return true;
    case Qt::Key_F4: BtnGotoClick(); return true;
    default: return false;
    }
}

// Runs the window until it is closed and returns its result. The fill does not run here but from
// Timer1 inside the window's event loop, so the window is on the screen while pages are added.
int TFormFtPreview::ShowModal(const std::function<void()>& fill)
{
    m_fill = fill;
    m_afterFill = nullptr;
    // A report is mailed whole: the button waits for the fill.
    BtnEmail->setEnabled(!fill);
    Timer1->start();
    const int result = exec();
    // A window closed within the first second leaves the timer running; stopping it keeps the fill
    // from starting after the caller has gone on.
    Timer1->stop();
    m_fill = nullptr;
    m_afterFill = nullptr;
    return result;
}

// Reached from Timer1 or earlier from WhenFilled, whichever is first. The test on m_filling is
// needed because a fill lets events run, and a click among them may lead here again.
void TFormFtPreview::RunFill()
{
    Timer1->stop();
    if (!m_fill || m_filling)
        return;
    m_filling = true;
    {
        // The guard resets the state even when the fill ends with an exception; otherwise print
        // and export would wait for ever. Its block closes before the waiting action runs, so that
        // action finds the fill ended.
        const auto ended = qScopeGuard([this] {
            m_filling = false;
            BtnEmail->setEnabled(true);
        });
        m_fill();
    }
    // Emptied before the call, so the action runs once and may itself leave a new one. It is
    // dropped when the report was aborted or the window has closed meanwhile.
    const auto action = std::exchange(m_afterFill, nullptr);
    if (action && !(m_engine && m_engine->Aborted) && isVisible())
        action();
}

// Runs the action at once when no fill is open. A fill that has not started is started now instead
// of after the rest of the second, and RunFill runs the action at its end; one already running has
// it noted for later.
void TFormFtPreview::WhenFilled(const std::function<void()>& action)
{
    // The fill is pending while its timer runs, and running while it draws.
    const bool pending = m_fill && Timer1->isActive();
    if (pending || m_filling) {
        // There is one place for a waiting action, so the last press counts: export and then print
        // during a fill leads to the print alone.
        m_afterFill = action;
        if (pending)
            RunFill();
        return;
    }
    action();
}

// The print panel.

void TFormFtPreview::BtnPrintClick()
{
    // This is only a hint to use e-mail; the panel opens regardless.
    if (!m_engine->ReportEmail.isEmpty())
        ShowMessage(QStringLiteral("E-Mail cím is adott, lehetőség szerint\r\nE-Mail -ben továbbitsa a dokumentumot!"));
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollTo(0);
    ScrollBar1->setValue(0);
    PanelTop->setVisible(false);
    PanelBottom->setVisible(false);
    ScrollBar1->setVisible(false);
    // This option takes the number of copies out of the operator's hands: the group is hidden and
    // the count fixed at 1.
    if (Argument(5) == u"/NOPLDDLG") {
        GroupBox2->setVisible(false);
        EditCopy->setValue(1);
    } else {
        GroupBox2->setVisible(true);
        if (CopiesAtOnce())
            EditCopy->setValue(1);
    }
    LayoutBars();
    PanelPrint->setVisible(true);
    PanelPrint->raise();
    // Each opening proposes the whole report, whatever range was stored: a report of 12 pages
    // shows 1 to 12.
    AllPagesRb->setText(QStringLiteral("Minden Lap"));
    AllPagesRb->setChecked(true);
    FromEdt->setValue(1);
    ToEdt->setValue(m_engine->PageCount());
    // The rules are called directly, because a radio button that was already checked sends no
    // signal and the boxes could keep a state that no longer fits.
    ModeRule();
    PageRangeRule();
    BtnPrnOK->setFocus();
    if (PrinterMissing())
        ShowMessage(MissingPrinterText());
}

void TFormFtPreview::ClosePrintPanel()
{
    PanelPrint->setVisible(false);
    PanelTop->setVisible(true);
    PanelBottom->setVisible(true);
    ScrollBar1->setVisible(true);
    Paneljobb->setEnabled(true);
    LayoutBars();
    FocusPage();
}

// Selects the queue and works out device pixels a millimetre from its page and the panel's
// percentages. A sheet 4200 pixels wide at 50 % gives 4200 / 210 * 50 / 100 = 10. False means the
// printer could not be asked and nothing may be printed.
bool TFormFtPreview::ComputePrinterScales()
{
    try {
        m_printer.SetPrinterIndex(cbPrinters->currentIndex());
        // The divisors 210 and 275 are for an upright page, so the page must be measured upright.
        // PrintGraphic turns it afterwards if the report is landscape.
        m_printer.SetLandscape(false);
        Print.PrintScaleX = m_printer.PageWidthPixels() / 210.0 * EditXszorzo->value() / 100.0;
        Print.PrintScaleY = m_printer.PageHeightPixels() / 275.0 * EditYszorzo->value() / 100.0;
    } catch (const std::exception& error) {
        // Printing at one pixel a millimetre would give an unreadable page.
        ShowMessage(QStringLiteral("A nyomtató nem kérdezhető le, a nyomtatás elmarad: ")
                    + QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

// Prints the chosen pages through the print queue and returns whether at least one copy went
// through. It needs the scales from ComputePrinterScales; a PrintFailed raised on the way is left
// to BtnPrnOKClick. A failure to set the orientation is shown and printing goes on.
bool TFormFtPreview::PrintGraphic()
{
    try {
        m_printer.SetLandscape(m_engine->Landscape);
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Hiba a nyomtató laptájolás beállitása közben"));
    }
    // A From box of 0 still starts at the first page.
    const int first = AllPagesRb->isChecked() ? 1 : std::max(FromEdt->value(), 1);
    const int last = AllPagesRb->isChecked() ? m_engine->PageCount() : ToEdt->value();
    m_printer.SetFileOutput(PreviewFolder(), BaseName(m_engine->PreviewDataFile.isEmpty()
                                                          ? Argument(1)
                                                          : m_engine->PreviewDataFile));
    const QString title = ExtractFileName(Argument(1));
    // The range is checked only if copies are wanted, so 0 copies end quietly with false, while an
    // empty range tells the operator why nothing is printed.
    if (EditCopy->value() > 0 && !HasPagesToPrint(*m_engine, first, last)) {
        ShowMessage(NothingToPrintText());
        return false;
    }
    // Each copy runs through the whole range, so two copies of pages 1 to 3 come out as 1, 2, 3,
    // 1, 2, 3.
    for (int copy = 0; copy < EditCopy->value(); ++copy)
        PrintPages(*m_engine, Print, m_printer, first, last, title, ShowMessage);
    return EditCopy->value() > 0;
}

bool TFormFtPreview::PrintCharacterMode()
{
    const int first = AllPagesRb->isChecked() ? 1 : std::max(FromEdt->value(), 1);
    const int last = AllPagesRb->isChecked() ? m_engine->PageCount() : ToEdt->value();
    if (!HasPagesToPrint(*m_engine, first, last)) {
        ShowMessage(NothingToPrintText());
        return false;
    }
    // Without a selected port the first entry of the list, PRN, is used.
    const QString port = Cbport->currentIndex() < 0 ? Cbport->itemText(0) : Cbport->currentText();
    PrintText(*m_engine, CharPrinterProfile::ForType(CBPrTipus->currentIndex()), Print.PrintLeftMargin,
              Print.PrintTopMargin, first, last, port);
    return true;
}

// Carries a confirmed print through: stores the panel, takes over margins and font scale, prints
// in the chosen mode, stamps a success and closes the panel. The missing printer is checked only
// in graphic mode, since character mode writes to a port.
void TFormFtPreview::BtnPrnOKClick()
{
    if (RbmodGr->isChecked() && PrinterMissing()) {
        // Nothing goes to a printer the operator did not choose.
        ShowMessage(MissingPrinterText());
        cbPrinters->setFocus();
        return;
    }
    GroupBox1->setVisible(true);
    GroupBox2->setVisible(true);
    BtnPrnSave->setVisible(false);
    BtnPrnOK->setVisible(true);
    // Stored before printing, so the choices are kept even if the print then fails or ends the
    // program.
    BtnPrnSaveClick();
    // Percentages of a page 210 mm wide and 280 mm high: the smallest value, 2, gives 4.2 mm on
    // the left and 5.6 mm at the top.
    Print.PrintLeftMargin = EditBalMargo->value() * 210 / 100.0;
    Print.PrintTopMargin = EditFelsoMargo->value() * 280 / 100.0;
    Print.PrintFontScale = EditFontsz->value() / 100.0;
    // From now on CurrentExportLayout uses these margins for exports too.
    m_printConfirmed = true;
    bool printed = false;
    if (RbmodGr->isChecked()) {
        if (ComputePrinterScales()) {
            try {
                printed = PrintGraphic();
            } catch (const PrintFailed&) {
                // In a batch run a failed print ends the program with an exit code. Otherwise
                // printed stays false and the panel closes without a stamp.
                if (PrintErrorEndsProgram(m_arguments))
                    EndProgramNow(kPrintNotDoneExitCode);
            }
        }
    } else {
        printed = PrintCharacterMode();
    }
    try {
        // Puts the printer back upright for whatever is printed next. A failure is ignored here,
        // since ComputePrinterScales sets it again before the next graphic print.
        m_printer.SetLandscape(false);
    } catch (const std::exception&) {
    }
    if (printed)
        StampPrintTime(PreviewFolder());
    ClosePrintPanel();
    // A print at once has no preview to return to: success closes the window with OK, and anything
    // else ends the program with the code for a print not done.
    if (PrintAtOnce()) {
        if (!printed)
            EndProgramNow(kPrintNotDoneExitCode);
        done(kResultOK);
    }
}

void TFormFtPreview::BtnPrnCancelClick()
{
    // A setup run only returns its result; PrinterSetup itself puts the panel and the bars back
    // after exec.
    if (m_setupRun) {
        done(kResultCancel);
        return;
    }
    GroupBox1->setVisible(true);
    GroupBox2->setVisible(true);
    BtnPrnSave->setVisible(false);
    BtnPrnOK->setVisible(true);
    ClosePrintPanel();
    if (PrintAtOnce())
        EndProgramNow(kPrintNotDoneExitCode);
}

// Shows the same window with nothing but the print panel, to store settings without printing. It
// swaps the print button for the store button, runs the window, and then restores the bars, the
// panel's place and the size for a later preview.
int TFormFtPreview::PrinterSetup(const QString& folder)
{
    PreviewTrace(QStringLiteral("FtPreview.PRINTER SETUP"));
    m_engine->PreviewFolder = folder;
    ScrollTo(0);
    ScrollBar1->setVisible(false);
    PanelTop->setVisible(false);
    PanelBottom->setVisible(false);
    // Must be set before exec: showEvent reads it to leave the window's size alone, and the store
    // and cancel buttons read it to close the window.
    m_setupRun = true;
    PanelPrint->setVisible(true);
    AllPagesRb->setText(QStringLiteral("Minden Lap"));
    AllPagesRb->setChecked(true);
    FromEdt->setValue(1);
    // Stands for an open end; the box itself holds at most 32000.
    ToEdt->setValue(99999);
    GroupBox1->setVisible(false);
    GroupBox2->setVisible(false);
    BtnPrnSave->setVisible(true);
    BtnPrnOK->setVisible(false);
    BtnPrnSave->setDefault(true);
    ModeRule();
    if (PrinterMissing())
        ShowMessage(MissingPrinterText());
    // The window sizes itself to the panel.
    resize(PanelPrint->width() + 24, PanelPrint->height() + 20);
    LayoutBars();
    // Centres the panel in the area that LayoutBars has just measured for the new window size.
    PanelPrint->move((Paneljobb->width() - PanelPrint->width()) / 2, 10);
    const int result = exec();
    // Cleared only after exec, because the window hides while exec is still running and hideEvent
    // must still see the setup run.
    m_setupRun = false;
    BtnPrnSave->setDefault(false);
    BtnPrnOK->setDefault(true);
    PanelTop->setVisible(true);
    PanelBottom->setVisible(true);
    ScrollBar1->setVisible(true);
    PanelPrint->setVisible(false);
    PanelPrint->move(12, PanelPrint->y());
    resize(800, 600);
    return result;
}

// The store button is visible only in a setup run, so its visibility tells which of the two Enter
// stands for.
QPushButton* TFormFtPreview::PrintPanelDefaultButton() const
{
    return BtnPrnSave->isVisible() ? BtnPrnSave : BtnPrnOK;
}

// A report path such as "lista.txt" as first argument gives true. No argument, the words FRMEDIT
// and PRINTERSETUP in exactly this spelling, and a file name containing ".xsd" in upper or lower
// case give false.
bool PrintErrorEndsProgram(const QStringList& arguments)
{
    // A batch run ends; the interactive designer keeps its unsaved edits.
    const QString first = arguments.value(1);
    return !first.isEmpty() && first != u"FRMEDIT" && first != u"PRINTERSETUP"
           && !ExtractFileName(first).toUpper().contains(QStringLiteral(".XSD"));
}

namespace {

// Passes the engine's calls on to the form and owns it, so the form lives as long as the engine's
// link. ProcessMessages is not overridden, so the base class goes on running the pending events.
class PreviewFormLink : public TPreviewWindowLink {
public:
    explicit PreviewFormLink(std::unique_ptr<TFormFtPreview> form) : m_form(std::move(form)) {}
    void SetPageCounter(const QString& text) override { m_form->Edit1->setText(text); }
    void SetStatus(const QString& text) override { m_form->Edit2->setText(text); }
    void UpdatePageButtons() override { m_form->UpdatePageButtons(); }
    void SetBusyCursor(bool busy) override
    {
        if (busy)
            m_form->setCursor(Qt::WaitCursor);
        else
            m_form->unsetCursor();
    }
    void PageImagesChanged(double lowest) override { m_form->PageImagesChanged(lowest); }
    void EmphasizeEmailButton() override { m_form->EmphasizeEmailButton(); }
    int ShowModal(const std::function<void()>& fill) override { return m_form->ShowModal(fill); }
    TFormFtPreview* Form() { return m_form.get(); }

private:
    std::unique_ptr<TFormFtPreview> m_form;
};

} // namespace

// Builds the pair in the one order their references allow: the form first, then the engine that
// takes it over inside the link, then Attach, which needs the finished engine. The pointer is
// noted before the move empties the unique_ptr.
std::unique_ptr<TFtPreview> CreatePreviewEngine(const QStringList& arguments, TPrinter& printer,
                                                TFormFtPreview** form)
{
    auto window = std::make_unique<TFormFtPreview>(arguments, printer);
    TFormFtPreview* shown = window.get();
    auto engine = std::make_unique<TFtPreview>(std::make_unique<PreviewFormLink>(std::move(window)));
    shown->Attach(*engine);
    // The caller may ask for the form as well. It gets a plain pointer that is valid only while
    // the returned engine lives and must not be deleted.
    if (form)
        *form = shown;
    return engine;
}

} // namespace karvo
