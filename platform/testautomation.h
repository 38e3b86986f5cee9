#pragma once

namespace karvo {

// For tests that start the real programs: when KARVO_TEST_PRESS names a file
// of button names (object names, one a line), each button is clicked in turn
// as soon as it is visible and enabled in a window on screen. Without the
// variable this does nothing. A line "name:Key" waits for that button and
// then types the key into the focused control of its window instead.
void StartTestAutomation();

} // namespace karvo
