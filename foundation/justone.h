#pragma once

#include "platform/mutex.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace karvo {

// Finds out, while the main form is being loaded, whether another copy of the
// same program file runs on the machine. The mutex is named after the program
// file's name, so copies under other file names do not see each other. Every
// copy holds the mutex while its guard lives, so a copy let in on purpose
// keeps refusing later ones after the first has ended.
class TXJustOne : public QObject {
public:
    explicit TXJustOne(QObject* owner = nullptr);
    ~TXJustOne() override;

    // Whether a second copy ends itself.
    bool Terminate = true;
    // Called in a second copy (also when the mutex could not be made).
    std::function<void(TXJustOne* sender)> AlreadyExist;

    // The check, once the form has set the two properties above. The mutex
    // name defaults to the program file's name.
    void Loaded();
    void Loaded(const QString& mutexName);

    // True when this copy created the mutex: it is the first.
    bool IsOwner() const { return m_owner; }

private:
    std::unique_ptr<NamedMutex> m_mutex;
    bool m_owner = false;
};

} // namespace karvo
