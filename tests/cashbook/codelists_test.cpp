/*
 * Covers the code lists kept as text files in the program folder: aligning and tidying lines, the
 * settings of the four lists, loading and saving with their failures, and the editor that joins
 * these steps. The editor runs modally, so the fixture arranges the typing and the button press
 * beforehand and leaves what it saw in static members for the test to compare. Saved files are
 * compared byte for byte, which makes the Windows-1250 encoding and the CRLF line ends part of
 * what is expected.
 */
#include "cashbook/codelists.h"
#include "cashbook/penzdb.h"
#include "cashbook/txtsetup.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace karvo::test {
namespace {

TEST(CodeLists, AnEntryIsBroughtToCodeBlanksUpToColumnFourAndTheNameFromColumnFive)
{
    struct Case {
        QString line;
        QString aligned;
    };
    // The code ends at the first blank or after three characters, is padded to four columns, and
    // the name follows without its leading blanks. "HU Magyarország" therefore gains a blank, "IRL
    // Irország" loses one, and "ALBANIA", having none, is split after ALB.
    const Case cases[] = {
        {QStringLiteral("AB"), QStringLiteral("AB  ")},
        {QStringLiteral("ALBANIA"), QStringLiteral("ALB ANIA")},
        {QStringLiteral("IRL  Irország"), QStringLiteral("IRL Irország")},
        {QStringLiteral("01  Átutalás"), QStringLiteral("01  Átutalás")},
        {QStringLiteral("HU Magyarország"), QStringLiteral("HU  Magyarország")},
        {QStringLiteral("A B"), QStringLiteral("A   B")},
        {QStringLiteral("ABCD"), QStringLiteral("ABC D")},
        {QStringLiteral("D      Németország"), QStringLiteral("D   Németország")},
        {QStringLiteral("ABC"), QStringLiteral("ABC ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignCodeListLine(c.line), c.aligned) << c.line.toStdString();
}

TEST(CodeLists, TidyingDropsBlankLinesAndAlignsOnlyWhenAsked)
{
    // A line holding only blanks or a tab counts as blank and is dropped in both modes; the flag
    // decides only about alignment.
    const QStringList lines{QStringLiteral("AB"), QString(), QStringLiteral("   "), QStringLiteral("ALBANIA"),
                            QStringLiteral("\t ")};
    EXPECT_EQ(TidyCodeListLines(lines, true), (QStringList{QStringLiteral("AB  "), QStringLiteral("ALB ANIA")}));
    EXPECT_EQ(TidyCodeListLines(lines, false), (QStringList{QStringLiteral("AB"), QStringLiteral("ALBANIA")}));
}

TEST(CodeLists, TheFourListsNameTheirFilesCaptionsAndHints)
{
    EXPECT_EQ(CurrencyCodeList().fileName, u"Penzek.ini");
    EXPECT_FALSE(CurrencyCodeList().aligned);
    EXPECT_EQ(CurrencyCodeList().hints,
              (QStringList{QStringLiteral("- Egy adat max. 3 karakter legyen!"),
                           QStringLiteral("- A már használt kódokat ne módositsa, ne törölje!"), QString()}));
    EXPECT_EQ(PaymentCodeList().fileName, u"Fizmod.ini");
    EXPECT_EQ(PaymentCodeList().caption, u"Fizetési módok");
    EXPECT_EQ(PaymentCodeList().hints.value(0), u"- max.2 karakteres kód, szünet,");
    EXPECT_EQ(CountryCodeList().fileName, u"Orszagok.ini");
    EXPECT_EQ(CountryCodeList().hints.value(1), u"  megnevezés (pozicó helyesen igazitva)");
    EXPECT_EQ(LanguageCodeList().caption, u"Nyelvek");
    for (const CodeListFile* list : {&CountryCodeList(), &PaymentCodeList(), &LanguageCodeList()})
        EXPECT_TRUE(list->aligned) << list->fileName.toStdString();
}

TEST(CodeLists, AMissingFileRaisesTheErrorNamingIt)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Orszagok.ini"));
    // Caught by hand because both the code and the message of the error are compared.
    try {
        LoadCodeList(path);
        FAIL() << "no error";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 2);
        EXPECT_EQ(error.message(), QStringLiteral("A fájl nem olvasható: ") + path);
    }
}

TEST(CodeLists, AFileThatCannotBeWrittenWhollyLeavesTheOldOneWhole)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Orszagok.ini"));
    const QByteArray old = ToCp1250(QStringLiteral("HU  Magyarország\r\n"));
    WriteFileBytes(path, old);
    // A file size limit makes the writing fail half-way, as a full disk would.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal kills the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. Eight bytes
    // are fewer than the first line to be saved, so the new text cannot be written whole.
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        SaveCodeList(path, {QStringLiteral("AT  Ausztria"), QStringLiteral("DE  Németország")});
    } catch (const InOutError&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal are put back before the checks, since the limit holds for the whole
    // process and would also hit test output going to a file.
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFileBytes(path), old);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Orszagok.ini")});
}

// The editor as the settings form runs it, on a program folder of its own.
class CodeListEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProgramDir is global and tells the editor where its files are, so the old value is kept
        // for TearDown to restore.
        m_savedProgramDir = ProgramDir;
        ProgramDir = m_folder.path();
    }
    void TearDown() override
    {
        delete PrepareCodeListEditor(nullptr);
        ProgramDir = m_savedProgramDir;
    }
    QString File(const CodeListFile& list) const { return m_folder.file(list.fileName); }

    // Types `text` at the end of the editor's lines, then presses `button`.
    bool Edit(const CodeListFile& list, const QString& appended, bool confirm)
    {
        // Must be arranged before EditCodeList, which does not return until the dialog is closed.
        WhenModal([appended, confirm](QWidget* modal) {
            auto* editor = static_cast<TFormTXTSetup*>(modal);
            seenCaption = editor->windowTitle();
            seenFocus = editor->focusWidget() == editor->bbnMegse;
            seenHints.clear();
            for (QLabel* label : editor->Label)
                seenHints << label->text();
            editor->Memo1->moveCursor(QTextCursor::End);
            // The leading newline puts the text on a line of its own. If that leaves a blank line
            // after the file's last entry, tidying removes it on OK.
            editor->Memo1->insertPlainText(u'\n' + appended);
            (confirm ? editor->bbnOk : editor->bbnMegse)->click();
        });
        return EditCodeList(list, nullptr);
    }

    FormPrepScope m_prep;
    TempFolder m_folder;
    QString m_savedProgramDir;
    // Static because the lambda in Edit does not capture the fixture. The values outlast a test,
    // so they mean something only after an Edit call in the same test.
    static inline QString seenCaption;
    static inline bool seenFocus = false;
    static inline QStringList seenHints;
};

TEST_F(CodeListEditor, OkSavesTheTidiedAndAlignedLines)
{
    WriteFileBytes(File(CountryCodeList()), ToCp1250(QStringLiteral("HU  Magyarország\r\nIRL  Irország\r\n")));
    EXPECT_TRUE(Edit(CountryCodeList(), QStringLiteral("AB\n   \n\nALBANIA\n"), true));
    // The whole list is tidied, not just the typed part: the IRL line already in the file loses
    // its extra blank, and the two blank lines between AB and ALBANIA disappear.
    EXPECT_EQ(ReadFileBytes(File(CountryCodeList())),
              ToCp1250(QStringLiteral("HU  Magyarország\r\nIRL Irország\r\nAB  \r\nALB ANIA\r\n")));
    EXPECT_EQ(seenCaption, u"Országok");
    // The editor opens with the focus on bbnMegse, the button that leaves the file alone.
    EXPECT_TRUE(seenFocus);
    EXPECT_EQ(seenHints, (QStringList{QStringLiteral("- Egy sorba csak egy adatot irjon,"),
                                      QStringLiteral("- Üres sorokat ne hagyjon"),
                                      QStringLiteral("- Javasolt csak nagybetük és számok használata"),
                                      QStringLiteral("- max.3 karakteres kód, szünet,"),
                                      QStringLiteral("  megnevezés (pozicó helyesen igazitva)"),
                                      QStringLiteral("- A már használt kódokat ne módositsa, ne törölje!")}));
}

TEST_F(CodeListEditor, CurrenciesAreNotAlignedOnlyTheirBlankLinesDropped)
{
    WriteFileBytes(File(CurrencyCodeList()), QByteArrayLiteral("HUF\r\n\r\nEUR\r\n"));
    EXPECT_TRUE(Edit(CurrencyCodeList(), QStringLiteral("ALBANIA\n  \nAB"), true));
    // ALBANIA stays in one piece and AB gets no padding, while the blank line that was already
    // between HUF and EUR is dropped.
    EXPECT_EQ(ReadFileBytes(File(CurrencyCodeList())), QByteArrayLiteral("HUF\r\nEUR\r\nALBANIA\r\nAB\r\n"));
    // The last three labels show the list's own hints, and the third one is empty for currencies.
    EXPECT_EQ(seenHints.value(5), QString());
}

TEST_F(CodeListEditor, CancelLeavesTheFileAsItWasToTheByte)
{
    // The blank line, the uneven spacing and the bare line feed at the end would each change if
    // the file were tidied and written back.
    const QByteArray bytes = ToCp1250(QStringLiteral("01  Átutalás\r\n\r\n02    Készpénz\n"));
    WriteFileBytes(File(PaymentCodeList()), bytes);
    EXPECT_FALSE(Edit(PaymentCodeList(), QStringLiteral("AB\n"), false));
    EXPECT_EQ(ReadFileBytes(File(PaymentCodeList())), bytes);
}

TEST_F(CodeListEditor, AMissingFileEndsTheActionWithItsErrorAndCreatesNothing)
{
    // No answer is arranged for a dialog here: the error has to come from loading, before the
    // editor is shown.
    EXPECT_THROW(EditCodeList(LanguageCodeList(), nullptr), InOutError);
    EXPECT_FALSE(QFileInfo::exists(File(LanguageCodeList())));
}

} // namespace
} // namespace karvo::test
