/*
 * Checks the two byte converters between code pages 1250 and 852, Cp1250ToCp852 and Cp852ToCp1250.
 * Two maps list the bytes that change, and ExpectTable holds a converter to its map over all 256
 * byte values. ExpectAgreesWithIconv then sends the keys of the same maps to the iconv program, so
 * the hand-written maps are themselves checked against an outside source. Other tests cover a
 * whole sentence, empty input, what a round trip loses and the tables built by the compiler. The
 * iconv program must be installed where the tests run.
 */
#include "codepages/kodkonv.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace karvo;

namespace {

// Takes ints because a constant above 0x7F inside braces would be a narrowing error where char is
// signed. The cast keeps the low eight bits, so 0xA1 is stored as that one byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

QByteArray AllBytes()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    return all;
}

// Sends the input through the standard input of an iconv process and returns what it prints.
// ASSERT macros need a function returning void, so failures here are recorded with EXPECT and the
// function still returns; the caller compares sizes before it looks at bytes.
QByteArray Iconv(const char* from, const char* to, const QByteArray& input)
{
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"),
                {QStringLiteral("-f"), QString::fromLatin1(from), QStringLiteral("-t"),
                 QString::fromLatin1(to)});
    EXPECT_TRUE(iconv.waitForStarted());
    iconv.write(input);
    // iconv reads until its input ends, so with the channel left open waitForFinished would run
    // into its timeout.
    iconv.closeWriteChannel();
    EXPECT_TRUE(iconv.waitForFinished());
    EXPECT_EQ(iconv.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().constData();
    return iconv.readAllStandardOutput();
}

// The entries as the tables must hold them; every other byte maps to itself.
const std::map<int, int> k1250To852 = {
    {0xC1, 0x41}, {0xC9, 0x90}, {0xCD, 0xD6}, {0xD3, 0xE0}, {0xD4, 0x8A},
    {0xD5, 0x8A}, {0xD6, 0x99}, {0xDA, 0xE9}, {0xDB, 0xEB}, {0xDC, 0x9A},
    {0xE1, 0xA0}, {0xE9, 0x82}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xF4, 0x8B},
    {0xF5, 0x8B}, {0xF6, 0x94}, {0xFA, 0xA3}, {0xFC, 0x81},
};
// Not the inverse of k1250To852, since several codes lead to one letter: 0x8A, 0x8B and 0x93 give
// 0xF5, while 0x8F and 0xB5 give 0xC1.
const std::map<int, int> k852To1250 = {
    {0x81, 0xFC}, {0x82, 0xE9}, {0x8A, 0xF5}, {0x8B, 0xF5}, {0x8F, 0xC1},
    {0x90, 0xC9}, {0x93, 0xF5}, {0x94, 0xF6}, {0x99, 0xD6}, {0x9A, 0xDC},
    {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0xB5, 0xC1},
    {0xD6, 0xCD}, {0xE0, 0xD3}, {0xE9, 0xDA}, {0xEB, 0xDB},
};

void ExpectTable(QByteArray (*convert)(const QByteArray&), const std::map<int, int>& entries)
{
    for (int b = 0; b < 256; ++b) {
        const auto it = entries.find(b);
        const int expected = it == entries.end() ? b : it->second;
        const QByteArray out = convert(Bytes({b}));
        ASSERT_EQ(out.size(), 1) << "byte " << b;
        // Where char is signed, 0x90 would read as -112 and could not equal the expected 144,
        // hence the cast.
        EXPECT_EQ(static_cast<unsigned char>(out[0]), expected) << "byte 0x" << std::hex << b;
    }
    // The whole range in one string: same bytes, position by position.
    const QByteArray all = convert(AllBytes());
    ASSERT_EQ(all.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(all[b], convert(Bytes({b}))[0]);
}

} // namespace

TEST(Kodkonv, PangramTo852ByteByByte)
{
    // A hex escape takes in all hex digits that follow it, so the character after an escape must
    // not be a digit or a letter from a to f. Here it is r, z, k, g, p or a space.
    const QByteArray pangram("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p");
    const QByteArray original = pangram;
    // The first letter loses its accent and 0xFB passes through unchanged; the other accented
    // bytes get their 852 codes.
    const QByteArray expected = QByteArray("Arv") + Bytes({0xA1}) + "zt" + Bytes({0xFB}) + "r"
                                + Bytes({0x8B}) + " t" + Bytes({0x81}) + "k" + Bytes({0x94})
                                + "rf" + Bytes({0xA3}) + "r" + Bytes({0xA2}) + "g"
                                + Bytes({0x82}) + "p";
    EXPECT_EQ(Cp1250ToCp852(pangram), expected);
    EXPECT_EQ(pangram, original);
}

TEST(Kodkonv, EmptyAndAsciiTextStayAsTheyAre)
{
    EXPECT_TRUE(Cp1250ToCp852(QByteArray()).isEmpty());
    EXPECT_TRUE(Cp852ToCp1250(QByteArray()).isEmpty());
    // Bytes 0x00 to 0x7F, control characters and NUL included.
    const QByteArray ascii = AllBytes().left(128);
    EXPECT_EQ(Cp1250ToCp852(ascii), ascii);
    EXPECT_EQ(Cp852ToCp1250(ascii), ascii);
    // A NUL in the middle is a byte like any other.
    EXPECT_EQ(Cp1250ToCp852(Bytes({'a', 0, 0xE1})), Bytes({'a', 0, 0xA0}));
}

TEST(Kodkonv, From852ReadsUpperCaseOAndTheCwi2Codes)
{
    EXPECT_EQ(Cp852ToCp1250(Bytes({0x8A})), Bytes({0xF5}));
    EXPECT_EQ(Cp852ToCp1250(Bytes({0xB5})), Bytes({0xC1}));
    EXPECT_EQ(Cp852ToCp1250(Bytes({0x8F})), Bytes({0xC1}));
    EXPECT_EQ(Cp852ToCp1250(Bytes({0x93})), Bytes({0xF5}));
}

TEST(Kodkonv, RoundTripLosesOnlyTheDeliberateLetters)
{
    // Takes one byte to 852 and back: 0xD4 becomes 0x8A and then 0xF5. 0xD5 also becomes 0x8A, so
    // the way back cannot tell the two apart.
    const auto roundTrip = [](int b) {
        return static_cast<unsigned char>(Cp852ToCp1250(Cp1250ToCp852(Bytes({b})))[0]);
    };
    EXPECT_EQ(roundTrip(0xC1), 'A');  // Á
    EXPECT_EQ(roundTrip(0xD5), 0xF5); // Ő -> ő
    EXPECT_EQ(roundTrip(0xD4), 0xF5); // Ô -> ő
    EXPECT_EQ(roundTrip(0xF4), 0xF5); // ô -> ő
    // Every other Hungarian letter comes back.
    for (const int b : {0xC9, 0xCD, 0xD3, 0xD6, 0xDA, 0xDB, 0xDC, 0xE1, 0xE9, 0xED, 0xF3, 0xF5,
                        0xF6, 0xFA, 0xFB, 0xFC})
        EXPECT_EQ(roundTrip(b), b) << "byte 0x" << std::hex << b;
}

TEST(Kodkonv, To852TableHoldsItsEntriesAndIdentityElsewhere)
{
    ExpectTable(Cp1250ToCp852, k1250To852);
}

TEST(Kodkonv, To1250TableHoldsItsEntriesAndIdentityElsewhere)
{
    ExpectTable(Cp852ToCp1250, k852To1250);
}

TEST(Kodkonv, TablesAreBuiltAtCompileTime)
{
    // The constexpr variable and the static_asserts stop the build if the tables cannot be
    // computed by the compiler or hold a wrong value.
    constexpr CodeTables tables = InitCodeTables();
    static_assert(tables.cp1250ToCp852[0xC1] == 0x41);
    static_assert(tables.cp852ToCp1250[0x8F] == 0xC1);
    static_assert(tables.cp1250ToCp852[0] == 0 && tables.cp852ToCp1250[0xFF] == 0xFF);
    // A table is indexed by the input byte, so converting 0 to 255 in order must reproduce the
    // table itself.
    EXPECT_EQ(Cp1250ToCp852(AllBytes()),
              QByteArray(reinterpret_cast<const char*>(tables.cp1250ToCp852.data()), 256));
    EXPECT_EQ(Cp852ToCp1250(AllBytes()),
              QByteArray(reinterpret_cast<const char*>(tables.cp852ToCp1250.data()), 256));
}

// Debian's iconv as an independent reference for the Hungarian letters. The
// tables differ from it on purpose in the cases named here, and only there.
struct Deviation {
    int iconvGives;
    int tableGives;
    const char* why;
};

void ExpectAgreesWithIconv(const char* from, const char* to,
                           QByteArray (*convert)(const QByteArray&),
                           const std::map<int, int>& entries,
                           const std::map<int, Deviation>& deviations)
{
    QByteArray input;
    for (const auto& [b, ignored] : entries)
        input.append(static_cast<char>(b));
    input.append('\xFB'); // ű: the same code in both pages
    const QByteArray reference = Iconv(from, to, input);
    const QByteArray ours = convert(input);
    // Both pages use one byte per character, so equal sizes are what lets position i stand for the
    // same letter in all three arrays.
    ASSERT_EQ(reference.size(), input.size());
    ASSERT_EQ(ours.size(), input.size());
    int deviationsSeen = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const int in = static_cast<unsigned char>(input[i]);
        const int ref = static_cast<unsigned char>(reference[i]);
        const int got = static_cast<unsigned char>(ours[i]);
        const auto dev = deviations.find(in);
        if (dev == deviations.end()) {
            EXPECT_EQ(got, ref) << "byte 0x" << std::hex << in;
        } else {
            ++deviationsSeen;
            EXPECT_EQ(ref, dev->second.iconvGives) << dev->second.why;
            EXPECT_EQ(got, dev->second.tableGives) << dev->second.why;
        }
    }
    // A deviation whose byte is not in the input would never be compared; the count makes such an
    // entry fail.
    EXPECT_EQ(deviationsSeen, static_cast<int>(deviations.size()));
}

TEST(Kodkonv, To852AgreesWithIconvExceptTheNamedDeviations)
{
    ExpectAgreesWithIconv(
        "CP1250", "CP852", Cp1250ToCp852, k1250To852,
        {
            {0xC1, {0xB5, 0x41, "\"A\" with acute is written as a plain \"A\""}},
            {0xD4, {0xE2, 0x8A, "\"O\" with circumflex is written as \"O\" with double acute"}},
            {0xF4, {0x93, 0x8B, "\"o\" with circumflex is written as \"o\" with double acute"}},
        });
}

TEST(Kodkonv, To1250AgreesWithIconvExceptTheNamedDeviations)
{
    ExpectAgreesWithIconv(
        "CP852", "CP1250", Cp852ToCp1250, k852To1250,
        {
            {0x8A, {0xD5, 0xF5, "852's upper-case \"O\" with double acute reads as lower case"}},
            {0x8F, {0xC6, 0xC1, "CWI-2 \"A\" with acute (852 has \"C\" with acute there)"}},
            {0x93, {0xF4, 0xF5, "CWI-2 \"o\" with double acute (852 has \"o\" with circumflex)"}},
        });
}
