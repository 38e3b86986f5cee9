#pragma once

#include "cashbook/penzdb.h"
#include "foundation/karvodir.h"
#include "tests/support/testsupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace karvo::test {

// A database name no other test uses, for databases the code under test
// creates; dropped when the holder goes.
class ScratchDatabaseName {
public:
    ScratchDatabaseName()
        : m_name(QStringLiteral("Ceg_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(100000000)))
    {
    }
    ~ScratchDatabaseName() { RunSqlClient(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(m_name)); }
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

// A server account of its own with the grants given, dropped afterwards.
class ScratchAccount {
public:
    explicit ScratchAccount(const QStringList& grants)
        : m_name(QStringLiteral("u_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(100000000)))
    {
        QString sql;
        for (const char* host : {"127.0.0.1", "localhost"}) {
            sql += QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY '%3';").arg(m_name, QLatin1String(host), password());
            for (const QString& grant : grants)
                sql += QStringLiteral("GRANT %1 TO '%2'@'%3';").arg(grant, m_name, QLatin1String(host));
        }
        // Accounts are the administrator's business, not the cash book's.
        const ClientResult r = RunSqlAsServerAdmin(sql);
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    }
    ~ScratchAccount()
    {
        RunSqlAsServerAdmin(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'; DROP USER IF EXISTS '%1'@'localhost';")
                                .arg(m_name));
    }
    const QString& name() const { return m_name; }
    static QString password() { return QStringLiteral("Titok-9x"); }

private:
    QString m_name;
};

// A program folder with KARVO.INI naming the test server, the start-up
// configuration and the cash book's globals run for it, the message boxes
// scripted, and the data module.
class CashbookStart : public ::testing::Test {
protected:
    TempFolder program;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmPenzDb> module;
    int endRequests = 0;

    void WriteMainIni(const QString& user, const QString& password, const QString& port = {},
                      const QString& extra = {})
    {
        const DbServerAccount& a = TestDbServer();
        const QString text = QStringLiteral("[INI]\r\nSRVHOST=%1\r\nSRVPORT=%2\r\nSRVUSER=%3\r\nSRVPSW=%4\r\n%5")
                                 .arg(a.host, port.isEmpty() ? QString::number(a.port) : port, user, password, extra);
        WriteFileBytes(program.file(QStringLiteral("KARVO.INI")), text.toUtf8());
    }
    void WriteMainIni()
    {
        const DbServerAccount& a = TestDbServer();
        WriteMainIni(a.user, a.password);
    }

    // The start-up configuration, the cash book's globals and a fresh module.
    void Start(const QString& firstParameter)
    {
        RunStartupConfiguration(program.path());
        InitCashGlobals(program.path(), firstParameter);
        CompanyChooserPending = false;
        PnzBeall = TPnzBeall{};
        module = std::make_unique<TfrmPenzDb>();
        module->OnRequestEnd = [this] { ++endRequests; };
    }
    void StartAndCreate(const QString& firstParameter)
    {
        Start(firstParameter);
        module->FormCreate();
    }

    static QString Sql(const QString& sql, const QString& database = {})
    {
        const ClientResult r = RunSqlClient(sql, database);
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
        return r.output.trimmed();
    }
    static bool DatabaseOnServer(const QString& name)
    {
        return Sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name='%1'")
                       .arg(name)) == u"1";
    }
    QStringList Shown() const { return dialogs.shownLines(); }
};

} // namespace karvo::test
