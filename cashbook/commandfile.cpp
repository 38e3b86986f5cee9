#include "cashbook/commandfile.h"

#include "cashbook/companyreport.h"
#include "cashbook/penzdb.h"
#include "cashbook/tablelock.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "foundation/txtiorutin.h"
#include "foundation/uzeno.h"
#include "platform/errors.h"
#include "platform/numconv.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace karvo {

namespace {

const QString kIncome = QStringLiteral("Bevétel");
constexpr qsizetype kLineLimit = 4096;

// Field `number` (from 1) of a voucher line; "" past its end.
QString FieldAt(const QStringList& fields, int number)
{
    return number >= 1 && number <= fields.size() ? fields.at(number - 1) : QString();
}

// A voucher line's text: the external number padded and cut to 12 in front
// when there is one.
QString LineText(const QStringList& fields, int externalNumber, int text)
{
    const QString external = FieldAt(fields, externalNumber);
    return external.isEmpty() ? FieldAt(fields, text) : external.leftJustified(12, u' ', true) + FieldAt(fields, text);
}

// An amount field: a "." decimal and nothing else.
double Amount(const QStringList& fields, int number)
{
    const QString text = FieldAt(fields, number).trimmed();
    double value = 0;
    if (!IsSqlDecimalNumber(text) || !TryStrToFloat(text, value))
        throw ConversionError(QStringLiteral("a(z) %1. mező (összeg) nem tizedespontos szám: \"%2\"")
                                  .arg(number)
                                  .arg(FieldAt(fields, number)));
    return value;
}

QStringList ReadCommandLines(const QString& fileName)
{
    if (!FileExistsResolved(fileName))
        throw InOutError(2, QStringLiteral("A parancsfájl nem olvasható: %1").arg(fileName));
    QStringList lines;
    LoadStringsFromFile(lines, fileName);
    return lines;
}

// Replaces an older imported file; a file that cannot get its new name is
// not imported at all, so no start posts its lines twice.
void MarkImported(const QString& fileName)
{
    // An older one in another spelling is the one replaced.
    const QString target = ResolvePath(ImportedCommandFileName(fileName));
    if (std::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(target).constData()) != 0)
        throw InOutError(5, QStringLiteral("A parancsfájl nem nevezhető át: %1").arg(fileName));
}

// The voucher tables and the settings record of the company for as long as
// the import runs on its own connection; everything back at its end.
class ImportConnection {
public:
    ImportConnection()
        : m_voucherDatabase(VoucherTable->Database()), m_settingsDatabase(SettingsTable->Database()),
          m_voucherOpen(VoucherTable->Active()), m_settingsOpen(SettingsTable->Active()), m_settings(PnzBeall)
    {
        const TUniSQLDatabase& company = frmPenzDb->dbLodrim;
        database.SetHost(company.Host());
        database.SetPort(company.Port());
        database.SetUser(company.User());
        database.Setpassword(company.password());
        database.SetDatabasename(company.Databasename());
        VoucherTable->Close();
        SettingsTable->Close();
        VoucherTable->SetDatabase(&database);
        SettingsTable->SetDatabase(&database);
    }
    ~ImportConnection()
    {
        try {
            VoucherTable->Close();
            SettingsTable->Close();
        } catch (const KarvoError&) {
            // The tables go back to the company whatever the import's connection says.
        }
        VoucherTable->SetDatabase(m_voucherDatabase);
        SettingsTable->SetDatabase(m_settingsDatabase);
        // The company's settings as they stand now (the import moved its next numbers).
        PnzBeall = m_settings;
        try {
            if (m_settingsOpen)
                SettingsTable->Open();
            LoadPnzBeall();
            if (m_voucherOpen)
                VoucherTable->Open();
        } catch (const KarvoError&) {
            // The company connection's own error comes with its next use.
        }
    }
    ImportConnection(const ImportConnection&) = delete;
    ImportConnection& operator=(const ImportConnection&) = delete;

    // Connects the line's company (always for the first line) and loads its settings.
    void UseCompany(const QString& name)
    {
        if (database.Connected() && m_lineName == name)
            return;
        if (!IsCompanyDatabaseName(name))
            throw DatabaseError(QStringLiteral("Érvénytelen cégadatbázis név a parancsfájlban: \"%1\"").arg(name));
        // Company names compare ignoring case; the server's spelling is the one to connect.
        QString existing;
        if (!frmPenzDb->DatabaseExists(name, &existing))
            throw DatabaseError(QStringLiteral("a(z) \"%1\" cégadatbázis nem található a szerveren").arg(name));
        database.SetConnected(false);
        m_lineName.clear();
        VoucherTable->Close();
        SettingsTable->Close();
        database.SetDatabasename(existing);
        database.SetConnected(true);
        SettingsTable->Open();
        LoadPnzBeall();
        m_lineName = name;
    }

    TUniSQLDatabase database;

private:
    QString m_lineName; // the name the connected company was asked by
    TUniSQLDatabase* m_voucherDatabase;
    TUniSQLDatabase* m_settingsDatabase;
    bool m_voucherOpen;
    bool m_settingsOpen;
    TPnzBeall m_settings;
};

// Posts one voucher line; the stored number, or "" when the post failed.
QString PostVoucherLine(TUniSQLDatabase& database, const QStringList& fields)
{
    const QString databaseName = FieldAt(fields, 1);
    const double amounts[] = {Amount(fields, 8), Amount(fields, 11), Amount(fields, 14), Amount(fields, 15)};
    TableLock lock(database, VoucherLockStatement());
    // Another copy may have stored vouchers since: the numbers as they stand now.
    ReadNextNumbers(database);
    const HighestVoucherNumber highest = QueryHighestVoucherNumber(database, kIncome);
    const QString given = FieldAt(fields, 2).trimmed();
    QString number = given.isEmpty() ? NextVoucherNumber(highest, PnzBeall.kovbe) : given;
    if (!given.isEmpty() && highest.width > 0)
        number = LeftPad(given, highest.width, u'0');

    TUniSQLTable& table = *VoucherTable;
    if (!table.Active())
        table.Open();
    // Nothing goes under a number that is cut to fit or that exists.
    const int width = table.FieldByName(QStringLiteral("bizszam")).Size();
    if (given.isEmpty())
        CheckVoucherNumberFits(kIncome, number, width);
    else
        CheckGivenVoucherNumber(database, kIncome, number, width);
    table.Append();
    table.FieldByName(QStringLiteral("kibe")).SetAsString(kIncome);
    table.FieldByName(QStringLiteral("datum")).SetAsString(StripDateSeparators(FieldAt(fields, 3)));
    table.FieldByName(QStringLiteral("nev")).SetAsString(FieldAt(fields, 4));
    table.FieldByName(QStringLiteral("bizszam")).SetAsString(number);
    table.FieldByName(QStringLiteral("tartalek")).SetAsString(QString());
    table.FieldByName(QStringLiteral("storno")).SetAsString(QStringLiteral("N"));
    for (int line = 0; line < 3; ++line) {
        const QString text = LineText(fields, 6 + 3 * line, 7 + 3 * line);
        table.FieldByName(QStringLiteral("szoveg%1").arg(line + 1)).SetAsString(text);
        table.FieldByName(QStringLiteral("osszeg%1").arg(line + 1)).SetAsFloat(amounts[line]);
    }
    table.FieldByName(QStringLiteral("osszeg")).SetAsFloat(amounts[3]);
    bool posted = true;
    try {
        table.Post();
    } catch (const KarvoError&) {
        posted = false;
        table.Cancel();
        TellAfterUnlock(QStringLiteral("A felvitel nem hajtható végre a következő táblán: ") + databaseName +
                            QStringLiteral(": ") + table.Tablename(),
                        kMsgError);
    }
    // The counter moves on for every line, stored or not, as far as its column holds.
    PnzBeall.kovbe = NextNumberSetting(PnzBeall.kovbe);
    SaveNextNumberSetting(database, QStringLiteral("kovbe"), PnzBeall.kovbe);
    lock.Release();
    return posted ? number : QString();
}

} // namespace

QStringList SplitCommandFileLine(const QString& text)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

QString ImportedCommandFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".cm_");
}

void RunCommandFileImport(const QString& fileName, QWidget* printOwner)
{
    const QString path = ResolvePath(fileName);
    QStringList lines;
    try {
        lines = ReadCommandLines(path);
    } catch (...) {
        MarkImported(path);
        throw;
    }
    MarkImported(path);

    ImportConnection connection;
    int posted = 0;
    int lineNumber = 0;
    try {
        for (const QString& rawLine : lines) {
            ++lineNumber;
            const QString line = rawLine.trimmed();
            if (!line.startsWith(QStringLiteral("SZLA ")))
                continue;
            const QStringList fields = SplitCommandFileLine(line.mid(5, kLineLimit));
            connection.UseCompany(FieldAt(fields, 1));
            const QString number = PostVoucherLine(connection.database, fields);
            if (number.isEmpty())
                continue;
            ++posted;
            // After the unlock, so the printout never holds the tables.
            ReportDatabaseScope printFrom(connection.database, connection.database.Databasename());
            PrintVoucherAtOnce(printOwner, number, kIncome);
        }
    } catch (const KarvoError& error) {
        // What was posted before the error stays posted: the operator is told how much.
        throw KarvoError(QStringLiteral("A parancsfájl %1. sora nem dolgozható fel: ").arg(lineNumber) + error.message() +
                         QStringLiteral("\n\nA parancsfájl feldolgozása megszakadt. Feladott bizonylatok: %1").arg(posted));
    }
}

} // namespace karvo
