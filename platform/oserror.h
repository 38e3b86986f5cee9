#pragma once

#include "platform/errors.h"

#include <QString>

namespace karvo {

// The run time's file error for a failed open or read of `path`: the
// operating-system code the programs report (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 32 sharing violation ...).
int RunTimeFileErrorCode(int errnoValue, const QString& path);
InOutError RunTimeFileError(int errnoValue, const QString& path);

} // namespace karvo
