#include "cashbook/vouchernumber.h"

#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/numconv.h"

#include <algorithm>

namespace karvo {

namespace {
constexpr int kMinimumWidth = 6;
}

QString VoucherNumberValueSql()
{
    return QStringLiteral("(case when trim(bizszam) regexp '^[0-9]+$' then cast(trim(bizszam) as unsigned) end)");
}

namespace {

// The kind's number at one end of the numeric order; of equal values the
// widest row gives the width. One reference to penztar, so it runs under
// the voucher lock too.
HighestVoucherNumber QueryVoucherNumberEnd(TUniSQLDatabase& database, const QString& kind, bool highest)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    const QString value = VoucherNumberValueSql();
    query.SetSQL({QStringLiteral("select %1 bszertek, length(trim(bizszam)) bszhossz from penztar").arg(value),
                  QStringLiteral("where kibe=':PKIBE' and %1 is not null").arg(value),
                  highest ? QStringLiteral("order by 1 desc, 2 desc limit 1")
                          : QStringLiteral("order by 1 asc, 2 desc limit 1")});
    query.SetParam(QStringLiteral("PKIBE"), kind);
    query.Open();
    HighestVoucherNumber found;
    if (query.RecordCount() > 0) {
        std::int64_t number = -1;
        if (PascalValInt(query.FieldByName(QStringLiteral("bszertek")).AsString(), number) == 0)
            found.value = number;
        found.width = query.FieldByName(QStringLiteral("bszhossz")).AsInteger();
    }
    query.Close();
    return found;
}

} // namespace

HighestVoucherNumber QueryHighestVoucherNumber(TUniSQLDatabase& database, const QString& kind)
{
    return QueryVoucherNumberEnd(database, kind, true);
}

std::int64_t QueryLowestVoucherNumber(TUniSQLDatabase& database, const QString& kind)
{
    return QueryVoucherNumberEnd(database, kind, false).value;
}

int VoucherNumberWidth(const HighestVoucherNumber& highest)
{
    return highest.width < 3 ? kMinimumWidth : highest.width;
}

QString NextVoucherNumber(const HighestVoucherNumber& highest, std::int64_t nextSetting)
{
    if (highest.value >= 0)
        return ZeroPad(VoucherNumberWidth(highest), highest.value + 1);
    return ZeroPad(std::max(VoucherNumberWidth(highest), kMinimumWidth), nextSetting);
}

} // namespace karvo
