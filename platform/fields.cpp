/*
 * Converts between a field's stored value and the text, numbers and dates that callers ask for. A
 * read goes from the public getter to a virtual override, which fetches the raw value with
 * GetData; a write is parsed or converted down to the type's own setter, which hands the bytes to
 * SetData. Both end in the owning DataSet, so a field object holds no record value itself. A null
 * pointer given to SetData stands for "no value". Date, time and date-time fields share one
 * implementation that branches on DataType.
 */
#include "platform/fields.h"

#include "platform/dataset.h"
#include "platform/editmask.h"
#include "platform/numconv.h"
#include "platform/pascalfmt.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QStringView>

#include <cmath>
#include <cstring>
#include <vector>

namespace karvo {
namespace {

// One setting for the whole process, read at each FloatField::GetText call, so a change shows the
// next time a text is fetched.
int g_currencyDecimals = 2;

// "hh:nn[:ss]" -> the time of day; false when it is no time.
bool ParseTime(const QString& text, TDateTime& value)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    // Seconds stay 0 when the text has only two parts: "8:05" is 08:05:00. "24:00" and "8:" are
    // refused, and value is then left untouched.
    int numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || numbers[i] < 0)
            return false;
    }
    if (numbers[0] > 23 || numbers[1] > 59 || numbers[2] > 59)
        return false;
    value = EncodeTime(numbers[0], numbers[1], numbers[2], 0);
    return true;
}

} // namespace

int FieldDataSize(FieldType type, int size)
{
    // Two units for each character, as a surrogate pair needs two, plus the terminator: size 10
    // gives 21 units, 42 bytes. A negative size counts as 0 and still gets the terminator.
    switch (type) {
    case FieldType::String: return (2 * std::max(size, 0) + 1) * int(sizeof(char16_t));
    case FieldType::Integer: return 8;
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return 8;
    case FieldType::Unknown: break;
    }
    return 0;
}

int CurrencyDecimals()
{
    return g_currencyDecimals;
}

void SetCurrencyDecimals(int decimals)
{
    g_currencyDecimals = decimals;
}

// ---- Field ----

Field::Field(DataSet& dataSet, const QString& name, FieldType type, int size)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_size(size)
{
}

bool Field::GetData(void* target) const
{
    return m_dataSet.ReadFieldData(*this, target);
}

void Field::SetData(const void* source)
{
    m_dataSet.WriteFieldData(*this, source);
}

bool Field::IsNull() const
{
    // Passes no target because only the returned has-value answer matters here.
    return !GetData(nullptr);
}

void Field::RaiseAccessError(const char* typeName) const
{
    throw ConversionError(QStringLiteral("A(z) %1 mező nem olvasható és nem írható %2 értékként")
                              .arg(m_name, QString::fromLatin1(typeName)));
}

// Defaults for conversions a field type does not override: AsDateTime on an integer field, or
// AsInteger on a date field, ends here with a ConversionError.
double Field::GetAsFloat() const { RaiseAccessError("szám"); }
std::int64_t Field::GetAsInteger() const { RaiseAccessError("egész"); }
TDateTime Field::GetAsDateTime() const { RaiseAccessError("dátum"); }
void Field::SetAsFloatImpl(double) { RaiseAccessError("szám"); }
void Field::SetAsIntegerImpl(std::int64_t) { RaiseAccessError("egész"); }
void Field::SetAsDateTimeImpl(TDateTime) { RaiseAccessError("dátum"); }

// ---- StringField ----

StringField::StringField(DataSet& dataSet, const QString& name, int size)
    : Field(dataSet, name, FieldType::String, size)
{
}

QString StringField::GetAsString() const
{
    // DataSize is in bytes. It is 0 until the dataset binds the field, and such a field reads as
    // empty text.
    const int units = DataSize() / int(sizeof(char16_t));
    if (units <= 0)
        return {};
    // Read on the stack: the walk reads every text field of every row.
    QVarLengthArray<char16_t, 512> data(units);
    if (!GetData(data.data()))
        return {};
    qsizetype length = 0;
    // The bound on units keeps the scan inside the buffer even if no terminator is found.
    while (length < units && data[length] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar*>(data.data()), length);
}

QString StringField::GetText(bool display) const
{
    QString text = GetAsString();
    // Only the display text goes through the mask; the text for editing stays as stored.
    if (display && !EditMask().isEmpty())
        text = FormatMaskText(EditMask(), text);
    return text;
}

// These parse the stored text at each call, so the outcome depends on what the record holds, not
// on the field type.
double StringField::GetAsFloat() const { return StrToFloat(GetAsString()); }
std::int64_t StringField::GetAsInteger() const { return StrToInt64(GetAsString()); }
TDateTime StringField::GetAsDateTime() const { return StrToDate(GetAsString()); }

void StringField::SetAsStringImpl(const QString& value)
{
    const int units = DataSize() / int(sizeof(char16_t));
    if (units <= 0) {
        SetData(nullptr); // not bound: raises outside edit, else nothing to hold
        return;
    }
    // Cut to the field's size and the column's, in characters (a surrogate
    // pair is one), so a value always fits where it is stored.
    const int columnCharacters = (units - 1) / 2;
    // The smaller limit wins; a Size of 0 leaves only the column's. With 21 units the column takes
    // (21 - 1) / 2 = 10 characters, so a Size of 15 still cuts at 10.
    const int limit = Size() > 0 ? std::min(Size(), columnCharacters) : columnCharacters;
    qsizetype end = 0;
    int characters = 0;
    while (end < value.size() && characters < limit) {
        // Steps over a pair as a whole, so the cut never splits one: a letter, a pair and a letter
        // with limit 2 keep 3 units.
        end += (value.at(end).isHighSurrogate() && end + 1 < value.size()) ? 2 : 1;
        ++characters;
    }
    if (end > units - 1)
        end = units - 1;
    // Zero-filled, so the text is terminated and the units behind it hold nothing left over.
    std::vector<char16_t> data(units, 0);
    std::memcpy(data.data(), value.constData(), size_t(end) * sizeof(char16_t));
    SetData(data.data());
}

void StringField::SetAsFloatImpl(double value) { SetAsStringImpl(FloatToStr(value)); }
// The digits pass the same cut as any text: 12345 in a field of Size 3 is stored as 123.
void StringField::SetAsIntegerImpl(std::int64_t value) { SetAsStringImpl(QString::number(value)); }

// ---- IntegerField ----

IntegerField::IntegerField(DataSet& dataSet, const QString& name, int size)
    : Field(dataSet, name, FieldType::Integer, size)
{
}

std::int64_t IntegerField::GetAsInteger() const
{
    // Preset because the result of GetData is not checked: this is the number returned if no value
    // is written into it. Use IsNull to tell a missing value from a stored 0.
    std::int64_t value = 0;
    GetData(&value);
    return value;
}

QString IntegerField::GetAsString() const { return QString::number(GetAsInteger()); }
double IntegerField::GetAsFloat() const { return GetAsInteger(); }

void IntegerField::SetAsStringImpl(const QString& value)
{
    // Blank input clears the field instead of reaching the number parser, so an emptied edit box
    // means no value, while "0" stores a zero.
    if (value.trimmed().isEmpty())
        Clear();
    else
        SetAsIntegerImpl(StrToInt64(value));
}

void IntegerField::SetAsFloatImpl(double value)
{
    // Rounds before the cast, which alone would drop the fraction: 2.7 becomes 3, not 2.
    SetAsIntegerImpl(static_cast<std::int64_t>(RoundHalfEven(value)));
}

void IntegerField::SetAsIntegerImpl(std::int64_t value)
{
    const std::int64_t data = value;
    SetData(&data);
}

// ---- FloatField ----

FloatField::FloatField(DataSet& dataSet, const QString& name, int size)
    : Field(dataSet, name, FieldType::Float, size)
{
}

double FloatField::GetAsFloat() const
{
    double value = 0;
    GetData(&value);
    return value;
}

QString FloatField::GetAsString() const { return FloatToStr(GetAsFloat()); }
std::int64_t FloatField::GetAsInteger() const { return static_cast<std::int64_t>(RoundHalfEven(GetAsFloat())); }

QString FloatField::GetText(bool display) const
{
    const double value = GetAsFloat();
    // Currency fields use the shared decimals in both texts and differ only in format; other
    // floats read the same for display and editing.
    if (m_currency)
        return FloatToStrF(value, display ? FloatFormat::Currency : FloatFormat::Fixed, 15,
                           CurrencyDecimals());
    return FloatToStr(value);
}

void FloatField::SetAsStringImpl(const QString& value)
{
    if (value.trimmed().isEmpty())
        Clear();
    else
        SetAsFloatImpl(StrToFloat(value));
}

void FloatField::SetAsFloatImpl(double value) { SetData(&value); }
void FloatField::SetAsIntegerImpl(std::int64_t value) { SetAsFloatImpl(double(value)); }

// ---- DateTimeField ----

DateTimeField::DateTimeField(DataSet& dataSet, const QString& name, int)
    : Field(dataSet, name, FieldType::DateTime, 0)
{
}

// DateField and TimeField come through here; the type passed on steers the reading, parsing and
// trimming below.
DateTimeField::DateTimeField(DataSet& dataSet, const QString& name, FieldType type)
    : Field(dataSet, name, type, 0)
{
}

TDateTime DateTimeField::GetAsDateTime() const
{
    TDateTime value = 0;
    GetData(&value);
    return value;
}

double DateTimeField::GetAsFloat() const { return GetAsDateTime(); }

QString DateTimeField::GetAsString() const
{
    const TDateTime value = GetAsDateTime();
    switch (DataType()) {
    // A time of 0 is midnight and must show as such, so only the other two types turn 0 into empty
    // text.
    case FieldType::Time: return TimeToStr(value);
    case FieldType::Date: return value == 0 ? QString() : DateToStr(value);
    default: return value == 0 ? QString() : DateTimeToStr(value);
    }
}

void DateTimeField::SetAsStringImpl(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        Clear();
        return;
    }
    TDateTime result = 0;
    if (DataType() == FieldType::Time) {
        if (!ParseTime(text, result))
            throw ConversionError(QStringLiteral("'%1' is not a valid time").arg(value));
    } else {
        // The first blank parts date from time. A date field ignores what follows it; a date-time
        // field without a blank gets midnight.
        const qsizetype blank = text.indexOf(u' ');
        result = StrToDate(blank < 0 ? text : text.left(blank));
        if (DataType() == FieldType::DateTime && blank >= 0) {
            TDateTime time = 0;
            if (!ParseTime(text.mid(blank + 1), time))
                throw ConversionError(QStringLiteral("'%1' is not a valid date and time").arg(value));
            // The date is the whole part and the time the fraction of a day, so adding joins them:
            // 45000 and 06:00 give 45000.25.
            result += time;
        }
    }
    SetAsDateTimeImpl(result);
}

void DateTimeField::SetAsFloatImpl(double value) { SetAsDateTimeImpl(value); }

void DateTimeField::SetAsDateTimeImpl(TDateTime value)
{
    // Every non-null write of these types passes here, which keeps stray parts out: 45000.75 is
    // stored as 45000 in a date field, 0.75 in a time field and whole in a date-time field.
    if (DataType() == FieldType::Date)
        value = std::floor(value);
    else if (DataType() == FieldType::Time)
        value = value - std::floor(value);
    SetData(&value);
}

// The size argument is dropped, here and in TimeField: FieldDataSize gives 8 bytes for these types
// whatever the size.
DateField::DateField(DataSet& dataSet, const QString& name, int)
    : DateTimeField(dataSet, name, FieldType::Date)
{
}

TimeField::TimeField(DataSet& dataSet, const QString& name, int)
    : DateTimeField(dataSet, name, FieldType::Time)
{
}

} // namespace karvo
