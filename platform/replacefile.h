#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace karvo {

// Writes `bytes` to a new file beside `target` and renames it over `target`,
// so that `target` is always either the old file or the whole new one. The
// new file gets `mode`. False (errno tells why) when anything fails; the new
// file is then removed again and `target` is untouched.
bool ReplaceFileContents(const QString& target, const QByteArray& bytes, mode_t mode);

} // namespace karvo
