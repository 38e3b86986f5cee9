#pragma once

// What a numeric column can hold, so that an edit refuses a value before the
// store, with a message naming the field, instead of the server refusing it
// (or keeping it with lost precision).

#include <QString>

namespace karvo {

struct NumericLimit {
    double lowest = 0;
    double highest = 0;
    int decimals = 0;
};

// SMALLINT.
NumericLimit SmallIntLimit();
// NUMERIC(precision, scale).
NumericLimit DecimalLimit(int precision, int scale);

// Empty when `value` fits; else the message naming the field `fieldName`.
QString NumericLimitRefusal(const QString& fieldName, double value, const NumericLimit& limit);
// The same for typed text: empty text stores nothing and fits; any other
// text must be a number the column holds (a whole one when it keeps no
// decimals).
QString NumericTextRefusal(const QString& fieldName, const QString& text, const NumericLimit& limit);
// Whether a plain decimal text (an optional sign, digits, optionally "." and
// more digits) fits, rounded to the column's decimals half away from zero as
// the server keeps it.
bool DecimalTextFits(const QString& text, const NumericLimit& limit);

} // namespace karvo
