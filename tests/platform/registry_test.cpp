/*
 * Checks that registry reads are answered from a text file in INI form, where a section is named
 * by its full key path and the lines under it are its values. The fixture points XDG_CONFIG_HOME
 * at a temporary folder, so the lookups find what writeRegistry puts there and not the user's own
 * file. A test writes the file, or leaves it out to see the defaults, and then calls the readers.
 */
#include "platform/registry.h"

#include "platform/codec1250.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace karvo;

// gtest makes a new fixture for each test, so each one starts with an empty folder and no registry
// file.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_folder.path().toLocal8Bit());
    }
    // The environment belongs to the whole process, so the earlier value is put back for the tests
    // that follow.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_old); }
    void writeRegistry(const QString& text)
    {
        // Written in code page 1250, where É and Á are one byte each; a reader that took the file
        // for UTF-8 would not give back PÉNZTÁR-01.
        karvo::test::WriteFileBytes(m_folder.file(QStringLiteral("karvo/registry.ini")), ToCp1250(text));
    }

    karvo::test::TempFolder m_folder;
    QByteArray m_old;
};

TEST_F(RegistryTest, ReadsAValueFromTheStandInFile)
{
    writeRegistry(QStringLiteral(
        "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"
        "ComputerName=PÉNZTÁR-01\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\00000002]\r\n"
        "SMTP Server=smtp.example.test\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001]\r\n"
        "SMTP Email Address=a@b.test\n"));
    EXPECT_EQ(RegistryFilePath(), m_folder.file(QStringLiteral("karvo/registry.ini")));
    bool found = false;
    // Key and value name are both asked for in another case than the file has.
    EXPECT_EQ(RegistryReadString(QStringLiteral("hkey_local_machine\\system\\currentcontrolset\\control\\computername\\computername"),
                                 QStringLiteral("COMPUTERNAME"), {}, &found),
              QStringLiteral("PÉNZTÁR-01"));
    EXPECT_TRUE(found);
    EXPECT_EQ(RegistryReadString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001"),
                                 QStringLiteral("SMTP Email Address")),
              QStringLiteral("a@b.test"));
    // The file lists 00000002 first, which shows that the subkeys come in file order and are not
    // sorted.
    EXPECT_EQ(RegistrySubkeys(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts")),
              (QStringList{QStringLiteral("00000002"), QStringLiteral("00000001")}));
    // This key has no section of its own; it exists as the beginning of longer ones.
    EXPECT_TRUE(RegistryKeyExists(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft")));
}

TEST_F(RegistryTest, MissingFileKeyOrValueGivesTheDefault)
{
    // Starts as true, so the check below proves that the call clears it.
    bool found = true;
    EXPECT_EQ(RegistryReadString(QStringLiteral("HKEY_CURRENT_USER\\X"), QStringLiteral("Y"), QStringLiteral("def"), &found),
              QStringLiteral("def"));
    EXPECT_FALSE(found);
    writeRegistry(QStringLiteral("[HKEY_CURRENT_USER\\X]\r\nZ=1\r\n"));
    // Now the file and the key are there and just the value is missing.
    EXPECT_EQ(RegistryReadString(QStringLiteral("HKEY_CURRENT_USER\\X"), QStringLiteral("Y"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_FALSE(RegistryKeyExists(QStringLiteral("HKEY_CURRENT_USER\\Nope")));
}
