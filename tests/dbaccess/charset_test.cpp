/*
 * Checks how a connection decides whether a company's text is UTF-8 or single-byte code page 1250,
 * and that accented Hungarian letters survive in both directions. The tests create their tables
 * first and connect afterwards, because ConnectTo settles the question from the columns it finds,
 * or throws. Text then mostly goes in through Exec and comes back through ReadName, while
 * TestDatabase's own exec acts as a second client that shows what the server really stores.
 */
#include "dbaccess/localfile.h"
#include "dbaccess/sqldriver.h"
#include "dbaccess/unisqltable.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "tests/dbaccess/dbtest.h"

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

const QString kHungarian = QStringLiteral("Árvíztűrő tükörfúrógép");

// Pastes the condition into the SQL as it stands, so callers write any quotes themselves. The
// emptiness check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
QString ReadName(TUniSQLDatabase* db, const QString& where)
{
    SqlDataset q(db, QStringLiteral("SELECT nev FROM penztar WHERE ") + where);
    q.Open();
    EXPECT_FALSE(q.IsEmpty()) << where.toStdString();
    return q.FieldByName(QStringLiteral("nev")).AsString();
}

void Exec(TUniSQLDatabase* db, const QString& sql)
{
    SqlDataset q(db, sql);
    q.ExecSQL();
}

// Row 1 is written by the other client and row 2 by this connection, so an error that cancels
// itself out on one connection's way in and out would still show.
TEST(Charset, Utf8DatabasesKeepHungarianTextForEveryClient)
{
    TestDatabase database; // utf8mb4
    database.exec(QStringLiteral("CREATE TABLE penztar (id INT, nev VARCHAR(30));"
                                 "INSERT INTO penztar VALUES (1, 'őŐűŰ');"));
    auto db = ConnectTo(database.name());
    EXPECT_FALSE(db->Handle()->SingleByte());
    Exec(db.get(), QStringLiteral("INSERT INTO penztar VALUES (2, '%1')").arg(kHungarian));
    EXPECT_EQ(ReadName(db.get(), QStringLiteral("id = 2")), kHungarian);
    EXPECT_EQ(ReadName(db.get(), QStringLiteral("id = 1")), u"őŐűŰ");
    EXPECT_EQ(database.exec(QStringLiteral("SELECT nev FROM penztar WHERE id = 2;")), kHungarian + u'\n');
    // Characters outside the basic plane count as one each.
    database.exec(QStringLiteral("INSERT INTO penztar VALUES (3, CONCAT(REPEAT('😀', 29), 'ő'));"));
    // The text fills VARCHAR(30) exactly with 29 + 1 characters, though it is 59 UTF-16 units in
    // the QString and 118 bytes in utf8mb4.
    EXPECT_EQ(ReadName(db.get(), QStringLiteral("id = 3")), QStringLiteral("😀").repeated(29) + QStringLiteral("ő"));
    // Sizes count characters.
    SqlDataset q(db.get(), QStringLiteral("SELECT nev FROM penztar WHERE id = 2"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("nev")).Size(), 30);
}

TEST(Charset, SingleByteCompanyTablesKeepTheirCodePage1250Bytes)
{
    TestDatabase database(QStringLiteral("latin1"), QStringLiteral("latin1_swedish_ci"));
    // UNHEX puts the bytes in past any character set conversion: F5 is ő in code page 1250 but õ
    // in the latin1 that the column declares.
    database.exec(QStringLiteral("CREATE TABLE penztar (id INT, nev CHAR(30)) CHARACTER SET latin1;"
                                 "INSERT INTO penztar VALUES (1, UNHEX('F5')), (2, UNHEX('%1'));")
                      .arg(QString::fromLatin1(ToCp1250(kHungarian).toHex().toUpper())));
    auto db = ConnectTo(database.name());
    EXPECT_TRUE(db->Handle()->SingleByte());
    EXPECT_EQ(ReadName(db.get(), QStringLiteral("id = 1")), u"ő");
    EXPECT_EQ(ReadName(db.get(), QStringLiteral("id = 2")), kHungarian);

    Exec(db.get(), QStringLiteral("INSERT INTO penztar VALUES (3, 'ő'), (4, '%1')").arg(kHungarian));
    // HEX shows the stored bytes whatever set the reading client uses, so F5 proves that ő was
    // neither converted nor replaced on the way in.
    EXPECT_EQ(database.exec(QStringLiteral("SELECT HEX(nev) FROM penztar WHERE id IN (3, 4) ORDER BY id;")),
              QStringLiteral("F5\n%1\n").arg(QString::fromLatin1(ToCp1250(kHungarian).toHex().toUpper())));
    // A literal in a condition has to go out as F5 too, or it would not equal the stored byte.
    // Rows 1 and 3 both match, and either gives the same name.
    EXPECT_EQ(ReadName(db.get(), QStringLiteral("nev = 'ő'")), u"ő");
}

// A local file of code page 1250 text reaches single-byte columns byte for
// byte, whichever single-byte set the company's columns have.
TEST(Charset, ALoadedFileKeepsItsCodePage1250BytesInEitherSingleByteSet)
{
    for (const char* set : {"latin1", "cp1250"}) {
        SCOPED_TRACE(set);
        TestDatabase database(QString::fromLatin1(set), QString::fromLatin1(set) + QStringLiteral("_general_ci"));
        database.exec(QStringLiteral("CREATE TABLE partner (pazon CHAR(8), pnev1 CHAR(40)) CHARACTER SET %1;")
                          .arg(QString::fromLatin1(set)));
        auto db = ConnectTo(database.name());
        ASSERT_TRUE(db->Handle()->SingleByte());
        TempFolder folder;
        const QString path = folder.file(QStringLiteral("partner.csv"));
        // The quoted name is 19 bytes, one per character, and the HEX below lists them in order: Ő
        // is D5, Ű is DB, ő is F5 and ű is FB.
        WriteFileBytes(path, ToCp1250(QStringLiteral("00000001;\"ÁÉÍÓÖŐÚÜŰ áéíóöőúüű\"\r\n")));
        const LocalFileLoad load = LoadLocalFile(*db, path, QStringLiteral("partner"),
                                                 QStringLiteral("FIELDS TERMINATED BY ';' OPTIONALLY ENCLOSED BY '\"' "
                                                                "LINES TERMINATED BY '\\r\\n' IGNORE 0 LINES"));
        EXPECT_EQ(load.rows, 1);
        EXPECT_EQ(load.warnings, 0);
        EXPECT_EQ(database.exec(QStringLiteral("SELECT HEX(pnev1) FROM partner;")),
                  QStringLiteral("C1C9CDD3D6D5DADCDB20E1E9EDF3F6F5FAFCFB\n"));
    }
}

TEST(Charset, OtherTablesDoNotDecideTheCharacterSet)
{
    TestDatabase database;
    // penztar names no set and takes the database's default, so the latin1 table beside it neither
    // switches the connection to single bytes nor counts as a forbidden mixture.
    database.exec(QStringLiteral("CREATE TABLE egyeb (nev CHAR(5)) CHARACTER SET latin1;"
                                 "CREATE TABLE penztar (id INT, nev VARCHAR(30));"));
    auto db = ConnectTo(database.name());
    EXPECT_FALSE(db->Handle()->SingleByte());
}


TEST(Charset, TheColumnsCharacterSetsDecideAndANoteColumnCannotMisleadThem)
{
    // Multi-byte columns of every kind (a TEXT among them) are no reason to
    // read the database as single-byte text, and single-byte ones of every
    // kind are read byte for byte.
    struct Case {
        const char* columns;
        bool singleByte;
    };
    const Case cases[] = {
        {"nev VARCHAR(30) CHARACTER SET utf8mb4, megj TEXT CHARACTER SET utf8mb4", false},
        {"nev CHAR(30) CHARACTER SET utf8mb4, megj TEXT CHARACTER SET utf8mb4", false},
        {"nev CHAR(30) CHARACTER SET utf8mb3, megj TEXT CHARACTER SET utf8mb4", false},
        {"nev CHAR(30) CHARACTER SET latin1, megj TEXT CHARACTER SET latin1", true},
        {"nev VARCHAR(30) CHARACTER SET latin1, megj TEXT CHARACTER SET latin1", true},
        {"nev CHAR(30) CHARACTER SET cp1250, megj TEXT CHARACTER SET cp1250", true},
        {"nev VARCHAR(30) CHARACTER SET cp1250, megj CHAR(20) CHARACTER SET cp1250", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        TestDatabase database;
        database.exec(QStringLiteral("CREATE TABLE penztar (id INT, %1);").arg(QLatin1String(c.columns)));
        auto db = ConnectTo(database.name());
        EXPECT_EQ(db->Handle()->SingleByte(), c.singleByte);
        // In a latin1 column ő is stored as F5, which the other client shows as õ, so the last
        // check expects the code page 1250 bytes reread as Latin-1. A cp1250 column needs no such
        // step: the server itself knows F5 as ő.
        Exec(db.get(), QStringLiteral("INSERT INTO penztar (id, nev, megj) VALUES (1, 'Kőműves', 'Őrség Űrhajó')"));
        EXPECT_EQ(ReadName(db.get(), QStringLiteral("id = 1")), u"Kőműves");
        // Another client reads the same characters: they were stored as text, not as stray bytes.
        EXPECT_EQ(database.exec(QStringLiteral("SELECT nev, megj FROM penztar;")),
                  c.singleByte && QLatin1String(c.columns).contains(u"latin1")
                      ? QString::fromLatin1(ToCp1250(QStringLiteral("Kőműves\tŐrség Űrhajó\n")))
                      : QStringLiteral("Kőműves\tŐrség Űrhajó\n"));
    }
}

TEST(Charset, ADatabaseMixingSingleAndMultiByteTextIsRefusedWithAMessage)
{
    struct Case {
        const char* tables;
        const char* sets;
    };
    // Two different single-byte sets are refused as well, and so are sets that differ between
    // tables. The message lists the sets by name, not in column order: the last case declares
    // latin1 first but expects cp1250 first.
    const Case cases[] = {
        {"CREATE TABLE penztar (nev CHAR(30) CHARACTER SET latin1, megj TEXT CHARACTER SET utf8mb4)", "latin1, utf8mb4"},
        {"CREATE TABLE penztar (nev VARCHAR(30) CHARACTER SET cp1250);"
         "CREATE TABLE partner (PNEV1 CHAR(40) CHARACTER SET utf8mb4)", "cp1250, utf8mb4"},
        {"CREATE TABLE penztar (nev CHAR(30) CHARACTER SET latin1, megj TEXT CHARACTER SET cp1250)", "cp1250, latin1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tables);
        TestDatabase database;
        database.exec(QLatin1String(c.tables) + u';');
        try {
            ConnectTo(database.name());
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("MySQL Error A cég adatbázisának szöveges oszlopai különböző karakterkészletűek "
                                     "(%1), így a szövegek nem olvashatók biztonságosan. Egységesítse az oszlopok "
                                     "karakterkészletét!")
                          .arg(QLatin1String(c.sets)));
        }
    }
}

} // namespace
} // namespace karvo::test
