/*
 * Reads vouchers from a semicolon-separated file into the table penztar, replacing the stored
 * vouchers of the same period and kinds. A first pass checks the whole file and collects the
 * period, the kinds and the faults; the dialog then shows a summary and offers the import. The
 * import runs in passes under a table lock: each line becomes an ImportRow, and
 * VoucherImportWriter gathers rows into large inserts and sends them from a worker thread while
 * further lines are read. A refused row ends the pass, the lock is dropped, and the user decides
 * whether to go on behind it. Finally the next voucher numbers are set.
 */
#include "cashbook/import.h"

#include "cashbook/penzdb.h"
#include "cashbook/tablelock.h"
#include "cashbook/vouchernumber.h"
#include "dbaccess/sqltext.h"
#include "dbaccess/unisqltable.h"
#include "foundation/atmeretez.h"
#include "foundation/numericlimit.h"
#include "foundation/uzeno.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "platform/paths.h"

#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>
#include <future>

namespace karvo {

namespace {

// The same two words stand in the file's third field and in the column kibe, and the file is
// compared with them exactly, letter case included.
const QString kIncome = QStringLiteral("Bevétel");
const QString kExpense = QStringLiteral("Kiadás");
constexpr qsizetype kRowsPerStatement = 5000;
// Well below the 1 MB packet limit older servers default to.
constexpr qsizetype kCharactersPerStatement = 400 * 1024;
// Lines a refusal names one by one; the rest are counted.
constexpr std::size_t kLineErrorsShown = 20;

// The text columns a row fills from the file, in the order of ImportRow.
const QStringList& ImportTextColumns()
{
    // The order matters beyond this list: m_widths is filled in it, Values pairs its texts with
    // those widths by index, and TakeNumber relies on bizszam being first.
    static const QStringList columns{QStringLiteral("bizszam"), QStringLiteral("datum"), QStringLiteral("kibe"),
                                     QStringLiteral("nev"), QStringLiteral("szoveg1")};
    return columns;
}

} // namespace

// --- Scan ---------------------------------------------------------------------

bool IsImportDate(const QString& text)
{
    // Checked by hand: the scan looks at every line of files of many
    // thousand lines. "yyyy.mm.dd", then a "." and a final line end may follow.
    qsizetype size = text.size();
    if (size > 0 && text.at(size - 1) == u'\n')
        --size;
    // Both "2024.01.31" and "2024.01.31." pass; an eleventh character other than a dot fails the
    // length test below.
    if (size == 11 && text.at(10) == u'.')
        --size;
    if (size != 10 || text.at(4) != u'.' || text.at(7) != u'.')
        return false;
    // Gives -1 at the first character that is not a digit, so a sign or a space inside a part
    // cannot slip through as a number.
    auto number = [&text](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    // QDate settles the calendar: "2023.02.29" has the right shape but is refused.
    return year >= 0 && month >= 0 && day >= 0 && QDate(year, month, day).isValid();
}

QString ImportLineProblem(const TCSVEXPIMP& csv)
{
    // The first two cases return at once, because a line without fields or separators would make
    // the tests below report faults of fields that are not there. From there on the faults are
    // collected, so one message names all that is wrong with the line. An empty result means the
    // line can be imported. The scan and ReadImportRow both use this check, which keeps their
    // rules the same.
    if (csv.FieldCount() == 0)
        return QStringLiteral("üres sor");
    if (csv.FieldCount() == 1)
        return QStringLiteral("nincsenek benne pontosvesszővel elválasztott mezők");
    QStringList problems;
    const QString kind = csv.Field(2);
    if (kind != kIncome && kind != kExpense)
        problems << QStringLiteral("a bizonylat típusa (3. mező) nem \"Bevétel\" és nem \"Kiadás\", hanem \"%1\"").arg(kind);
    // The length is tested on the converted number, since the conversion drops separators, while
    // the message shows the field as it stands in the file.
    if (const QString number = ImportVoucherNumber(csv.Field(0)); number.size() > kVoucherNumberDigits)
        problems << QStringLiteral("a bizonylatszáma (1. mező) nem fér el a %1 jegyű bizonylatszám mezőben: \"%2\"")
                        .arg(kVoucherNumberDigits)
                        .arg(csv.Field(0));
    const QString date = csv.Field(3);
    if (date.isEmpty())
        problems << QStringLiteral("nincs dátuma (4. mező)");
    else if (!IsImportDate(date))
        problems << QStringLiteral("a dátuma (4. mező) nem valódi év.hó.nap dátum: \"%1\"").arg(date);
    const QString amount = csv.Field(8);
    // The order of the tests matters: the range is examined only for text already known to be a
    // plain decimal number, and one fault is named per amount.
    if (amount.trimmed().isEmpty())
        problems << QStringLiteral("nincs összege (9. mező)");
    else if (!IsSqlDecimalNumber(amount.trimmed()))
        problems << QStringLiteral("az összege (9. mező) nem tizedespontos szám: \"%1\"").arg(amount);
    else if (const NumericLimit limit = AmountColumnLimit(); !DecimalTextFits(amount.trimmed(), limit))
        problems << QStringLiteral("az összege (9. mező) nem fér el a %1 és %2 közötti összeg mezőben: \"%3\"")
                        .arg(QString::number(limit.lowest, 'f', limit.decimals),
                             QString::number(limit.highest, 'f', limit.decimals), amount);
    return problems.join(QStringLiteral("; "));
}

namespace {

int CharacterCount(const QString& text)
{
    // Counts a surrogate pair once, by leaving out its second half: a letter followed by an emoji
    // is three QChars but two characters.
    int characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++characters;
    return characters;
}

// What of the line under the reader the columns cut; "" when nothing.
QString ImportLineCut(const TCSVEXPIMP& csv, const ImportTextWidths& widths)
{
    // A width of 0 or less switches the test for that column off.
    QStringList cuts;
    if (const int name = CharacterCount(csv.Field(7)); widths.name > 0 && name > widths.name)
        cuts << QStringLiteral("a partner neve (8. mező) %1 karakter, csak az első %2 tárolható").arg(name).arg(widths.name);
    // With external numbers, ReadImportRow puts exactly 12 characters before the text. A text of
    // 30 characters then needs 42 and is cut in a column of 40.
    const int text = (widths.externalNumbers ? 12 : 0) + CharacterCount(csv.Field(4));
    if (widths.text > 0 && text > widths.text)
        cuts << QStringLiteral("a szövege (5. mező) %1%2 karakter, csak az első %3 tárolható")
                    .arg(widths.externalNumbers ? QStringLiteral("a 12 karakteres külső bizonylatszámmal ") : QString())
                    .arg(text)
                    .arg(widths.text);
    return cuts.join(QStringLiteral("; "));
}

} // namespace

ImportTextWidths ReadImportTextWidths(TUniSQLDatabase& database, bool externalNumbers)
{
    TUniSQLQuery columns;
    columns.SetDatabase(&database);
    // "limit 0" brings back no rows; the query is run for the column sizes alone.
    columns.SetSQL({QStringLiteral("select nev, szoveg1 from penztar limit 0")});
    columns.Open();
    ImportTextWidths widths{columns.FieldByName(QStringLiteral("nev")).Size(),
                            columns.FieldByName(QStringLiteral("szoveg1")).Size(), externalNumbers};
    columns.Close();
    return widths;
}

ImportScan ScanImportRows(TCSVEXPIMP& csv, const ImportTextWidths& widths)
{
    // Expects the reader open on its first line and leaves it at the end of the file. Nothing is
    // written to the database here, so a refused file changes nothing in it.
    ImportScan scan;
    std::int64_t line = 1;
    // The opening balance is recognised on the first line alone. It is not counted as a voucher,
    // but it does take line number 1, so the vouchers after it are numbered from 2.
    if (!csv.Eof() && csv.Field(2) == QLatin1String(kOpeningBalanceMark)) {
        scan.openingBalance = csv.Field(8);
        csv.Next();
        ++line;
    }
    QString earliestDigits;
    QString latestDigits;
    for (; !csv.Eof(); csv.Next(), ++line) {
        // Faulty lines are counted too, but the `continue` below keeps them out of the period, the
        // kinds and the cuts.
        ++scan.count;
        if (const QString problem = ImportLineProblem(csv); !problem.isEmpty()) {
            // The list stops growing at 20 while the count goes on: 25 faulty lines give 20
            // entries and an errorCount of 25.
            if (scan.errors.size() < kLineErrorsShown)
                scan.errors.push_back({line, problem});
            ++scan.errorCount;
            continue;
        }
        // Compared as the stored dates, so a closing "." changes no order.
        const QString date = csv.Field(3);
        // Without dots the checked dates are eight digits, year first, so comparing them as text
        // compares them as dates: "20240131" is below "20240201".
        const QString digits = QString(date).remove(u'.');
        if (digits > latestDigits) {
            latestDigits = digits;
            scan.latest = date;
        }
        // The empty start value sorts below any date. That suits the search for the latest one,
        // but the earliest needs its own test for the first row.
        if (earliestDigits.isEmpty() || digits < earliestDigits) {
            earliestDigits = digits;
            scan.earliest = date;
        }
        // The line check has let through no third kind, so the other branch can only be an
        // expense.
        if (csv.Field(2) == kIncome)
            scan.income = true;
        else
            scan.expense = true;
        if (const QString cut = ImportLineCut(csv, widths); !cut.isEmpty()) {
            if (scan.cuts.size() < kLineErrorsShown)
                scan.cuts.push_back({line, cut});
            ++scan.cutCount;
        }
    }
    return scan;
}

namespace {

// Each named line, then how many more there are: "... és még N <rest>".
QStringList NamedLines(const std::vector<ImportLineError>& named, std::int64_t count, const QString& rest)
{
    QStringList lines;
    for (const ImportLineError& line : named)
        lines << QStringLiteral("%1. sor: %2").arg(line.line).arg(line.reason);
    // With 25 lines counted and 20 of them named, the closing line says 5 more.
    if (count > static_cast<std::int64_t>(named.size()))
        lines << QStringLiteral("... és még %1 %2").arg(count - static_cast<std::int64_t>(named.size())).arg(rest);
    return lines;
}

} // namespace

QString ImportLineErrorsText(const ImportScan& scan)
{
    // The heading gives the full number of faulty lines, not just of those named below it.
    QStringList lines{QStringLiteral("Az adatállomány nem olvasható be, mert %1 sora nem bizonylatsor. Az adatbázis "
                                     "nem változott; javítsa ki az állományt, majd nyissa meg újra.\n")
                          .arg(scan.errorCount)};
    lines << NamedLines(scan.errors, scan.errorCount, QStringLiteral("hibás sor."));
    return lines.join(u'\n');
}

QString ImportKindWords(const ImportScan& scan)
{
    // Gives "Bevételi", "Kiadási" or both joined by " és ", and an empty text when the scan met no
    // voucher row.
    QString words;
    if (scan.income)
        words = QStringLiteral("Bevételi");
    if (scan.income && scan.expense)
        words += QStringLiteral(" és ");
    if (scan.expense)
        words += QStringLiteral("Kiadási");
    return words;
}

QString ImportSummary(const QString& fileName, const ImportScan& scan)
{
    QString kinds = ImportKindWords(scan);
    // A file that holds nothing but an opening balance has no kinds, and the noun is then left out
    // as well.
    if (!kinds.isEmpty())
        kinds += QStringLiteral(" bizonylatok");
    QStringList lines{QStringLiteral("Állomány: ") + fileName,
                      QStringLiteral("Időszak: ") + scan.earliest + QStringLiteral(" - ") + scan.latest,
                      QStringLiteral("Tételszám: ") + QString::number(scan.count),
                      QStringLiteral("Bizonylat típusok: ") + kinds};
    // The opening balance and the warning about cut texts appear only when there is something to
    // tell.
    if (!scan.openingBalance.isEmpty())
        lines << QStringLiteral("Nyitó egyenleg: ") + scan.openingBalance;
    if (scan.cutCount > 0) {
        QStringList cuts{QStringLiteral("Figyelem! %1 sor szövege hosszabb, mint amit a bizonylat tárolni tud; a "
                                        "beolvasás levágja őket:")
                             .arg(scan.cutCount)};
        cuts << NamedLines(scan.cuts, scan.cutCount, QStringLiteral("sor."));
        lines << cuts.join(u'\n');
    }
    return lines.join(QStringLiteral("\n\n"));
}

// --- Rows -----------------------------------------------------------------------

QString ImportVoucherNumber(const QString& exported)
{
    // Digits stay, a capital K becomes 1, a capital B becomes 2, and all else is dropped:
    // "KP-15/2024" gives "1152024". A field with none of these gives an empty number, which
    // TakeNumber lets through without reserving anything.
    QString number;
    number.reserve(exported.size());
    for (const QChar c : exported) {
        if (c >= u'0' && c <= u'9')
            number += c;
        else if (c == u'K')
            number += u'1';
        else if (c == u'B')
            number += u'2';
    }
    return number;
}

// Turns the reader's current line into the texts of one row without moving the reader. A line that
// fails the check raises ConversionError, which ImportVoucherRows hands to the writer as a refused
// row.
ImportRow ReadImportRow(const TCSVEXPIMP& csv, bool externalNumbers, std::int64_t line)
{
    // The file may have changed since it was scanned.
    if (const QString problem = ImportLineProblem(csv); !problem.isEmpty())
        throw ConversionError(QStringLiteral("Az adatállomány %1. sora nem olvasható be: %2").arg(line).arg(problem));
    ImportRow row;
    row.line = line;
    row.bizszam = ImportVoucherNumber(csv.Field(0));
    // Stored without dots, as the period conditions compare it: "2024.01.31." becomes "20240131".
    row.datum = csv.Field(3).remove(u'.');
    row.kibe = csv.Field(2);
    row.nev = csv.Field(7);
    // The external number is padded or cut to exactly 12 characters, so the text behind it begins
    // at the same place in all rows: "ab" is followed by ten spaces.
    row.szoveg1 = externalNumbers ? csv.Field(1).leftJustified(12, u' ', true) + csv.Field(4) : csv.Field(4);
    // Only a plain "." decimal may stand in the statement (checked above).
    row.amount = csv.Field(8).trimmed();
    return row;
}

VoucherImportWriter::VoucherImportWriter(TUniSQLDatabase& database, RowErrorHandler onRowError)
    : m_database(database), m_onRowError(std::move(onRowError)), m_rowsPerStatement(kRowsPerStatement)
{
    // The writer has to be created after the period is deleted and while the table is locked, as
    // ImportPass does. The voucher numbers are read once here, so earlier creation would still
    // count the deleted ones as taken, and without the lock others could add numbers unseen.
    TUniSQLQuery columns;
    columns.SetDatabase(&m_database);
    columns.SetSQL({QStringLiteral("select bizszam, datum, kibe, nev, szoveg1 from penztar limit 0")});
    columns.Open();
    for (const QString& name : ImportTextColumns())
        m_widths.push_back(columns.FieldByName(name).Size());
    columns.Close();
    // A statement of many rows that fails half way keeps the rows before the
    // failing one in a table without transactions: there each row goes alone.
    if (!TransactionalTables(m_database, {QStringLiteral("penztar")}))
        m_rowsPerStatement = 1;
    ReadTakenNumbers();
}

std::int64_t VoucherImportWriter::NumberKey(const QString& kind, std::int64_t value)
{
    // Puts the kind into the lowest bit, so one set serves both number ranges: income 17 becomes
    // 34 and expense 17 becomes 35, and the two do not clash. Halving the key gives the number
    // back.
    return value * 2 + (kind == kExpense ? 1 : 0);
}

void VoucherImportWriter::ReadTakenNumbers()
{
    TUniSQLQuery numbers;
    numbers.SetDatabase(&m_database);
    const QString value = VoucherNumberValueSql();
    // The kinds also as the server compares them, for the highest numbers.
    numbers.SetSQL({QStringLiteral("select kibe, %1, kibe='Bevétel', kibe='Kiadás' from penztar where %1 is not null")
                        .arg(value)});
    numbers.Open();
    for (numbers.First(); !numbers.Eof(); numbers.Next()) {
        std::int64_t number = 0;
        // A stored number that cannot be read as an integer takes part neither in the duplicate
        // check nor in the highest numbers.
        if (PascalValInt(numbers.Fields(1).AsString(), number) != 0)
            continue;
        m_taken.insert(NumberKey(numbers.Fields(0).AsString(), number));
        // The highest numbers follow the server's own comparison of the kind, while the key above
        // is built from an exact one.
        if (numbers.Fields(2).AsInteger() == 1)
            m_highest.income = std::max(m_highest.income, number);
        if (numbers.Fields(3).AsInteger() == 1)
            m_highest.expense = std::max(m_highest.expense, number);
    }
    numbers.Close();
}

std::int64_t VoucherImportWriter::TakeNumber(const ImportRow& row)
{
    // An empty number reserves nothing; -1 marks that for NoteStored, which then leaves the
    // highest numbers alone. Several rows may therefore come without a number.
    if (row.bizszam.isEmpty())
        return -1;
    auto refuse = [&row](const QString& reason) {
        return ConversionError(QStringLiteral("Az adatállomány %1. sora nem olvasható be: ").arg(row.line) + reason);
    };
    std::int64_t value = 0;
    // Refuses a number that is longer than its column or that does not convert to a 64-bit
    // integer. Cutting it like the other texts would store a different number.
    if ((m_widths[0] > 0 && row.bizszam.size() > m_widths[0]) || PascalValInt(row.bizszam, value) != 0)
        throw refuse(VoucherNumberTooWideReason(row.bizszam, m_widths[0]));
    const std::int64_t key = NumberKey(row.kibe, value);
    // One insert both tests and reserves the number, so a duplicate within the file is refused
    // just like one already in the table.
    if (!m_taken.insert(key).second)
        throw refuse(VoucherNumberTakenReason(row.kibe, row.bizszam));
    return key;
}

void VoucherImportWriter::NoteStored(std::int64_t key)
{
    // A row's kind is exactly one of the two (the line check).
    if (key < 0)
        return;
    // Undoes NumberKey: key 35 is odd, so it raises the expense side to at least 17. Called for
    // stored rows only, so a refused row does not push the next number up.
    std::int64_t& highest = key % 2 ? m_highest.expense : m_highest.income;
    highest = std::max(highest, key / 2);
}

SqlFragment VoucherImportWriter::Values(const ImportRow& row) const
{
    // Builds one bracketed row in the column order of InsertStatement; the two must be changed
    // together. The amount goes in twice, as osszeg1 and as the total osszeg, and the second and
    // third items stay empty with 0. Each text is cut to the width at its own index.
    const QString texts[] = {row.bizszam, row.datum, row.kibe, row.nev, row.szoveg1};
    SqlFragment values("(");
    for (std::size_t i = 0; i < std::size(texts); ++i)
        values.AppendLiteral(CutToCharacters(texts[i], m_widths[i])).Append(",");
    values.AppendDecimal(row.amount).Append(",'',0,'',0,").AppendDecimal(row.amount).Append(",'','',' 0','N',0)");
    return values;
}

VoucherImportWriter::~VoucherImportWriter()
{
    // A statement still on its way is waited for; its error went with the import.
    if (m_inFlight.valid()) {
        // get() throws again what the worker threw, and an exception leaving a destructor would
        // end the program.
        try {
            m_inFlight.get();
        } catch (...) {
        }
    }
}

bool VoucherImportWriter::Add(const ImportRow& row)
{
    // After a stop, rows are neither checked nor queued.
    if (m_stopped)
        return false;
    // The number is taken first because this can throw: a refused row then leaves nothing in the
    // queue, and keys and rows keep matching by index.
    m_pendingKeys.push_back(TakeNumber(row));
    m_pending.push_back(Values(row));
    m_pendingCharacters += m_pending.back().Text().size();
    // Whichever limit is reached first sends the batch. The size is looked at after the row has
    // joined, so the last row may take the statement past the limit. With one row per statement,
    // each row is sent at once.
    if (static_cast<qsizetype>(m_pending.size()) >= m_rowsPerStatement ||
        m_pendingCharacters >= kCharactersPerStatement)
        return Send();
    return true;
}

bool VoucherImportWriter::RowFailed(const KarvoError& error)
{
    // The rows before it are stored before the question.
    if (!Flush())
        return false;
    return RowError(error, 0);
}

bool VoucherImportWriter::RowError(const KarvoError& error, std::int64_t rowsUnsure)
{
    // Decides for both kinds of refusal whether the import goes on. `rowsUnsure` is kept on a lost
    // connection alone: the server may have stored those rows before the answer was lost.
    if (IsConnectionLost(error)) {
        // No row can go on without the connection: no question for each.
        m_lost = true;
        m_unsure = rowsUnsure;
        m_stopped = true;
    } else if (!m_onRowError(error)) {
        m_stopped = true;
    }
    return !m_stopped;
}

SqlFragment VoucherImportWriter::InsertValues(const std::vector<SqlFragment>& rows, std::size_t from, std::size_t to)
{
    SqlFragment values;
    // Joins the rows from `from` up to but not including `to`: i and i + 1 give a single row for
    // the repeat in Settle, 0 and size() the whole batch.
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            values.Append(",");
        values.Append(rows[i]);
    }
    return values;
}

SqlFragment VoucherImportWriter::InsertStatement(const SqlFragment& values)
{
    // The values go in in one pass and are never read again as SQL.
    return SqlFragment("insert into penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, szoveg2, osszeg2, szoveg3, "
                       "osszeg3, osszeg, tipus, pazon, tartalek, storno, foglalt) values ")
        .Append(values);
}

bool VoucherImportWriter::Settle()
{
    // get() leaves the future invalid, so a batch is settled once and a further call just returns
    // the state.
    if (!m_inFlight.valid())
        return !m_stopped;
    try {
        // Waits for the worker and brings its error, if there was one, into this thread. Without
        // an error the whole batch is stored.
        m_inFlight.get();
        m_stored += static_cast<std::int64_t>(m_inFlightRows.size());
        for (const std::int64_t key : m_inFlightKeys)
            NoteStored(key);
    } catch (const DatabaseError& error) {
        // Here the whole batch is in doubt. RowError sets m_stopped, which also keeps the loop
        // below from starting.
        if (IsConnectionLost(error))
            RowError(error, static_cast<std::int64_t>(m_inFlightRows.size()));
        // Row by row, so that every row before the failing one is stored.
        for (std::size_t i = 0; i < m_inFlightRows.size() && !m_stopped; ++i) {
            // Repeating the rows cannot store one twice: a failed statement of many rows is used
            // with transactional tables only and keeps nothing, and otherwise it held a single
            // row.
            try {
                m_database.Execute(InsertStatement(InsertValues(m_inFlightRows, i, i + 1)).Text(), nullptr, false)
                    .DiscardPendingResults();
                ++m_stored;
                NoteStored(m_inFlightKeys[i]);
            } catch (const KarvoError& error) {
                // The rows before this one have been answered, so one row at most is in doubt. If
                // the handler wants to go on, the loop continues with the next row.
                RowError(error, 1);
            }
        }
    }
    // Both outcomes end with empty lists, ready for the next batch.
    m_inFlightRows.clear();
    m_inFlightKeys.clear();
    return !m_stopped;
}

bool VoucherImportWriter::Send()
{
    // Made while the statement before is still on its way.
    QString statement =
        m_pending.empty() ? QString() : InsertStatement(InsertValues(m_pending, 0, m_pending.size())).Text();
    // One statement at a time on the connection: the one before must be done.
    if (!Settle())
        return false;
    // With nothing queued, the call has still settled the batch before.
    if (m_pending.empty())
        return true;
    // The rows are kept beside the statement text, because Settle needs them one by one if the
    // statement fails. The clear() after each move makes sure that the list is empty.
    m_inFlightRows = std::move(m_pending);
    m_pending.clear();
    m_inFlightKeys = std::move(m_pendingKeys);
    m_pendingKeys.clear();
    m_pendingCharacters = 0;
    // The server stores these rows while the next ones are read from the file.
    // The worker talks to the session alone: no dataset, no cursor, no GUI.
    m_inFlight = std::async(std::launch::async, [&session = m_database.Session(), statement = std::move(statement)] {
        // An exception here does not end the program; the future holds it until Settle asks.
        session.Execute(statement, false).DiscardPendingResults();
    });
    return true;
}

bool VoucherImportWriter::Flush()
{
    // Rows still queued after a stop are thrown away; they are not counted as stored.
    if (m_stopped) {
        m_pending.clear();
        m_pendingKeys.clear();
        m_pendingCharacters = 0;
        return false;
    }
    // Send puts the last batch on its way and Settle waits for it, so the counts and highest
    // numbers read afterwards are final.
    return Send() && Settle();
}

bool ImportVoucherRows(TCSVEXPIMP& csv, VoucherImportWriter& writer, bool externalNumbers, std::int64_t firstLine,
                       const std::function<void(std::int64_t row)>& afterRow)
{
    // Counts the lines read in this call, refused ones included, so firstLine + row is the line
    // number in the file.
    std::int64_t row = 0;
    for (; !csv.Eof(); csv.Next()) {
        bool goOn = true;
        try {
            // The reader runs ahead of the database: an error of the server comes up some rows
            // later, through the writer's handler and a false result, not as an exception caught
            // here.
            goOn = writer.Add(ReadImportRow(csv, externalNumbers, firstLine + row));
        } catch (const ConversionError& error) {
            // When the handler agrees to go on, the refused row is passed over and reading
            // continues with the next line.
            goOn = writer.RowFailed(error);
        }
        if (!goOn)
            return false;
        ++row;
        if (afterRow)
            afterRow(row);
    }
    // The last batch is usually below the limits and would not be sent without this.
    return writer.Flush();
}

namespace {

// The statement `head` + " where " + the scanned period and kinds.
void PreparePeriodStatement(TUniSQLQuery& query, TUniSQLDatabase& database, const QString& head,
                            const ImportScan& scan)
{
    // The statement touches the kinds that occur in the file and no others. A file of income
    // vouchers leaves the expenses of the same period in place.
    QString kinds;
    if (scan.income && scan.expense)
        kinds = QStringLiteral("(kibe='Bevétel' or kibe='Kiadás')");
    else if (scan.income)
        kinds = QStringLiteral("kibe='Bevétel'");
    else if (scan.expense)
        kinds = QStringLiteral("kibe='Kiadás'");
    else
        throw KarvoError(QStringLiteral("Az adatállomány egyetlen sorában sincs \"Bevétel\" vagy \"Kiadás\" "
                                        "bizonylattípus: nincs mit beolvasni."));
    query.SetDatabase(&database);
    query.SetSQL({head + QStringLiteral(" where datum >= ':PTOL' and datum <= ':PIG' and ") + kinds});
    // The scan keeps the dates as written in the file, so the dots come out here to match the
    // stored form: "2024.01.31." is compared as "20240131".
    query.SetParam(QStringLiteral("PTOL"), QString(scan.earliest).remove(u'.'));
    query.SetParam(QStringLiteral("PIG"), QString(scan.latest).remove(u'.'));
}

} // namespace

void DeleteImportPeriod(TUniSQLDatabase& database, const ImportScan& scan)
{
    TUniSQLQuery remove;
    // Shares its condition with CountImportPeriod, so a count made after the deletion covers
    // exactly the rows this would remove.
    PreparePeriodStatement(remove, database, QStringLiteral("delete from penztar"), scan);
    remove.ExecSQL();
}

std::int64_t CountImportPeriod(TUniSQLDatabase& database, const ImportScan& scan)
{
    TUniSQLQuery count;
    PreparePeriodStatement(count, database, QStringLiteral("select count(*) from penztar"), scan);
    count.Open();
    // The single field of the single row that count(*) returns.
    const std::int64_t rows = count.Fields(0).AsInteger();
    count.Close();
    return rows;
}

void SetNextNumbersAfterImport(TUniSQLDatabase& database)
{
    // Asks the table itself for the highest numbers. This serves the case where the writer cannot
    // know them, as after a lost connection.
    SetNextNumbersAfterImport(database, QueryHighestVoucherNumbersOfBothKinds(database));
}

void SetNextNumbersAfterImport(TUniSQLDatabase& database, const HighestVoucherNumbers& highest)
{
    // The settings are read again first, so a kind skipped below keeps the number that is stored
    // now and not an older one from memory.
    ReadNextNumbers(database);
    for (const auto& [value, column, next] :
         {std::tuple{highest.income, QStringLiteral("kovbe"), &PnzBeall.kovbe},
          std::tuple{highest.expense, QStringLiteral("kovki"), &PnzBeall.kovki}}) {
        // A negative value means that there is no voucher number of this kind, and its next number
        // is left as it is.
        if (value < 0)
            continue;
        *next = NextNumberSetting(value);
        SaveNextNumberSetting(database, column, *next);
    }
}

// --- The dialog -------------------------------------------------------------------

TfrmImport::TfrmImport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Adatimport"));
    setFixedSize(520, 350);
    // The reader belongs to the dialog and is opened anew for the scan, for the import and for
    // each further pass; this setting serves all of them.
    csv.Elvalaszt = QStringLiteral(";");
    csv.Elsonemkell = false;

    lblImpFile = new QLabel(QStringLiteral("Adatállomány:"), this);
    lblImpFile->setObjectName(QStringLiteral("lblImpFile"));
    lblImpFile->setTextFormat(Qt::PlainText);
    lblImpFile->setGeometry(12, 14, 90, 17);
    edtImpFile = new QLineEdit(this);
    edtImpFile->setObjectName(QStringLiteral("edtImpFile"));
    edtImpFile->setGeometry(104, 12, 368, 21);
    spbImpFile = new QToolButton(this);
    spbImpFile->setObjectName(QStringLiteral("spbImpFile"));
    spbImpFile->setText(QStringLiteral("F2"));
    spbImpFile->setGeometry(476, 12, 32, 21);
    bbnMegnyit = new QPushButton(QStringLiteral("Megnyitás"), this);
    bbnMegnyit->setObjectName(QStringLiteral("bbnMegnyit"));
    bbnMegnyit->setGeometry(288, 44, 106, 25);
    bbnKilep = new QPushButton(QStringLiteral("&Kilépés"), this);
    bbnKilep->setObjectName(QStringLiteral("bbnKilep"));
    bbnKilep->setGeometry(402, 44, 106, 25);

    pnlBeolvasas = new QFrame(this);
    pnlBeolvasas->setObjectName(QStringLiteral("pnlBeolvasas"));
    pnlBeolvasas->setFrameShape(QFrame::Panel);
    pnlBeolvasas->setFrameShadow(QFrame::Raised);
    pnlBeolvasas->setGeometry(8, 80, 504, 262);
    memBeolv = new QPlainTextEdit(pnlBeolvasas);
    memBeolv->setObjectName(QStringLiteral("memBeolv"));
    memBeolv->setReadOnly(true);
    memBeolv->setGeometry(8, 8, 488, 176);
    pbBeolv = new QProgressBar(pnlBeolvasas);
    pbBeolv->setObjectName(QStringLiteral("pbBeolv"));
    pbBeolv->setTextVisible(false);
    pbBeolv->setGeometry(8, 192, 488, 18);
    bbnBeolvOk = new QPushButton(QStringLiteral("Beolvasás"), pnlBeolvasas);
    bbnBeolvOk->setObjectName(QStringLiteral("bbnBeolvOk"));
    bbnBeolvOk->setGeometry(276, 224, 106, 25);
    bbnMegsem = new QPushButton(QStringLiteral("Mégsem"), pnlBeolvasas);
    bbnMegsem->setObjectName(QStringLiteral("bbnMegsem"));
    bbnMegsem->setGeometry(390, 224, 106, 25);

    // Slots that do real work run through Guarded; leaving the dialog needs no such wrapper.
    connect(bbnMegnyit, &QPushButton::clicked, this, Guarded([this] { bbnMegnyitClick(); }));
    connect(bbnKilep, &QPushButton::clicked, this, [this] { reject(); });
    connect(spbImpFile, &QToolButton::clicked, this, Guarded([this] { spbImpFileClick(); }));
    connect(bbnBeolvOk, &QPushButton::clicked, this, Guarded([this] { bbnBeolvOkClick(); }));
    connect(bbnMegsem, &QPushButton::clicked, this, Guarded([this] { SetChoosing(true); }));
    FormEvents::Of(this)->onShortCut = [this](FormKey& key) {
        // F2 opens the file dialog while the key goes to the file name field, the same as the
        // button beside it.
        if (key.key == Qt::Key_F2 && key.target == edtImpFile) {
            key.handled = true;
            RunGuarded([this] { spbImpFileClick(); });
        }
    };
    SetupFormOwnColours(this);
    SetChoosing(true);
}

// Fired here because the dialog's own members still exist at this point; they are gone by the time
// the base class destructor runs.
TfrmImport::~TfrmImport() { FormEvents::FireDestroy(this); }

void TfrmImport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing resets the dialog; a later one keeps its state.
    if (m_firstShow) {
        m_firstShow = false;
        SetChoosing(true);
    }
}

void TfrmImport::keyPressEvent(QKeyEvent* event)
{
    // Esc is the cancel button of the state the dialog is in: while reading it
    // goes back to choosing, and the dialog never closes behind a disabled
    // "Kilépés".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        PressCancelButton(this);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmImport::SetChoosing(bool choosing)
{
    // The dialog has two states, choosing a file and reading it, and the two groups of controls
    // are enabled in turn. The default and the cancel button change along with them, so Enter and
    // Esc act on the group in use. While reading, the file name cannot be edited, so the import
    // opens the file that was scanned.
    for (QWidget* control : std::initializer_list<QWidget*>{edtImpFile, spbImpFile, bbnMegnyit, bbnKilep})
        control->setEnabled(choosing);
    for (QWidget* control :
         std::initializer_list<QWidget*>{pnlBeolvasas, memBeolv, pbBeolv, bbnBeolvOk, bbnMegsem})
        control->setEnabled(!choosing);
    bbnMegnyit->setDefault(choosing);
    SetCancelButton(bbnKilep, choosing);
    bbnBeolvOk->setDefault(!choosing);
    SetCancelButton(bbnMegsem, !choosing);
    pbBeolv->setRange(0, 100);
    pbBeolv->setValue(0);
    // The text is cleared on the way back to choosing alone; on the way to reading the caller
    // fills it in afterwards.
    if (choosing) {
        memBeolv->clear();
        edtImpFile->setFocus();
    } else {
        bbnBeolvOk->setFocus();
    }
}

void TfrmImport::spbImpFileClick()
{
    FileDialogRequest request;
    request.mode = FileDialogMode::Open;
    request.title = windowTitle();
    request.filter = QStringLiteral("CSV állományok|*.csv|Minden állomány|*.*");
    const QFileInfo current(edtImpFile->text());
    // A name already entered gives the starting folder and file; an empty field leaves the
    // request's own defaults.
    if (!edtImpFile->text().isEmpty()) {
        request.initialFolder = current.absolutePath();
        request.fileName = current.fileName();
    }
    QString chosen;
    if (ChooseFileName(request, chosen))
        edtImpFile->setText(chosen);
}

void TfrmImport::bbnMegnyitClick()
{
    // Cleared before anything can fail, so an unsuccessful opening does not leave the scan of an
    // earlier file behind.
    m_scan = {};
    const QString fileName = edtImpFile->text();
    if (fileName.isEmpty() || !FileExistsResolved(fileName)) {
        ShowErrorBox(QStringLiteral("Az állomány nem elérhető: ") + fileName, QStringLiteral("HIBA!"));
        return;
    }
    // Done before the reader opens the file, so the scan and the import both see the rewritten
    // line ends.
    RewriteLineEndsCrLf(fileName);
    pbBeolv->setRange(0, 100);
    pbBeolv->setValue(0);
    csv.CSVnev = fileName;
    if (!csv.Open())
        return;
    // The widths depend on the external number setting, because that number takes up part of the
    // text column.
    m_scan = ScanImportRows(csv, ReadImportTextWidths(frmPenzDb->dbLodrim, PnzBeall.ebizszam == u'I'));
    csv.Close();
    pbBeolv->setValue(pbBeolv->maximum());
    // Nothing is offered that the import could not use whole.
    if (m_scan.errorCount > 0 || (m_scan.count == 0 && m_scan.openingBalance.isEmpty())) {
        // The message is made before m_scan is emptied, since it quotes from it. A file with an
        // opening balance and no vouchers is not refused.
        const QString refusal = m_scan.errorCount > 0
                                    ? ImportLineErrorsText(m_scan)
                                    : QStringLiteral("Az adatállomány nem tartalmaz bizonylatsort: ") + fileName;
        m_scan = {};
        pbBeolv->setValue(0);
        ShowErrorBox(refusal, QStringLiteral("HIBA!"));
        return;
    }
    SetChoosing(false);
    memBeolv->setPlainText(ImportSummary(fileName, m_scan));
}

void TfrmImport::TakeOpeningBalance()
{
    const QString balance = m_scan.openingBalance;
    // Saying no leaves the stored opening balance alone; the import of the vouchers goes on either
    // way.
    if (MessageBoxKind(QStringLiteral("Az adatfeladás a következő pénztár nyitó összeget tartalmazza: ") + balance +
                           QStringLiteral("\n\nKívánja ezt az összeget rögzíteni a pénztár nyitó egyenlegeként?"),
                       kMsgQuestion) != kAnswerYes)
        return;
    double value = 0;
    // The scan does not check this amount, so it is checked here. The first test insists on a
    // plain decimal with a point, the second converts it.
    if (!IsSqlDecimalNumber(balance.trimmed()) || !TryStrToFloat(balance.trimmed(), value)) {
        ShowErrorBox(QStringLiteral("Az adatfeladásban szereplő nyitó egyenleget nem lehetett beolvasni: ") + balance,
                     QStringLiteral("HIBÁS NYITÓ EGYENLEG!"));
        return;
    }
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    // The lock comes before the reading, so that nobody can take a voucher number between the
    // reading and the writing of the settings.
    TableLock lock(database, VoucherLockStatement());
    // The whole settings row is written: its next numbers as they stand now.
    ReadNextNumbers(database);
    PnzBeall.nyitosszeg = value;
    SavePnzBeall();
    lock.Release();
    pbBeolv->setValue(pbBeolv->value() + 1);
}

void TfrmImport::ImportRows()
{
    const QString question = QStringLiteral("A ") + m_scan.earliest + QStringLiteral(" és a ") + m_scan.latest +
                             QStringLiteral(" közötti időszakhoz tartozó ") + ImportKindWords(m_scan) +
                             QStringLiteral(" bizonylatok törölve lesznek az adatok beolvasása elött!\n\nFolytatás?");
    // Nothing has been deleted up to this point, so refusing here leaves the vouchers untouched.
    if (MessageBoxKind(question, kMsgQuestion) != kAnswerYes)
        return;
    // One step for the deletion and one for each row, held within the int range that the progress
    // bar accepts.
    const int steps = static_cast<int>(std::min<std::int64_t>(m_scan.count + 1, INT_MAX));
    pbBeolv->setRange(0, steps);
    pbBeolv->setValue(0);
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    ImportProgress progress;
    const std::int64_t firstLine = m_scan.openingBalance.isEmpty() ? 1 : 2;
    std::int64_t passLine = firstLine;
    // A row the server or the file refuses ends a pass; whether the rows after
    // it follow in another pass is asked with no table locked.
    for (;;) {
        // ImportPass moves passLine behind the refused row. An empty refusal means that the file
        // was finished or the connection was lost, and neither calls for another pass.
        const QString refusal = ImportPass(progress, passLine, firstLine);
        if (refusal.isEmpty())
            break;
        if (!AskAfterError(refusal + QStringLiteral(" (0)\nFolytatás?"), QStringLiteral("HIBA!"))) {
            progress.stopped = true;
            break;
        }
        // The refused row is the first one the pass did not store.
        if (!SkipToLine(passLine)) {
            progress.stopped = true;
            break;
        }
    }
    // Must run before the messages below, because it may replace progress.stored by a count from
    // the table.
    const QString lostNote = progress.lost ? AfterLostConnection(progress.stored, progress.unsure, progress.periodDeleted)
                                           : QString();
    // Without the server the table is read again when the connection is back.
    if (VoucherTable && VoucherTable->Active() && (!progress.lost || database.Handle()))
        VoucherTable->RefreshKeepPosition();
    pbBeolv->setValue(pbBeolv->maximum());
    // The same scan is not to be read in twice; the way on is through "Mégsem".
    bbnBeolvOk->setEnabled(false);
    memBeolv->appendPlainText(QStringLiteral("\nBeolvasott bizonylatok: %1").arg(progress.stored));
    if (progress.stopped)
        ShowMessageKind(QStringLiteral("A beolvasás megszakadt. Beolvasott bizonylatok: %1").arg(progress.stored) +
                            lostNote,
                        kMsgWarning);
}

QString TfrmImport::ImportPass(ImportProgress& progress, std::int64_t& line, std::int64_t firstLine)
{
    // Runs one pass under its own lock, from `line` to the end of the file or the first refused
    // row. Returns the reason of the refusal, or an empty text, and leaves `line` on the line
    // after the refused one.
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    QString refusal;
    std::int64_t passStored = 0;
    try {
        TableLock lock(database, VoucherLockStatement());
        // Deleted in the first pass alone. A later pass would otherwise remove the rows that the
        // earlier ones have stored.
        if (!progress.periodDeleted) {
            DeleteImportPeriod(database, m_scan);
            progress.periodDeleted = true;
        }
        pbBeolv->setValue(static_cast<int>(std::min<std::int64_t>(line - firstLine + 1, pbBeolv->maximum())));
        // The error is kept for the question after the unlock; the pass stops at it.
        VoucherImportWriter writer(database, [&refusal](const KarvoError& error) {
            // Returning false stops the writer at this row, so the rows it reports as stored are
            // exactly those before it.
            refusal = error.message();
            return false;
        });
        const bool ended = ImportVoucherRows(csv, writer, PnzBeall.ebizszam == u'I', line,
                                             [this, line, firstLine](std::int64_t row) {
                                                 const std::int64_t done = line - firstLine + row;
                                                 pbBeolv->setValue(
                                                     static_cast<int>(std::min<std::int64_t>(done + 1, pbBeolv->maximum())));
                                                 // The loop does not return to the event loop, so the
                                                 // window is drawn by hand, every 100 rows to save
                                                 // time.
                                                 if (row % 100 == 0) {
                                                     repaint();
                                                     pbBeolv->repaint();
                                                 }
                                             });
        passStored = writer.Stored();
        progress.stored += passStored;
        // Read from the writer after ImportVoucherRows has returned, when no statement is on its
        // way any more.
        progress.unsure = writer.RowsUnsure();
        progress.lost = writer.ConnectionLost();
        progress.stopped = !ended;
        // The writer knows the highest numbers: no pass over the table.
        if (!progress.lost)
            SetNextNumbersAfterImport(database, writer.Highest());
        lock.Release();
    } catch (const KarvoError& error) {
        // Other errors go up to the guarded slot. A lost connection becomes a state instead, so
        // that ImportRows can try to connect again and report what was stored.
        if (!IsConnectionLost(error))
            throw;
        progress.stopped = progress.lost = true;
    }
    if (progress.lost)
        return QString();
    line += passStored + 1;
    return refusal;
}

bool TfrmImport::SkipToLine(std::int64_t line)
{
    csv.Close();
    if (!csv.Open())
        return false;
    for (std::int64_t at = 1; at < line && !csv.Eof(); ++at)
        csv.Next();
    return true;
}

QString TfrmImport::AfterLostConnection(std::int64_t& stored, std::int64_t unsure, bool periodDeleted)
{
    TUniSQLDatabase& database = frmPenzDb->dbLodrim;
    const QString lost = QStringLiteral("\n\nMegszakadt a kapcsolat az adatbázis-kiszolgálóval.");
    try {
        // The next statement connects again; only this import wrote the period since its deletion.
        TableLock lock(database, VoucherLockStatement());
        // If the deletion is not known to have happened, the period may still hold older vouchers,
        // and counting them would give a false result.
        if (periodDeleted)
            stored = CountImportPeriod(database, m_scan);
        // The table is asked rather than the writer, because rows of the last statement may have
        // been stored without an answer.
        SetNextNumbersAfterImport(database);
        lock.Release();
        return lost + QStringLiteral(" A kapcsolat helyreállt: a következő bizonylatszámok a tárolt bizonylatok után "
                                     "következnek. Az állomány újbóli beolvasása a hiányzó sorokat is betölti, "
                                     "kétszer egyet sem.");
    } catch (const KarvoError& error) {
        // A second failure is put into words and not thrown, so the caller can still finish its
        // display and show the report.
        QString text = lost + QStringLiteral(" A kapcsolat nem állt helyre (%1).").arg(error.message());
        if (unsure > 0)
            text += QStringLiteral(" Az utolsó %1 sor tárolása nem ismert.").arg(unsure);
        return text + QStringLiteral(" Ha a kiszolgáló újra elérhető, olvassa be újra az állományt: a hiányzó sorok "
                                     "is betöltődnek, kétszer egy sem, és a következő bizonylatszámok is helyesek "
                                     "lesznek.");
    }
}

void TfrmImport::bbnBeolvOkClick()
{
    csv.CSVnev = edtImpFile->text();
    if (!csv.Open())
        return;
    pbBeolv->setRange(0, 1);
    pbBeolv->setValue(0);
    if (!m_scan.openingBalance.isEmpty()) {
        // The first line is passed before the question is asked, so the reader stands on the first
        // voucher whatever the answer is.
        csv.Next();
        TakeOpeningBalance();
    }
    // Every scanned voucher row has its date; a file emptied since the scan is said.
    if (m_scan.count > 0 && csv.Eof())
        ShowErrorBox(QStringLiteral("Az adatállomány nem tartalmaz bizonylatsort: ") + csv.CSVnev, QStringLiteral("HIBA!"));
    else if (m_scan.count > 0)
        ImportRows();
    csv.Close();
}

} // namespace karvo
