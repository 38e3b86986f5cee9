/*
 * Drives the data-bound edit, combo box and check box with simulated keys and clicks on a real
 * table, then reads the rows back through a separate SQL client, so what a control shows and what
 * the server holds are checked apart. The fixture links database, connection, table and source in
 * that order, and a test binds its control to the source and a column. Typing or choosing moves
 * the table from Browse to Edit; Post, or a move of the cursor, sends the record to the server.
 * The code page test builds its own databases, because it needs one for each character set.
 */
#include "dbaccess/unisqltable.h"
#include "platform/codec1250.h"
#include "platform/dbcontrols.h"
#include "tests/support/testsupport.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace karvo::test {
namespace {

class Controls : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the source goes before the table it points to,
    // the table before its connection, and the connection before the database. Keep this order
    // when adding a member.
    TestDatabase database;
    std::unique_ptr<TUniSQLDatabase> db;
    std::unique_ptr<TUniSQLTable> table;
    std::unique_ptr<DataSource> source;

    void SetUp() override
    {
        // Later tests count on these rows: `adoszam` without and with hyphens, a country that is
        // no list item, `evall` in both letter cases, and a last row with empty values.
        database.exec(QStringLiteral(
            "CREATE TABLE ugyfel (n INT, adoszam CHAR(13), nev CHAR(20), orszag CHAR(2), evall CHAR(1));"
            "INSERT INTO ugyfel VALUES (1, '12345678142', 'Alfa', 'AT', 'I'), (2, '87654321-2-13', 'Beta', 'XX', 'i'),"
            "(3, '', 'Gamma', 'HU', 'N'), (4, '', 'Delta', '', '');"));
        db = ConnectTo(database.name());
        table = std::make_unique<TUniSQLTable>();
        table->SetDatabase(db.get());
        table->SetTablename(QStringLiteral("ugyfel"));
        // The tests use record number and `n` as the same thing, so the rows have to come in the
        // order of `n`.
        table->SetIndexFields(QStringLiteral("n"));
        table->Open();
        source = std::make_unique<DataSource>(table.get());
    }
    // Reads through a client of its own, so it sees only what has reached the server, not what the
    // table object holds in memory. Column and number go straight into the SQL text. Trimming
    // removes the line end, so an empty value and a missing row both give an empty string.
    QString Stored(const char* column, int n) const
    {
        return RunSqlClient(QStringLiteral("SELECT %1 FROM ugyfel WHERE n=%2").arg(QLatin1String(column)).arg(n),
                            database.name())
            .output.trimmed();
    }
};

TEST_F(Controls, AMaskedEditShowsThroughTheMaskAndStoresWithOrWithoutLiterals)
{
    struct Case {
        const char* mask;
        int recNo;              // row 1 holds the digits only, row 2 the literals too
        const char* shown;
        const char* stored;     // after typing 98765432 1 07 into a new record
    };
    // The middle part of the mask says whether the literals belong to the stored text: with 0 the
    // hyphens are left out, with 1 they are kept. In the last case 12345678142 is read as if it
    // had them: eight digits fill the first group, 1 falls on a hyphen and is lost, 4 is shown, 2
    // falls on the next hyphen, and the last two places stay blank.
    const Case cases[] = {
        {"00000000-0-00;0;_", 1, "12345678-1-42", "98765432107"},
        {"00000000-0-00;1;_", 2, "87654321-2-13", "98765432-1-07"},
        {"00000000-0-00;1;_", 1, "12345678-4-__", "98765432-1-07"}, // the stored text lacks the literals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        table->SetRecNo(c.recNo);
        DBEdit edit;
        edit.SetDataSource(source.get());
        edit.SetDataField(QStringLiteral("adoszam"));
        edit.SetEditMask(QString::fromLatin1(c.mask));
        EXPECT_EQ(edit.displayText(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(edit.isReadOnly());

        table->Append();
        // `c` refers to the array element itself, so the difference is its index and the new keys
        // are 10, 11 and 12, clear of rows 1 to 4. A copy in the loop would break this.
        table->FieldByName(QStringLiteral("n")).SetAsInteger(10 + int(&c - cases));
        EXPECT_EQ(edit.displayText(), u"________-_-__");
        // Typing starts at the first place of the mask; the hyphens are skipped, so only the
        // digits are sent.
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QStringLiteral("98765432107"));
        EXPECT_EQ(edit.displayText(), u"98765432-1-07");
        table->Post();
        EXPECT_EQ(Stored("adoszam", 10 + int(&c - cases)), QString::fromLatin1(c.stored));
        // The display after Post is the same for both ways of storing, since the mask puts the
        // hyphens back.
        EXPECT_EQ(edit.displayText(), u"98765432-1-07");
    }
}

TEST_F(Controls, AnEditFollowsTheCursorForcesUpperCaseAndPostsWhatIsTyped)
{
    DBEdit edit;
    edit.SetDataSource(source.get());
    // The column was created as `nev`; the name is found whatever its letter case.
    edit.SetDataField(QStringLiteral("NEV"));
    edit.SetCharCase(CharCase::Upper);
    EXPECT_EQ(edit.text(), u"ALFA");
    table->Next();
    EXPECT_EQ(edit.text(), u"BETA");
    EXPECT_EQ(table->State(), DataSetState::Browse);

    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("kov"));
    EXPECT_EQ(table->State(), DataSetState::Edit);
    // The accented letter is sent as a key event carrying its own text. It goes in as a small
    // letter, so the check below also covers upper-casing beyond ASCII.
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_Aacute, QStringLiteral("á"), Qt::NoModifier);
    QTest::keyClicks(&edit, QStringLiteral("cs"));
    EXPECT_EQ(edit.text(), u"KOVÁCS");
    table->Next(); // the pending input is written and posted before the move
    EXPECT_EQ(Stored("nev", 2), u"KOVÁCS");
    EXPECT_EQ(edit.text(), u"GAMMA");
    EXPECT_EQ(Stored("nev", 3), u"Gamma"); // shown in upper case, stored as it was

    table->Close();
    EXPECT_EQ(edit.text(), u"");
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(Controls, AnEditTakesNoMoreThanItsColumnHolds)
{
    DBEdit edit;
    edit.SetDataSource(source.get());
    edit.SetDataField(QStringLiteral("nev"));
    EXPECT_EQ(edit.maxLength(), 20);
    edit.selectAll();
    // 25 characters are typed over the selected text; the first 20 fit and the last five are
    // dropped in the edit, before the server sees them.
    QTest::keyClicks(&edit, QStringLiteral("Huszonot betus hosszu nev"));
    EXPECT_EQ(edit.text(), QStringLiteral("Huszonot betus hossz"));
    table->Post();
    EXPECT_EQ(Stored("nev", 1), QStringLiteral("Huszonot betus hossz"));

    // A plain edit for the same column, less what goes in front of its text.
    QLineEdit plain;
    // 20 characters of the column less the 5 reserved in front leave 15.
    LimitToField(plain, table->FindField(QStringLiteral("nev")), 5);
    EXPECT_EQ(plain.maxLength(), 15);
    LimitToField(plain, table->FindField(QStringLiteral("n")));
    LimitToField(plain, nullptr);
    EXPECT_EQ(plain.maxLength(), 15); // no width: left as it was
}

TEST(CodePageEdits, LettersALatin1CompanyCannotHoldAreNamedBeforeTheStore)
{
    struct Case {
        const char* characterSet;
        bool warns;
    };
    for (const Case c : {Case{"latin1", true}, Case{"utf8mb4", false}}) {
        SCOPED_TRACE(c.characterSet);
        TestDatabase database(QString::fromLatin1(c.characterSet),
                              c.warns ? QStringLiteral("latin1_swedish_ci") : QStringLiteral("utf8mb4_hungarian_ci"));
        database.exec(QStringLiteral("CREATE TABLE penztar (bizszam CHAR(10), nev CHAR(30))"));
        auto db = ConnectTo(database.name());
        TUniSQLTable table;
        table.SetDatabase(db.get());
        table.SetTablename(QStringLiteral("penztar"));
        table.Open();
        // This property of the column decides whether a warning is due, so it is checked before
        // the edit is tried.
        EXPECT_EQ(table.FindField(QStringLiteral("nev"))->Cp1250Only(), c.warns);

        ScriptedDialogs dialogs;
        QLineEdit edit;
        LimitToField(edit, table.FindField(QStringLiteral("nev")));
        // A second hook would show the warning twice, and the single expected line below would no
        // longer match.
        LimitToField(edit, table.FindField(QStringLiteral("nev"))); // hooked once
        edit.show();
        edit.setFocus();
        TypeText(&edit, QStringLiteral("Fûrõ Kôr")); // "ô" the code page has
        QTest::keyClick(&edit, Qt::Key_Return);
        // Letters the code page holds say nothing.
        edit.setText(QStringLiteral("Fűrő Kft"));
        QTest::keyClick(&edit, Qt::Key_Return);
        // The recorded boxes cover both presses of Return, so a single line also proves that the
        // second text raised nothing.
        if (c.warns) {
            EXPECT_EQ(dialogs.shownLines(),
                      QStringList{QStringLiteral("FIGYELEM!|A(z) „Fûrõ Kôr” szövegben a következő betűket a cég "
                                                 "adatbázisa nem tudja tárolni: û, õ. Tároláskor „?” kerül a "
                                                 "helyükre, ezért javítsa ki őket (például ő, ű)!")});
        } else {
            EXPECT_TRUE(dialogs.shownLines().isEmpty());
        }
        table.Close();
    }
    // Each letter is reported once, in order of first appearance. A real question mark in the text
    // does not count as a lost letter.
    EXPECT_EQ(CharactersOutsideCp1250(QStringLiteral("ûôõû?€ő")), QStringLiteral("ûõ"));
}

TEST_F(Controls, AReadOnlyDatasetTakesNoTyping)
{
    table->Close();
    table->SetReadOnly(true);
    table->Open();
    DBEdit edit;
    edit.SetDataSource(source.get());
    edit.SetDataField(QStringLiteral("nev"));
    EXPECT_TRUE(edit.isReadOnly());
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), u"Alfa");
    // A refused key must not put the table into Edit either.
    EXPECT_EQ(table->State(), DataSetState::Browse);
}

TEST_F(Controls, AComboBoxShowsAndStoresItsItems)
{
    DBComboBox list;
    list.SetItems({QStringLiteral("HU"), QStringLiteral("AT"), QStringLiteral("DE")});
    list.SetDataSource(source.get());
    list.SetDataField(QStringLiteral("orszag"));
    EXPECT_EQ(list.currentIndex(), 1);
    table->Next();
    EXPECT_EQ(list.currentIndex(), -1); // "XX" is no item
    table->Next();
    EXPECT_EQ(list.currentText(), u"HU");

    // Down moves from HU to AT, and the field has the new value at once, while the table is still
    // in Edit; Post is needed only to store it.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(table->State(), DataSetState::Edit);
    EXPECT_EQ(table->FieldByName(QStringLiteral("orszag")).AsString(), u"AT");
    table->Post();
    EXPECT_EQ(Stored("orszag", 3), u"AT");

    DBComboBox typed;
    typed.SetItems({QStringLiteral("HU"), QStringLiteral("AT")});
    // With typing allowed, a text outside the items is shown and stored as it is, where the plain
    // list above showed no selection.
    typed.SetTypingAllowed(true);
    typed.SetDataSource(source.get());
    typed.SetDataField(QStringLiteral("orszag"));
    table->First();
    table->Next();
    EXPECT_EQ(typed.currentText(), u"XX");
    typed.lineEdit()->selectAll();
    QTest::keyClicks(typed.lineEdit(), QStringLiteral("SK"));
    table->Post();
    EXPECT_EQ(Stored("orszag", 2), u"SK");
}

TEST_F(Controls, ACheckBoxGoesByItsCheckedAndUncheckedValues)
{
    DBCheckBox check;
    check.SetDataSource(source.get());
    check.SetDataField(QStringLiteral("evall"));
    // Several values may count as checked, separated by semicolons. Reading accepts either one,
    // while a click writes the first, as the `I` stored in row 4 shows.
    check.SetValueChecked(QStringLiteral("I;i"));
    check.SetValueUnchecked(QStringLiteral("N"));
    QList<Qt::CheckState> shown;
    for (table->First(); !table->Eof(); table->Next())
        shown << check.checkState();
    // The empty value of row 4 is in neither list, which gives the third, greyed state.
    EXPECT_EQ(shown, QList<Qt::CheckState>({Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}));

    table->First();
    check.click();
    EXPECT_EQ(check.checkState(), Qt::Unchecked);
    table->Post();
    table->Last();
    check.click(); // greyed: a click checks
    EXPECT_EQ(check.checkState(), Qt::Checked);
    table->Post();
    EXPECT_EQ(Stored("evall", 1), u"N");
    EXPECT_EQ(Stored("evall", 4), u"I");
}

} // namespace
} // namespace karvo::test
