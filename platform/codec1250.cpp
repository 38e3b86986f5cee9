/*
 * Converts text between Unicode and the single-byte code page 1250. Values below 0x80 pass through
 * unchanged; the rest are looked up in one 128-entry table, and the way back uses a hash built
 * from that same table, so the two directions agree. The string functions apply the
 * single-character ones in a loop, and the search for unsupported characters reads '?' as the mark
 * of a failed conversion.
 */
#include "platform/codec1250.h"

#include <QHash>

namespace karvo {

namespace {

// Upper half of the code page; the lower half is ASCII.
constexpr char16_t kUpperHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

const QHash<char32_t, char>& ReverseTable()
{
    // Filled on the first call and only read afterwards. Index 0 of the table gives the pair
    // U+20AC and byte 0x80.
    static const QHash<char32_t, char> reverse = [] {
        QHash<char32_t, char> map;
        for (int i = 0; i < 128; ++i)
            map.insert(kUpperHalf[i], static_cast<char>(0x80 + i));
        return map;
    }();
    return reverse;
}

} // namespace

char ToCp1250Char(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<char>(codePoint);
    const auto& reverse = ReverseTable();
    const auto it = reverse.constFind(codePoint);
    return it == reverse.constEnd() ? '?' : it.value();
}

QChar FromCp1250Char(unsigned char byte)
{
    return byte < 0x80 ? QChar(byte) : QChar(kUpperHalf[byte - 0x80]);
}

QByteArray ToCp1250(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // UCS-4 joins surrogate pairs first, so a character above U+FFFF becomes one '?' and not two.
    for (const char32_t cp : text.toUcs4())
        out.append(ToCp1250Char(cp));
    return out;
}

QString FromCp1250(const char* bytes, qsizetype length)
{
    QString out(length, Qt::Uninitialized);
    QChar* dst = out.data();
    // The cast matters where char is signed: byte 0x80 would otherwise be negative before its
    // conversion.
    for (qsizetype i = 0; i < length; ++i)
        dst[i] = FromCp1250Char(static_cast<unsigned char>(bytes[i]));
    return out;
}

QString FromCp1250(const QByteArray& bytes)
{
    return FromCp1250(bytes.constData(), bytes.size());
}

QString CharactersOutsideCp1250(const QString& text)
{
    QString outside;
    for (const char32_t codePoint : text.toUcs4()) {
        // A real question mark also converts to '?', so it is ruled out before the result is taken
        // as a failure.
        if (codePoint == U'?' || ToCp1250Char(codePoint) != '?')
            continue;
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (!outside.contains(character))
            outside += character;
    }
    return outside;
}

} // namespace karvo
