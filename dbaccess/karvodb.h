#pragma once

#include "dbaccess/mysqlsetup.h"
#include "dbaccess/unisqltable.h"

#include <QString>

#include <functional>
#include <memory>

namespace karvo {

// Runs first in the cash book: makes the program folder the current folder
// (the relative names of the start-up are looked up there), switches the
// start-up trace on when "DBG.INI" stands beside the program, and gives the
// start-up the suite connection form.
void KarvoDbUnitStart();
// Gives the start-up (and its exit procedure) the suite connection form.
void RegisterSuiteConnection();

// The suite's master database on the server.
inline constexpr char kSuiteMasterDatabase[] = "KARVO2003";

// The suite connection form of a suite installation: the master connection
// (created when missing), the company connection it tests, and the
// explanation shown when the server cannot be reached at all.
class TFormDB : public TFormServerAdvice {
public:
    explicit TFormDB(QWidget* parent = nullptr);
    ~TFormDB() override;

    TUniSQLDatabase DB0; // the master database
    TUniSQLDatabase DB1; // the company database
    TUniSQLQuery Qflush;
    TUniSQLQuery Qdbcreate;
    TUniSQLQuery QcreateDataDB;

    // Connects the master database, creating it when the server has none;
    // explains an unreachable server modally.
    void FormCreate();
    // Both connections take the start-up's server settings.
    void UseServerSettings();
    // Flushes and closes the company and then the master connection.
    void FormDestroy();
    // Tests the company database; a missing one may be created.
    void ConnectCompanyDb(const QString& name);

    void bbnTelepitClick() override;
    void bbnSetupClick() override;

    // Ends the program at once (the buttons of the explanation).
    std::function<void()> OnEndProgram;

protected:
    void bbnExitClick() override;

private:
    void CreateCompanyDatabase(const QString& name);
    void FlushAndClose(TUniSQLDatabase& db);
    void StartSuiteProgramAndEnd();
};

// The form while it exists, and whether its creation finished.
extern TFormDB* FormDB;
extern bool FormDBCreated;

// The start-up's steps in a suite installation (registered by the unit start).
void CreateSuiteConnectionForm();
void ConnectSuiteCompany(const QString& dataAlias);
// The exit's: flushes and closes the connections and frees the form.
void FlushSuiteConnections();

} // namespace karvo
