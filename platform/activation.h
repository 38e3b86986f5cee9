#pragma once

class QWidget;

namespace karvo {

// Forms that start their work on their first activation (the command-line
// dispatch, the data module) must start also where the window system gives no
// focus (no window manager): when `window` is not active `delayMs` after its
// first show, it is sent one activation event. Handlers keep their own
// "already activated" flag, so a later real activation does no harm.
void EnsureFirstActivation(QWidget* window, int delayMs = 500);

} // namespace karvo
