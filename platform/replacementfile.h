#pragma once

#include "platform/fdutil.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace karvo {

// The one way every file the programs replace is written: a temporary file
// in the target's folder, fsync, rename over the target, fsync of the
// folder. The target is always either the old file or the whole new one.
// The new file keeps the old one's mode (a new target gets NewFileMode());
// a target the user may not write is not replaced. Dropped without a
// commit, the temporary file is removed.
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
    const QString& target() const { return m_target; }
    // The errno of the step that failed (0 while none has).
    int error() const { return m_error; }
    bool SetMode(mode_t mode);
    bool Write(const QByteArray& bytes);
    // fsync, rename over the target, fsync of the folder. False (errno tells
    // why) when any of them, or an earlier step, failed.
    bool Commit();

    // The input/output error for the failed step: it names the target.
    [[noreturn]] void Fail() const;
    // Throws that error when the temporary file could not be made.
    void Require() const;
    // Write and Commit, throwing that error on failure.
    void CommitBytes(const QByteArray& bytes);

private:
    QString m_target;
    UniqueFd m_fd;
    QString m_path;
    int m_error = 0;
};

// The mode a new file gets: readable and writable as the process's umask
// allows (the programs set it to the owner's and group's only at start).
mode_t NewFileMode();

// Writes `bytes` as the new content of `target` through ReplacementFile, the
// new file with `mode`. False (errno tells why) when anything fails; the
// target is then untouched.
bool ReplaceFileContents(const QString& target, const QByteArray& bytes, mode_t mode);

} // namespace karvo
