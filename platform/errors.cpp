/*
 * Builds each exception's text once, as QString and as UTF-8 bytes that live as long as the
 * exception.
 */
#include "platform/errors.h"

namespace karvo {

// m_utf8 converts m_message, so m_message must stay declared first.
KarvoError::KarvoError(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

DatabaseError::DatabaseError(QString message, int serverCode)
    : KarvoError(std::move(message)), m_serverCode(serverCode)
{
}

InOutError::InOutError(int code, QString message)
    : KarvoError(message.isEmpty() ? QStringLiteral("I/O error %1").arg(code) : std::move(message)),
      m_code(code)
{
}

} // namespace karvo
