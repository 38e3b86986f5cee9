/*
 * Checks that SystemErrorReason gives an errno value its Hungarian reason: several codes may share
 * one text, and a code outside the table must still give some text.
 */
#include "platform/oserror.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace karvo;

TEST(OsError, TheReasonsAnOperatorMeetsAreSaidInHungarian)
{
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {EROFS, "a mappa csak olvasható"},
        {EACCES, "nincs írási jog"},
        {EPERM, "nincs írási jog"},
        {ENOSPC, "betelt a lemez"},
        {EDQUOT, "betelt a lemez"},
        {EFBIG, "a fájl nagyobb, mint amekkorát a rendszer megenged"},
    };
    // The streamed number tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorReason(c.error), QString::fromUtf8(c.reason)) << c.error;
    EXPECT_FALSE(SystemErrorReason(EXDEV).isEmpty());
}
