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

bool DecimalTextFits(const QString& text, const NumericLimit& limit)
{
    // Most values are far from the limits, where the rounding cannot matter.
    double value = 0;
    if (!TryStrToFloat(text, value))
        return false;
    if (value >= limit.lowest + 1 && value <= limit.highest - 1)
        return true;
    if (value <= limit.lowest - 1 || value >= limit.highest + 1)
        return false;
    // Near them it is rounded in the text: a binary fraction could move a
    // value just at a limit across it. The digits kept, without the point, go
    // up by one when the first digit dropped is 5 or more.
    const qsizetype point = text.indexOf(u'.');
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    QString kept = text.left(point < 0 ? text.size() : point) +
                   fraction.left(limit.decimals).leftJustified(limit.decimals, u'0');
    if (fraction.size() > limit.decimals && fraction.at(limit.decimals) >= u'5') {
        qsizetype i = kept.size() - 1;
        for (; i >= 0 && kept.at(i) == u'9'; --i)
            kept[i] = u'0';
        if (i >= 0 && kept.at(i).isDigit())
            kept[i] = QChar(kept.at(i).unicode() + 1);
        else
            kept.insert(i + 1, u'1');
    }
    if (limit.decimals > 0)
        kept.insert(kept.size() - limit.decimals, u'.');
    return TryStrToFloat(kept, value) && value >= limit.lowest && value <= limit.highest;
}

} // namespace karvo
