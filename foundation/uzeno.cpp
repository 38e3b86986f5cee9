#include "foundation/uzeno.h"

#include "platform/colors.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/keyboard.h"
#include "platform/pascalfmt.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace karvo {

// --- Message boxes ---------------------------------------------------------

int MessageBoxKind(const QString& text, int kind, int code)
{
    MessageBoxRequest request;
    request.text = text;
    switch (kind) {
    case kMsgError:
        request.caption = code == 0 ? QStringLiteral("HIBA!")
                                    : QStringLiteral("HIBA(%1)!").arg(code);
        request.icon = DialogIcon::Error;
        break;
    case kMsgWarning:
        request.caption = QStringLiteral("FIGYELEM!");
        request.icon = DialogIcon::Warning;
        break;
    case kMsgQuestion:
        request.caption = QStringLiteral("FIGYELEM!");
        request.icon = DialogIcon::Warning;
        request.buttons = YesButton | NoAnswerButton;
        request.defaultButton = NoAnswerButton;
        return ShowMessageBox(request) == YesButton ? kAnswerYes : kAnswerNo;
    default:
        return kAnswerNone;
    }
    ShowMessageBox(request);
    return kAnswerNone;
}

void ShowMessageKind(const QString& text, int kind, int code)
{
    MessageBoxKind(text, kind, code);
}

void ShowErrorBox(const QString& text, const QString& caption)
{
    ShowMessageBox({caption, text, DialogIcon::Error, OkButton, OkButton});
}

bool AskAfterError(const QString& text, const QString& caption)
{
    return ShowMessageBox({caption, text, DialogIcon::Error, YesButton | NoAnswerButton, YesButton}) == YesButton;
}

void ShowPlainMessage(const QString& text)
{
    ShowMessageBox({QCoreApplication::applicationName(), text, DialogIcon::None, OkButton, OkButton});
}

// --- Busy state ------------------------------------------------------------

namespace {

// The screen cursor: one setting for the whole application.
void SetScreenCursor(bool busy)
{
    if (busy) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

// Whether the busy state keeps something on the object under that name.
// Looking at the dynamic names alone spares the search through every
// declared property of the class that property() makes first.
bool Keeps(const QObject* object, const char* name)
{
    const QList<QByteArray> names = object->dynamicPropertyNames();
    return std::any_of(names.cbegin(), names.cend(), [name](const QByteArray& kept) { return kept == name; });
}

// The hourglass on a control, and back to the control's own cursor (an edit
// keeps its I-beam). Qt widgets set their own cursor in their constructors,
// so that cursor is kept aside while the control is busy. It stays kept
// after busy goes off (each property change sends an event, and forms go
// busy for every record); it counts while the control shows the hourglass.
void SetControlCursor(QWidget* control, bool busy)
{
    static const char* const kOwnCursor = "karvoOwnCursor";
    const bool ownCursor = control->testAttribute(Qt::WA_SetCursor);
    const bool hourglass = ownCursor && control->cursor().shape() == Qt::WaitCursor;
    if (busy) {
        if (!ownCursor) {
            // None of its own now: an older kept one no longer holds.
            if (Keeps(control, kOwnCursor))
                control->setProperty(kOwnCursor, QVariant());
        } else if (!hourglass) {
            const int shape = int(control->cursor().shape());
            if (!Keeps(control, kOwnCursor) || control->property(kOwnCursor).toInt() != shape)
                control->setProperty(kOwnCursor, shape);
        }
        control->setCursor(Qt::WaitCursor);
        return;
    }
    // Not busy, or given another cursor by the program meanwhile: left so.
    if (!hourglass)
        return;
    if (Keeps(control, kOwnCursor))
        control->setCursor(Qt::CursorShape(control->property(kOwnCursor).toInt()));
    else
        control->unsetCursor();
}

// The menu components a form owns: its menu bar and its popup menus (menus
// that hang in no menu bar or menu).
QList<QWidget*> OwnedMenus(QWidget* form)
{
    QList<QWidget*> menus;
    for (QObject* child : form->children()) {
        if (auto* bar = qobject_cast<QMenuBar*>(child)) {
            menus << bar;
        } else if (auto* popup = qobject_cast<QMenu*>(child)) {
            if (popup->menuAction()->associatedObjects().isEmpty())
                menus << popup;
        }
    }
    return menus;
}

// The enabled state a control or a top-level menu item had of its own when
// busy went on, kept on it until busy goes off. A second busy-on keeps the
// first state; busy-off gives it back, so what a form disabled on purpose
// stays disabled.
const char* const kEnabledBeforeBusy = "karvoEnabledBeforeBusy";

template <class Item>
void KeepEnabledState(Item* item, bool ownEnabled)
{
    if (!Keeps(item, kEnabledBeforeBusy))
        item->setProperty(kEnabledBeforeBusy, ownEnabled);
}

// The kept state, forgotten; a control busy never reached keeps its state.
template <class Item>
void RestoreEnabledState(Item* item)
{
    if (!Keeps(item, kEnabledBeforeBusy))
        return;
    const bool kept = item->property(kEnabledBeforeBusy).toBool();
    item->setProperty(kEnabledBeforeBusy, QVariant());
    item->setEnabled(kept);
}

void SetControlBusy(QWidget* control, bool busy)
{
    if (busy) {
        KeepEnabledState(control, !control->testAttribute(Qt::WA_ForceDisabled));
        control->setEnabled(false);
    } else {
        RestoreEnabledState(control);
    }
}

void SetMenuItemsBusy(QWidget* menu, bool busy)
{
    for (QAction* item : menu->actions()) {
        if (busy) {
            KeepEnabledState(item, item->isEnabled());
            item->setEnabled(false);
        } else {
            RestoreEnabledState(item);
        }
    }
}

} // namespace

void EnableMenuItems(QWidget* menu, bool disable)
{
    if (!menu)
        return;
    for (QAction* item : menu->actions())
        item->setEnabled(!disable);
}

void SetBusy(QWidget* control, bool busy)
{
    if (!control)
        return;
    for (QWidget* child : OwnControls(control)) {
        // A control hidden on purpose shows nothing of the busy state, and
        // each control costs its events: it is left out going busy. Going
        // back still restores what a control kept when it was shown.
        if (busy && child->isHidden())
            continue;
        if (IsPanel(child) || IsScrollBox(child) || IsGroupBox(child))
            SetBusy(child, busy);
        SetControlCursor(child, busy);
    }
    if (IsForm(control)) {
        SetScreenCursor(busy);
        for (QWidget* menu : OwnedMenus(control))
            SetMenuItemsBusy(menu, busy);
    } else {
        SetControlBusy(control, busy);
        SetScreenCursor(false);
    }
    SetControlCursor(control, busy);
    control->repaint();
}

// --- Starting programs -----------------------------------------------------

QString ResolveCommandProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    auto executable = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    if (program.contains(kPathSeparator)) {
        QString candidate = ResolvePath(ExpandFileName(program));
        if (executable(candidate))
            return candidate;
        if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
            candidate = ResolvePath(ExpandFileName(program.chopped(4)));
            if (executable(candidate))
                return candidate;
        }
        return {};
    }
    const QString sibling = FindSiblingProgram(program);
    if (!sibling.isEmpty())
        return sibling;
    QStringList names{program};
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        names.prepend(program.chopped(4));
    return FindFirstOnPath(names);
}

namespace {

struct MinimisedWindow {
    QPointer<QWidget> window;
    Qt::WindowStates state;
};

// "Minimise the application": every visible top-level window.
std::vector<MinimisedWindow> MinimiseApplication()
{
    std::vector<MinimisedWindow> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip ||
            window->windowType() == Qt::Popup)
            continue;
        windows.push_back({window, window->windowState()});
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
    }
    return windows;
}

void RestoreApplication(const std::vector<MinimisedWindow>& windows, QWidget* active, AfterRun after)
{
    for (const MinimisedWindow& w : windows) {
        if (w.window)
            w.window->setWindowState(w.state);
    }
    if (after == AfterRun::RestoreAndActivate && active) {
        active->show();
        active->raise();
        active->activateWindow();
    }
}

} // namespace

bool RunAndWait(const QString& commandLine, AfterRun after)
{
    QStringList words = SplitCommandLine(commandLine);
    if (words.isEmpty())
        return false;
    const QString program = ResolveCommandProgram(words.takeFirst());
    if (program.isEmpty())
        return false;
    // Restored, the program's control that had the keyboard takes it again.
    const KeyboardComesBack back;
    QPointer<QWidget> active = QApplication::activeWindow();
    const auto windows = MinimiseApplication();
    const int exitCode = RunProgramAndWait(program, words, WaitMode::Block);
    RestoreApplication(windows, active, after);
    return exitCode == 0;
}

bool RunProgramMinimised(const QString& program, const QStringList& arguments, AfterRun after,
                         const QString& workingFolder)
{
    return RunProgramMinimisedToEnd(program, arguments, {}, after, workingFolder).started;
}

ProgramRun RunProgramMinimisedToEnd(const QString& program, const QStringList& arguments,
                                    const QString& standardInputFile, AfterRun after, const QString& workingFolder)
{
    const KeyboardComesBack back;
    QPointer<QWidget> active = QApplication::activeWindow();
    const auto windows = MinimiseApplication();
    const ProgramRun run = RunProgramToEnd(program, arguments, WaitMode::Block, workingFolder, standardInputFile);
    RestoreApplication(windows, active, after);
    return run;
}

// --- Progress window -------------------------------------------------------

TprogressDisplay::TprogressDisplay(QWidget* ownerForm) : m_owner(ownerForm) {}

TprogressDisplay::~TprogressDisplay()
{
    FreePanel();
}

void TprogressDisplay::AddStep(const QString& caption)
{
    m_steps << caption;
}

QLabel* TprogressDisplay::StepLabel(int index) const
{
    if (index < 0 || index >= int(m_labels.size()))
        return nullptr;
    return m_labels[size_t(index)];
}

void TprogressDisplay::FreePanel()
{
    m_labels.clear();
    delete m_title.data();
    delete m_panel.data(); // gone already when the owner form was freed first
    m_visible = false;
}

void TprogressDisplay::Colour(int index, std::uint32_t color)
{
    if (QLabel* label = StepLabel(index)) {
        SetTextColor(label, color);
        label->repaint();
    }
}

void TprogressDisplay::Show()
{
    FreePanel();
    if (!m_owner)
        return;
    auto* panel = new QFrame(m_owner);
    panel->hide();
    panel->setObjectName(QStringLiteral("pnlProgress"));
    panel->setFrameStyle(QFrame::Box | QFrame::Raised); // raised outside, lowered inside
    panel->setAutoFillBackground(true);
    m_panel = panel;

    QFont font(FontName);
    font.setPointSize(FontSize);
    auto makeLabel = [&](const QString& name, const QString& text) {
        auto* label = new QLabel(panel);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return label;
    };

    QFont titleFont = font;
    titleFont.setBold(true);
    QLabel* title = makeLabel(QStringLiteral("lblCaption"), Title);
    title->setFont(titleFont);
    SetTextColor(title, TitleColor);
    title->adjustSize();
    title->move(0, 8);
    m_title = title;

    const int y0 = title->y() + title->height() + 12;
    QLabel* last = title;
    int widest = title->width();
    for (int i = 0; i < m_steps.size(); ++i) {
        QLabel* label = makeLabel(QStringLiteral("lbl%1").arg(i), m_steps[i]);
        label->setFont(font);
        SetTextColor(label, StepColor);
        label->adjustSize();
        label->move(0, (label->height() + 2) * i + y0);
        m_labels.emplace_back(label);
        widest = std::max(widest, label->width());
        last = label;
    }
    const int width = widest + 24;
    const int height = last->y() + last->height() + 8;
    const QSize client = m_owner->size();
    panel->setGeometry((client.width() - width) / 2, (client.height() - height) / 2, width, height);

    panel->show();
    panel->raise();
    panel->repaint();
    title->move((width - title->width()) / 2, title->y());
    for (const QPointer<QLabel>& label : m_labels)
        label->move((width - label->width()) / 2, label->y());
    m_visible = true;

    if (!m_steps.isEmpty())
        Colour(0, CurrentColor);
    m_owner->repaint();
}

void TprogressDisplay::NextStep()
{
    if (m_currentStep >= int(m_steps.size()))
        return;
    Colour(m_currentStep, DoneColor);
    if (m_currentStep + 1 < int(m_steps.size()))
        Colour(m_currentStep + 1, CurrentColor);
    ++m_currentStep;
}

// --- Text operations -------------------------------------------------------

QString LeftPad(const QString& text, int width, QChar fill)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), fill) + text;
}

QString ZeroPad(int width, std::int64_t value)
{
    return LeftPad(QString::number(value), width, u'0');
}

namespace {

// The run time's Trim: every character up to the blank goes at both ends.
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

bool AllDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
}

const QChar kDateSeparator = u'.';

} // namespace

QString StripDateSeparators(const QString& text)
{
    static const QString separators = QStringLiteral("./\\-_,:; ");
    QString result;
    for (const QChar c : TrimBlanks(text)) {
        if (c != kDateSeparator && !separators.contains(c))
            result += c;
    }
    return result;
}

QString NormalizeDateText(const QString& text)
{
    const QString stripped = StripDateSeparators(text);
    if (stripped.size() == 8)
        return stripped.left(4) + kDateSeparator + stripped.mid(4, 2) + kDateSeparator +
               stripped.mid(6, 2);
    if (stripped.size() > 8)
        return stripped;
    return {};
}

QString DateToDigits(TDateTime date)
{
    return StripDateSeparators(DateToStr(date));
}

TDateTime DateTextToDate(const QString& text)
{
    const QString normal = NormalizeDateText(text);
    const QString year = normal.mid(0, 4);
    const QString month = normal.mid(5, 2);
    const QString day = normal.mid(8, 2);
    TDateTime date = 0;
    if (AllDigits(year) && AllDigits(month) && AllDigits(day) &&
        TryEncodeDate(year.toInt(), month.toInt(), day.toInt(), date))
        return date;
    return Now();
}

QString AddTrailingBackslash(const QString& text)
{
    return AddTrailingSeparator(TrimBlanks(text));
}

QString FormatThousands(double amount)
{
    QString text = PascalStr(amount, 14, 2).trimmed();
    int digits = 0;
    while (digits < text.size() && text[digits].isDigit())
        ++digits;
    for (int i = digits - 3; i > 0; i -= 3)
        text.insert(i, u' ');
    return text;
}

double RoundToFiller(double amount)
{
    const double rounded = std::round(amount * 100) / 100;
    return rounded == 0 ? 0.0 : rounded; // never a negative zero
}

} // namespace karvo
