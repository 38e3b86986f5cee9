#pragma once

#include <QString>

class QObject;
class QWidget;
class QAbstractButton;

class QKeyEvent;

namespace karvo {

// Properties the system's controls have and Qt's widgets lack, kept as
// dynamic properties on the widget (or action) itself.

// Modal results of buttons and forms.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// What a control is where one Qt class stands for several of the system's
// (a label or an image, a panel or a bevel, a button or a bit button, a group
// box or a radio group). Unset: the kind follows the Qt class.
enum class ControlKind { Default, Image, Bevel, BitButton, RadioGroup, UpDown };

// The kind of a bit button; a help-kind button opens help for its context.
enum class BitButtonKind { Custom, Ok, Cancel, Help, Yes, No, Close, Abort, Retry, Ignore, All };

int HelpContext(const QObject* object);
void SetHelpContext(QObject* object, int context);
// A form's help file name ("" when none).
QString FormHelpFile(const QWidget* form);
void SetFormHelpFile(QWidget* form, const QString& fileName);

long long Tag(const QObject* object);
void SetTag(QObject* object, long long tag);

ControlKind KindOf(const QWidget* control);
void SetKind(QWidget* control, ControlKind kind);
BitButtonKind BitButtonKindOf(const QWidget* button);
void SetBitButtonKind(QWidget* button, BitButtonKind kind);

// A button's modal result. Setting one that is not mrNone also makes a click
// close the button's form with it (once per button).
int ButtonModalResult(const QWidget* button);
void SetButtonModalResult(QAbstractButton* button, int result);

// The form's modal result: a dialog shown modally ends with it when it is not
// mrNone.
int FormModalResult(const QWidget* form);
void SetFormModalResult(QWidget* form, int result);

// Escape presses a form's cancel button.
bool IsCancelButton(const QWidget* button);
void SetCancelButton(QWidget* button, bool cancel);
// Esc in `form`: clicks its first shown and enabled cancel button; false when
// it has none (Esc then closes nothing).
bool PressCancelButton(QWidget* form);
// Enter in `form` (the key event the form got): clicks the push button of
// the form that has the keyboard and takes the key; false for another key or
// when the keyboard is at another control.
bool PressFocusedButton(QWidget* form, QKeyEvent* event);

bool AutoSize(const QWidget* control);
void SetAutoSize(QWidget* control, bool autoSize);

// The form a control is placed on: the nearest ancestor (or itself) that is
// a window or the form inside an MDI child window.
QWidget* FormOf(QWidget* control);

} // namespace karvo
