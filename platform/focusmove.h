#pragma once

class QFocusEvent;

namespace karvo {

// The system's controls are entered and left when the focus moves between
// the controls of a window; the window losing or regaining the activation
// (another window, a modal dialog, a popup menu) is neither.
bool FocusMovesWithinWindow(const QFocusEvent& event);

} // namespace karvo
