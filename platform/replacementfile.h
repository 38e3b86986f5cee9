#pragma once

#include "platform/fdutil.h"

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
    // Where the new content is written.
    const QString& path() const { return m_path; }
    bool SetMode(mode_t mode);
    bool RenameOver(const QString& target);

private:
    UniqueFd m_fd;
    QString m_path;
};

} // namespace karvo
