/*
 * Opens a company for a test by the program's own start-up steps: it writes a configuration file
 * into a temporary folder, runs the start-up on it and creates the data module on the given
 * database. The globals are set before the module is created, so only one scope should live at a
 * time.
 */
#include "tests/cashbook/company_helper.h"

#include "foundation/karvodir.h"

#include <QFile>

#include <stdexcept>

namespace karvo::test {

ServerLogin TestServerLogin()
{
    return {qEnvironmentVariable("KARVO_DB_HOST"), qEnvironmentVariable("KARVO_DB_PORT"),
            qEnvironmentVariable("KARVO_DB_USER"), qEnvironmentVariable("KARVO_DB_PASSWORD")};
}

CompanyScope::CompanyScope(const QString& database, const ServerLogin& login)
    : m_program(QStringLiteral(KARVO_TEST_TMP "/company-XXXXXX"))
{
    const QString folder = m_program.path() + u'/';
    QFile ini(folder + QStringLiteral("KARVO.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("no program folder");
    ini.write(QStringLiteral("[INI]\r\nSRVHOST=%1\r\nSRVPORT=%2\r\nSRVUSER=%3\r\nSRVPSW=%4\r\n")
                  .arg(login.host, login.port, login.user, login.password)
                  .toUtf8());
    // Closing writes out the buffered text, which the start-up configuration reads next.
    ini.close();
    RunStartupConfiguration(folder);
    InitCashGlobals(folder, QStringLiteral("DB=") + database);
    CompanyChooserPending = false;
    PnzBeall = TPnzBeall{};
    m_module = std::make_unique<TfrmPenzDb>();
    bool ended = false;
    m_module->OnRequestEnd = [&ended] { ended = true; };
    m_module->FormCreate();
    // A request to end or a voucher table that is not open becomes an exception, so no test runs
    // on a half-opened company.
    if (ended || !VoucherTable || !VoucherTable->Active())
        throw std::runtime_error("the company did not open");
}

CompanyScope::~CompanyScope() { m_module.reset(); }

} // namespace karvo::test
