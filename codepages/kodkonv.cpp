/*
 * Converts byte strings between code pages 1250 and 852 by looking up each byte in tables built at
 * compile time.
 */
#include "codepages/kodkonv.h"

namespace karvo {

namespace {

constexpr CodeTables kTables = InitCodeTables();

QByteArray Translate(const QByteArray& text, const CodeTable& table)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    // The cast to unsigned makes 0xE1 index 225; as a signed char it would be -31.
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    return result;
}

} // namespace

QByteArray Cp1250ToCp852(const QByteArray& text)
{
    return Translate(text, kTables.cp1250ToCp852);
}

QByteArray Cp852ToCp1250(const QByteArray& text)
{
    return Translate(text, kTables.cp852ToCp1250);
}

} // namespace karvo
