#pragma once

namespace karvo {

// For tests that start the real programs: when KARVO_TEST_PRESS names a file
// of steps (one a line), each is taken in turn as soon as its control is
// visible and enabled in a window on screen: a button's object name clicks
// it; "name:Key" waits for that button and then types the key into the
// focused control of its window; "name=text" types the text into the edit of
// that name. When KARVO_TEST_STATE names a file, it always holds one line:
// the object name of the control that has the keyboard, the caption of its
// window and the text of that control when it is an edit, separated by TABs
// (a test that types waits for them).
// Without the variables this does nothing.
void StartTestAutomation();

// After another program of ours ran (and may have written its own state
// there), the state file gets this program's state again at once, also when
// the keyboard is back at the control that had it before.
void TestStateMayBeOverwritten();

} // namespace karvo
