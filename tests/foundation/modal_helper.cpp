/*
 * Shows the window and waits, because activation arrives later as an event.
 */
#include "tests/foundation/modal_helper.h"

#include <QTest>

namespace karvo::test {

bool ActiveWindow::showActive()
{
    show();
    activateWindow();
    return QTest::qWaitForWindowActive(this);
}

} // namespace karvo::test
