/*
 * Each message box becomes a probe for table locks: before it is answered, a separate SQL client
 * tries to read the tables.
 */
#include "tests/cashbook/tablelock_helper.h"

#include "tests/support/testsupport.h"

namespace karvo::test {

BoxesWithTablesReadable::BoxesWithTablesReadable(const QString& database, const QStringList& tables,
                                                 std::deque<DialogButton> answers)
    : m_answers(std::move(answers))
{
    // Limits the wait to two seconds, so a held lock ends in an error instead of a long hang.
    QString reads = QStringLiteral("set session lock_wait_timeout = 2;");
    for (const QString& table : tables)
        reads += QStringLiteral(" select count(*) from %1;").arg(table);
    // The answerer keeps a pointer to this object, hence the destructor must take it away again.
    SetScriptedAnswerer([this, database, reads](const MessageBoxRequest& request) {
        const bool readable = RunSqlClient(reads, database).exitCode == 0;
        m_shown << request.caption + u'|' + request.text + (readable ? QString() : QStringLiteral(" [zárolt tábla]"));
        if (m_answers.empty())
            return request.defaultButton;
        const DialogButton answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

BoxesWithTablesReadable::~BoxesWithTablesReadable() { SetScriptedAnswerer({}); }

} // namespace karvo::test
