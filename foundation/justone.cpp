#include "foundation/justone.h"

#include "platform/exitservice.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace karvo {

TXJustOne::TXJustOne(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("XJustOne1"));
}

TXJustOne::~TXJustOne() = default;

void TXJustOne::Loaded()
{
    Loaded(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void TXJustOne::Loaded(const QString& mutexName)
{
    m_owner = false;
    m_mutex = std::make_unique<NamedMutex>(mutexName);
    if (m_mutex->created()) {
        m_owner = true;
        return;
    }
    if (AlreadyExist)
        AlreadyExist(this);
    if (Terminate) {
        RequestTerminate();
        // The check runs while the main form loads, before the main loop: the
        // loop ends as soon as it starts.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }
}

} // namespace karvo
