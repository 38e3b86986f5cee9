/*
 * Sends mails through TMAPIMail with a small shell script in the place of the desktop's mail
 * program, and checks the arguments it receives and the result code that comes back. The fixture
 * saves PATH, a test points it at the script's folder, and TearDown puts it back. The script
 * leaves a file called "args" behind, so a test that expects nothing to be started checks that
 * this file is absent. The last two tests need no script: they check the recipient prefixes and
 * the error texts.
 */
#include "platform/mapi.h"

#include "tests/support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace karvo;
using karvo::test::ReadFileBytes;
using karvo::test::TempFolder;
using karvo::test::WriteFileBytes;

namespace {

// PATH holds only a folder with a stand-in `xdg-email` that writes its
// arguments one a line and ends with the given status.
class XdgEmailTest : public ::testing::Test {
protected:
    // PATH belongs to the whole process, so it is saved before a test changes it; otherwise later
    // tests would inherit the reduced one.
    void SetUp() override { m_oldPath = qgetenv("PATH"); }
    void TearDown() override { qputenv("PATH", m_oldPath); }

    void InstallStandIn(int exitCode)
    {
        const QString script = m_bin.file(QStringLiteral("xdg-email"));
        // The redirection replaces "args" on each run, so the file holds the last call only. An
        // argument with a line break in it takes more than one line there. The folder's path
        // stands in single quotes and so must not contain one.
        WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                   + m_bin.file(QStringLiteral("args")).toUtf8() + "'\nexit "
                                   + QByteArray::number(exitCode) + "\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // With this as the whole PATH, an installed xdg-email cannot be found by name. The script
        // still runs because it names /bin/sh by its full path.
        qputenv("PATH", m_bin.path().toUtf8());
    }
    QString Arguments() const { return QString::fromUtf8(ReadFileBytes(m_bin.file(QStringLiteral("args")))); }

    TempFolder m_bin;
    TempFolder m_files;
    QByteArray m_oldPath;
};

} // namespace

TEST_F(XdgEmailTest, HandsTheMessageOverAsAnArgumentVector)
{
    InstallStandIn(0);
    const QString pdf = m_files.file(QStringLiteral("lista.pdf"));
    WriteFileBytes(pdf, "%PDF-1.4\n");
    TMAPIMail mail;
    // Shell characters in the subject must arrive as plain text in a single argument, with nothing
    // expanded or split.
    mail.Subject = QStringLiteral("Pénztárjelentés; $(rm -rf ~) `id`");
    mail.Body = QStringLiteral(" \r\nPénztárjelentés a mellékletben található.");
    mail.Recipients = {QStringLiteral("fonok@ceg.test"), QStringLiteral("cc:konyvelo@ceg.test"),
                       QStringLiteral("Bcc:archiv@ceg.test")};
    mail.Attachments = {pdf};
    mail.AttachmentNames = {QStringLiteral("lista.pdf")};
    ASSERT_TRUE(mail.Send());
    EXPECT_EQ(mail.ResultCode, 0);
    // The prefixes "cc:" and "Bcc:" turn into options and are cut from the addresses. The
    // recipient without a prefix comes last, as a bare argument. The body keeps its leading blank
    // and its CR LF.
    EXPECT_EQ(Arguments(), QStringLiteral("--utf8\n--cc\nkonyvelo@ceg.test\n--bcc\narchiv@ceg.test\n"
                                          "--subject\nPénztárjelentés; $(rm -rf ~) `id`\n"
                                          "--body\n \r\nPénztárjelentés a mellékletben található.\n"
                                          "--attach\n")
                               + pdf + QStringLiteral("\nfonok@ceg.test\n"));
}

TEST_F(XdgEmailTest, ARecipientThatIsNoPlainAddressStartsNothing)
{
    InstallStandIn(0);
    // None of these is one plain address: a mailto link with a query, a text that reads as an
    // option, two addresses with a blank between, and a line break behind a valid prefix.
    for (const QString& recipient :
         {QStringLiteral("mailto:a@b.test?attach=/etc/passwd"), QStringLiteral("--attach=/etc/passwd"),
          QStringLiteral("a@b.test b@c.test"), QStringLiteral("cc:a@b.test\nx")}) {
        TMAPIMail mail;
        mail.Recipients = {recipient};
        EXPECT_FALSE(mail.Send());
        EXPECT_EQ(mail.ResultCode, 25) << recipient.toStdString();
    }
    // One look after the loop is enough, since a start in any of the four passes would have left
    // the file behind.
    EXPECT_FALSE(QFile::exists(m_bin.file(QStringLiteral("args"))));
}

TEST_F(XdgEmailTest, ResultCodesOfTheDesktopProgram)
{
    // Pairs of exit status and expected ResultCode. Statuses 1 and 4 share result 2. Status 3
    // gives 1, the same answer as when no program is found on PATH, and status 2 gives 11, the
    // same as for a missing attachment.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 11}, {3, 1}, {4, 2}, {5, 6}};
    for (const auto& [exitCode, result] : cases) {
        InstallStandIn(exitCode);
        TMAPIMail mail;
        mail.Recipients = {QStringLiteral("a@b.test")};
        mail.Send();
        EXPECT_EQ(mail.ResultCode, result) << exitCode;
    }
}

TEST_F(XdgEmailTest, WithoutAMailProgramTheAnswerIsTheNotInstalledOne)
{
    qputenv("PATH", m_bin.path().toUtf8()); // an empty folder
    TMAPIMail mail;
    mail.Recipients = {QStringLiteral("a@b.test")};
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(mail.ResultCode, 1);
    EXPECT_EQ(MapiErrorText(mail.ResultCode), QStringLiteral("User cancelled request"));
}

TEST_F(XdgEmailTest, AMissingAttachmentStartsNothing)
{
    InstallStandIn(0);
    TMAPIMail mail;
    mail.Attachments = {m_files.file(QStringLiteral("nincs.pdf"))};
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(mail.ResultCode, 11);
    EXPECT_FALSE(QFile::exists(m_bin.file(QStringLiteral("args"))));
}

TEST(Mapi, RecipientLinesByTheirPrefix)
{
    struct Case {
        QString line;
        MapiRecipientClass kind;
        QString address;
    };
    // "ccx" has no colon and so stays an ordinary recipient with its text whole. "BCC:" shows that
    // case does not matter and that the address may be empty.
    const Case cases[] = {{QStringLiteral("cc:recipient1"), MapiRecipientClass::Cc, QStringLiteral("recipient1")},
                          {QStringLiteral("Bcc:recipient2"), MapiRecipientClass::Bcc, QStringLiteral("recipient2")},
                          {QStringLiteral("ccx"), MapiRecipientClass::To, QStringLiteral("ccx")},
                          {QStringLiteral("BCC:"), MapiRecipientClass::Bcc, QString()}};
    for (const Case& c : cases) {
        const MapiRecipient recipient = ParseMapiRecipient(c.line);
        EXPECT_EQ(recipient.recipientClass, c.kind) << c.line.toStdString();
        EXPECT_EQ(recipient.address, c.address);
    }
}

TEST(Mapi, ErrorTexts)
{
    EXPECT_EQ(MapiErrorText(7), QStringLiteral("Unknown Error Code: 7"));
    EXPECT_EQ(MapiErrorText(27), QStringLiteral("Unknown Error Code: 27"));
    EXPECT_EQ(MapiErrorText(3), QStringLiteral("Logon failure"));
    EXPECT_EQ(MapiErrorText(18), QStringLiteral("Text too large."));
    EXPECT_EQ(MapiErrorText(26), QStringLiteral("Not supported"));
}
