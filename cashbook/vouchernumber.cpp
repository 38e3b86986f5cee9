#include "cashbook/vouchernumber.h"

#include "dbaccess/unisqltable.h"
#include "foundation/uzeno.h"
#include "platform/numconv.h"

#include <algorithm>

namespace karvo {

namespace {
constexpr int kMinimumWidth = 6;
}

QString DigitStringValueSql(const QString& column)
{
    return QStringLiteral("(case when trim(%1) regexp '^[0-9]+$' then cast(trim(%1) as unsigned) end)").arg(column);
}

QString VoucherNumberValueSql() { return DigitStringValueSql(QStringLiteral("bizszam")); }

HighestVoucherNumber QueryHighestVoucherNumber(TUniSQLDatabase& database, const QString& kind)
{
    TUniSQLQuery query;
    query.SetDatabase(&database);
    const QString value = VoucherNumberValueSql();
    query.SetSQL({QStringLiteral("select %1 bszertek, length(trim(bizszam)) bszhossz from penztar").arg(value),
                  QStringLiteral("where kibe=':PKIBE' and %1 is not null").arg(value),
                  QStringLiteral("order by 1 desc, 2 desc limit 1")});
    query.SetParam(QStringLiteral("PKIBE"), kind);
    query.Open();
    HighestVoucherNumber highest;
    if (query.RecordCount() > 0) {
        std::int64_t value = -1;
        if (PascalValInt(query.FieldByName(QStringLiteral("bszertek")).AsString(), value) == 0)
            highest.value = value;
        highest.width = query.FieldByName(QStringLiteral("bszhossz")).AsInteger();
    }
    query.Close();
    return highest;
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
