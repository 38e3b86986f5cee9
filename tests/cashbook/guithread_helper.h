#pragma once

// Notes every GUI call made on a thread other than the application's while a
// holder lives: the application's override cursor (the calls are taken over
// in this test program and passed on to Qt) and every message Qt writes from
// such a thread.

#include <QStringList>

namespace karvo::test {

class OffGuiThreadCalls {
public:
    OffGuiThreadCalls();
    ~OffGuiThreadCalls();
    OffGuiThreadCalls(const OffGuiThreadCalls&) = delete;
    OffGuiThreadCalls& operator=(const OffGuiThreadCalls&) = delete;

    // What was called, one entry a call, in order.
    QStringList calls() const;
};

} // namespace karvo::test
