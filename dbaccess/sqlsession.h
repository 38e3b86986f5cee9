#pragma once

// One server session as the program keeps it: the client connection, the
// guards in force on it (table locks, a transaction) and what a session the
// server dropped means for them. It knows neither datasets nor the GUI, so
// work on another thread runs its statements here (one thread at a time);
// the dataset layer adds its refreshes on top.

#include "dbaccess/sqldriver.h"
#include "platform/switchfile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace karvo {

// "MySQL Error " + the text for a session that is not open.
QString NoConnectionText();

class SqlSession {
public:
    SqlSession() = default;
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // Connects (closing an open session first); raises DatabaseError with
    // "MySQL Error " + the client's text, and nothing stays open then.
    void Open(const ConnectParameters& parameters);
    // The server ends a closed session's locks and transaction.
    void Close();
    bool Connected() const { return m_connection != nullptr; }
    SqlConnection* Connection() const { return m_connection.get(); }

    // Runs one statement and gives the connection it ran on (its results
    // and counts are read there); raises DatabaseError. With "teszt.ini" in
    // the current folder the statement is saved to "teszt.sql" first.
    // Outside a guard a session the server dropped is connected again first,
    // with the same settings, and `renewed` runs before the statement; a
    // `repeatable` statement (a read) whose session is lost on the way runs
    // once more on a new one. Inside a guard nothing is retried: it counts as
    // lost, and every statement but UNLOCK TABLES and ROLLBACK (a COMMIT
    // too) fails with the lost-lock message until both are given up.
    SqlConnection& Execute(const QString& statement, bool repeatable, const std::function<void()>& renewed = {});

    // A table lock or a transaction is in force (or was lost and not yet
    // given up).
    bool InGuard() const { return m_lockHeld || m_transactionOpen; }
    // How many new sessions replaced dropped ones so far.
    std::uint64_t Renewals() const { return m_renewals; }

private:
    void Renew();
    void NoteGuardStatement(const QString& statement);
    void Trace(const QString& statement);

    ConnectParameters m_parameters;
    std::unique_ptr<SqlConnection> m_connection;
    bool m_lockHeld = false;
    bool m_transactionOpen = false;
    bool m_guardLost = false; // the session went while a guard was in force
    std::uint64_t m_renewals = 0;
    FolderSwitchFile m_traceSwitch{QStringLiteral("teszt.ini")};
};

} // namespace karvo
