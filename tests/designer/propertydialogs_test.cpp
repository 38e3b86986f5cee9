/*
 * These tests operate the designer's property dialogs for blocks and sections as a user would,
 * with typed numbers, clicks and keys, and then look at the template data behind them. A dialog is
 * built on a block or section, shows its values and writes them back when confirmed; a refused
 * value gives a warning, keeps the dialog open and changes nothing. Block dialogs opened from one
 * DialogFixture share its clipboard and its list of warnings, which is how a cut in one dialog can
 * be pasted in another. Key and focus checks depend on the dialog being the active window, so the
 * fixture waits for that.
 */
#include "designer/blocktulaj.h"
#include "designer/fejezetek.h"
#include "designer/sectiontulaj.h"
#include "designer/templatefile.h"

#include "foundation/stilus.h"
#include "tests/designer/template_helper.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <functional>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Later checks compare against these numbers: left 30, top 40, width 80 and height 20 mean that a
// dialog left the block alone. Border and border width keep their defaults, none and 0.
TemplateBlock MakeBlock(const QString& name, const QString& caption)
{
    TemplateBlock block;
    block.name = name;
    block.caption = caption;
    block.hint = caption;
    block.left = 30;
    block.top = 40;
    block.width = 80;
    block.height = 20;
    block.font.name = QStringLiteral("Arial");
    block.font.SetSize(10);
    return block;
}

// A dialog under test: its warnings collected, no real font or file dialog.
struct DialogFixture {
    // A cut in a dialog shows up here, so the dialogs work on this very object and the fixture has
    // to outlive them.
    TBlockClipboard clipboard;
    QStringList fields{QStringLiteral("[M1]"), QStringLiteral("[Osszeg]")};
    QStringList warnings;

    BlockDialogContext Context()
    {
        // The empty entries leave the font and file choosers unset; a test that needs one sets
        // chooseFont or chooseFile on the returned context.
        return {clipboard, fields, {}, {}};
    }
    // The dialog writes into the given block, which must therefore outlive it. The block's name
    // needs one of the four known prefixes, because CreateBlockDialog returns null for others and
    // the result is used unchecked here.
    std::unique_ptr<TFormBlockTulaj> Open(TemplateBlock& block)
    {
        auto dialog = CreateBlockDialog(block, Context(), nullptr);
        // Warnings go into the list instead of a message box, which would block the test.
        dialog->ShowWarning = [this](const QString& text) { warnings.append(text); };
        dialog->show();
        dialog->activateWindow();
        // Without an active window no control has the keyboard focus, and the focus checks in the
        // tests would fail.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
};

// The style's CR_TAB for one test.
struct CrTabSetting {
    // Initialized before the constructor body runs, so it holds the old value by the time the body
    // sets the new one.
    std::uint8_t former = StyleSettings.CrTab;
    explicit CrTabSetting(std::uint8_t value) { StyleSettings.CrTab = value; }
    ~CrTabSetting() { StyleSettings.CrTab = former; }
};

// Enters the number by keyboard, so the box counts as edited, which decides whether a confirmed
// dialog writes its value. Selecting everything first makes the digits replace the old number:
// typing 650 over 80 gives 650 and not a mix of both.
void TypeNumber(TNumberBox* box, int value)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
}

} // namespace

TEST(BlockDialogs, KindIsChosenByTheNamePrefix)
{
    DialogFixture fixture;
    // Only the prefix decides: names occur with and without an underscore after it, as in MEZO_0_0
    // and LINE0_1.
    const struct {
        const char* name;
        const char* objectName;
        const char* caption;
    } cases[] = {
        {"LINE0_1", "FormLINETulaj", "Vonal"},
        {"MEZO_0_0", "FormMezoTulaj", "Adat mező"},
        {"IMG2_0", "FormIMGTulaj", "Kép"},
        {"TXT_1_3", "FormTXTTulaj", "Fix szöveg"},
    };
    for (const auto& c : cases) {
        TemplateBlock block = MakeBlock(QString::fromLatin1(c.name), QStringLiteral("x"));
        auto dialog = CreateBlockDialog(block, fixture.Context(), nullptr);
        ASSERT_TRUE(dialog) << c.name;
        EXPECT_EQ(dialog->objectName(), QLatin1String(c.objectName));
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog->LabelNev->text(), QString::fromLatin1(c.name));
        // The picture dialog is the only one of the four without this button, so code using
        // BtnSugo has to allow for null.
        EXPECT_EQ(dialog->BtnSugo != nullptr, QLatin1String(c.name) != u"IMG2_0");
    }
    TemplateBlock other = MakeBlock(QStringLiteral("Fejlec"), QString());
    // A name without a known prefix, such as a section's, gives no dialog at all.
    EXPECT_FALSE(CreateBlockDialog(other, fixture.Context(), nullptr));
}

TEST(BlockDialogs, ConfirmingWithoutChangesKeepsValuesOutsideTheRanges)
{
    DialogFixture fixture;
    TemplateBlock line = MakeBlock(QStringLiteral("LINE0_0"), QString());
    // Width 645 lies above the limit of 600 and left 0 below the limit of 1, while height 2 is
    // inside its range and shows as it is.
    line.width = 645;
    line.left = 0;
    line.height = 2;
    TemplateBlock before = line;
    auto dialog = fixture.Open(line);
    // Shown as the nearest bound ...
    EXPECT_EQ(dialog->SESzelesseg->value(), 600);
    EXPECT_EQ(dialog->SEX->value(), 1);
    EXPECT_EQ(dialog->SEMagassag->value(), 2);
    // Nothing has been typed, so the dialog must tell an edited box from one that merely shows a
    // limit. Writing back what is shown would turn 645 into 600 and 0 into 1.
    QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    // ... but an untouched value stays as it was.
    EXPECT_EQ(dialog->result(), kBlockConfirmed);
    EXPECT_EQ(line.width, 645);
    EXPECT_EQ(line.left, 0);
    EXPECT_EQ(line.height, before.height);
    EXPECT_TRUE(fixture.warnings.isEmpty());
}

TEST(BlockDialogs, ValueOutOfItsRangeIsRefusedWithAMessageAndNothingChanges)
{
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("TXT0_0"), QStringLiteral("abc\r\n"));
    auto dialog = fixture.Open(block);
    // The box accepts 650 while typing; the range is checked when OK is pressed.
    TypeNumber(dialog->SESzelesseg, 650);
    TypeNumber(dialog->SEY, 77);
    QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(fixture.warnings.size(), 1);
    EXPECT_EQ(fixture.warnings[0], u"Szélesség 5 és 600 közötti egész szám lehet.");
    EXPECT_EQ(block.width, 80);
    // The new top of 77 is valid, yet it is held back as well: one refused value stops the whole
    // write.
    EXPECT_EQ(block.top, 40);

    TypeNumber(dialog->SESzelesseg, 600);
    QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), kBlockConfirmed);
    EXPECT_EQ(block.width, 600);
    // The 77 typed before the refusal was still in its box and goes in together with the corrected
    // width.
    EXPECT_EQ(block.top, 77);
}

TEST(BlockDialogs, UpDownArrowsStopAtTheBounds)
{
    DialogFixture fixture;
    TemplateBlock line = MakeBlock(QStringLiteral("LINE0_0"), QString());
    // One below the upper limit of 50, so the first Up reaches the limit and the second has to do
    // nothing.
    line.height = 49;
    auto dialog = fixture.Open(line);
    dialog->SEMagassag->setFocus();
    QTest::keyClick(dialog->SEMagassag, Qt::Key_Up);
    QTest::keyClick(dialog->SEMagassag, Qt::Key_Up);
    EXPECT_EQ(dialog->SEMagassag->value(), 50);
    QTest::keyClick(dialog->SEMagassag, Qt::Key_F2); // acts as Down
    EXPECT_EQ(dialog->SEMagassag->value(), 49);
}

TEST(BlockDialogs, TextDialogWritesLinesWithLineEndsAndTheLook)
{
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("TXT0_0"), QStringLiteral("abc"));
    block.alignment = BlockAlignment::Left;
    const TemplateFont font = block.font;
    auto dialog = fixture.Open(block);
    auto* text = static_cast<TFormTXTTulaj*>(dialog.get());
    // The text box has the focus from the start, so the user can type right away.
    EXPECT_EQ(QApplication::focusWidget(), text->MemoSzoveg);
    EXPECT_EQ(text->CBIgazitas->currentText(), u"Balra igazitott");
    QTest::mouseClick(text->BtnOK, Qt::LeftButton);
    // Each line of the text is written with a line end, the last one too, so even an untouched
    // "abc" is stored as "abc" plus CR LF.
    EXPECT_EQ(block.caption, u"abc\r\n");
    EXPECT_EQ(block.hint, u"abc\r\n");
    EXPECT_EQ(block.font.name, font.name);
    EXPECT_EQ(block.font.height, font.height);

    auto again = fixture.Open(block);
    auto* second = static_cast<TFormTXTTulaj*>(again.get());
    // The closing line end is taken off for display; otherwise an empty line would be added with
    // every confirmation.
    EXPECT_EQ(second->MemoSzoveg->toPlainText(), u"abc");
    // The box separates lines with LF alone; the stored caption gets CR LF after both lines.
    second->MemoSzoveg->setPlainText(QStringLiteral("első\nmásodik"));
    // The entries stand in the order left, right, so index 1 has to arrive as
    // BlockAlignment::Right.
    second->CBIgazitas->setCurrentIndex(1);
    second->CBSorTordeles->setChecked(true);
    second->CBKeret->setChecked(true);
    TypeNumber(second->SEKeret, 3);
    QTest::mouseClick(second->BtnOK, Qt::LeftButton);
    EXPECT_EQ(block.caption, u"első\r\nmásodik\r\n");
    EXPECT_EQ(block.alignment, BlockAlignment::Right);
    EXPECT_TRUE(block.wordWrap);
    EXPECT_TRUE(block.border);
    EXPECT_EQ(block.borderWidth, 3);
}

TEST(BlockDialogs, TextDialogFontComesFromTheFontDialog)
{
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("TXT0_0"), QStringLiteral("abc"));
    BlockDialogContext context = fixture.Context();
    // The callback stands in for the font dialog: it replaces the font it is handed and returns
    // true to say that one was chosen.
    context.chooseFont = [](QFont& font) {
        font = QFont(QStringLiteral("Liberation Mono"));
        font.setPointSize(12);
        font.setBold(true);
        return true;
    };
    auto dialog = CreateBlockDialog(block, context, nullptr);
    dialog->show();
    QTest::mouseClick(static_cast<TFormTXTTulaj*>(dialog.get())->BtnBetu, Qt::LeftButton);
    QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    EXPECT_EQ(block.font.name, u"Liberation Mono");
    // The 12 points survive the conversion from QFont to the template's own font, which stores a
    // height beside the computed size.
    EXPECT_EQ(block.font.Size(), 12);
    EXPECT_TRUE(block.font.bold);
}

TEST(BlockDialogs, DataFieldDialogSplitsTheCaptionIntoFieldAndFormat)
{
    DialogFixture fixture;
    // The caption is split after the closing bracket, and the rest is the format with its leading
    // blank kept: "[Osszeg] ,0.00" gives field 1 and " ,0.00". A field missing from the list
    // selects nothing, so confirming "[Hianyzo]xx" leaves just "xx". A caption without brackets
    // selects the first field with an empty format, so "szoveg" is confirmed as "[M1]".
    const struct {
        const char* caption;
        int selected;
        const char* format;
        const char* confirmed;
    } cases[] = {
        {"[Osszeg] ,0.00", 1, " ,0.00", "[Osszeg] ,0.00"},
        {"[M1]", 0, "", "[M1]"},
        {"[Hianyzo]xx", -1, "xx", "xx"},
        {"szoveg", 0, "", "[M1]"},
    };
    for (const auto& c : cases) {
        TemplateBlock block = MakeBlock(QStringLiteral("MEZO0_0"), QString::fromLatin1(c.caption));
        auto dialog = fixture.Open(block);
        auto* field = static_cast<TFormMezoTulaj*>(dialog.get());
        EXPECT_EQ(field->CBAzonosito->currentIndex(), c.selected) << c.caption;
        EXPECT_EQ(field->EditFormatum->text(), QLatin1String(c.format)) << c.caption;
        EXPECT_EQ(QApplication::focusWidget(), field->CBAzonosito);
        QTest::mouseClick(field->BtnOK, Qt::LeftButton);
        EXPECT_EQ(block.caption, QLatin1String(c.confirmed)) << c.caption;
        // The hint follows the caption, as it does for text blocks.
        EXPECT_EQ(block.hint, block.caption);
    }
}

TEST(BlockDialogs, CutThenPasteGivesTheSecondBlockTheFirstBlocksContentAndLook)
{
    DialogFixture fixture;
    TemplateBlock first = MakeBlock(QStringLiteral("TXT0_0"), QStringLiteral("Első\r\n"));
    // Each value differs from what MakeBlock gives the second block, so each check after the paste
    // can only pass if that value was carried over.
    first.width = 150;
    first.height = 30;
    first.border = true;
    first.borderWidth = 2;
    first.alignment = BlockAlignment::Right;
    first.helpContext = 12;
    first.font.bold = true;
    TemplateBlock second = MakeBlock(QStringLiteral("TXT0_1"), QStringLiteral("Második\r\n"));
    second.left = 300;
    second.top = 90;

    {
        auto dialog = fixture.Open(second);
        // Looked at before anything is cut. The dialog is then closed without writing, so it
        // leaves the second block unchanged.
        EXPECT_FALSE(dialog->BtnBeilleszt->isEnabled()); // empty clipboard
        dialog->reject();
    }
    auto cut = fixture.Open(first);
    QTest::mouseClick(cut->BtnKivag, Qt::LeftButton);
    // A cut ends the dialog with the same result as the delete button; the difference is that the
    // clipboard is filled.
    EXPECT_EQ(cut->result(), kBlockRemoved);
    EXPECT_FALSE(fixture.clipboard.IsEmpty());

    auto paste = fixture.Open(second);
    ASSERT_TRUE(paste->BtnBeilleszt->isEnabled());
    QTest::mouseClick(paste->BtnBeilleszt, Qt::LeftButton);
    // Pasting fills the controls and leaves the dialog open, so the user can still adjust the
    // values before OK.
    EXPECT_TRUE(paste->isVisible());
    EXPECT_EQ(static_cast<TFormTXTTulaj*>(paste.get())->MemoSzoveg->toPlainText(), u"Első");
    EXPECT_EQ(paste->SESzelesseg->value(), 150);
    QTest::mouseClick(paste->BtnOK, Qt::LeftButton);
    EXPECT_EQ(second.caption, u"Első\r\n");
    EXPECT_EQ(second.width, 150);
    EXPECT_EQ(second.height, 30);
    EXPECT_TRUE(second.border);
    EXPECT_EQ(second.borderWidth, 2);
    EXPECT_EQ(second.alignment, BlockAlignment::Right);
    EXPECT_EQ(second.helpContext, 12);
    EXPECT_TRUE(second.font.bold);
    // Name and position identify and place the second block, so they stay its own; pasting them
    // too would put it on top of the first.
    EXPECT_EQ(second.name, u"TXT0_1");
    EXPECT_EQ(second.left, 300);
    EXPECT_EQ(second.top, 90);
}

TEST(BlockDialogs, DeleteAndCancelApplyNothing)
{
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("IMG0_0"), QStringLiteral("a.bmp"));
    // Both ways out are tried with the same edits pending, and each has to drop the typed file
    // name and the 99.
    for (const bool remove : {true, false}) {
        auto dialog = fixture.Open(block);
        static_cast<TFormIMGTulaj*>(dialog.get())->EditFajl->setText(QStringLiteral("b.bmp"));
        TypeNumber(dialog->SEX, 99);
        QTest::mouseClick(remove ? dialog->BtnTorol : dialog->BtnMegsem, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), remove ? kBlockRemoved : kBlockCancelled);
        EXPECT_EQ(block.caption, u"a.bmp");
        EXPECT_EQ(block.left, 30);
    }
    // Deleting is not cutting: what was removed cannot be pasted elsewhere.
    EXPECT_TRUE(fixture.clipboard.IsEmpty());
    auto dialog = fixture.Open(block);
    EXPECT_EQ(dialog->BtnTorol->text(), u"Kép elem törlése");
}

TEST(BlockDialogs, PictureNameWithADoubleQuoteIsRefusedAndNothingChanges)
{
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("IMG0_0"), QStringLiteral("a.bmp"));
    auto dialog = fixture.Open(block);
    auto* picture = static_cast<TFormIMGTulaj*>(dialog.get());
    picture->EditFajl->setText(QStringLiteral("/kepek/a\"b.bmp"));
    TypeNumber(dialog->SEX, 99);
    // Cut and copy check the name just as OK does, so a refused name reaches neither the block nor
    // the clipboard.
    for (QPushButton* button : {dialog->BtnOK, dialog->BtnKivag, dialog->BtnMasol}) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << button->text().toStdString();
    }
    // One warning for each of the three buttons.
    ASSERT_EQ(fixture.warnings.size(), 3);
    EXPECT_EQ(fixture.warnings[0], u"A kép fájl neve nem tartalmazhat idézőjelet (\").");
    EXPECT_EQ(block.caption, u"a.bmp");
    EXPECT_EQ(block.left, 30);
    EXPECT_TRUE(fixture.clipboard.IsEmpty());
    // The focus goes back to the offending box; it is waited for because it may arrive only after
    // events have been handled.
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == picture->EditFajl; }));

    picture->EditFajl->setText(QStringLiteral("/kepek/ab.bmp"));
    QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), kBlockConfirmed);
    EXPECT_EQ(block.caption, u"/kepek/ab.bmp");
    // The 99 was typed before the refusals and is applied now that the name is accepted.
    EXPECT_EQ(block.left, 99);
}

TEST(BlockDialogs, ALessThanSignInATextOrAFormatIsRefusedAndNothingChanges)
{
    // One row for each kind of dialog that takes free text: type enters a text into its control,
    // and field names the control that must get the focus back after a refusal.
    struct Case {
        const char* name;
        QString caption;
        std::function<void(TFormBlockTulaj&, const QString&)> type;
        std::function<QWidget*(TFormBlockTulaj&)> field;
        QString accepted, acceptedCaption;
    };
    const std::vector<Case> cases{
        {"TXT0_0", QStringLiteral("régi"),
         [](TFormBlockTulaj& d, const QString& t) { static_cast<TFormTXTTulaj&>(d).MemoSzoveg->setPlainText(t); },
         [](TFormBlockTulaj& d) -> QWidget* { return static_cast<TFormTXTTulaj&>(d).MemoSzoveg; },
         QStringLiteral("5000 Ft > összeg & díj"), QStringLiteral("5000 Ft > összeg & díj\r\n")},
        {"MEZO0_0", QStringLiteral("[M1]"),
         [](TFormBlockTulaj& d, const QString& t) { static_cast<TFormMezoTulaj&>(d).EditFormatum->setText(t); },
         [](TFormBlockTulaj& d) -> QWidget* { return static_cast<TFormMezoTulaj&>(d).EditFormatum; },
         QStringLiteral(" Ft > 0"), QStringLiteral("[M1] Ft > 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, so the warning count starts at zero and the clipboard is
        // empty.
        DialogFixture fixture;
        TemplateBlock block = MakeBlock(QLatin1String(c.name), c.caption);
        auto dialog = fixture.Open(block);
        // The sign is refused wherever it stands, at the beginning or inside a tag-like piece in
        // the middle.
        for (const QString& refused : {QStringLiteral("<5000 Ft"), QStringLiteral("összesen </block> vége")}) {
            c.type(*dialog, refused);
            for (QPushButton* button : {dialog->BtnOK, dialog->BtnKivag, dialog->BtnMasol}) {
                QTest::mouseClick(button, Qt::LeftButton);
                EXPECT_TRUE(dialog->isVisible()) << button->text().toStdString();
            }
        }
        // Two refused texts times three buttons make six warnings.
        ASSERT_EQ(fixture.warnings.size(), 6);
        EXPECT_EQ(fixture.warnings[0], u"A szöveg nem tartalmazhat kisebb jelet (<).");
        EXPECT_EQ(block.caption, c.caption);
        EXPECT_TRUE(fixture.clipboard.IsEmpty());
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == c.field(*dialog); }));

        // What the file can hold goes in, also the greater-than sign.
        c.type(*dialog, c.accepted);
        QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), kBlockConfirmed);
        // The text block gets its closing CR LF, while the data field puts the format behind its
        // field: "[M1]" and " Ft > 0" give "[M1] Ft > 0".
        EXPECT_EQ(block.caption, c.acceptedCaption);
    }
}

TEST(BlockDialogs, PictureBrowseStartsInTheFolderOfTheNamedFile)
{
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("IMG0_0"), QStringLiteral("/kepek/regi.bmp"));
    FileDialogRequest asked;
    BlockDialogContext context = fixture.Context();
    // Keeps the request for the checks below and answers with a new path, as if the user had
    // picked a file.
    context.chooseFile = [&](const FileDialogRequest& request) {
        asked = request;
        return QStringLiteral("/kepek/uj.bmp");
    };
    auto dialog = CreateBlockDialog(block, context, nullptr);
    dialog->show();
    QTest::mouseClick(static_cast<TFormIMGTulaj*>(dialog.get())->BtnTallozas, Qt::LeftButton);
    EXPECT_EQ(asked.title, u"Kép fájl");
    EXPECT_EQ(asked.filter, u"bmp fájlok (*.bmp)|*.bmp");
    EXPECT_EQ(asked.defaultExtension, u"bmp");
    // The folder part of the current file name with its slash, so browsing begins beside the
    // picture in use.
    EXPECT_EQ(asked.initialFolder, u"/kepek/");
    QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    EXPECT_EQ(block.caption, u"/kepek/uj.bmp");
}

TEST(DesignerDialogKeys, F9AndEnterByCrTab)
{
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("LINE0_0"), QString());
    {
        auto dialog = fixture.Open(block);
        TypeNumber(dialog->SEX, 12);
        // F9 works like the OK button and also takes in the number just typed.
        QTest::keyClick(dialog->SEX, Qt::Key_F9);
        EXPECT_EQ(dialog->result(), kBlockConfirmed);
        EXPECT_EQ(block.left, 12);
    }
    {
        // Set before the dialog opens and, being declared first, restored only after the dialog is
        // gone. With 2, Enter confirms the dialog.
        CrTabSetting crTab(2);
        auto dialog = fixture.Open(block);
        TypeNumber(dialog->SEX, 13);
        QTest::keyClick(dialog->SEX, Qt::Key_Return);
        EXPECT_EQ(dialog->result(), kBlockConfirmed);
        EXPECT_EQ(block.left, 13);
    }
    {
        // With 1, Enter moves on to the next control instead, here from the height to the width,
        // and the dialog stays open.
        CrTabSetting crTab(1);
        auto dialog = fixture.Open(block);
        dialog->SEMagassag->setFocus();
        QTest::keyClick(dialog->SEMagassag, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), dialog->SESzelesseg);
    }
}

TEST(DesignerDialogKeys, F11StartsTheCalendarProgram)
{
    TempFolder folder;
    const QString marker = folder.file(QStringLiteral("started"));
    const QString program = folder.file(QStringLiteral("gnome-calendar"));
    WriteFileBytes(program, QByteArray("#!/bin/sh\ntouch '") + QFile::encodeName(marker) + "'\n");
    // Without the execute permission the script could not be started.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray formerPath = qgetenv("PATH");
    // Put in front, the folder wins over an installed calendar. The former path stays behind it
    // because the script still has to find touch.
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + formerPath);

    TemplateModel model;
    TFormFejezetek dialog(model, nullptr);
    dialog.show();
    QTest::keyClick(dialog.LBFejezetek, Qt::Key_F11);
    // Put back before the wait, so a failure there cannot leave the changed path to later tests.
    qputenv("PATH", formerPath);
    // The started program runs on its own, so its marker may appear some time after the key press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000));
}

TEST(SectionDialog, ShowsAndWritesTheSectionsValues)
{
    TemplateModel model;
    model.ReservedNames = {QStringLiteral("ScrollBox1")};
    // Sized before the reference below is taken, since growing the list later could move its
    // elements and leave the reference dangling.
    model.Sections.resize(2);
    TemplateSection& section = model.Sections[0];
    section.name = QStringLiteral("Fejlec");
    section.height = 120;
    section.borderWidth = 1;
    section.border = true;
    section.minSpace = 20;
    section.blocks = {MakeBlock(QStringLiteral("TXT0_0"), QStringLiteral("egy\r\nkettő\r\n")),
                      MakeBlock(QStringLiteral("MEZO0_1"), QStringLiteral("[M1]")),
                      MakeBlock(QStringLiteral("LINE0_2"), QString())};
    model.Sections[1].name = QStringLiteral("Tetel");
    QStringList warnings;

    TFormSectionTulaj dialog(section, model, nullptr);
    dialog.ShowWarning = [&](const QString& text) { warnings.append(text); };
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.windowTitle(), u"Fejezet");
    EXPECT_EQ(dialog.EditNev->text(), u"Fejlec");
    EXPECT_EQ(dialog.SEMagassag->value(), 120);
    EXPECT_EQ(dialog.SEMinHely->value(), 20);
    EXPECT_TRUE(dialog.CBKeret->isChecked());
    ASSERT_EQ(dialog.LBTartalom->count(), 3);
    // Line ends turn into blanks for the list and the last one is dropped, so a block of several
    // lines takes one row.
    EXPECT_EQ(dialog.LBTartalom->item(0)->text(), u"egy kettő");
    EXPECT_EQ(dialog.LBTartalom->item(1)->text(), u"[M1]");
    // The line block has no caption to show, so its name stands in.
    EXPECT_EQ(dialog.LBTartalom->item(2)->text(), u"LINE0_2");

    // Names that cannot be taken, also the template file's field-list ID: a
    // message, and nothing changes.
    for (const char* bad : {"1fej", "Tetel", "scrollbox1", "Fej lec", "MEZOK", "Mezok"}) {
        dialog.EditNev->setText(QString::fromLatin1(bad));
        TypeNumber(dialog.SEMagassag, 90);
        QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << bad;
        EXPECT_EQ(section.name, u"Fejlec");
        // The 90 typed beside the bad name is held back, as height and name are written together
        // or not at all.
        EXPECT_EQ(section.height, 120);
    }
    ASSERT_EQ(warnings.size(), 6) << warnings.join(u'|').toStdString();
    EXPECT_EQ(warnings[4], u"Már létezik 'MEZOK' nevű komponens");

    dialog.EditNev->setText(QStringLiteral("Fej2"));
    dialog.CBKeret->setChecked(false);
    TypeNumber(dialog.SEMinHely, 35);
    QListWidgetItem* third = dialog.LBTartalom->item(2);
    // The item's rectangle is in viewport coordinates, which is why the clicks go to the viewport
    // and not to the list itself.
    const QPoint at = dialog.LBTartalom->visualItemRect(third).center();
    QTest::mouseClick(dialog.LBTartalom->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog.LBTartalom->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(warnings.size(), 6) << warnings.join(u'|').toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Double-clicking an entry confirms the dialog like OK and reports the entry's position, so
    // the caller can tell which block was chosen.
    EXPECT_EQ(dialog.ChosenEntry(), 2);
    EXPECT_EQ(section.name, u"Fej2");
    EXPECT_EQ(section.height, 90);
    EXPECT_EQ(section.minSpace, 35);
    EXPECT_FALSE(section.border);
    // Unticking the border leaves its width alone, so the width is still there if the border is
    // ticked again.
    EXPECT_EQ(section.borderWidth, 1);
}

// The reader names the blocks of a template TXT_0_0, MEZO_0_1 ...: a section
// bearing such a name would stop the load of the saved template at that block.
TEST(SectionDialog, NamesTheReaderGivesToBlocksAreRefused)
{
    TemplateModel model;
    model.Sections.resize(1);
    TemplateSection& section = model.Sections[0];
    section.name = QStringLiteral("Fejlec");
    section.height = 100;
    section.width = 700;
    section.blocks = {MakeBlock(QStringLiteral("TXT0_0"), QStringLiteral("egy")),
                      MakeBlock(QStringLiteral("MEZO0_1"), QStringLiteral("[M1]"))};
    QStringList warnings;
    TFormSectionTulaj dialog(section, model, nullptr);
    dialog.ShowWarning = [&](const QString& text) { warnings.append(text); };
    dialog.show();
    // The pattern is matched without regard to case and with positions of more than one digit, so
    // mezo_0_1 and IMG_2_15 are refused too.
    for (const char* bad : {"TXT_0_0", "mezo_0_1", "IMG_2_15", "LINE_0_3"}) {
        dialog.EditNev->setText(QString::fromLatin1(bad));
        QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << bad;
        EXPECT_EQ(section.name, u"Fejlec") << bad;
    }
    ASSERT_EQ(warnings.size(), 4) << warnings.join(u'|').toStdString();
    EXPECT_EQ(warnings[0], u"A(z) 'TXT_0_0' név blokkok neve, fejezet nem kaphatja meg");

    // What the dialog lets through saves and loads whole.
    dialog.EditNev->setText(QStringLiteral("TXT_Fej"));
    QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(section.name, u"TXT_Fej");
    TempFolder folder;
    SaveTemplatePair(model, folder.file(QStringLiteral("n.frm")), {});
    TemplateModel again;
    LoadPair(again, folder.file(QStringLiteral("n.frm")));
    ASSERT_EQ(again.SectionCount(), 1);
    EXPECT_EQ(again.Sections[0].name, u"TXT_Fej");
    // Both blocks come back, so the load did not stop at a name clash.
    EXPECT_EQ(again.Sections[0].blocks.size(), 2u);
}

// A border ticked on a block or section that had none is kept with the width
// the dialog shows, or with the width typed beside it.
TEST(PropertyDialogs, ATickedBorderKeepsTheShownWidth)
{
    DialogFixture fixture;
    for (const char* name : {"TXT0_0", "MEZO0_1", "IMG0_2"}) {
        // 0 stands for leaving the width box alone, 4 for typing a width after the tick.
        for (const int typed : {0, 4}) {
            TemplateBlock block = MakeBlock(QString::fromLatin1(name), QStringLiteral("[M1]"));
            ASSERT_EQ(block.borderWidth, 0);
            auto dialog = fixture.Open(block);
            ASSERT_TRUE(dialog->CBKeret);
            // The stored width is 0, but the box begins at 1 and shows that.
            EXPECT_EQ(dialog->SEKeret->value(), 1) << name;
            dialog->CBKeret->setChecked(true);
            if (typed)
                TypeNumber(dialog->SEKeret, typed);
            QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
            EXPECT_EQ(dialog->result(), kBlockConfirmed) << name;
            EXPECT_TRUE(block.border) << name;
            // The tick makes the shown 1 count although the box was never edited; without that,
            // the block would get a border of width 0.
            EXPECT_EQ(block.borderWidth, typed ? typed : 1) << name << typed;
        }
    }
    // Left unticked, the untouched width stays.
    TemplateBlock plain = MakeBlock(QStringLiteral("TXT0_3"), QStringLiteral("x"));
    auto dialog = fixture.Open(plain);
    QTest::mouseClick(dialog->BtnOK, Qt::LeftButton);
    EXPECT_FALSE(plain.border);
    // The box showed 1 here as well, but without a tick an unedited box writes nothing, so the 0
    // remains.
    EXPECT_EQ(plain.borderWidth, 0);

    TemplateModel model;
    // A newly inserted section starts with border width 0, which makes it the section's
    // counterpart of the blocks above.
    ASSERT_TRUE(model.InsertSection(0, QStringLiteral("Uj")));
    TemplateSection& section = model.Sections[0];
    ASSERT_EQ(section.borderWidth, 0);
    TFormSectionTulaj sectionDialog(section, model, nullptr);
    sectionDialog.show();
    EXPECT_EQ(sectionDialog.SEKeret->value(), 1);
    sectionDialog.CBKeret->setChecked(true);
    QTest::mouseClick(sectionDialog.BtnOK, Qt::LeftButton);
    EXPECT_EQ(sectionDialog.result(), QDialog::Accepted);
    EXPECT_TRUE(section.border);
    EXPECT_EQ(section.borderWidth, 1);
}

// The text box of the text dialog: Tab walks on to the next control, Enter
// starts a new line (also when Enter otherwise moves on).
TEST(BlockDialogs, TabLeavesTheTextBoxAndEnterStartsANewLine)
{
    // With this setting Enter moves on in other controls, so a new line in the text box shows that
    // the box is an exception.
    CrTabSetting crTab(1);
    DialogFixture fixture;
    TemplateBlock block = MakeBlock(QStringLiteral("TXT0_0"), QStringLiteral("ab\r\n"));
    auto dialog = fixture.Open(block);
    auto* text = static_cast<TFormTXTTulaj*>(dialog.get());
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == text->MemoSzoveg; }, 10000));
    // Typing has to continue behind "ab"; at the start of the text the new line would go before
    // it.
    text->MemoSzoveg->moveCursor(QTextCursor::End);
    QTest::keyClick(text->MemoSzoveg, Qt::Key_Return);
    QTest::keyClicks(text->MemoSzoveg, QStringLiteral("cd"));
    EXPECT_EQ(text->MemoSzoveg->toPlainText(), u"ab\ncd");
    QTest::keyClick(text->MemoSzoveg, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == text->BtnBetu; }, 10000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    // The text is unchanged, so Tab moved the focus without also putting a tab character into the
    // caption.
    EXPECT_EQ(text->MemoSzoveg->toPlainText(), u"ab\ncd");
}
