/*
 * Fits a window laid out for an 800 pixel wide screen to the real one, then brings back its last
 * position and size and keeps them when it is destroyed. SetupForm and SetupFormOwnColours run the
 * same pass: ScaleControl recurses through the controls, RestorePlacement reads the geometry file
 * and registers the form, and translation and caption fitting follow. Registering swaps the form's
 * event handlers for ones that chain to the old ones, answer F1 and save the geometry. The
 * register, keyed by object name, also tells the help functions which file belongs to which form.
 * The last part hides the program's windows when one is minimised and brings them back.
 */
#include "foundation/atmeretez.h"

#include "foundation/formprepsettings.h"
#include "foundation/tobbnyelv.h"
#include "foundation/txtiorutin.h"
#include "platform/codec1250.h"
#include "platform/colors.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/exitservice.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/help.h"
#include "platform/numconv.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/winver.h"

#include <QAbstractButton>
#include <QEvent>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace karvo {

namespace {

// Outside the designer the entry that brings the register to this size ends the program, so at
// most 99 forms can be registered at once.
constexpr int kRegisterLimit = 100;
constexpr int kMinimiseHandles = 51;
constexpr int kMinimiseForms = 52;

// Set by Prepare for the whole recursive pass and left as it is afterwards, so a later direct
// ScaleControl call colours or not as the last Prepare did.
bool g_colouring = false;
// Set when ScaleOne reaches a form, before its children; ScaleFont reads it for every control
// below.
double g_pixelRatio = 1.0;
// Empty until RestorePlacement finds the application's help page; from then on the fallback for
// forms whose own help file is not there.
QString g_programHelpFile;
// A QPointer, so it turns null by itself when the main window is deleted; MinimizeAllForms then
// picks another window to stand for it.
QPointer<QWidget> g_mainForm;

// What a form had before RegisterForm replaced its handlers. The object name is the only key, so
// it must not change while the form is registered.
struct RegisteredForm {
    QString name;
    FormEvents::FormHandler previousDestroy;
    // Filled outside the designer only; the designer's forms keep their own key-down handler.
    FormEvents::KeyHandler previousKeyDown;
    QString helpFile;
    QRect restoredBounds; // the designer writes these when maximised at the end
};
std::vector<RegisteredForm>& Register()
{
    static std::vector<RegisteredForm> forms;
    return forms;
}

// The pointer leads into the vector and is good only until the next form is registered or removed;
// code that runs foreign handlers in between has to copy the entry.
RegisteredForm* FindRegistered(const QString& name)
{
    for (RegisteredForm& entry : Register())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

int RoundInt(double value) { return static_cast<int>(RoundHalfEven(value)); }

QScreen* Screen()
{
    return QGuiApplication::primaryScreen();
}
// Without a screen the 800 by 600 fallback gives a scale factor of exactly 1.
QSize ScreenSize()
{
    QScreen* screen = Screen();
    return screen ? screen->geometry().size() : QSize(800, 600);
}

// The system's containers: form, panel, scroll box, page control, group box
// (and radio group), tool bar.
bool IsPageControl(const QWidget* w) { return qobject_cast<const QTabWidget*>(w) != nullptr; }
bool IsToolBar(const QWidget* w) { return qobject_cast<const QToolBar*>(w) != nullptr; }
// Both tests are needed: the kind marks the control as an image, the cast makes sure it is a
// label. ScaleControl leaves such a control wholly untouched, size included.
bool IsImage(const QWidget* w) { return KindOf(w) == ControlKind::Image && qobject_cast<const QLabel*>(w); }

// Child widgets in Qt do not paint their Window colour by themselves, so the palette change would
// not show without the auto-fill. A stored value that gives no valid colour leaves the control as
// it was.
void SetBackground(QWidget* w, std::uint32_t stored)
{
    const QColor colour = ColorFromStored(stored, w->palette());
    if (!colour.isValid())
        return;
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

// The role depends on the control: push buttons draw their caption with ButtonText, labels with
// WindowText. For WindowText the Text role is kept in step.
void SetFontColour(QWidget* w, QPalette::ColorRole role, std::uint32_t stored)
{
    const QColor colour = ColorFromStored(stored, w->palette());
    if (!colour.isValid())
        return;
    QPalette palette = w->palette();
    palette.setColor(role, colour);
    if (role == QPalette::WindowText)
        palette.setColor(QPalette::Text, colour);
    w->setPalette(palette);
}

// Scales the point size, or the pixel size where the font was set in pixels (pointSize() is then
// -1). A font factor in the settings goes before `f`. Each step rounds on its own: 8 points at
// 1.28 give 10.24, so 10, and the pixel ratio is applied to that 10. The floor of 1 is there
// because Qt refuses sizes of 0 or less.
void ScaleFont(QWidget* w, double f)
{
    const FormPrepSettings& settings = CurrentFormPrepSettings();
    const double factor = settings.fontFactor > 0 ? settings.fontFactor : f;
    // The designer's entry without colours has no pixel-ratio step.
    const bool withRatio = !IsDesigner() || g_colouring;
    QFont font = w->font();
    if (font.pointSize() > 0) {
        int size = RoundInt(font.pointSize() * factor);
        if (withRatio)
            size = RoundInt(size * g_pixelRatio);
        font.setPointSize(qMax(1, size));
    } else {
        int size = RoundInt(font.pixelSize() * factor);
        if (withRatio)
            size = RoundInt(size * g_pixelRatio);
        font.setPixelSize(qMax(1, size));
    }
    w->setFont(font);
}

// All four values are read before the first change, since moving or resizing would alter what the
// later reads return.
void ScaleGeometry(QWidget* w, double f)
{
    const int top = RoundInt(w->y() * f);
    const int left = RoundInt(w->x() * f);
    const int height = RoundInt(w->height() * f);
    const int width = RoundInt(w->width() * f);
    // For a window x() and y() include the frame, as move() does, while setGeometry() places the
    // area inside it; using that here would shift the window by its frame.
    if (w->isWindow()) {
        w->move(left, top);
        w->resize(width, height);
    } else {
        w->setGeometry(left, top, width, height);
    }
}

// Auto-size: the client area just holds the controls that are not hidden.
void ApplyAutoSize(QWidget* w)
{
    int right = 0;
    int bottom = 0;
    bool any = false;
    for (QWidget* child : OwnControls(w)) {
        // isHidden() is true only for a control hidden explicitly, so this also works while the
        // form itself has not been shown yet, when isVisible() would be false for all of them.
        if (child->isHidden())
            continue;
        any = true;
        // right() is the last pixel inside, hence the 1: a control at 10 with width 50 has right()
        // 59 and needs 60 pixels.
        right = qMax(right, child->geometry().right() + 1);
        bottom = qMax(bottom, child->geometry().bottom() + 1);
    }
    // With nothing to hold, the size stays instead of collapsing to zero.
    if (any)
        w->resize(right, bottom);
}

// The form is looked up at the click, not when the button is connected, because buttons are scaled
// before their form is registered. A click in an unregistered form does nothing.
void HelpButtonClick(QWidget* button)
{
    QWidget* form = FormOf(button);
    const RegisteredForm* entry = form ? FindRegistered(form->objectName()) : nullptr;
    // A button without a context of its own opens its form's topic.
    if (entry)
        ShowHelpTopic(entry->helpFile, HelpContext(button) != 0 ? HelpContext(button) : HelpContext(form));
}

// Windows 6.0 and later: the form's font becomes "Segoe UI" one point larger,
// or "Tahoma" at the previous size where that font is not there.
void ApplyModernFormFont(QWidget* form)
{
    if (kWindowsMajorVersion <= 5)
        return;
    QFont font = form->font();
    // Keeps a form that already has this font from growing by another point.
    if (font.family().compare(QStringLiteral("Segoe UI"), Qt::CaseInsensitive) == 0)
        return;
    const QFont previous = font;
    font.setFamily(QStringLiteral("Segoe UI"));
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 1);
    else
        font.setPixelSize(font.pixelSize() + 1);
    // QFont only repeats the family asked for; QFontInfo tells which one was really matched. On a
    // mismatch the copy taken before undoes the extra point as well, so 8 points become 9 in Segoe
    // UI but stay 8 in Tahoma.
    if (QFontInfo(font).family().compare(QStringLiteral("Segoe UI"), Qt::CaseInsensitive) != 0) {
        font = previous;
        font.setFamily(QStringLiteral("Tahoma"));
    }
    form->setFont(font);
    // The frame extension of the desktop window manager: no such library here.
}

void ScaleChildrenLastToFirst(QWidget* parent, std::uint32_t background, std::uint32_t text)
{
    const QList<QWidget*> children = OwnControls(parent);
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        ScaleControl(children[i], background, text);
}

// Scales the children before the control itself, and the order matters for fonts: a child without
// a font of its own inherits its parent's, so with the parent first an 8 point font at 1.28 would
// reach the child as 10 and be scaled again to 13. Geometry is relative to the parent, so each
// level takes the same factor once. Auto-size is switched off for the duration and applied at the
// end to the children's new places.
void ScaleOne(QWidget* control, std::uint32_t background, std::uint32_t text, double f)
{
    const bool form = IsForm(control);
    bool autoSize = false;
    // Containers first.
    if (form) {
        autoSize = AutoSize(control);
        SetAutoSize(control, false);
        if (g_colouring)
            SetBackground(control, background);
        // Has to stand before the children are scaled, as their fonts use it.
        g_pixelRatio = 96.0 / kScreenPixelsPerInch;
        ScaleChildrenLastToFirst(control, background, text);
    } else if (IsPanel(control) || IsScrollBox(control)) {
        autoSize = AutoSize(control);
        SetAutoSize(control, false);
        if (g_colouring)
            SetBackground(control, background);
        ScaleChildrenLastToFirst(control, background, text);
        // A fixed-size content area grows with its controls, so they stay reachable.
        if (auto* area = qobject_cast<QScrollArea*>(control); area && area->widget() && !area->widgetResizable())
            area->widget()->resize(RoundInt(area->widget()->width() * f), RoundInt(area->widget()->height() * f));
    } else if (auto* pages = qobject_cast<QTabWidget*>(control)) {
        // The pages themselves are not scaled, only what lies on them; the tab widget gives its
        // pages their size.
        for (int i = 0; i < pages->count(); ++i)
            ScaleChildrenLastToFirst(pages->widget(i), background, text);
    } else if (IsGroupBox(control)) {
        if (g_colouring)
            SetBackground(control, background);
        ScaleChildrenLastToFirst(control, background, text);
    } else if (IsToolBar(control)) {
        if (IsDesigner())
            return; // the designer leaves tool bars as they are
        ScaleChildrenLastToFirst(control, background, text);
    }

    ScaleGeometry(control, f);
    ScaleFont(control, f);

    if (g_colouring) {
        // Push buttons take a fixed stored colour and ignore `text`, which goes to labels only.
        if (qobject_cast<QPushButton*>(control))
            SetFontColour(control, QPalette::ButtonText, 0x80000012);
        else if (qobject_cast<QLabel*>(control)) {
            SetBackground(control, background);
            SetFontColour(control, QPalette::WindowText, text);
        }
    }

    if (!IsDesigner() && KindOf(control) == ControlKind::BitButton &&
        BitButtonKindOf(control) == BitButtonKind::Help) {
        // Changing the kind also keeps the connection single: a second pass over the button no
        // longer finds a Help button here.
        SetBitButtonKind(control, BitButtonKind::Custom);
        auto* button = static_cast<QAbstractButton*>(control);
        // The button is the context object too, so the connection, and the pointer captured in it,
        // end with the button.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [button] { HelpButtonClick(button); });
    }

    if (form) {
        // From here the children have their final places, so an auto-sized form ends with the size
        // its controls need, not with its own scaled size.
        SetAutoSize(control, autoSize);
        if (autoSize)
            ApplyAutoSize(control);
        if (!IsDesigner())
            ApplyModernFormFont(control);
    } else if (IsPanel(control) || IsScrollBox(control)) {
        SetAutoSize(control, autoSize);
        if (autoSize)
            ApplyAutoSize(control);
    }
}

// Tells which controls count with their own rectangle only. A scroll box does, because content
// beyond its edge can be scrolled to and must not widen the form.
bool IsLeafForExtent(const QWidget* w)
{
    if (IsScrollBox(w))
        return true;
    // Asked before the container test below, so an edit control that also passes as a panel is
    // still a leaf and its inner widgets are not measured.
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
        qobject_cast<const QTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    return !(IsPanel(w) || IsGroupBox(w) || IsPageControl(w) || IsToolBar(w));
}

QList<QWidget*> ExtentChildren(QWidget* w)
{
    if (auto* pages = qobject_cast<QTabWidget*>(w)) {
        QList<QWidget*> list;
        for (int i = 0; i < pages->count(); ++i)
            list << pages->widget(i);
        return list;
    }
    return OwnControls(w);
}

// The width and height needed to show everything inside, in the parent's coordinates. A panel at
// 20, 100 wide, with a control at 90 that is 40 wide, needs max(100, 130) + 20 = 150. The form's
// own position is left out, as its content is measured from its own corner.
QSize ContentExtent(QWidget* w, bool isForm)
{
    if (!isForm && IsLeafForExtent(w))
        return {std::abs(w->x()) + w->width(), std::abs(w->y()) + w->height()};
    int width = w->width();
    int height = w->height();
    for (QWidget* child : ExtentChildren(w)) {
        const QSize extent = ContentExtent(child, false);
        width = qMax(width, extent.width());
        height = qMax(height, extent.height());
    }
    if (!isForm) {
        width = std::abs(width + w->x());
        height = std::abs(height + w->y());
    }
    return {width, height};
}

// The five lines of a geometry file; stops at the first line that is not a
// number.
void ReadGeometryLines(const QString& path, QWidget* form, bool& maximise)
{
    QStringList lines;
    if (IsDesigner()) {
        QFile file(ResolvePath(path));
        if (!file.open(QIODevice::ReadOnly))
            return;
        lines = FromCp1250(file.readAll()).split(u'\n');
        for (QString& line : lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
    } else {
        LoadStringsFromFile(lines, path);
    }
    // A window kept far off the screen is one Qt cannot even measure; it
    // is moved onto the screen in the end anyway.
    const QSize screen = ScreenSize();
    // The lines are top, left, width, height and the maximised flag, in the order SavePlacement
    // writes them. Each takes effect at once, so a bad third line still leaves the position
    // restored.
    for (int i = 0; i < 5 && i < lines.size(); ++i) {
        bool ok = false;
        const int value = lines[i].trimmed().toInt(&ok);
        if (!ok)
            return;
        switch (i) {
        case 0: form->move(form->x(), std::clamp(value, 0, screen.height())); break;
        case 1: form->move(std::clamp(value, 0, screen.width()), form->y()); break;
        // A stored size can only enlarge the form: at a scaled width of 896 a stored 700 is
        // ignored and 1000 is taken. That way an old file cannot cut off controls.
        case 2: if (value > form->width()) form->resize(value, form->height()); break;
        case 3: if (value > form->height()) form->resize(form->width(), value); break;
        case 4: maximise = value != 0; break;
        }
    }
}

// Pulls the form back from the right and bottom edges first and applies the zero limit last, so a
// form larger than the screen still shows its top left corner. On a 1024 pixel wide screen a 900
// pixel form at 300 moves to 124.
void KeepOnScreen(QWidget* form)
{
    const QSize screen = ScreenSize();
    int top = form->y();
    int left = form->x();
    if (top + form->height() > screen.height())
        top = screen.height() - form->height();
    if (left + form->width() > screen.width())
        left = screen.width() - form->width();
    form->move(qMax(0, left), qMax(0, top));
}

// Cuts at the first dot of the name, keeping the dot, so callers can append an extension:
// "help.v2.hlp" gives "help.". Dots in the folder do not count, and a name without a dot gets one.
QString UpToFirstDot(const QString& fileName)
{
    const QString folder = ExtractFilePath(fileName);
    const QString name = ExtractFileName(fileName);
    const qsizetype dot = name.indexOf(u'.');
    return folder + (dot >= 0 ? name.left(dot + 1) : name + u'.');
}

// A help file "exists" when the page it stands for does (no help viewer of
// the old kind is here to read the file itself).
bool HelpExists(const QString& helpFile)
{
    return !helpFile.isEmpty() && FileExistsResolved(HelpPageFor(helpFile));
}

// Runs in place of the form's destroy handler: calls the handler it replaced, frees the name in
// the register and writes the geometry file.
void GeometryHook(QWidget* form)
{
    RegisteredForm* entry = FindRegistered(form->objectName());
    if (!entry)
        return;
    // A copy, because the handler called next may register or remove forms and so move the
    // entries. Its exceptions are swallowed so that the geometry is saved all the same.
    const RegisteredForm copy = *entry;
    if (copy.previousDestroy) {
        try {
            copy.previousDestroy(form);
        } catch (...) {
        }
    }
    // Searched afresh for the same reason. Removing the entry lets a form of this name be placed
    // and registered again when it is next created.
    auto& forms = Register();
    for (auto it = forms.begin(); it != forms.end(); ++it) {
        if (it->name == copy.name) {
            forms.erase(it);
            break;
        }
    }
    if (IsDesigner() && form->isMaximized() && copy.restoredBounds.isValid()) {
        const QRect r = copy.restoredBounds;
        try {
            SaveStringsToFile({QString::number(r.y()), QString::number(r.x()), QString::number(r.width()),
                               QString::number(r.height()), QStringLiteral("1")},
                              GeometryFileName(form));
        } catch (...) {
        }
        // SavePlacement would overwrite the file with the maximised size.
        return;
    }
    SavePlacement(form);
}

// Adds the form to the register and hooks its events. The old handlers and the help file are
// copied into the entry before anything is replaced, since the new handlers find them only there,
// by the form's name.
void RegisterForm(QWidget* form)
{
    auto& forms = Register();
    RegisteredForm entry;
    entry.name = form->objectName();
    FormEvents* events = FormEvents::Of(form);
    entry.previousDestroy = events->onDestroy;
    entry.helpFile = FormHelpFile(form);
    entry.restoredBounds = QRect(form->pos(), form->size());
    const bool designer = IsDesigner();
    if (!designer) {
        entry.previousKeyDown = events->onKeyDown;
        forms.push_back(entry);
        if (int(forms.size()) >= kRegisterLimit) {
            MessageBoxRequest request;
            request.caption = QApplication::applicationName();
            request.text = QStringLiteral("Atmeretezo végzetes hiba. ABLACKSTACK túlcsordulás");
            request.icon = DialogIcon::Error;
            ShowMessageBox(request);
            EndProgramNow(1);
        }
        // F1 is seen before the control that has the keyboard gets it: the
        // form's key-down handler never hears a control's keys.
        auto shortCut = events->onShortCut;
        // The previous shortcut handler goes first; if it has handled the key, F1 opens no help
        // here.
        events->onShortCut = [form, shortCut](FormKey& key) {
            if (shortCut)
                shortCut(key);
            if (key.handled || key.key != Qt::Key_F1)
                return;
            const RegisteredForm* registered = FindRegistered(form->objectName());
            ShowHelpTopic(registered ? registered->helpFile : QString(), HelpContext(form));
            key.handled = true;
        };
        events->onKeyDown = [](QWidget* sender, FormKey& key) {
            const RegisteredForm* registered = FindRegistered(sender->objectName());
            if (registered && registered->previousKeyDown) {
                try {
                    registered->previousKeyDown(sender, key);
                } catch (...) {
                }
            }
        };
        // The entry holds the file name from here on, and ShowHelpTopic is given that one.
        SetFormHelpFile(form, {});
    } else {
        forms.push_back(entry);
    }
    events->onDestroy = [](QWidget* sender) { GeometryHook(sender); };
}

// The windows MinimizeAllForms may hide. Unnamed top-level widgets, menus, popups and tool tips
// are left out.
QList<QWidget*> ProgramForms()
{
    QList<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->objectName().isEmpty() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip)
            forms << w;
    return forms;
}

// What RestoreAllForms needs to undo one minimising: the windows from the active one to the main
// one, and whether each form was visible. The pointers turn null if a window is deleted in
// between.
struct MinimiseRecord {
    QList<QPointer<QWidget>> handles;
    QList<QPair<QPointer<QWidget>, bool>> visible;
};
MinimiseRecord g_minimise;

// The order counts: the colouring flag is read during scaling, stored sizes are compared with the
// scaled ones, and captions are fitted after they have been translated. A control that is not a
// form is only scaled and fitted.
void Prepare(QWidget* form, bool colouring, std::uint32_t background, std::uint32_t text)
{
    g_colouring = colouring;
    ScaleControl(form, background, text);
    if (IsForm(form)) {
        RestorePlacement(form);
        TranslateForm(form);
    }
    FitCaptionWidths(form);
}

} // namespace

// A factor above 0 in the settings wins; otherwise a 1024 pixel wide screen gives 1024 / 800 =
// 1.28. Height plays no part, so proportions are kept.
double ScreenScaleFactor()
{
    const double factor = CurrentFormPrepSettings().screenFactor;
    return factor > 0 ? factor : ScreenSize().width() / 800.0;
}

void SetupForm(QWidget* form, std::uint32_t background, std::uint32_t text)
{
    Prepare(form, true, background, text);
}

// With colouring off the two colours passed on are not applied to any control; the form keeps its
// palette.
void SetupFormOwnColours(QWidget* form)
{
    const QPalette palette = form->palette();
    Prepare(form, false, StoredFromColor(palette.color(QPalette::Window)),
            StoredFromColor(palette.color(QPalette::WindowText)));
}

void ScaleControl(QWidget* control, std::uint32_t background, std::uint32_t text)
{
    // The decimal and date separators and the short date format are fixed for
    // the whole process at start; nothing to set here.
    if (!control || IsImage(control))
        return;
    ScaleOne(control, background, text, ScreenScaleFactor());
}

// Used for both reading and writing, so the form's name, and in the designer its tool tip, must be
// the same at both times. A program file "app.bin" and a form "Form1" give "app_Form1.WXY" in the
// machine folder.
QString GeometryFileName(const QWidget* form)
{
    QString base = ExtractFileName(QApplication::applicationFilePath()).trimmed();
    if (const qsizetype dot = base.indexOf(u'.'); dot >= 0)
        base.truncate(dot);
    QString name = form->objectName();
    if (IsDesigner() && !form->toolTip().isEmpty())
        name = form->toolTip();
    return CurrentFormPrepSettings().machineFolder + base + u'_' + name + QStringLiteral(".WXY");
}

// Applies the stored geometry, makes room for the content, limits the size to the screen and
// registers the form. A name already registered returns at once, so handlers are not hooked twice.
void RestorePlacement(QWidget* form)
{
    if (FindRegistered(form->objectName()))
        return;
    FormEvents* events = FormEvents::Of(form);
    const FormEvents::FormHandler resize = events->onResize;
    // The steps below may resize the form several times; its handler is held back and called once
    // at the end with the final size.
    events->onResize = nullptr;
    const Qt::WindowStates remembered = form->windowState();
    bool maximise = false;
    try {
        ReadGeometryLines(GeometryFileName(form), form, maximise);
    } catch (...) {
        // a damaged or unreadable file leaves what was read so far
    }
    if (!IsDesigner()) {
        // Controls that reach past the form's edge after scaling widen it, with 10 pixels to
        // spare: content needing 150 in a form 140 wide makes it 160.
        const QSize extent = ContentExtent(form, true);
        if (form->width() < extent.width())
            form->resize(extent.width() + 10, form->height());
        if (form->height() < extent.height())
            form->resize(form->width(), extent.height() + 10);
    }
    const QSize screen = ScreenSize();
    // Comes after the growing steps, so the screen has the last word over both the file and the
    // content.
    form->resize(qMin(form->width(), screen.width()), qMin(form->height(), screen.height()));
    const Qt::WindowStates state = maximise ? (form->windowState() | Qt::WindowMaximized) : remembered;
    form->setWindowState(state);
    events->onResize = resize;
    if (resize)
        resize(form);

    FormPrepSettings& settings = CurrentFormPrepSettings();
    if (!IsDesigner() && !settings.applicationHelpFile.isEmpty()) {
        const QString chm = UpToFirstDot(settings.applicationHelpFile) + QStringLiteral("chm");
        if (HelpExists(chm)) {
            g_programHelpFile = chm;
            // Emptied once the page is found, so later forms skip the search and g_programHelpFile
            // takes over.
            settings.applicationHelpFile.clear();
        }
    }
    RegisterForm(form);
    KeepOnScreen(form);
    // Moving a window ends its maximised state.
    form->setWindowState(state);
}

// pos() and size() match the move() and resize() used for reading, so a window does not creep by
// its frame from one run to the next.
void SavePlacement(QWidget* form)
{
    try {
        const QRect bounds(form->pos(), form->size());
        SaveStringsToFile({QString::number(bounds.y()), QString::number(bounds.x()),
                           QString::number(bounds.width()), QString::number(bounds.height()),
                           form->isMaximized() ? QStringLiteral("1") : QStringLiteral("0")},
                          GeometryFileName(form));
    } catch (...) {
        // the geometry is a convenience; a failed save is not reported
    }
}

QString ProgramHelpFile() { return g_programHelpFile; }

// Tries the form's file with the "chm" extension, then the file as named, then the program's help.
// Only a form without a file of its own can get to the application's setting.
void ShowHelpTopic(const QString& helpFile, int context)
{
    const QString applicationHelp = CurrentFormPrepSettings().applicationHelpFile;
    if (!helpFile.isEmpty()) {
        const QString chm = UpToFirstDot(helpFile) + QStringLiteral("chm");
        if (HelpExists(chm))
            ShowHelp(chm, context);
        else if (HelpExists(helpFile))
            ShowHelp(helpFile, context);
        else
            ShowHelp(g_programHelpFile, context);
        return;
    }
    if (HelpExists(g_programHelpFile))
        ShowHelp(g_programHelpFile, context);
    else
        ShowHelp(applicationHelp, context);
}

// Goes by the form registered last, which need not be the active one.
void ShowHelpContext(int context)
{
    if (!Register().empty())
        ShowHelpTopic(Register().back().helpFile, context);
    else
        ShowHelp(CurrentFormPrepSettings().applicationHelpFile, context);
}

// The form's own context is overwritten, while controls and menu items take the new one only where
// theirs is still 0.
void SetHelpContextAll(QWidget* form, int context)
{
    SetHelpContext(form, context);
    for (QWidget* control : form->findChildren<QWidget*>()) {
        // findChildren() also goes into forms nested under this one; their controls are left to
        // them.
        if (FormOf(control) != form && control != form)
            continue;
        if (qobject_cast<QMenuBar*>(control) || qobject_cast<QMenu*>(control)) {
            SetMenuHelpContext(control, context);
            continue;
        }
        const QString name = control->objectName();
        // Leaves out labels and the parts Qt builds inside its own widgets, which are unnamed or
        // named with "qt_".
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<QLabel*>(control))
            continue;
        if (HelpContext(control) == 0)
            SetHelpContext(control, context);
    }
}

// Covers the items of this one menu; it does not descend into submenus.
void SetMenuHelpContext(QWidget* menu, int context)
{
    for (QAction* item : menu->actions())
        if (HelpContext(item) == 0)
            SetHelpContext(item, context);
}

void SetMainForm(QWidget* form) { g_mainForm = form; }

void CentreOverMainForm(QWidget* dialog) { CentreOver(dialog, g_mainForm.data()); }

void MinimizeAllForms()
{
    QWidget* active = QApplication::activeWindow();
    if (IsDesigner()) {
        if (active)
            active->showMinimized();
        return;
    }
    // Cleared before the test for an active window, so a later restore cannot act on an older
    // record.
    g_minimise = {};
    if (!active)
        return;
    const QList<QWidget*> order = FormEvents::StackingOrder();
    QWidget* mainForm = g_mainForm ? g_mainForm.data() : (order.isEmpty() ? active : order.last());
    qsizetype index = order.indexOf(active);
    // An active window missing from the order is recorded first, and setting the index to the end
    // makes the loop below add nothing.
    if (index < 0) {
        g_minimise.handles << active;
        index = order.size();
    }
    for (qsizetype i = index; i < order.size() && g_minimise.handles.size() < kMinimiseHandles; ++i) {
        g_minimise.handles << order[i];
        if (order[i] == mainForm)
            break;
    }
    // The walk ends at the main window even when it was not seen active since
    // the stacking order has been followed.
    if (mainForm && !g_minimise.handles.contains(mainForm) && g_minimise.handles.size() < kMinimiseHandles)
        g_minimise.handles << mainForm;
    active->showMinimized();
    for (QWidget* form : ProgramForms()) {
        // A form past the limit stays on screen, because without a record it could not be brought
        // back.
        if (g_minimise.visible.size() >= kMinimiseForms)
            break;
        g_minimise.visible.append({form, form->isVisible()});
        if (form != active)
            form->hide();
    }
}

// Walks the recorded windows backwards, from the main window towards the one that was active, and
// shows that one last. Those that were hidden before the minimising stay hidden.
void RestoreAllForms()
{
    QWidget* active = nullptr;
    if (IsDesigner()) {
        active = QApplication::activeWindow();
        if (active)
            active->showNormal();
        return;
    }
    for (qsizetype i = g_minimise.handles.size() - 1; i >= 0; --i) {
        QWidget* form = g_minimise.handles[i];
        // A window deleted meanwhile ends the walk; the first one is still restored after the
        // loop.
        if (!form)
            break;
        for (const auto& [recorded, wasVisible] : g_minimise.visible)
            if (recorded == form && wasVisible)
                form->showNormal();
    }
    if (!g_minimise.handles.isEmpty() && g_minimise.handles.first())
        g_minimise.handles.first()->showNormal();
}

bool IsFormRegistered(const QString& formName) { return FindRegistered(formName) != nullptr; }
int RegisteredFormCount() { return int(Register().size()); }

// Compares the old state with the new one, so only entering or leaving the minimised state acts;
// going from normal to maximised, for instance, does nothing.
void FollowMinimizedState(const QWidget& form, const QEvent& event)
{
    if (event.type() != QEvent::WindowStateChange || !form.isWindow())
        return;
    const auto& change = static_cast<const QWindowStateChangeEvent&>(event);
    const bool wasMinimised = change.oldState() & Qt::WindowMinimized;
    const bool minimised = form.windowState() & Qt::WindowMinimized;
    if (minimised && !wasMinimised)
        MinimizeAllForms();
    else if (!minimised && wasMinimised)
        RestoreAllForms();
}

} // namespace karvo
