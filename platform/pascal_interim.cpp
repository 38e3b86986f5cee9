// TEMPORARY: a minimal stand-in for the date and number formatting routines
// of pascaldate.h and pascalfmt.h, only those the dataset layer calls, so that
// its tests link until the full implementation arrives. Delete this file when
// that implementation is merged.

#include "platform/errors.h"
#include "platform/pascaldate.h"
#include "platform/pascalfmt.h"

#include <QDate>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>

namespace karvo {
namespace {

const qint64 kDayZero = QDate(1899, 12, 30).toJulianDay();

QString Pad2(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The shortest fixed text of |value| rounded half away from zero to `digits`.
QString FixedAbs(double value, int digits)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    std::string whole = text, fraction;
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
    }
    bool carry = fraction.size() > size_t(digits) && fraction[size_t(digits)] >= '5';
    fraction.resize(size_t(digits), '0');
    std::string digitsText = whole + fraction;
    for (auto i = digitsText.size(); carry && i-- > 0;) {
        if (digitsText[i] == '9') {
            digitsText[i] = '0';
        } else {
            ++digitsText[i];
            carry = false;
        }
    }
    if (carry)
        digitsText.insert(digitsText.begin(), '1');
    const size_t wholeLength = digitsText.size() - size_t(digits);
    QString out = QString::fromLatin1(digitsText.substr(0, wholeLength));
    if (digits > 0)
        out += u'.' + QString::fromLatin1(digitsText.substr(wholeLength));
    return out;
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    value = double(QDate(year, month, day).toJulianDay() - kDayZero);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw ConversionError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const QDate date = QDate::fromJulianDay(kDayZero + qint64(std::floor(value)));
    year = date.year();
    month = date.month();
    day = date.day();
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    const double fraction = std::fabs(value - std::trunc(value));
    qint64 ms = qint64(std::llround(fraction * 86400000.0)) % 86400000;
    hour = int(ms / 3600000);
    ms %= 3600000;
    minute = int(ms / 60000);
    ms %= 60000;
    second = int(ms / 1000);
    msec = int(ms % 1000);
}

QString DateToStr(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QStringLiteral("%1.%2.%3").arg(y, 4, 10, QLatin1Char('0')).arg(Pad2(m), Pad2(d));
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    QString normal = text.trimmed();
    for (QChar& c : normal)
        if (c == u'/' || c == u'-' || c == u' ')
            c = u'.';
    const QStringList parts = normal.split(u'.', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int y = parts[0].toInt(&ok1), m = parts[1].toInt(&ok2), d = parts[2].toInt(&ok3);
    return ok1 && ok2 && ok3 && TryEncodeDate(y, m, d, value);
}

TDateTime StrToDate(const QString& text)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value))
        throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
    return value;
}

QString TimeToStr(TDateTime value)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    return Pad2(h) + u':' + Pad2(n) + u':' + Pad2(s);
}

QString DateTimeToStr(TDateTime value)
{
    const double time = value - std::floor(value);
    QString text = DateToStr(value);
    if (time != 0)
        text += u' ' + TimeToStr(value);
    return text;
}

QString FloatToStrF(double value, FloatFormat format, int /*precision*/, int digits)
{
    QString text = FixedAbs(value, digits);
    if (format == FloatFormat::Currency || format == FloatFormat::Number) {
        const qsizetype dot = text.indexOf(u'.');
        for (qsizetype i = (dot < 0 ? text.size() : dot) - 3; i > 0; i -= 3)
            text.insert(i, u' ');
    }
    const bool zero = text.count(u'0') + text.count(u'.') + text.count(u' ') == text.size();
    return (value < 0 && !zero) ? u'-' + text : text;
}

} // namespace karvo
