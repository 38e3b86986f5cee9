/*
 * Feeds short scripts to the dump checker and compares its verdict and line number, then looks at
 * the excerpt it gives for a refused statement. The scripts are only read, so no server is needed.
 */
#include "dbaccess/dumpcheck.h"

#include <gtest/gtest.h>

using namespace karvo;

TEST(DumpCheck, TheFormsOfATableDumpPassAndEverythingElseIsRefusedWithItsLine)
{
    struct Case {
        QByteArray script;
        bool refused;
        int line;
    };
    // The text inside version comments is checked like any other statement, since a server may run
    // it. The line is the one where the refused statement begins: a DROP on the second line,
    // inside a statement begun on the first, gives 1, and two blank lines before the refused one
    // give 3. A backslash before a quote keeps the string open, so the text after it is not taken
    // for SQL.
    const Case cases[] = {
        {"/*M!999999\\- enable the sandbox mode */\nDROP TABLE IF EXISTS `a`;\n", false, 0},
        {"CREATE TABLE `a` (\n  `b` char(10) DEFAULT NULL COMMENT 'x; y',\n  KEY `k` (`b`)\n) ENGINE=InnoDB "
         "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_hungarian_ci;\n",
         false, 0},
        {"INSERT INTO `a` VALUES ('x',-1.5e-3,NULL),(_binary 'y',0x1F,X'00');\n", false, 0},
        {"REPLACE INTO a (b, c) VALUES (1, 2);\n", false, 0},
        {"LOCK TABLES `a` WRITE, b READ LOCAL;\nUNLOCK TABLES;\n", false, 0},
        {"/*!40000 ALTER TABLE `a` DISABLE KEYS */;\n", false, 0},
        {"/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */;\n", false, 0},
        {"SET @saved_cs_client = @@character_set_client;\nSET character_set_client = utf8mb4;\n", false, 0},
        {"-- x\n\n# y\n/* z */\n", false, 0},
        {"SET a = 1;\n", true, 1},
        {"DROP TABLE a;\nDROP DATABASE a;\n", true, 2},
        {"DROP TABLE a;\n/*!40000 DROP DATABASE a */;\n", true, 2},
        {"INSERT INTO a VALUES (1)\n/*!40000 ; DROP DATABASE b */;\n", true, 1},
        {"INSERT INTO a VALUES ('x\\', 'y');\nx", true, 1},
        {"INSERT INTO a VALUES ('never closed);\n", true, 1},
        {"INSERT INTO a.b VALUES (1);\n", true, 1},
        {"INSERT INTO a VALUES (1 + 1);\n", true, 1},
        {"INSERT INTO a VALUES (@x);\n", true, 1},
        {"CREATE TABLE a (b int) UNION=(c.d);\n", true, 1},
        {"CREATE TABLE `a``b` (b int);\n", true, 1},
        {"SET SQL_MODE='ANSI_QUOTES';\n", true, 1},
        {"SET @@GLOBAL.sql_mode = '';\n", true, 1},
        {"SET @a = @@GLOBAL.secure_file_priv;\n", true, 1},
        {"\n\n\\. /etc/passwd\n", true, 3},
        {"/* never closed\n", true, 1},
        {"ALTER TABLE a ADD COLUMN b int;\n", true, 1},
    };
    for (const Case& c : cases) {
        const DumpRefusal refusal = CheckDumpStatements(c.script);
        EXPECT_EQ(refusal.refused, c.refused) << c.script.constData();
        EXPECT_EQ(refusal.line, c.line) << c.script.constData();
    }
    // The excerpt starts at the refused statement without its indent and is cut at 60 characters.
    EXPECT_EQ(CheckDumpStatements("DROP TABLE a;\n  DROP DATABASE important_one_with_a_long_name_that_goes_on_and_on_"
                                  "and_on;\n")
                  .excerpt,
              QStringLiteral("DROP DATABASE important_one_with_a_long_name_that_goes_on_an"));
}
