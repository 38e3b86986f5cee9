/*
 * Tells focus moves between controls from those caused by window activation, popups or the menu
 * bar.
 */
#include "platform/focusmove.h"

#include <QFocusEvent>

namespace karvo {

bool FocusMovesWithinWindow(const QFocusEvent& event)
{
    const Qt::FocusReason reason = event.reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

} // namespace karvo
