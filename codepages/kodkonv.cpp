/*
 * Converts Hungarian text between two byte encodings through lookup tables, and rewrites
 * characters the DOS side cannot show. Both byte converters share one walk over constant tables,
 * so they keep no state. The plain-form step works on Unicode text and belongs before the text is
 * turned into bytes, because the tables would let a byte such as 0x80 through unchanged.
 */
#include "codepages/kodkonv.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace karvo {

namespace {

constexpr CodeTables kTables = InitCodeTables();

QByteArray Translate(const QByteArray& text, const CodeTable& table)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    // The unsigned cast matters where char is signed: byte 0xE1 would otherwise index with -31.
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    return result;
}

struct PlainForm {
    char16_t character;
    const char* plain;
};

// Code page 1250's characters that code page 852 has no code for.
constexpr PlainForm kPlainForms[] = {
    {u'\u20AC', "EUR"}, {u'\u201A', ","},  {u'\u201E', "\""},  {u'\u2026', "..."}, {u'\u2020', "+"},
    {u'\u2021', "+"},   {u'\u2030', "%"},  {u'\u2039', "<"},   {u'\u2018', "'"},   {u'\u2019', "'"},
    {u'\u201C', "\""},  {u'\u201D', "\""}, {u'\u2022', "*"},   {u'\u2013', "-"},   {u'\u2014', "-"},
    {u'\u2122', "TM"},  {u'\u203A', ">"},  {u'\u00A6', "|"},   {u'\u00A9', "(C)"}, {u'\u00AE', "(R)"},
    {u'\u00B1', "+-"},  {u'\u00B5', "u"},  {u'\u00B6', "P"},   {u'\u00B7', "."},
};

} // namespace

QString PlainForCp852(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const auto* form = std::find_if(std::begin(kPlainForms), std::end(kPlainForms),
                                        [c](const PlainForm& f) { return f.character == c.unicode(); });
        if (form == std::end(kPlainForms))
            result += c;
        else
            result += QLatin1String(form->plain);
    }
    return result;
}

QByteArray Cp1250ToCp852(const QByteArray& text)
{
    return Translate(text, kTables.cp1250ToCp852);
}

// Not an exact inverse of Cp1250ToCp852: 0xD5 goes out as 0x8A and comes back as 0xF5.
QByteArray Cp852ToCp1250(const QByteArray& text)
{
    return Translate(text, kTables.cp852ToCp1250);
}

} // namespace karvo
