/*
 * Lists the company databases a server connection can see and leaves the operator's choice, or a
 * newly typed name, in a string owned by the caller. The free functions build the SQL text and the
 * names. The form first finds the databases holding a settings table, then opens one union query
 * over them and shows it in the grid. Its two button panels take turns: one for picking a row, the
 * other for naming a company. The handlers put their result into m_chosen before they close the
 * form, and an empty string there means that nothing was chosen. No database is created here.
 */
#include "cashbook/cegvaltas.h"

#include "foundation/formcontrols.h"
#include "cashbook/reportlayout.h"
#include "cashbook/penzdb.h"
#include "dbaccess/sqldriver.h"
#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "foundation/atmeretez.h"
#include "foundation/uzeno.h"
#include "platform/dbgrid.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/numconv.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>

#include <algorithm>

namespace karvo {

namespace {

// Because of this padding the names come back from the list with trailing blanks, so the code that
// reads the first column trims it before using or comparing it.
constexpr int kNamePadding = 32;
constexpr int kBottomHeight = 72;

QString Trimmed(const QString& text) { return text.trimmed(); }

// An empty `textColumn` is allowed: the plain column name then goes into the select.
QString CompanySelect(const QString& database, const CompanyTextColumnFor& textColumn)
{
    auto text = [&](const char* column) {
        const QString name = QString::fromLatin1(column);
        return textColumn ? textColumn(name, database) : name;
    };
    // All four values go in through a single arg call, which replaces the marks in one pass. A
    // database name containing "%2" therefore stays as it is and does not swallow the next value.
    return QStringLiteral("select %1 Adatbázis, %2 Cég, %3 Adószám, %4 Cím")
        .arg(SqlStringLiteral(database + QString(kNamePadding, u' ')), text("CEGNEV"), text("CEGADOSZAM"),
             text("CEGCIM"));
}

QString CompanyFrom(const QString& database)
{
    return QStringLiteral("from %1.pnzbeall").arg(SqlQuotedIdentifier(database));
}

} // namespace

bool LooksLikeCompanyDatabase(const QString& name) { return Trimmed(name).left(2).toUpper() == u"LO"; }

QStringList CompanyListStatement(const QStringList& databases, const CompanyTextColumnFor& textColumn)
{
    // Without any select the text would be a lone "order by 1", which the server refuses. This
    // statement keeps the four column names the grid is bound to and gives no rows.
    if (databases.isEmpty())
        return {QStringLiteral("select '' Adatbázis, '' Cég, '' Adószám, '' Cím limit 0")};
    QStringList lines;
    for (const QString& database : databases) {
        if (!lines.isEmpty())
            lines << QString() << QStringLiteral("union all") << QString();
        lines << CompanySelect(database, textColumn) << QString() << CompanyFrom(database);
    }
    // Placed after the last select, the ordering applies to the whole union and not to one
    // company's row.
    lines << QStringLiteral("order by 1");
    return lines;
}

// The number is found by position alone; the first six characters are not checked. From "lodrim3",
// "lodrim12" and "lodrim_abc" the values are 4, 13 and 0, so the proposal is "lodrim13". An empty
// list gives "lodrim0".
QString ProposedCompanyDatabase(const QStringList& databases)
{
    std::int64_t largest = 0;
    for (const QString& database : databases) {
        const QString tail = Trimmed(database).mid(6, 20);
        std::int64_t number = 0;
        // A tail that is missing or is not a whole number counts as 0, so such a name never raises
        // the result.
        const std::int64_t value = !tail.isEmpty() && PascalValInt(tail, number) == 0 ? number + 1 : 0;
        largest = std::max(largest, value);
    }
    return QStringLiteral("lodrim") + QString::number(largest);
}

// `normalised` is filled even when the name is refused, so the caller can show the operator what
// was examined. Typing "uj ceg" gives "uj_ceg" there and "lodrim_uj_ceg" as the result.
QString CompanyDatabaseFromTyped(const QString& typed, QString* normalised)
{
    const QString name = NormalizeCompanyDatabaseName(typed);
    if (normalised)
        *normalised = name;
    static const QString allowed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
    // The allowed set holds capitals only, so each character is raised before the lookup; the name
    // itself keeps its case.
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), [](QChar c) { return allowed.contains(c.toUpper()); }))
        return {};
    // A name that already begins with "LO" is not prefixed, so passing a finished name through
    // again leaves it unchanged.
    const QString database = name.left(2).toUpper() == u"LO" ? name : QStringLiteral("lodrim_") + name;
    // The server's own limits and its system schemas count as breaking the rule.
    return IsCompanyDatabaseName(database) ? database : QString();
}

// --- The form ------------------------------------------------------------------

Tfrmcegvaltas::Tfrmcegvaltas(QString& chosen, TUniSQLDatabase& server, QWidget* parent)
    : TfrmSblMdiChild(parent), m_chosen(chosen), m_server(server)
{
    setObjectName(QStringLiteral("frmcegvaltas"));
    setWindowTitle(QStringLiteral("CÉGVÁLASZTÁS"));
    sqlCegek = std::make_unique<TUniSQLQuery>();
    sqlCegek->SetDatabase(&m_server);
    sqlAdatbazisok = std::make_unique<TUniSQLQuery>();
    sqlAdatbazisok->SetDatabase(&m_server);
    sqlAdatbazisok->SetSQL({QStringLiteral("show databases")});
    m_source = std::make_unique<DataSource>(sqlCegek.get());

    dbgCegek = PlaceComponent<DBGrid>(this, QStringLiteral("dbgCegek"), 0, 0, 696, 480 - kBottomHeight);
    dbgCegek->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgCegek->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgCegek->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgCegek->SetColumns({{QStringLiteral("Adatbázis"), QStringLiteral("Adatbázis"), 160, {}},
                          {QStringLiteral("Cég"), QStringLiteral("Cég"), 220, {}},
                          {QStringLiteral("Adószám"), QStringLiteral("Adószám"), 110, {}},
                          {QStringLiteral("Cím"), QStringLiteral("Cím"), 260, {}}});
    dbgCegek->horizontalHeader()->setStretchLastSection(true);
    dbgCegek->SetDataSource(m_source.get());

    pnlBottom = PlaceComponent<QFrame>(this, QStringLiteral("pnlBottom"), 0, 480 - kBottomHeight, 696, kBottomHeight);
    pnlGombok = PlaceComponent<QFrame>(pnlBottom, QStringLiteral("pnlGombok"), 0, 0, 330, kBottomHeight);
    pnlGombok->setFrameShape(QFrame::Panel);
    pnlGombok->setFrameShadow(QFrame::Raised);
    bbnValaszt = PlaceButton(pnlGombok, QStringLiteral("bbnValaszt"), QStringLiteral("&Választás"), 8, 22, 100, 28);
    bbnValaszt->setDefault(true);
    bbnujceg = PlaceButton(pnlGombok, QStringLiteral("bbnujceg"), QStringLiteral("Új &cég"), 114, 22, 100, 28);
    bbnKilep = PlaceButton(pnlGombok, QStringLiteral("bbnKilep"), QStringLiteral("&Kilépés"), 220, 22, 100, 28);
    SetCancelButton(bbnKilep, true);
    pnlAdatok = PlaceComponent<QFrame>(pnlBottom, QStringLiteral("pnlAdatok"), 330, 0, 366, kBottomHeight);
    pnlAdatok->setFrameShape(QFrame::Panel);
    pnlAdatok->setFrameShadow(QFrame::Raised);
    lblDbNev = PlaceLabel(pnlAdatok, QStringLiteral("lblDbNev"), QStringLiteral("Adatbázisnév:"), 8, 8, 90);
    edtDbnev = PlaceComponent<QLineEdit>(pnlAdatok, QStringLiteral("edtDbnev"), 100, 6, 256, 21);
    edtDbnev->setMaxLength(64);
    bbnOk = PlaceButton(pnlAdatok, QStringLiteral("bbnOk"), QStringLiteral("&Rendben"), 100, 36, 100, 28);
    bbnMegsem = PlaceButton(pnlAdatok, QStringLiteral("bbnMegsem"), QStringLiteral("&Mégsem"), 210, 36, 100, 28);

    setTabOrder(dbgCegek, bbnValaszt);
    setTabOrder(bbnValaszt, bbnujceg);
    setTabOrder(bbnujceg, bbnKilep);
    setTabOrder(bbnKilep, edtDbnev);
    setTabOrder(edtDbnev, bbnOk);
    setTabOrder(bbnOk, bbnMegsem);

    connect(bbnValaszt, &QPushButton::clicked, this, Guarded([this] { bbnValasztClick(); }));
    connect(bbnujceg, &QPushButton::clicked, this, Guarded([this] { bbnujcegClick(); }));
    connect(bbnKilep, &QPushButton::clicked, this, Guarded([this] { bbnKilepClick(); }));
    connect(bbnOk, &QPushButton::clicked, this, Guarded([this] { bbnOkClick(); }));
    connect(bbnMegsem, &QPushButton::clicked, this, Guarded([this] { bbnMegsemClick(); }));

    SetupFormOwnColours(this);
    // The caller's string is emptied at once, so a value from an earlier choice cannot be taken
    // for this form's result.
    m_chosen.clear();
    pnlBottom->setEnabled(true);
    // The starting state has to agree with m_naming being false: the picking buttons are usable
    // and the naming panel is not. Naming() and Browsing() return early on that flag and would not
    // put a mismatch right.
    SetBusy(pnlAdatok, true);
}

Tfrmcegvaltas::~Tfrmcegvaltas()
{
    // The grid lets go of the list before the list goes.
    dbgCegek->SetDataSource(nullptr);
    // The grid is a child widget, deleted by the base class only after this class's members are
    // gone. Were it not detached first, it would outlive the source and the query it points to.
    m_source.reset();
}

void Tfrmcegvaltas::resizeEvent(QResizeEvent* event)
{
    TfrmSblMdiChild::resizeEvent(event);
    const int bottom = std::max(0, height() - kBottomHeight);
    dbgCegek->setGeometry(0, 0, width(), bottom);
    pnlBottom->setGeometry(0, bottom, width(), kBottomHeight);
    // The right panel takes up the remaining width but is never made narrower than it already is.
    // From its initial 366 it becomes 670 in a form 1000 wide, since it starts at 330.
    pnlAdatok->resize(std::max(pnlAdatok->width(), width() - pnlAdatok->x()), kBottomHeight);
}

void Tfrmcegvaltas::showEvent(QShowEvent* event)
{
    TfrmSblMdiChild::showEvent(event);
    if (m_shown)
        return;
    // Set before the list is loaded, so a load that fails is not repeated at the next show event.
    // Later shows keep the list as it is.
    m_shown = true;
    RunGuarded([this] { FormShow(); });
}

// Fills m_textSets as a side effect, and FormShow needs that map when it builds the list
// statement. It must therefore run before each CompanyListStatement call there.
QStringList Tfrmcegvaltas::DatabasesWithSettingsTable()
{
    // A database named like a company's without the settings table (a log
    // database, say) would break the whole list: only real ones count. The
    // same reading tells each settings table's character set.
    TUniSQLQuery tables;
    tables.SetDatabase(&m_server);
    // One row comes back for each pair of database and character set, so a table with columns in
    // two sets gives two rows, gathered under one key below. Columns without a character set, such
    // as numbers, are left out.
    tables.SetSQL({QStringLiteral("select distinct table_schema, character_set_name from information_schema.columns"),
                   QStringLiteral("where table_name = 'pnzbeall' and character_set_name is not null")});
    tables.Open();
    m_textSets.clear();
    for (tables.First(); !tables.Eof(); tables.Next())
        m_textSets[tables.Fields(0).AsString()].Add(tables.Fields(1).AsString());
    tables.Close();

    QStringList databases;
    sqlAdatbazisok->Open();
    for (sqlAdatbazisok->First(); !sqlAdatbazisok->Eof(); sqlAdatbazisok->Next()) {
        const QString name = Trimmed(sqlAdatbazisok->Fields(0).AsString());
        // Both tests are needed: the name alone lets in databases without the table, and the table
        // alone lets in databases not named like a company's.
        if (LooksLikeCompanyDatabase(name) && m_textSets.contains(name))
            databases << name;
    }
    sqlAdatbazisok->Close();
    return databases;
}

void Tfrmcegvaltas::FormShow()
{
    m_chosen.clear();
    sqlCegek->Close();
    sqlAdatbazisok->Close();
    // A database dropped (or its settings table removed) by someone else
    // between the two reads makes the union fail: the list is read again.
    constexpr int kUnknownDatabase = 1049;
    constexpr int kUnknownTable = 1146;
    // The loop ends only by a successful open or by a throw. Each round reads the databases again,
    // so one that vanished is no longer in the next statement.
    for (int attempt = 1;; ++attempt) {
        // Each company's texts are read by the code-page rule of its own
        // database, whatever this connection's set.
        const QStringList databases = DatabasesWithSettingsTable();
        SqlConnection* connection = m_server.Handle();
        // Without a connection handle the plain column name is used. The lambda is called while
        // the statement is being built, so capturing the locals by reference is sound.
        sqlCegek->SetSQL(CompanyListStatement(databases, [&](const QString& column, const QString& database) {
            return connection ? connection->CompanyTextColumn(column, m_textSets.value(database)) : column;
        }));
        try {
            sqlCegek->Open();
            break;
        } catch (const DatabaseError& error) {
            sqlCegek->Close();
            const bool vanished = error.serverCode() == kUnknownDatabase || error.serverCode() == kUnknownTable;
            // Any other error goes to the caller at once; a vanished database or table is
            // tolerated four times and the fifth failure is passed on.
            if (!vanished || attempt == 5)
                throw;
        }
    }
    const QString current = Trimmed(DatabaseName).toUpper();
    // The search moves the query itself, so on a match it stops at the current company's record,
    // and the grid row is selected from that position. Without a match no row is selected here.
    for (sqlCegek->First(); !sqlCegek->Eof(); sqlCegek->Next()) {
        if (Trimmed(sqlCegek->Fields(0).AsString()).toUpper() == current) {
            dbgCegek->selectRow(dbgCegek->gridModel().CurrentRow());
            break;
        }
    }
    dbgCegek->setFocus();
}

// Reads the cells from the grid's model instead of stepping through the query, whose current
// record is what bbnValasztClick takes.
QStringList Tfrmcegvaltas::ListedDatabases()
{
    QStringList names;
    if (!sqlCegek->Active())
        return names;
    const int rows = dbgCegek->gridModel().rowCount();
    for (int row = 0; row < rows; ++row)
        names << Trimmed(dbgCegek->gridModel().data(dbgCegek->gridModel().index(row, 0)).toString());
    return names;
}

void Tfrmcegvaltas::bbnValasztClick()
{
    // With a closed or empty list there is no record to read, and the form closes with nothing
    // chosen.
    if (sqlCegek->Active() && sqlCegek->RecordCount() > 0)
        m_chosen = Trimmed(sqlCegek->Fields(0).AsString());
    else
        m_chosen.clear();
    close();
}

void Tfrmcegvaltas::bbnKilepClick()
{
    m_chosen.clear();
    close();
}

// Locks the picking buttons while a name is being typed; Browsing() is the way back. A repeated
// call does nothing.
void Tfrmcegvaltas::Naming()
{
    if (m_naming)
        return;
    m_naming = true;
    SetBusy(pnlGombok, true);
    SetBusy(pnlAdatok, false);
}

void Tfrmcegvaltas::Browsing()
{
    if (!m_naming)
        return;
    m_naming = false;
    SetBusy(pnlGombok, false);
    SetBusy(pnlAdatok, true);
}

void Tfrmcegvaltas::bbnujcegClick()
{
    Naming();
    edtDbnev->clear();
    edtDbnev->setText(ProposedCompanyDatabase(ListedDatabases()));
    // The proposed name is ready to use, so the focus goes to the OK button and it can be accepted
    // without typing.
    bbnOk->setFocus();
}

void Tfrmcegvaltas::bbnOkClick()
{
    QString normalised;
    const QString database = CompanyDatabaseFromTyped(edtDbnev->text(), &normalised);
    // The tidied text goes into the field before the check, so after a refusal the operator
    // corrects the very text that was examined.
    edtDbnev->setText(normalised);
    if (database.isEmpty()) {
        MessageBoxKind(kInvalidCompanyNameText, kMsgError);
        edtDbnev->setFocus();
        return;
    }
    // The question and the field show the full name, prefix included. If the operator declines,
    // the form stays in naming with that name, and another OK does not add a second prefix.
    edtDbnev->setText(database);
    if (MessageBoxKind(QStringLiteral("Létre kívánja hozni a következő céget: \"%1\"?").arg(database), kMsgQuestion) !=
        kAnswerYes) {
        edtDbnev->setFocus();
        return;
    }
    m_chosen = database;
    Browsing();
    close();
}

void Tfrmcegvaltas::bbnMegsemClick()
{
    Browsing();
    dbgCegek->setFocus();
}

// Each way of closing passes here, so the panels return to picking even when the form is closed
// during naming. m_chosen is left alone: the handler that called close() has already set it.
void Tfrmcegvaltas::closeEvent(QCloseEvent* event)
{
    Browsing();
    if (sqlCegek->Active())
        sqlCegek->Close();
    TfrmSblMdiChild::closeEvent(event);
}

} // namespace karvo
