/*
 * Lets the user change the colours, the meaning of Enter and the printer, all held in the shared
 * StyleSettings. The constructor ties each colour button to its setting and sample in m_choices,
 * and ColorButtonClick and ShowSamples work from there. The first showing queues FormActivate,
 * which brings the controls in line with the settings. The choices go into StyleSettings at once;
 * the confirm and cancel handlers just set m_confirmed and close, and closeEvent writes the
 * settings if it is set.
 */
#include "cashbook/setup1.h"

#include "foundation/formcontrols.h"
#include "cashbook/reportlayout.h"
#include "foundation/atmeretez.h"
#include "foundation/stilus.h"
#include "platform/colors.h"
#include "platform/desktopprograms.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/printer.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFrame>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace karvo {

namespace {

constexpr int kHelpContext = 3550;

QLabel* PlaceSample(QWidget* parent, const char* name, const QString& caption, int top)
{
    QLabel* sample = PlaceLabel(parent, QString::fromLatin1(name), caption, 16, top, 160, 41);
    sample->setFrameShape(QFrame::Panel);
    sample->setFrameShadow(QFrame::Raised);
    sample->setAlignment(Qt::AlignCenter);
    return sample;
}

// The settings hold colours as signed numbers, while the colour helpers take unsigned ones. The
// casts keep the bits, so a stored -1 arrives as 4294967295.
void Paint(QWidget* widget, std::int32_t background, std::int32_t text)
{
    SetBackgroundColor(widget, static_cast<std::uint32_t>(background));
    SetTextColor(widget, static_cast<std::uint32_t>(text));
}

} // namespace

// The controls are created before the tables and lists that hold their pointers: m_choices needs
// the colour buttons and samples, and the tab order needs every button.
TSetup1::TSetup1(QWidget* parent) : TfrmSblMdiChild(parent)
{
    setObjectName(QStringLiteral("Setup1"));
    setWindowTitle(QStringLiteral("Beállitások"));
    resize(452, 352);
    setMinimumSize(452, 352);
    Panel1 = PlaceComponent<QFrame>(this, QStringLiteral("Panel1"), 0, 0, 452, 332);
    Panel1->setAutoFillBackground(true);
    QWidget* p = Panel1;

    PanelNormal = PlaceSample(p, "PanelNormal", QStringLiteral("Normál abalk"), 12);
    PanelSeged = PlaceSample(p, "PanelSeged", QStringLiteral("Segéd ablak"), 62);
    PanelUzeno = PlaceSample(p, "PanelUzeno", QStringLiteral("Üzenet ablak"), 112);
    auto colourButton = [p](const char* name, const QString& caption, int left, int top) {
        return PlaceButton(p, QString::fromLatin1(name), caption, left, top, 120);
    };
    ButtonNormal = colourButton("ButtonNormal", QStringLiteral("  Háttér szine"), 190, 20);
    ButtonNormalbetu = colourButton("ButtonNormalbetu", QStringLiteral("  Betű szine"), 316, 20);
    ButtonAblak = colourButton("ButtonAblak", QStringLiteral("  Háttér szine"), 190, 70);
    ButtonAblakBetu = colourButton("ButtonAblakBetu", QStringLiteral("Betű szine"), 316, 70);
    ButtonHiba = colourButton("ButtonHiba", QStringLiteral("  Háttér szine"), 190, 120);
    ButtonHibaBetu = colourButton("ButtonHibaBetu", QStringLiteral("  Betű szine"), 316, 120);
    TStyleSettings& s = StyleSettings;
    // Each row joins a button, the setting it changes, the sample that shows it, and whether it is
    // the text colour. The rows point straight into StyleSettings, so a choice changes the shared
    // value and not a copy. A new colour needs a row here and a larger m_choices.
    m_choices[0] = {ButtonNormal, &s.NormalColor, PanelNormal, false};
    m_choices[1] = {ButtonNormalbetu, &s.NormalTextColor, PanelNormal, true};
    m_choices[2] = {ButtonAblak, &s.WindowColor, PanelSeged, false};
    m_choices[3] = {ButtonAblakBetu, &s.WindowTextColor, PanelSeged, true};
    m_choices[4] = {ButtonHiba, &s.ErrorColor, PanelUzeno, false};
    m_choices[5] = {ButtonHibaBetu, &s.ErrorTextColor, PanelUzeno, true};
    for (const ColorChoice& choice : m_choices) {
        // The pointer is copied into a local so that the handler captures the button itself and
        // not the loop's reference.
        QPushButton* button = choice.button;
        connect(button, &QPushButton::clicked, this, Guarded([this, button] { ColorButtonClick(button); }));
    }

    GroupBox1 = PlaceComponent<QGroupBox>(p, QStringLiteral("GroupBox1"), 16, 164, 420, 56);
    GroupBox1->setTitle(QStringLiteral("Kezelési stilus"));
    PlaceLabel(GroupBox1, QStringLiteral("Label1"), QStringLiteral("ENTER gomb funkciója:"), 10, 26, 130);
    RbOK = PlaceComponent<QRadioButton>(GroupBox1, QStringLiteral("RbOK"), 150, 24, 90, 20);
    RbOK->setText(QStringLiteral("Rendben"));
    RbNext = PlaceComponent<QRadioButton>(GroupBox1, QStringLiteral("RbNext"), 260, 24, 140, 20);
    RbNext->setText(QStringLiteral("Következő mező"));
    // The clicked signal comes from the user, not from setChecked. FormActivate can therefore
    // check a button without writing CrTab.
    connect(RbOK, &QRadioButton::clicked, this, Guarded([this] { RbOKClick(); }));
    connect(RbNext, &QRadioButton::clicked, this, Guarded([this] { RbNextClick(); }));

    ButtonNyomtBeall = PlaceButton(p, QStringLiteral("ButtonNyomtBeall"), QStringLiteral("Nyom&tató beállitás"), 16,
                                   232, 160);
    connect(ButtonNyomtBeall, &QPushButton::clicked, this, Guarded([this] { ButtonNyomtBeallClick(); }));
    PlaceLabel(p, QStringLiteral("Label2"), QStringLiteral("A beállitások az ablakok"), 250, 230, 190);
    PlaceLabel(p, QStringLiteral("Label3"), QStringLiteral("következő megnyitásakor"), 250, 246, 190);
    PlaceLabel(p, QStringLiteral("Label4"), QStringLiteral("lépnek érvénybe."), 250, 262, 190);

    BtnOK = PlaceButton(p, QStringLiteral("BtnOK"), QStringLiteral("&Rendben"), 100, 292, 110, 28);
    BtnOK->setDefault(true);
    BtnCancel = PlaceButton(p, QStringLiteral("BtnCancel"), QStringLiteral("&Mégsem"), 240, 292, 110, 28);
    SetCancelButton(BtnCancel, true);
    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { BtnOKClick(); }));
    connect(BtnCancel, &QPushButton::clicked, this, Guarded([this] { BtnCancelClick(); }));

    StatusLine = PlaceLabel(this, QStringLiteral("StatusLine"), {}, 0, 332, 452, 20);
    StatusLine->setFrameShape(QFrame::Panel);
    StatusLine->setFrameShadow(QFrame::Sunken);

    // One list serves both the tab order and the hints. Its 11 controls are chained in 10 pairs,
    // each to the one before it, so the position in the list is the position in the tab order.
    const QList<QWidget*> order{ButtonNormal, ButtonNormalbetu, ButtonAblak, ButtonAblakBetu, ButtonHiba,
                                ButtonHibaBetu, RbOK, RbNext, ButtonNyomtBeall, BtnOK, BtnCancel};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    // Every hint of the dialog's controls goes to the status line.
    for (QWidget* control : order)
        control->installEventFilter(this);

    // FormShortCut may mark a key as handled or turn it into another one, so it has to see the key
    // before the focused control does.
    FormEvents::ShortCutFirst(this, [this](FormKey& key) { FormShortCut(key); });
    SetHelpContextAll(this, kHelpContext);
}

// Returns null for a button without a row. The result points into m_choices and is valid as long
// as the dialog.
const TSetup1::ColorChoice* TSetup1::ChoiceOf(const QPushButton* button) const
{
    for (const ColorChoice& choice : m_choices)
        if (choice.button == button)
            return &choice;
    return nullptr;
}

// The dialog's own panel takes the same colours as the PanelSeged sample, so a change of the
// window colour shows on the whole dialog too.
void TSetup1::ShowSamples()
{
    const TStyleSettings& s = StyleSettings;
    Paint(Panel1, s.WindowColor, s.WindowTextColor);
    Paint(PanelNormal, s.NormalColor, s.NormalTextColor);
    Paint(PanelSeged, s.WindowColor, s.WindowTextColor);
    Paint(PanelUzeno, s.ErrorColor, s.ErrorTextColor);
}

bool TSetup1::event(QEvent* event)
{
    const bool result = TfrmSblMdiChild::event(event);
    // Activated once, when it comes up as the active work window; a colour
    // dialog closing gives the focus back to its button.
    if (event->type() == QEvent::Show && !m_activated) {
        // Set at once and not in the timer's handler, so that a second show event before the timer
        // fires cannot queue another activation. The timer is bound to the dialog and dies with
        // it.
        m_activated = true;
        // Once the window is up, so the focus lands in it.
        QTimer::singleShot(0, this, Guarded([this] { FormActivate(); }));
    }
    return result;
}

void TSetup1::FormActivate()
{
    ShowSamples();
    ButtonNormal->setFocus();
    // Just the value 1 means that Enter moves on, and then F9 is named on the button as the key
    // that confirms. Other values, such as 0 or 2, show RbOK and are left unchanged in the
    // settings.
    if (StyleSettings.CrTab == 1) {
        BtnOK->setText(QStringLiteral(" F9 &Rendben"));
        RbNext->setChecked(true);
    } else {
        RbOK->setChecked(true);
    }
}

// While the colour dialog is open, the button's first character is a star, which for most captions
// replaces a leading blank: "  Betű szine" becomes "* Betű szine".
void TSetup1::ColorButtonClick(QPushButton* button)
{
    const ColorChoice* choice = ChoiceOf(button);
    if (!choice)
        return;
    const QString caption = button->text();
    QString marked = caption;
    if (!marked.isEmpty())
        marked[0] = u'*';
    button->setText(marked);
    QColorDialog dialog(ColorFromStored(static_cast<std::uint32_t>(*choice->setting), palette()), this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // The caption is restored before the answer is looked at, so it comes back after a cancel as
    // well.
    button->setText(caption);
    if (confirmed) {
        *choice->setting = static_cast<std::int32_t>(StoredFromColor(dialog.selectedColor()));
        ShowSamples();
    }
    button->setFocus();
}

// The change applies to this dialog immediately, because FormShortCut reads CrTab at each key
// press.
void TSetup1::RbOKClick() { StyleSettings.CrTab = 2; }

void TSetup1::RbNextClick() { StyleSettings.CrTab = 1; }

void TSetup1::ButtonNyomtBeallClick()
{
    const TPrinter printer;
    const QStringList printers = printer.Printers();
    int current = StyleSettings.PrinterIndex;
    // A saved index can point past the list when printers were removed: index 4 with 3 printers
    // falls back to the current printer, and to the first one if that is negative.
    if (current < 0 || current >= printers.size())
        current = printer.PrinterIndex() < 0 ? 0 : printer.PrinterIndex();
    bool chosen = false;
    // The list is not editable, so the name comes from printers and can be turned back into its
    // index. A cancel leaves the saved index alone.
    const QString name = QInputDialog::getItem(this, QStringLiteral("Nyomtató beállítás"), QStringLiteral("Nyomtató:"),
                                               printers, current, false, &chosen);
    if (chosen)
        StyleSettings.PrinterIndex = static_cast<int>(printers.indexOf(name));
}

void TSetup1::BtnOKClick()
{
    // F9 and Enter arrive here with the focus still in another control, so it is moved as a click
    // would move it. The flag must be set before close, because closeEvent reads it.
    BtnOK->setFocus();
    m_confirmed = true;
    close();
}

void TSetup1::BtnCancelClick()
{
    m_confirmed = false;
    close();
}

// Every way of closing ends here. The window's own close button leaves m_confirmed false, so the
// settings file is not written.
void TSetup1::closeEvent(QCloseEvent* event)
{
    if (m_confirmed)
        WriteStyleSettings();
    TfrmSblMdiChild::closeEvent(event);
}

void TSetup1::FormShortCut(FormKey& key)
{
    // Keys with Shift, Ctrl or Alt are left to others. The keypad modifier is let through because
    // the keypad's Enter carries it.
    if (key.modifiers != Qt::NoModifier && key.modifiers != Qt::KeypadModifier)
        return;
    switch (key.key) {
    case Qt::Key_F9:
        key.handled = true;
        BtnOKClick();
        break;
    case Qt::Key_F10:
        key.handled = true;
        StartCalculator();
        break;
    case Qt::Key_F11:
        key.handled = true;
        StartCalendar();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key turned into Tab is not marked as handled, since it still has to reach the focus
        // handling. In the other mode Enter is used up here, so the focused button does not get it
        // as well.
        if (StyleSettings.CrTab == 1) {
            key.key = Qt::Key_Tab; // the focus moves on
        } else {
            key.handled = true;
            BtnOKClick();
        }
        break;
    default:
        break;
    }
}

bool TSetup1::eventFilter(QObject* watched, QEvent* event)
{
    // This is the mouse pointer entering a control, not the Enter key. A control without a hint
    // clears the line, and the event still goes on to the base class.
    if (event->type() == QEvent::Enter)
        if (auto* control = qobject_cast<QWidget*>(watched))
            StatusLine->setText(control->toolTip());
    return TfrmSblMdiChild::eventFilter(watched, event);
}

} // namespace karvo
