#pragma once

// A company of its own for a voucher test: a program folder whose KARVO.INI
// names the test server, the start-up run for it and the data module
// created on the given database (its tables made, the settings record
// loaded). Also the way in of the second program (cashbook_probe).

#include "cashbook/penzdb.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace karvo::test {

struct ServerLogin {
    QString host;
    QString port;
    QString user;
    QString password;
};
// The test server's account from the environment scripts/test sets.
ServerLogin TestServerLogin();

class CompanyScope {
public:
    explicit CompanyScope(const QString& database, const ServerLogin& login = TestServerLogin());
    ~CompanyScope();
    CompanyScope(const CompanyScope&) = delete;
    CompanyScope& operator=(const CompanyScope&) = delete;

    TfrmPenzDb& module() { return *m_module; }

private:
    QTemporaryDir m_program;
    std::unique_ptr<TfrmPenzDb> m_module;
};

} // namespace karvo::test
