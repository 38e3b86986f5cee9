/*
 * Checks the Windows-1250 conversion in both directions, first against itself over all 256 byte
 * values, then against fixed bytes and the iconv program. The round trip alone would not notice
 * two swapped characters; the outside references would.
 */
#include "platform/codec1250.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace karvo;

TEST(Codec1250, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromCp1250(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1250(text), all);
}

TEST(Codec1250, HungarianPangramEncodesToItsExactBytes)
{
    const QByteArray expected("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p");
    EXPECT_EQ(ToCp1250(QStringLiteral("Árvíztűrő tükörfúrógép")), expected);
    EXPECT_EQ(FromCp1250(expected), QStringLiteral("Árvíztűrő tükörfúrógép"));
}

TEST(Codec1250, UnrepresentableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(ToCp1250(QStringLiteral("a\u03A9b\u4E2D")), QByteArray("a?b?"));
    // One character outside the basic plane is two UTF-16 units but must give a single question
    // mark.
    EXPECT_EQ(ToCp1250(QString::fromUcs4(U"\U0001F600")), QByteArray("?"));
}

TEST(Codec1250, UnassignedBytesMapToControlCharactersOfTheSameValue)
{
    // These bytes have no character assigned. Mapping them to one shared replacement would break
    // the full round trip.
    for (const unsigned char b : {0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_EQ(FromCp1250Char(b).unicode(), b);
}

// Debian's iconv is an independent reference for every assigned byte.
TEST(Codec1250, AgreesWithIconvOnEveryAssignedByte)
{
    QByteArray assigned;
    for (int b = 0x80; b < 256; ++b) {
        if (b != 0x81 && b != 0x83 && b != 0x88 && b != 0x90 && b != 0x98)
            assigned.append(char(b));
    }
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1250"),
                                          QStringLiteral("-t"), QStringLiteral("UTF-8")});
    ASSERT_TRUE(iconv.waitForStarted());
    iconv.write(assigned);
    // iconv reads until the end of its input, so without this it would not finish and the wait
    // below would time out.
    iconv.closeWriteChannel();
    ASSERT_TRUE(iconv.waitForFinished());
    ASSERT_EQ(iconv.exitCode(), 0);
    const QString reference = QString::fromUtf8(iconv.readAllStandardOutput());
    EXPECT_EQ(FromCp1250(assigned), reference);
}
