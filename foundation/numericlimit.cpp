#include "foundation/numericlimit.h"

#include "platform/numconv.h"

#include <cmath>
#include <cstdint>

namespace karvo {

NumericLimit SmallIntLimit() { return {-32768, 32767, 0}; }

NumericLimit DecimalLimit(int precision, int scale)
{
    // 10^(p-s) - 10^-s: NUMERIC(14, 2) holds up to 999999999999.99.
    const double highest = std::pow(10.0, precision - scale) - std::pow(10.0, -scale);
    return {-highest, highest, scale};
}

namespace {

QString Refusal(const QString& fieldName, const NumericLimit& limit)
{
    return QStringLiteral("A(z) \"%1\" mező értéke nem tárolható: %2 és %3 közötti %4 lehet!")
        .arg(fieldName, QString::number(limit.lowest, 'f', limit.decimals),
             QString::number(limit.highest, 'f', limit.decimals),
             limit.decimals == 0 ? QStringLiteral("egész szám") : QStringLiteral("szám"));
}

} // namespace

QString NumericLimitRefusal(const QString& fieldName, double value, const NumericLimit& limit)
{
    // Compared as the column will keep it: rounded to its decimals.
    const double scale = std::pow(10.0, limit.decimals);
    const double kept = std::round(value * scale) / scale;
    if (std::isfinite(value) && kept >= limit.lowest && kept <= limit.highest)
        return {};
    return Refusal(fieldName, limit);
}

QString NumericTextRefusal(const QString& fieldName, const QString& text, const NumericLimit& limit)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    if (limit.decimals == 0) {
        std::int64_t whole = 0;
        if (PascalValInt(typed, whole) != 0)
            return Refusal(fieldName, limit);
        return NumericLimitRefusal(fieldName, static_cast<double>(whole), limit);
    }
    double value = 0;
    if (!TryStrToFloat(typed, value))
        return Refusal(fieldName, limit);
    return NumericLimitRefusal(fieldName, value, limit);
}

} // namespace karvo
