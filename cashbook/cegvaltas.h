#pragma once

// The company chooser: every company database on the server with the
// company's name, tax number and address; the operator picks one or names a
// new one, and the main window restarts the program into it.

#include "dbaccess/sqldriver.h"
#include "foundation/sblmdichild.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace karvo {

class DBGrid;
class DataSource;
class TUniSQLDatabase;
class TUniSQLQuery;

// A database counts as a company's when its name, trimmed, begins with "LO"
// in any case.
bool LooksLikeCompanyDatabase(const QString& name);

// The list statement for these databases (each holding a settings table):
// one select per database, its name padded with 32 blanks as an escaped
// literal and as the quoted qualifier of pnzbeall, joined by "union all",
// ordered by the name. No database: a statement that gives no row.
// `textColumn` gives the expression that reads a text column of a
// database's settings table (the column itself by default).
using CompanyTextColumnFor = std::function<QString(const QString& column, const QString& database)>;
QStringList CompanyListStatement(const QStringList& databases, const CompanyTextColumnFor& textColumn = {});

// "lodrim" followed by the largest of (the number read from the 7th to 26th
// characters of a name) + 1, 0 when no name has such a number.
QString ProposedCompanyDatabase(const QStringList& databases);

// A typed name made a database name: trimmed, blanks to "_", "lodrim_" in
// front unless it begins with "LO". Empty when it breaks the company-name
// rule (only A-Z, digits, "-", "_"; no system schema; the server's length).
// `normalised` gets the name as it stands before the prefix.
QString CompanyDatabaseFromTyped(const QString& typed, QString* normalised = nullptr);

class Tfrmcegvaltas : public TfrmSblMdiChild {
public:
    // `chosen` is the main window's field for the result; `server` the
    // connection that lists the databases.
    Tfrmcegvaltas(QString& chosen, TUniSQLDatabase& server, QWidget* parent = nullptr);
    ~Tfrmcegvaltas() override;

    // Builds and opens the list, the current company's row selected.
    void FormShow();
    void bbnValasztClick();
    void bbnujcegClick();
    void bbnKilepClick();
    void bbnOkClick();
    void bbnMegsemClick();

    // The database names the list shows, in its order.
    QStringList ListedDatabases();

    DBGrid* dbgCegek = nullptr;
    QFrame* pnlBottom = nullptr;
    QFrame* pnlGombok = nullptr;
    QFrame* pnlAdatok = nullptr;
    QPushButton* bbnValaszt = nullptr;
    QPushButton* bbnujceg = nullptr;
    QPushButton* bbnKilep = nullptr;
    QLabel* lblDbNev = nullptr;
    QLineEdit* edtDbnev = nullptr;
    QPushButton* bbnOk = nullptr;
    QPushButton* bbnMegsem = nullptr;

    std::unique_ptr<TUniSQLQuery> sqlCegek;
    std::unique_ptr<TUniSQLQuery> sqlAdatbazisok;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Browsing();
    void Naming();
    QStringList DatabasesWithSettingsTable();

    QString& m_chosen;
    TUniSQLDatabase& m_server;
    QMap<QString, CompanyTextSets> m_textSets; // of each listed settings table
    std::unique_ptr<DataSource> m_source;
    bool m_shown = false;
    bool m_naming = false;
};

} // namespace karvo
