#pragma once

#include "platform/fdutil.h"

#include <QString>

namespace karvo {

// A named mutex of the machine, as far as the single-instance guard needs
// one: it "exists" while any process holds it. It is a lock file named after
// the mutex in $XDG_RUNTIME_DIR (else a 0700 folder of the user's under the
// temporary folder). The copy that gets the exclusive lock created the mutex;
// it and every later copy then keep a shared lock until the object goes.
class NamedMutex {
public:
    enum class State { Created, AlreadyExists, Failed };

    explicit NamedMutex(const QString& name);
    ~NamedMutex() = default;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    State state() const { return m_state; }
    bool created() const { return m_state == State::Created; }
    // The lock file used (empty when no place for it was found).
    const QString& lockPath() const { return m_path; }

    // The folder lock files go in, created when needed; empty when there is
    // no safe one.
    static QString LockFolder();

private:
    State m_state = State::Failed;
    QString m_path;
    UniqueFd m_fd;
};

} // namespace karvo
