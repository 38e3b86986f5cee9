/*
 * Checks how the columns of a result become typed fields: the type and size each gets, the text
 * and value it reads as, and what becomes of NULL, zero dates and integers of 64 bits and more.
 * The fixture stores three rows, and the tests read them through SqlDataset, moving by record
 * number. Writing is covered by a TUniSQLTable that sends large integers back, and by fields set
 * from text within an edit that is cancelled.
 */
#include "dbaccess/unisqltable.h"
#include "platform/errors.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// The connection is declared after the TestDatabase, so it is closed before the database goes.
class Values : public ::testing::Test {
protected:
    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;

    // Row 1 holds ordinary values, row 2 zero dates and NULLs, row 3 values at an edge, such as
    // 1901-01-01, the first day of the first year that reads as a date. The ids run 1 to 3 without
    // a gap, so under ORDER BY id the record number equals the id.
    void SetUp() override
    {
        // Zero dates are stored the way old tables hold them.
        database.exec(QStringLiteral(
            "SET SESSION sql_mode = '';"
            "CREATE TABLE v (id INT, d DATE, dt DATETIME, ts TIMESTAMP NULL DEFAULT NULL, tm TIME,"
            " amount DECIMAL(12,2), ch CHAR(10), big BIGINT, memo TEXT, pic BLOB, fl DOUBLE);"
            "INSERT INTO v (id, d, dt, ts, tm, amount, ch, big, memo, pic, fl) VALUES"
            " (1, '1900-05-01', '2004-03-05 10:20:30', '2004-03-05 10:20:30', '10:20:30', 1234.50,"
            "  'abc', 5, 'hosszu', 'x', 2.5),"
            " (2, '0000-00-00', '0000-00-00 00:00:00', NULL, NULL, NULL, '', NULL, NULL, NULL, NULL),"
            " (3, '1901-01-01', NULL, NULL, '00:00:01', -0.01, 'Árvíz', 2147483647, '', '', -1e300);"));
        db = ConnectTo(database.name());
    }
};

TEST_F(Values, EachColumnTypeReadsAsItsFieldType)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM v ORDER BY id"));
    q.Open();
    struct Case {
        int row;
        const char* field;
        const char* text;
        bool isNull;
    };
    // A number's text drops trailing zeros, so 1234.50 reads as 1234.5, and an exponent is written
    // with a capital E and no needless digits.
    const Case cases[] = {
        {1, "d", "", false},              // 1900 and before: no date
        {2, "d", "", false},              // zero date
        {3, "d", "1901.01.01", false},
        {1, "dt", "2004.03.05", false},   // DATETIME keeps the date only
        {2, "dt", "", false},
        {3, "dt", "", false},             // NULL
        {1, "ts", "2004.03.05 10:20:30", false},
        {1, "tm", "10:20:30", false},
        {3, "tm", "00:00:01", false},
        {1, "amount", "1234.5", false},
        {2, "amount", "0", false},        // NULL reads as 0 and counts as a value
        {3, "amount", "-0.01", false},
        {1, "ch", "abc", false},
        {2, "ch", "", true},              // the empty text counts as no value
        {3, "ch", "Árvíz", false},
        {1, "big", "5", false},
        {2, "big", "0", false},
        {3, "big", "2147483647", false},
        {1, "fl", "2.5", false},
        {3, "fl", "-1E300", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " row " + std::to_string(c.row));
        q.SetRecNo(c.row);
        // Stops the test if record number and id ever part, as the checks below would then read
        // another row.
        ASSERT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), c.row);
        const Field& f = q.FieldByName(QString::fromLatin1(c.field));
        EXPECT_EQ(f.AsString(), QString::fromUtf8(c.text));
        EXPECT_EQ(f.IsNull(), c.isNull);
    }
}

TEST_F(Values, DatesAndNumbersAsValues)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM v ORDER BY id"));
    q.Open();
    // 1234.5 has an exact binary form, so it can be compared without tolerance.
    EXPECT_EQ(q.FieldByName(QStringLiteral("amount")).AsFloat(), 1234.5);
    EXPECT_EQ(q.FieldByName(QStringLiteral("dt")).AsDateTime(), EncodeDate(2004, 3, 5));
    // The time is added as a fraction, which binary rounds, so this comparison allows a few last
    // places. The DATETIME above drops its time and must equal the whole date exactly.
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("ts")).AsDateTime(),
                     EncodeDate(2004, 3, 5) + EncodeTime(10, 20, 30, 0));
    // 1900-05-01 counts as no date, and the value of an empty date is 0.
    EXPECT_EQ(q.FieldByName(QStringLiteral("d")).AsDateTime(), 0.0);
    q.SetRecNo(3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("d")).AsDateTime(), EncodeDate(1901, 1, 1));
}

TEST_F(Values, FieldTypesAndSizes)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT * FROM v"));
    q.Open();
    struct Case {
        const char* field;
        FieldType type;
        int size;
    };
    // TIMESTAMP gives the same type as DATETIME, and DECIMAL the same as DOUBLE. Size is compared
    // only for the text column, so the zeros of the others are not checked.
    const Case cases[] = {
        {"id", FieldType::Integer, 0},   {"d", FieldType::Date, 0},       {"dt", FieldType::DateTime, 0},
        {"ts", FieldType::DateTime, 0},  {"tm", FieldType::Time, 0},      {"amount", FieldType::Float, 0},
        {"ch", FieldType::String, 10},   {"big", FieldType::Integer, 0},  {"fl", FieldType::Float, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const Field& f = q.FieldByName(QString::fromLatin1(c.field));
        EXPECT_EQ(f.DataType(), c.type);
        if (c.type == FieldType::String) {
            EXPECT_EQ(f.Size(), c.size);
        }
    }
    // BLOB and TEXT columns are left out, but still count in the numbering.
    EXPECT_EQ(q.FindField(QStringLiteral("memo")), nullptr);
    EXPECT_EQ(q.FindField(QStringLiteral("pic")), nullptr);
    EXPECT_EQ(q.FieldCount(), 9);
    // Of eleven columns two are left out, leaving nine fields. fl is the ninth field but keeps its
    // column number 11.
    EXPECT_EQ(q.FieldByName(QStringLiteral("fl")).FieldNo(), 11);
}

TEST_F(Values, IntegersAreSixtyFourBitsAndOnlyLargerOnesAreAConversionError)
{
    struct Case {
        const char* stored;
        std::int64_t value;
    };
    // The values lie just outside 32 bits and at both ends of 64. The lowest is written as a
    // subtraction because 9223372036854775808 does not fit a signed 64-bit literal before the
    // minus is applied.
    const Case cases[] = {{"2147483648", 2147483648LL},
                          {"9999999999", 9999999999LL},
                          {"-2147483649", -2147483649LL},
                          {"9223372036854775807", 9223372036854775807LL},
                          {"-9223372036854775808", -9223372036854775807LL - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        database.exec(QStringLiteral("UPDATE v SET big = %1 WHERE id = 1;").arg(QLatin1String(c.stored)));
        // big + 0 is an expression and not a stored column, so its type is worked out by the
        // server; it must read the same.
        SqlDataset q(db.get(), QStringLiteral("SELECT big, big + 0 expr FROM v WHERE id = 1"));
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("big")).AsInteger(), c.value);
        EXPECT_EQ(q.FieldByName(QStringLiteral("big")).AsString(), QLatin1String(c.stored));
        EXPECT_EQ(q.FieldByName(QStringLiteral("expr")).AsInteger(), c.value);
    }
    // Beyond 64 bits (an unsigned BIGINT) the row cannot be read.
    database.exec(QStringLiteral("ALTER TABLE v ADD COLUMN huge BIGINT UNSIGNED;"
                                 "UPDATE v SET huge = 18446744073709551615 WHERE id = 1;"));
    // 18446744073709551615 is the largest unsigned 64-bit number, about twice the largest signed
    // one.
    SqlDataset q(db.get(), QStringLiteral("SELECT id, huge FROM v ORDER BY id"));
    try {
        // The value is converted during Open, so the error comes here and not when the field is
        // read, and the dataset stays closed.
        q.Open();
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), u"'18446744073709551615' is not a valid integer value");
    }
    EXPECT_FALSE(q.Active());
}

TEST_F(Values, ATableWritesSixtyFourBitIntegersBack)
{
    database.exec(QStringLiteral("CREATE TABLE w (id INT, big BIGINT);"));
    TUniSQLTable t;
    t.SetDatabase(db.get());
    t.SetTablename(QStringLiteral("w"));
    t.SetIndexFields(QStringLiteral("id"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("id")).SetAsInteger(4);
    // 4294967296 is 2 to the 32nd; cut to 32 bits it would be stored as 0.
    t.FieldByName(QStringLiteral("big")).SetAsInteger(4294967296LL);
    t.Post();
    t.Last();
    t.Edit();
    t.FieldByName(QStringLiteral("big")).SetAsString(QStringLiteral("9999999999"));
    // The UPDATE has to find the row by its old value 4294967296, so large integers must be right
    // in the WHERE as well as in the SET.
    t.Post();
    // The output is compared untrimmed here, hence the line feed.
    EXPECT_EQ(database.exec(QStringLiteral("SELECT big FROM w WHERE id = 4;")), QStringLiteral("9999999999\n"));
}

TEST_F(Values, SumsOverDecimalColumnsAreFloats)
{
    SqlDataset q(db.get(),
                 QStringLiteral("SELECT SUM(amount) osszeg, MAX(amount) legtobb, COUNT(*) db, '' ures FROM v"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("OSSZEG")).DataType(), FieldType::Float);
    // SUM skips the NULL of row 2: 1234.50 - 0.01 = 1234.49, which has no exact binary form, hence
    // the tolerant comparison.
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("osszeg")).AsFloat(), 1234.49);
    EXPECT_EQ(q.FieldByName(QStringLiteral("legtobb")).AsFloat(), 1234.5);
    // COUNT(*) counts rows, so the one with a NULL amount is included.
    EXPECT_EQ(q.FieldByName(QStringLiteral("db")).AsInteger(), 3);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("ures")).IsNull());
}

TEST_F(Values, AStringColumnOfNoDeclaredLengthReadsEmpty)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT '' s, id FROM v ORDER BY id"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("s")).Size(), 0);
    q.Last();
    EXPECT_EQ(q.FieldByName(QStringLiteral("s")).AsString(), QString());
    // The column of length 0 comes first, so a right id here shows that it does not shift the
    // reading of the columns after it.
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 3);
}

TEST_F(Values, DateAndTimeFieldsTakeTheProgramsTexts)
{
    SqlDataset q(db.get(), QStringLiteral("SELECT d, ts, tm FROM v ORDER BY id"), true);
    q.Open();
    // All cases set fields of this one record in turn, and Cancel at the end drops them without a
    // Post.
    q.Edit();
    struct Case {
        const char* field;
        const char* input;
        const char* text; // nullptr: a conversion error
    };
    // Single digits are padded and missing seconds become 00, so 2024/5/7 reads as 2024.05.07 and
    // 08:09 as 08:09:00. A ts without a time shows the date alone. A day that does not exist is
    // refused, not rolled over into March.
    const Case cases[] = {
        {"d", "2024.05.17", "2024.05.17"},
        {"d", "2024/5/7", "2024.05.07"},
        {"d", "", ""},
        {"d", "2024.02.30", nullptr},
        {"ts", "2024.05.17 08:09:10", "2024.05.17 08:09:10"},
        {"ts", "2024.05.17", "2024.05.17"},
        {"ts", "2024.05.17 25:00", nullptr},
        {"tm", "08:09", "08:09:00"},
        {"tm", "8:9:7", "08:09:07"},
        {"tm", "nyolc", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.input);
        Field& f = q.FieldByName(QString::fromLatin1(c.field));
        // The pointer is tested and not the text, as "" is a valid result: it is what a cleared
        // date shows.
        if (c.text) {
            f.SetText(QString::fromLatin1(c.input));
            EXPECT_EQ(f.Text(), QString::fromLatin1(c.text));
        } else {
            EXPECT_THROW(f.SetText(QString::fromLatin1(c.input)), ConversionError);
        }
    }
    // Half a day is added to show that a date field keeps only the whole day.
    q.FieldByName(QStringLiteral("d")).SetAsDateTime(EncodeDate(2024, 5, 17) + 0.5);
    EXPECT_EQ(q.FieldByName(QStringLiteral("d")).AsDateTime(), EncodeDate(2024, 5, 17));
    q.Cancel();
}

} // namespace
} // namespace karvo::test
