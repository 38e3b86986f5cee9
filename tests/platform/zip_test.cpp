/*
 * Packs, lists, tests and extracts archives with ZipComponent and compares its return values,
 * error code, counts and messages with the files on disk. The component is driven by its fields,
 * which are set before each call and keep their values after it; FSpecArgs names source files for
 * Add and picks entries for Extract. Messages are collected through OnMessage, where code 0 means
 * progress and any other code an error. Besides good archives, the tests give it damaged data, a
 * file that is no archive and entry names that lead out of the target folder.
 */
#include "platform/zip.h"

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <zip.h>

#include <utility>
#include <vector>

using namespace karvo;
using namespace karvo::test;

namespace {

struct Recorded {
    std::vector<std::pair<int, QString>> messages;
    // The callback keeps a pointer to this object, so the object must stay in place and outlive
    // the calls on the component, or another attach must follow before the next call.
    void attach(ZipComponent& zip)
    {
        zip.OnMessage = [this](int code, const QString& text) { messages.emplace_back(code, text); };
    }
    bool anyError() const
    {
        for (const auto& m : messages)
            if (m.first != 0)
                return true;
        return false;
    }
};

// Words that belong to messages of success. An error text containing one could be taken for
// success by a reader who goes by the words, so the tests of failures check that none occurs.
const QStringList kMarkers{QStringLiteral("hozzáadva:"), QStringLiteral("Ellenőrizve:"), QStringLiteral("Kicsomagolva:"),
                           QStringLiteral("Nincs hiba")};

bool HasMarker(const QString& text)
{
    for (const QString& marker : kMarkers)
        if (text.contains(marker))
            return true;
    return false;
}

// The lines differ only in their number, so deflate shrinks them far below a fifth, which the size
// check relies on. The accented letters take several bytes each and show that content is kept byte
// for byte.
QByteArray SampleDump()
{
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("INSERT INTO penztar VALUES ('%1','Árvíztűrő tükörfúrógép');\n").arg(i).toUtf8();
    return text;
}

// An archive written by libzip directly, with entry names of our choice.
void WriteRawArchive(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops whatever an existing file held, so the archive contains just the entries
    // given.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        // The data stay alive in `entries` until the archive is closed.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // Once added, the source belongs to the archive and is not freed here. The name goes in
        // exactly as given, without any check.
        ASSERT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0) << name.constData();
    }
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace

// The steps build on one another with one component: the archive made first is tested, then
// extracted, then extracted again over an existing file.
TEST(Zip, AddsOneFileWithoutFolderTestsAndExtractsIt)
{
    TempFolder folder;
    const QByteArray dump = SampleDump();
    WriteFileBytes(folder.file(QStringLiteral("dbment.sql")), dump);

    ZipComponent zip;
    Recorded log;
    log.attach(zip);
    zip.FSpecArgs = {folder.file(QStringLiteral("dbment.sql"))};
    zip.ZipFileName = folder.file(QStringLiteral("work.zip"));
    ASSERT_TRUE(zip.Add());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], std::make_pair(0, QStringLiteral("  hozzáadva: dbment.sql")));
    EXPECT_EQ(zip.ErrCode(), 0);
    // A stored entry would be larger than the dump, so a size below a fifth shows that the data
    // were really compressed.
    EXPECT_LT(QFileInfo(zip.ZipFileName).size(), dump.size() / 5) << "level 9 deflate";
    EXPECT_EQ(zip.List(), QStringList{QStringLiteral("dbment.sql")});

    log.messages.clear();
    zip.FSpecArgs = {QStringLiteral("*.*")};
    zip.ExtrTest = true;
    // This folder does not exist, so its absence after the test run shows that nothing was
    // created, not even the folder.
    zip.ExtrBaseDir = folder.file(QStringLiteral("never"));
    ASSERT_TRUE(zip.Extract());
    EXPECT_EQ(zip.Count(), 1);
    EXPECT_EQ(zip.SuccessCnt(), 1);
    EXPECT_FALSE(QFileInfo::exists(zip.ExtrBaseDir)) << "a test writes nothing";
    // One message for the entry and one closing message for the whole run.
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0].second, QStringLiteral("Ellenőrizve: dbment.sql"));
    EXPECT_EQ(log.messages[1].second, QStringLiteral("Nincs hiba"));

    zip.ExtrTest = false;
    zip.ExtrBaseDir = folder.file(QStringLiteral("out"));
    QDir().mkpath(zip.ExtrBaseDir);
    ASSERT_TRUE(zip.Extract());
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("out/dbment.sql"))), dump);
    // The mask picks the read and write bits of group and others; none of them may be set.
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("out/dbment.sql"))).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions{})
        << "the owner's alone";

    // An existing file is replaced only when asked to.
    WriteFileBytes(folder.file(QStringLiteral("out/dbment.sql")), "old");
    log.messages.clear();
    // Meeting an existing file counts as a failure with an error code, not as an entry quietly
    // passed over.
    EXPECT_FALSE(zip.Extract());
    EXPECT_NE(zip.ErrCode(), 0);
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("out/dbment.sql"))), QByteArray("old"));
    zip.ExtrOverWrite = true;
    ASSERT_TRUE(zip.Extract());
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("out/dbment.sql"))), dump);
}

TEST(Zip, ADamagedEntryFailsTheTestWithAnErrorMessageAndWritesNothing)
{
    TempFolder folder;
    WriteFileBytes(folder.file(QStringLiteral("dbment.sql")), SampleDump());
    ZipComponent zip;
    zip.FSpecArgs = {folder.file(QStringLiteral("dbment.sql"))};
    zip.ZipFileName = folder.file(QStringLiteral("work.zip"));
    ASSERT_TRUE(zip.Add());
    QByteArray bytes = ReadFileBytes(zip.ZipFileName);
    // XOR with 0x55 flips four bits, so the byte changes whatever it was, and the length of the
    // archive stays the same.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55); // inside the compressed data
    WriteFileBytes(zip.ZipFileName, bytes);

    for (const bool test : {true, false}) {
        // A new log for each round; attach replaces the callback that pointed to the log of the
        // round before, which is gone by now.
        Recorded log;
        log.attach(zip);
        zip.FSpecArgs = {QStringLiteral("*.*")};
        zip.ExtrTest = test;
        // With overwriting allowed, a failure cannot come from a file that is already there.
        zip.ExtrOverWrite = true;
        zip.ExtrBaseDir = folder.file(QStringLiteral("out/"));
        QDir().mkpath(zip.ExtrBaseDir);
        EXPECT_FALSE(zip.Extract());
        EXPECT_NE(zip.ErrCode(), 0);
        EXPECT_EQ(zip.SuccessCnt(), 0);
        // Stops the test here if no error came, since the checks below read the first message.
        ASSERT_TRUE(log.anyError());
        for (const auto& [code, text] : log.messages)
            EXPECT_FALSE(HasMarker(text)) << text.toStdString();
        EXPECT_TRUE(log.messages[0].second.startsWith(QStringLiteral("Hiba: ") + zip.ZipFileName +
                                                      QStringLiteral(", dbment.sql: ")))
            << log.messages[0].second.toStdString();
        // The damage may break the compressed stream itself, or the stream may decode to wrong
        // bytes that only the checksum reveals. Which one happens depends on the byte hit, so both
        // texts are accepted.
        EXPECT_TRUE(log.messages[0].second.endsWith(QStringLiteral("a tömörített adat sérült")) ||
                    log.messages[0].second.endsWith(QStringLiteral("az ellenőrzőösszeg nem egyezik, az adat sérült")))
            << log.messages[0].second.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("out/dbment.sql"))));
        EXPECT_TRUE(QDir(zip.ExtrBaseDir).isEmpty()) << "no temporary file left";
    }
}

TEST(Zip, NotAnArchiveIsAnError)
{
    TempFolder folder;
    // Begins with the signature of a zip entry but has no directory at its end, so a check of the
    // first bytes alone would accept it.
    WriteFileBytes(folder.file(QStringLiteral("work.zip")), "PK\x03\x04 this is no archive");
    ZipComponent zip;
    Recorded log;
    log.attach(zip);
    zip.ZipFileName = folder.file(QStringLiteral("work.zip"));
    // Only the messages use this name; the file opened is still the one in ZipFileName.
    zip.DisplayName = QStringLiteral("/media/stick/lodrim2024-01-05.zip");
    zip.FSpecArgs = {QStringLiteral("*.*")};
    zip.ExtrTest = true;
    EXPECT_FALSE(zip.Extract());
    EXPECT_NE(zip.ErrCode(), 0);
    // A file that cannot be read as an archive gives an empty list.
    EXPECT_TRUE(zip.List().isEmpty());
    ASSERT_FALSE(log.messages.empty());
    EXPECT_FALSE(HasMarker(log.messages[0].second));
    // In Hungarian, naming the file the operator chose, not the work copy.
    EXPECT_EQ(log.messages[0].second,
              QStringLiteral("Hiba: /media/stick/lodrim2024-01-05.zip: nem zip archívum (sérült vagy csonka fájl)"));
}

TEST(Zip, EntriesThatPointOutsideTheTargetAreRefused)
{
    // The names climb with .., start at the root, carry a drive letter, or go down first and then
    // climb further: sub/../../escaped2.txt ends one level above the target. Backslashes count as
    // separators as well.
    const char* unsafe[] = {"../escaped.txt", "/tmp/absolute-karvo.txt", "C:evil.txt", "d:\\evil.txt",
                            "sub/../../escaped2.txt", "..\\escaped3.txt"};
    for (const char* name : unsafe)
        EXPECT_FALSE(ZipComponent::IsSafeEntryName(QString::fromUtf8(name))) << name;
    // Two dots are refused only as a whole part of the path, so a..b.txt passes, and so does a
    // plain subfolder.
    for (const char* name : {"dbment.sql", "sub/inner.txt", "a..b.txt"})
        EXPECT_TRUE(ZipComponent::IsSafeEntryName(QString::fromUtf8(name))) << name;

    TempFolder folder;
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    for (const char* name : unsafe)
        entries.emplace_back(QByteArray(name), QByteArray("outside"));
    // The good entry comes last, so it is written only if extraction goes on after the refused
    // ones.
    entries.emplace_back(QByteArray("dbment.sql"), QByteArray("inside"));
    WriteRawArchive(folder.file(QStringLiteral("evil.zip")), entries);

    // Two levels down, so that a file climbing out by one or two levels lands in a folder listed
    // below.
    const QString target = folder.file(QStringLiteral("deep/target/"));
    QDir().mkpath(target);
    ZipComponent zip;
    Recorded log;
    log.attach(zip);
    zip.ZipFileName = folder.file(QStringLiteral("evil.zip"));
    zip.FSpecArgs = {QStringLiteral("*.*")};
    zip.ExtrBaseDir = target;
    zip.ExtrOverWrite = true;
    EXPECT_FALSE(zip.Extract());
    // Refused entries are counted too: 7 in all, of which 1 succeeds, and the run as a whole still
    // fails.
    EXPECT_EQ(zip.Count(), int(entries.size()));
    EXPECT_EQ(zip.SuccessCnt(), 1);
    EXPECT_EQ(ReadFileBytes(target + QStringLiteral("dbment.sql")), QByteArray("inside"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("dbment.sql")});
    EXPECT_EQ(QDir(folder.file(QStringLiteral("deep"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("target")});
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("deep"), QStringLiteral("evil.zip")}));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/absolute-karvo.txt")));
}

TEST(Zip, PackedFormatsAreStoredAndAMissingFileFailsTheAdd)
{
    TempFolder folder;
    // Deflate would shrink this to a small fraction, so an archive larger than the source can only
    // have stored it. The content is no zip, so the choice goes by the file's ending, and the
    // capitals show that case does not matter.
    QByteArray repetitive(100000, 'a');
    WriteFileBytes(folder.file(QStringLiteral("inner.ZIP")), repetitive);
    ZipComponent zip;
    Recorded log;
    log.attach(zip);
    zip.ZipFileName = folder.file(QStringLiteral("work.zip"));
    zip.FSpecArgs = {folder.file(QStringLiteral("inner.ZIP"))};
    ASSERT_TRUE(zip.Add());
    EXPECT_GT(QFileInfo(zip.ZipFileName).size(), repetitive.size()) << "stored, not deflated";

    log.messages.clear();
    // The archive from the first part is still there; the missing source alone must make Add fail,
    // with a single message.
    zip.FSpecArgs = {folder.file(QStringLiteral("missing.sql"))};
    EXPECT_FALSE(zip.Add());
    EXPECT_NE(zip.ErrCode(), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_FALSE(HasMarker(log.messages[0].second));
}
