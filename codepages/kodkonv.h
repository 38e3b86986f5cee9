#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace karvo {

// Byte tables between the Windows Hungarian code page 1250 and the DOS code
// page 852 (console, character-mode printers). Both start as the identity and
// change only the Hungarian letters; every other byte, ASCII included, stays.
using CodeTable = std::array<unsigned char, 256>;

struct CodeTables {
    CodeTable cp1250ToCp852;
    CodeTable cp852ToCp1250;
};

// Builds both tables. Evaluated once at compile time (see kodkonv.cpp), so no
// converter can run before the tables exist.
constexpr CodeTables InitCodeTables()
{
    CodeTables t{};
    for (int b = 0; b < 256; ++b) {
        t.cp1250ToCp852[b] = static_cast<unsigned char>(b);
        t.cp852ToCp1250[b] = static_cast<unsigned char>(b);
    }

    // Deliberately not 852's own codes everywhere: "Á" becomes a plain "A",
    // and "Ô"/"ô" share the codes of "Ő"/"ő".
    constexpr unsigned char to852[][2] = {
        {0xC1, 0x41}, {0xC9, 0x90}, {0xCD, 0xD6}, {0xD3, 0xE0}, {0xD4, 0x8A},
        {0xD5, 0x8A}, {0xD6, 0x99}, {0xDA, 0xE9}, {0xDB, 0xEB}, {0xDC, 0x9A},
        {0xE1, 0xA0}, {0xE9, 0x82}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xF4, 0x8B},
        {0xF5, 0x8B}, {0xF6, 0x94}, {0xFA, 0xA3}, {0xFC, 0x81},
    };
    for (const auto& e : to852)
        t.cp1250ToCp852[e[0]] = e[1];

    // 0x8F ("Á") and 0x93 ("ő") are the older Hungarian CWI-2 codes; 852's "Ő"
    // (0x8A) reads as lower-case "ő".
    constexpr unsigned char to1250[][2] = {
        {0x81, 0xFC}, {0x82, 0xE9}, {0x8A, 0xF5}, {0x8B, 0xF5}, {0x8F, 0xC1},
        {0x90, 0xC9}, {0x93, 0xF5}, {0x94, 0xF6}, {0x99, 0xD6}, {0x9A, 0xDC},
        {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0xB5, 0xC1},
        {0xD6, 0xCD}, {0xE0, 0xD3}, {0xE9, 0xDA}, {0xEB, 0xDB},
    };
    for (const auto& e : to1250)
        t.cp852ToCp1250[e[0]] = e[1];
    return t;
}

// A new byte string of the same length, every byte replaced through the
// table. The argument is left unchanged; neither can fail.
QByteArray Cp1250ToCp852(const QByteArray& text);
QByteArray Cp852ToCp1250(const QByteArray& text);

// The text with every character of code page 1250 that code page 852 lacks
// (dashes, typographic quotes, the euro sign ...) in a plain form made of
// ASCII ("-", "EUR"); letters and everything else stay.
QString PlainForCp852(const QString& text);

} // namespace karvo
