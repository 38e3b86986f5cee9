/*
 * Proposes eight-digit partner codes from the highest numeric code in the partner table and tells
 * whether a code is already stored. Both proposals go through HighestCode, with a bound for
 * variants and without one for new partners. Nothing is reserved here, so a caller has to check
 * again when it stores the row.
 */
#include "cashbook/partnercode.h"

#include "cashbook/vouchernumber.h"
#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/numconv.h"

#include <cstdint>

namespace karvo {

namespace {

constexpr int kCodeWidth = 8;
constexpr std::int64_t kLargestCode = 99999999;

// The highest digit-string code (below `bound` when it is not negative);
// -1 when there is none.
std::int64_t HighestCode(TUniSQLDatabase& database, std::int64_t bound)
{
    const QString value = DigitStringValueSql(QStringLiteral("PAZON"));
    TUniSQLQuery query;
    query.SetDatabase(&database);
    if (bound >= 0) {
        query.SetSQL({QStringLiteral("select coalesce(max(%1), -1) MAXKOD from partner where %1 < :PHATAR").arg(value)});
        query.SetParamNumber(QStringLiteral("PHATAR"), static_cast<long long>(bound));
    } else {
        query.SetSQL({QStringLiteral("select coalesce(max(%1), -1) MAXKOD from partner").arg(value)});
    }
    query.Open();
    std::int64_t highest = -1;
    // A non-zero result means the text is no whole number; the answer is then -1, as for an empty
    // table.
    if (!query.IsEmpty() && PascalValInt(query.FieldByName(QStringLiteral("MAXKOD")).AsString(), highest) != 0)
        highest = -1;
    query.Close();
    return highest;
}

} // namespace

QString NextPartnerCode(TUniSQLDatabase& database)
{
    const std::int64_t highest = HighestCode(database, -1);
    // Goes to the next full hundred: 305 / 100 + 1 = 4 gives 400. After 99999900 the result would
    // need nine digits, so the proposal is empty.
    const std::int64_t next = highest < 0 ? 100 : (highest / 100 + 1) * 100;
    return next > kLargestCode ? QString() : ZeroPad(kCodeWidth, next);
}

QString NextVariantCode(TUniSQLDatabase& database, const QString& code)
{
    const QString last = code.trimmed().left(6) + QStringLiteral("99");
    std::int64_t bound = 0;
    if (PascalValInt(last, bound) != 0)
        return last;
    // For 00000305 the bound is 399; if 00000307 is the highest code below it, 00000308 is
    // proposed.
    const std::int64_t highest = HighestCode(database, bound);
    return highest < 0 ? last : ZeroPad(kCodeWidth, highest + 1);
}

bool PartnerCodeTaken(TUniSQLDatabase& database, const QString& code)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    query.SetSQL({QStringLiteral("select PAZON from partner where PAZON=':PPAZON'")});
    query.SetParam(QStringLiteral("PPAZON"), code);
    query.Open();
    const bool taken = !query.IsEmpty();
    query.Close();
    return taken;
}

} // namespace karvo
