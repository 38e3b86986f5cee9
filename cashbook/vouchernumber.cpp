/*
 * Works out, checks and stores the numbers of vouchers, which are kept as text in penztar.bizszam
 * and counted separately for income and expense. Queries turn the text into a number in SQL, so
 * order and comparison go by value and not by characters. The highest number found, with its
 * width, leads to the next one; the setting in pnzbeall is used when a kind has no number yet. The
 * settings read here land in the shared PnzBeall, while the two save functions write only what
 * they are given. Callers who draw a number and store a voucher need the tables locked across both
 * steps, or another copy could draw the same number.
 */
#include "cashbook/vouchernumber.h"

#include "cashbook/penzdb.h"
#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/numconv.h"

#include <algorithm>

namespace karvo {

namespace {
// Used when the numbers found are too short to show a width, and as the least width of a kind's
// first number.
constexpr int kMinimumWidth = 6;

QString KindAdjective(const QString& kind)
{
    // Every kind other than "Kiadás" is worded as income.
    return kind == QStringLiteral("Kiadás") ? QStringLiteral("kiadási") : QStringLiteral("bevételi");
}
} // namespace

QString DigitStringValueSql(const QString& column)
{
    // The case has no else, so text that is not all digits becomes NULL and drops out of min and
    // max: " 0012 " gives 12, "A12" gives NULL. The regexp comes before the cast, which would
    // otherwise make a number of such text as well.
    return QStringLiteral("(case when trim(%1) regexp '^[0-9]+$' then cast(trim(%1) as unsigned) end)").arg(column);
}

QString VoucherNumberValueSql() { return DigitStringValueSql(QStringLiteral("bizszam")); }

namespace {

// The select of the highest number of the kind :PKIBE and its width, the
// widest of equal values; `marker` ("" for none) is a first column before them.
QStringList HighestNumberSelect(const QString& marker)
{
    const QString value = VoucherNumberValueSql();
    const QString first = marker.isEmpty() ? QString() : marker + QStringLiteral(", ");
    // The order by names columns by position, and a marker moves them: value and width are columns
    // 1 and 2 without it, 2 and 3 with it. Of "099" and "0099", both 99, the wider comes first, so
    // the width read is 4.
    const int at = marker.isEmpty() ? 1 : 2;
    return {QStringLiteral("select %1%2 bszertek, length(trim(bizszam)) bszhossz from penztar").arg(first, value),
            QStringLiteral("where kibe=':PKIBE' and %1 is not null").arg(value),
            QStringLiteral("order by %1 desc, %2 desc limit 1").arg(at).arg(at + 1)};
}

HighestVoucherNumber HighestFrom(const Field& value, const Field& width)
{
    HighestVoucherNumber highest;
    std::int64_t number = -1;
    // PascalValInt returns 0 when the whole text was a number; otherwise the value keeps its
    // default and only the width is taken over.
    if (PascalValInt(value.AsString(), number) == 0)
        highest.value = number;
    highest.width = width.AsInteger();
    return highest;
}

} // namespace

HighestVoucherNumber QueryHighestVoucherNumber(TUniSQLDatabase& database, const QString& kind)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL(HighestNumberSelect({}));
    query.SetParam(QStringLiteral("PKIBE"), kind);
    query.Open();
    HighestVoucherNumber highest;
    if (query.RecordCount() > 0)
        highest = HighestFrom(query.FieldByName(QStringLiteral("bszertek")), query.FieldByName(QStringLiteral("bszhossz")));
    query.Close();
    return highest;
}

// Reads both in one statement. The settings go straight into PnzBeall and only the highest number
// is returned. Either row may be absent: without a settings row PnzBeall keeps its values, without
// a numbered voucher the result keeps its defaults.
HighestVoucherNumber ReadNextNumbersAndHighest(TUniSQLDatabase& database, const QString& kind)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    // The settings row marked "K", the highest number marked "H".
    QStringList lines{QStringLiteral("(select 'K' sor, kovbe, kovki from pnzbeall limit 1)"), QStringLiteral("union all")};
    QStringList highest = HighestNumberSelect(QStringLiteral("'H'"));
    // The parentheses keep order by and limit to this select; without them they would apply to the
    // whole union and could drop the settings row.
    highest.first().prepend(u'(');
    highest.last().append(u')');
    query.SetSQL(lines + highest);
    query.SetParam(QStringLiteral("PKIBE"), kind);
    query.Open();
    HighestVoucherNumber found;
    for (query.First(); !query.Eof(); query.Next()) {
        // The union has the column names of its first select, so under kovbe and kovki the "H" row
        // carries value and width. Hence the reading by position.
        if (query.Fields(0).AsString() == u"K")
            TakeNextNumbers(query.Fields(1), query.Fields(2));
        else
            found = HighestFrom(query.Fields(1), query.Fields(2));
    }
    query.Close();
    return found;
}

// One pass over the table serves both kinds: each case leaves NULL for vouchers of the other kind,
// and max skips NULL.
HighestVoucherNumbers QueryHighestVoucherNumbersOfBothKinds(TUniSQLDatabase& database)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    const QString value = VoucherNumberValueSql();
    // The driver reads a NULL number as 0: a kind without numbers says -1.
    query.SetSQL({QStringLiteral("select coalesce(max(case when kibe='Bevétel' then %1 end), -1) bevetel,").arg(value),
                  QStringLiteral("coalesce(max(case when kibe='Kiadás' then %1 end), -1) kiadas from penztar").arg(value)});
    query.Open();
    HighestVoucherNumbers highest;
    auto number = [&query](const char* name) {
        const Field& field = query.FieldByName(QString::fromLatin1(name));
        std::int64_t found = -1;
        if (field.IsNull() || PascalValInt(field.AsString(), found) != 0)
            return std::int64_t(-1);
        return found;
    };
    if (!query.IsEmpty()) {
        highest.income = number("bevetel");
        highest.expense = number("kiadas");
    }
    query.Close();
    return highest;
}

// Any row counts, also one whose number is not made of digits, which the queries for the highest
// number would miss.
bool QueryVoucherTableHoldsRows(TUniSQLDatabase& database)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({QStringLiteral("select 1 from penztar limit 1")});
    query.Open();
    const bool holds = query.RecordCount() > 0;
    query.Close();
    return holds;
}

// The period includes fromDate and excludes toDate, so a whole month needs the first day of the
// next month as its end. The count covers every voucher of the kind, but lowest and highest only
// those with numbers of digits; a count of 3 with both at -1 is therefore possible.
VoucherKindStats QueryVoucherKindStats(TUniSQLDatabase& database, const QString& kind, const QString& fromDate,
                                       const QString& toDate)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    const QString value = VoucherNumberValueSql();
    // The driver reads a NULL number as 0: a kind without numbers says -1.
    query.SetSQL({QStringLiteral("select count(*) cntbsz, coalesce(min(%1), -1) minbsz, coalesce(max(%1), -1) maxbsz")
                      .arg(value),
                  QStringLiteral("from penztar where kibe=':PKIBE' and datum>=':datumtol' and datum<':datumig'")});
    query.SetParam(QStringLiteral("PKIBE"), kind);
    query.SetParam(QStringLiteral("datumtol"), fromDate);
    query.SetParam(QStringLiteral("datumig"), toDate);
    query.Open();
    VoucherKindStats stats;
    auto number = [&query](const char* name, std::int64_t fallback) {
        const Field& field = query.FieldByName(QString::fromLatin1(name));
        std::int64_t value = fallback;
        // The fallback stands in for a NULL as well as for text that does not convert: 0 for the
        // count, -1 for the numbers.
        if (field.IsNull() || PascalValInt(field.AsString(), value) != 0)
            return fallback;
        return value;
    };
    if (!query.IsEmpty()) {
        stats.count = number("cntbsz", 0);
        stats.lowest = number("minbsz", -1);
        stats.highest = number("maxbsz", -1);
    }
    query.Close();
    return stats;
}

int VoucherNumberWidth(const HighestVoucherNumber& highest)
{
    // Widths 0 to 2 give 6; from 3 up the width in use is kept.
    return highest.width < 3 ? kMinimumWidth : highest.width;
}

// Vouchers take precedence over the setting: a highest number of 41 with width 4 gives "0042",
// whatever nextSetting says. Value 0 is a number too and leads to 1. Only a negative value,
// meaning none was found, lets the setting in, used as it is without adding 1.
QString NextVoucherNumber(const HighestVoucherNumber& highest, std::int64_t nextSetting)
{
    if (highest.value >= 0)
        return ZeroPad(VoucherNumberWidth(highest), highest.value + 1);
    return ZeroPad(std::max(VoucherNumberWidth(highest), kMinimumWidth), nextSetting);
}

void CheckVoucherNumberFits(const QString& kind, const QString& number, int columnWidth)
{
    // A columnWidth of 0 or less switches the check off. A number that just fills the column
    // passes: 6 digits fit in 6, 7 digits throw.
    if (columnWidth <= 0 || number.size() <= columnWidth)
        return;
    const QString which = KindAdjective(kind);
    throw VoucherNumbersExhausted(
        QStringLiteral("Elfogytak a %1 bizonylatszámok: a következő szám (%2) már nem fér el a %3 jegyű "
                       "bizonylatszám mezőben. A bizonylat nem került tárolásra.")
            .arg(which, number, QString::number(columnWidth)));
}

QString VoucherNumberTooWideReason(const QString& number, int columnWidth)
{
    return QStringLiteral("a(z) %1 bizonylatszám nem fér el a %2 jegyű bizonylatszám mezőben")
        .arg(number, QString::number(columnWidth));
}

QString VoucherNumberTakenReason(const QString& kind, const QString& number)
{
    return QStringLiteral("már van %1 számú %2 bizonylat, ezen a számon másik nem tárolható")
        .arg(number, KindAdjective(kind));
}

// Refuses a number typed in by hand when it is too wide or already used within its kind. The width
// is tested on the text as given, blanks included, before the server is asked.
void CheckGivenVoucherNumber(TUniSQLDatabase& database, const QString& kind, const QString& number, int columnWidth)
{
    if (columnWidth > 0 && number.size() > columnWidth)
        throw VoucherNumberRefused(VoucherNumberTooWideReason(number, columnWidth));
    TUniSQLQuery query;
    query.SetDatabase(&database);
    const QString trimmed = number.trimmed();
    std::int64_t value = -1;
    // Signs and inner blanks rule a number out here, as they do in the SQL pattern. Digits too
    // long for PascalValInt are compared as text only.
    const bool digits = !trimmed.isEmpty()
                        && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })
                        && PascalValInt(trimmed, value) == 0;
    // Digits are compared by value as well, so "12" is refused when "0012" exists. Other text,
    // such as "A12", has no value and is matched as text alone.
    query.SetSQL({QStringLiteral("select count(*) from penztar where kibe=':PKIBE' and (trim(bizszam) = ':PSZAM'%1)")
                      .arg(digits ? QStringLiteral(" or %1 = :PERTEK").arg(VoucherNumberValueSql()) : QString())});
    query.SetParam(QStringLiteral("PKIBE"), kind);
    query.SetParam(QStringLiteral("PSZAM"), trimmed);
    // The :PERTEK placeholder is in the statement only when the number is all digits.
    if (digits)
        query.SetParamNumber(QStringLiteral("PERTEK"), static_cast<long long>(value));
    query.Open();
    // count(*) returns a row even when nothing matches, so the field can be read without asking
    // for IsEmpty.
    const bool taken = query.Fields(0).AsInteger() > 0;
    query.Close();
    if (taken)
        throw VoucherNumberRefused(VoucherNumberTakenReason(kind, number));
}

std::int64_t NextNumberSetting(std::int64_t stored)
{
    // At the largest number the setting stays where it is instead of growing further.
    return std::min(stored + 1, kLargestVoucherNumber);
}

// The next numbers as the settings row holds them now (tables locked).
void ReadNextNumbers(TUniSQLDatabase& database)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({QStringLiteral("select kovbe, kovki from pnzbeall")});
    query.Open();
    if (!query.IsEmpty())
        TakeNextNumbers(query.FieldByName(QStringLiteral("kovbe")), query.FieldByName(QStringLiteral("kovki")));
    query.Close();
}

void TakeNextNumbers(const Field& kovbe, const Field& kovki)
{
    // Read as floating point and cut to whole numbers; a double holds integers exactly up to 2 to
    // the 53rd power.
    PnzBeall.kovbe = static_cast<std::int64_t>(kovbe.AsFloat());
    PnzBeall.kovki = static_cast<std::int64_t>(kovki.AsFloat());
}

// Writes one kind's next number (none when `next` is negative) and the
// print switch into the settings row, leaving the rest as other copies
// saved it.
void SaveNextNumberSetting(TUniSQLDatabase& database, const QString& column, std::int64_t next)
{
    TUniSQLQuery update;
    update.SetDatabase(&database);
    // There is no where clause: pnzbeall is treated as a table of one row. The print switch
    // azonnalnyomtat is left alone here; SaveNextNumber writes it.
    update.SetSQL({QStringLiteral("update pnzbeall set :PKOV = :PERTEK")});
    // A column name cannot be passed as a quoted value, so it goes in as a name, along with the
    // two names meant for this place.
    update.SetParamName(QStringLiteral("PKOV"), column, {QStringLiteral("kovbe"), QStringLiteral("kovki")});
    update.SetParamNumber(QStringLiteral("PERTEK"), static_cast<long long>(next));
    update.ExecSQL();
}

void SaveNextNumber(TUniSQLDatabase& database, const QString& column, std::int64_t next, const QString& printAtOnce)
{
    TUniSQLQuery update;
    update.SetDatabase(&database);
    // With a negative number the statement has neither :PKOV nor :PERTEK, so both are set in this
    // branch only, while :PNYOMTAT occurs in both statements and is set after them.
    if (next >= 0) {
        update.SetSQL({QStringLiteral("update pnzbeall set :PKOV = :PERTEK, azonnalnyomtat = ':PNYOMTAT'")});
        update.SetParamName(QStringLiteral("PKOV"), column, {QStringLiteral("kovbe"), QStringLiteral("kovki")});
        update.SetParamNumber(QStringLiteral("PERTEK"), static_cast<long long>(next));
    } else {
        update.SetSQL({QStringLiteral("update pnzbeall set azonnalnyomtat = ':PNYOMTAT'")});
    }
    update.SetParam(QStringLiteral("PNYOMTAT"), printAtOnce);
    update.ExecSQL();
}

} // namespace karvo
