#pragma once

#include "platform/fdutil.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace karvo {

// A file made next to the target and renamed over it once it is complete,
// so a failed write never leaves a cut or emptied file where the old one was.
// Dropped without RenameOver, it is removed.
class ReplacementFile {
public:
    explicit ReplacementFile(const QString& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool valid() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }
    // Where the new content is written.
    const QString& path() const { return m_path; }
    bool SetMode(mode_t mode);
    bool RenameOver(const QString& target);

private:
    UniqueFd m_fd;
    QString m_path;
};

// Writes `bytes` to a new file beside `target` and renames it over `target`,
// so that `target` is always either the old file or the whole new one. The
// new file gets `mode`. False (errno tells why) when anything fails; the new
// file is then removed again and `target` is untouched.
bool ReplaceFileContents(const QString& target, const QByteArray& bytes, mode_t mode);

} // namespace karvo
