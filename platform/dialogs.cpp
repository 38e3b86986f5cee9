/*
 * Answers boxes, input lines and file dialogs from the first source that applies: an installed
 * function, then lines of a file named in the environment, then a real Qt dialog. Boxes and input
 * lines share one list of answers, file dialogs have their own. With no scripted answer while the
 * program is ending, nothing is shown and a cancelling answer is given where there is one. The
 * outcome is traced before it is returned. The remaining code centres dialogs over their window
 * and gives it back the keyboard.
 */
#include "platform/dialogs.h"

#include "platform/exitservice.h"
#include "platform/keyboard.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace karvo {

namespace {

ScriptedAnswerer& Answerer()
{
    static ScriptedAnswerer answerer;
    return answerer;
}

struct EnvironmentAnswers {
    bool loaded = false;
    std::vector<DialogButton> answers;
    size_t next = 0;
};

EnvironmentAnswers& Answers()
{
    static EnvironmentAnswers answers;
    return answers;
}

// Case and surrounding blanks do not matter. "no" is the user's No (NoAnswerButton); an unknown
// word or an empty line gives NoButton, which NextEnvironmentAnswer skips.
DialogButton ButtonFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"ok")
        return OkButton;
    if (n == u"cancel")
        return CancelButton;
    if (n == u"yes")
        return YesButton;
    if (n == u"no")
        return NoAnswerButton;
    if (n == u"abort")
        return AbortButton;
    if (n == u"retry")
        return RetryButton;
    if (n == u"ignore")
        return IgnoreButton;
    return NoButton;
}

QMessageBox::Icon QtIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    DialogButton ours;
    QMessageBox::StandardButton qt;
};

// Read both ways by ShowQtBox: to add the requested buttons and to turn the clicked one back into
// ours.
constexpr ButtonMap kButtons[] = {
    {OkButton, QMessageBox::Ok},       {CancelButton, QMessageBox::Cancel},
    {YesButton, QMessageBox::Yes},     {NoAnswerButton, QMessageBox::No},
    {AbortButton, QMessageBox::Abort}, {RetryButton, QMessageBox::Retry},
    {IgnoreButton, QMessageBox::Ignore},
};

// The answer a box gives when it cannot be shown (program ending): the
// cancelling button it has.
DialogButton EscapeAnswer(const MessageBoxRequest& request)
{
    // The order decides: a box with Yes and No has no Cancel, so it gives No. One with only Retry
    // matches nothing here and gives its default button.
    for (DialogButton b : {CancelButton, NoAnswerButton, AbortButton, IgnoreButton, OkButton}) {
        if (request.buttons & b)
            return b;
    }
    return request.defaultButton;
}

// The window the keyboard goes back to when a box or dialog closes: the one
// active when it opened; before anything was ever active (no window manager
// gave the first window the keyboard) the program's main window.
QWidget* WindowToComeBackTo(const QWidget* opening)
{
    // A dialog being shown may already be the active window; `opening` keeps it from being its own
    // window to come back to.
    if (QWidget* active = QApplication::activeWindow(); active && active != opening)
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != opening && window->isVisible() && window->windowType() == Qt::Window && !window->parentWidget())
            return window;
    return nullptr;
}

// A box or dialog centred on the window it speaks for, once it knows its own
// size (without a window manager Qt puts its corner there, or a parentless
// dialog in the middle of the screen), and kept on the screen when it is the
// larger of the two.
template <class Dialog>
class CentredOnItsWindow : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override
    {
        // The base class goes first: it settles the box's size and puts it where Qt would, and the
        // centring must come after both.
        Dialog::showEvent(event);
        if (!m_window || !m_window->isVisible())
            return;
        CentreOver(this, m_window);
        if (const QScreen* screen = m_window->screen()) {
            // right() and bottom() are the last pixel inside, hence the + 1: on a screen 1920 wide
            // from 0, a dialog of 400 gets x at most 1919 + 1 - 400 = 1520. One of 2000 would get
            // -80; the outer max makes it 0, so the left and top edges stay visible.
            const QRect room = screen->availableGeometry();
            this->move(std::max(room.left(), std::min(this->x(), room.right() + 1 - this->width())),
                       std::max(room.top(), std::min(this->y(), room.bottom() + 1 - this->height())));
        }
    }

private:
    // Taken at construction, before the dialog can be active itself. It turns null if the window
    // is destroyed, and showEvent then keeps Qt's placing.
    QPointer<QWidget> m_window = WindowToComeBackTo(nullptr);
};

using CentredBox = CentredOnItsWindow<QMessageBox>;

DialogButton ShowQtBox(const MessageBoxRequest& request)
{
    CentredBox box(QtIcon(request.icon), request.caption, request.text);
    // Without this Qt guesses the format, and a text that looks like HTML would lose its tags.
    box.setTextFormat(Qt::PlainText);
    for (const ButtonMap& b : kButtons) {
        if (request.buttons & b.ours) {
            QPushButton* button = box.addButton(b.qt);
            if (b.ours == request.defaultButton)
                box.setDefaultButton(button);
        }
    }
    // What Escape answers: Cancel, else No. For other boxes Qt finds an escape button itself, if
    // it can.
    if (request.buttons & CancelButton)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.buttons & NoAnswerButton)
        box.setEscapeButton(QMessageBox::No);
    box.exec();
    // There is no clicked button when RequestTerminate rejects the box; no row matches then and
    // EscapeAnswer decides.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonMap& b : kButtons) {
        if (b.qt == clicked)
            return b.ours;
    }
    return EscapeAnswer(request);
}

// Keeps a trace record on one line: a line feed becomes a visible backslash and n, a carriage
// return is dropped.
QString OneLine(QString text)
{
    text.replace(u'\r', QString());
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

} // namespace

void CentreOver(QWidget* dialog, const QWidget* window)
{
    if (!dialog || !window || window == dialog)
        return;
    // Example: a window at x 100, 800 wide, and a dialog 301 wide give 100 + 499 / 2 = 349.
    dialog->move(window->x() + (window->width() - dialog->width()) / 2,
                 window->y() + (window->height() - dialog->height()) / 2);
}

// ButtonFromName reads these same words for the buttons, so the two lists must change together.
QString DialogButtonName(DialogButton button)
{
    switch (button) {
    case OkButton: return QStringLiteral("ok");
    case CancelButton: return QStringLiteral("cancel");
    case YesButton: return QStringLiteral("yes");
    case NoAnswerButton: return QStringLiteral("no");
    case AbortButton: return QStringLiteral("abort");
    case RetryButton: return QStringLiteral("retry");
    case IgnoreButton: return QStringLiteral("ignore");
    case NoButton: break;
    }
    return QStringLiteral("none");
}

void SetScriptedAnswerer(ScriptedAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

DialogButton NextEnvironmentAnswer()
{
    EnvironmentAnswers& state = Answers();
    if (!state.loaded) {
        // Set before the file is tried, so a missing file is not looked for again at the next box.
        // The variable counts as it was at the first call.
        state.loaded = true;
        const QString path = qEnvironmentVariable("KARVO_DIALOG_ANSWERS");
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const DialogButton b = ButtonFromName(QString::fromUtf8(line));
                if (b != NoButton)
                    state.answers.push_back(b);
            }
        }
    }
    if (state.next >= state.answers.size())
        return NoButton;
    // Used up in file order and not matched against the box's buttons, so the file must follow the
    // order in which the boxes appear.
    return state.answers[state.next++];
}

void TraceDialog(const QString& caption, const QString& text, const QString& answer)
{
    const QString path = qEnvironmentVariable("KARVO_DIALOG_TRACE");
    if (path.isEmpty())
        return;
    // Opened and closed for each record, so what was traced is in the file even when EndProgramNow
    // leaves through _exit, which runs no destructors. If the file cannot be opened, the record is
    // dropped silently.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((OneLine(caption) + QStringLiteral(" | ") + OneLine(text) + QStringLiteral(" | ") +
                answer + u'\n')
                   .toUtf8());
}

namespace {

// While a modal window is up, it is the one that may have the keyboard (the
// window active when the dialog opened may be the one under a modal form
// whose own activation had not arrived yet).
void GiveKeyboardBack(QWidget* window)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        window = modal;
    if (window && window->isVisible())
        GiveKeyboardTo(window);
}

// Without a window manager nobody gives the keyboard back to the window that
// was active when a box opened: the box's closing does it.
class FocusComesBack {
public:
    FocusComesBack() : m_window(WindowToComeBackTo(nullptr)) {}
    // The guard must be declared before the dialog runs and outlive it, so that the keyboard goes
    // back once the dialog is gone, also when an exception passes.
    ~FocusComesBack() { GiveKeyboardBack(m_window); }
    FocusComesBack(const FocusComesBack&) = delete;
    FocusComesBack& operator=(const FocusComesBack&) = delete;

private:
    QPointer<QWidget> m_window;
};

const char* const kComeBackTo = "karvoComeBackTo";

} // namespace

void FollowDialogKeyboard(QObject* receiver, const QEvent* event)
{
    if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !receiver->isWidgetType())
        return;
    auto* dialog = qobject_cast<QDialog*>(receiver);
    if (!dialog || !dialog->isWindow())
        return;
    if (event->type() == QEvent::Show) {
        dialog->setProperty(kComeBackTo, QVariant::fromValue(QPointer<QWidget>(WindowToComeBackTo(dialog))));
        return;
    }
    const QVariant kept = dialog->property(kComeBackTo);
    if (!kept.isValid())
        return;
    // Forgotten at once, so a second Hide does nothing and the next Show notes the window afresh.
    dialog->setProperty(kComeBackTo, QVariant());
    // Only a dialog that had the keyboard hands it on, once it is gone from
    // the modal windows (after this event).
    const QWidget* active = QApplication::activeWindow();
    const QPointer<QWidget> window = kept.value<QPointer<QWidget>>();
    // Another active window means the keyboard has already moved on, and it is left there. With
    // `window` as its context, the queued call is dropped if the window is destroyed first.
    if (window && (!active || active == dialog))
        QMetaObject::invokeMethod(window, [window] { GiveKeyboardBack(window); }, Qt::QueuedConnection);
}

DialogButton AnswerBox(const MessageBoxRequest& request, const std::function<DialogButton()>& show)
{
    DialogButton answer = NoButton;
    // NoButton from the answerer passes the question on to the answers file, and from there to the
    // real box.
    if (Answerer())
        answer = Answerer()(request);
    if (answer == NoButton)
        answer = NextEnvironmentAnswer();
    if (answer == NoButton) {
        const FocusComesBack focus;
        answer = TerminateRequested() ? EscapeAnswer(request) : show();
    }
    TraceDialog(request.caption, request.text, DialogButtonName(answer));
    return answer;
}

DialogButton ShowMessageBox(const MessageBoxRequest& request)
{
    return AnswerBox(request, [&request] { return ShowQtBox(request); });
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // Built for the answerer; prompt and proposed text become one text, as "Név:" and "Kis" give
    // "Név: Kis".
    const MessageBoxRequest request{caption, prompt + u' ' + value, DialogIcon::None, OkButton | CancelButton,
                                    OkButton};
    DialogButton answer = NoButton;
    if (Answerer())
        answer = Answerer()(request);
    if (answer == NoButton)
        answer = NextEnvironmentAnswer();
    QString typed = value;
    if (answer == NoButton) {
        if (TerminateRequested()) {
            answer = CancelButton;
        } else {
            bool ok = false;
            const FocusComesBack focus;
            // getText returns an empty text when cancelled; that goes into `typed` and the trace,
            // while `value` keeps the caller's text.
            typed = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
            answer = ok ? OkButton : CancelButton;
        }
    }
    TraceDialog(caption, prompt + u' ' + typed, DialogButtonName(answer));
    if (answer != OkButton)
        return false;
    value = typed;
    return true;
}

namespace {

ScriptedFileChooser& FileChooser()
{
    static ScriptedFileChooser chooser;
    return chooser;
}

// The next line of KARVO_DIALOG_FILES; false when there is none.
bool NextEnvironmentFile(QString& line)
{
    static bool loaded = false;
    static QStringList lines;
    static qsizetype next = 0;
    if (!loaded) {
        loaded = true;
        const QString path = qEnvironmentVariable("KARVO_DIALOG_FILES");
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& raw : file.readAll().split('\n')) {
                // Trimming also removes a carriage return, and blank lines use up no dialog.
                const QString entry = QString::fromUtf8(raw).trimmed();
                if (!entry.isEmpty())
                    lines << entry;
            }
        }
    }
    if (next >= lines.size())
        return false;
    line = lines[next++];
    return true;
}

} // namespace

QStringList NameFiltersOf(const QString& systemFilter)
{
    const QStringList parts = systemFilter.split(u'|');
    QStringList filters;
    // "PDF|*.pdf|Kép|*.png;*.jpg" gives "PDF (*.pdf)" and "Kép (*.png *.jpg)". A last part without
    // a partner is dropped, and an empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the last parentheses of the text.
        if (!description.contains(u'('))
            description += QStringLiteral(" (") + patterns + u')';
        else
            description.replace(u';', u' ');
        filters << description;
    }
    return filters;
}

QString ExtensionOfNameFilter(const QString& nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    const qsizetype close = nameFilter.lastIndexOf(u')');
    const QString patterns = open >= 0 && close > open ? nameFilter.mid(open + 1, close - open - 1) : nameFilter;
    const QStringList each = patterns.split(u' ', Qt::SkipEmptyParts);
    if (each.size() != 1 || !each.first().startsWith(QStringLiteral("*.")))
        return {};
    const QString extension = each.first().mid(2);
    // Turns down "*.*", which leaves "*", and "*.tar.gz", which leaves a dot inside.
    for (const QChar c : extension) {
        if (!c.isLetterOrNumber())
            return {};
    }
    return extension;
}

void FollowChosenFileType(QFileDialog& dialog, const QString& defaultSuffix)
{
    dialog.setDefaultSuffix(defaultSuffix);
    // Only the user's choice counts: the type shown at the start keeps the
    // caller's default.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, defaultSuffix](const QString& filter) {
        // With the default "pdf", choosing "Kép (*.png)" makes the suffix "png"; choosing "Minden
        // (*.*)" after it brings "pdf" back.
        const QString extension = ExtensionOfNameFilter(filter);
        dialog.setDefaultSuffix(extension.isEmpty() ? defaultSuffix : extension);
    });
}

void SetScriptedFileChooser(ScriptedFileChooser chooser)
{
    FileChooser() = std::move(chooser);
}

bool ChooseFileName(const FileDialogRequest& request, QString& chosen)
{
    bool accepted = false;
    QString name;
    QString line;
    // The chooser's word is final: unlike in AnswerBox, a refusal does not go on to the next
    // source but counts as cancelled.
    if (FileChooser()) {
        accepted = FileChooser()(request, name);
    } else if (NextEnvironmentFile(line)) {
        accepted = line.compare(QStringLiteral("cancel"), Qt::CaseInsensitive) != 0;
        if (accepted)
            name = line;
    } else if (!TerminateRequested()) {
        CentredOnItsWindow<QFileDialog> dialog(nullptr, request.title);
        // A system dialog would not be placed by the centring in showEvent.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                                  : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.mode == FileDialogMode::Save ? QFileDialog::AnyFile
                                                                : QFileDialog::ExistingFile);
        dialog.setNameFilters(NameFiltersOf(request.filter));
        if (request.mode == FileDialogMode::Save)
            FollowChosenFileType(dialog, request.defaultExtension);
        else
            dialog.setDefaultSuffix(request.defaultExtension);
        // The folder comes before the file: selectFile with a full path moves the dialog to that
        // path's folder, which a later setDirectory would undo.
        dialog.setDirectory(request.initialFolder.isEmpty() ? QDir::homePath() : request.initialFolder);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            accepted = true;
            name = dialog.selectedFiles().constFirst();
        }
    }
    TraceDialog(request.title, request.fileName, accepted ? name : QStringLiteral("cancel"));
    // A cancelled dialog leaves the caller's `chosen` as it was.
    if (accepted)
        chosen = name;
    return accepted;
}

} // namespace karvo
