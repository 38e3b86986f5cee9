/*
 * Runs TranslateForm on a small form and compares both the controls and the language file it reads
 * and fills. A text found in the file replaces that of the control; a key that is missing or holds
 * "@" is learned, which means that the current text is written under it, and TranslationLearned
 * tells whether that happened. LanguageForm builds the controls afresh for each case.
 * FormPrepScope provides the folder and the settings, which have to be set before TranslateForm is
 * called.
 */
#include "foundation/tobbnyelv.h"

#include "foundation/atmeretez.h"
#include "foundation/bigini.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;
using namespace karvo::test;

namespace {

// Owns just the root widget. The raw pointers belong to their Qt parents and stay valid as long as
// form does.
struct LanguageForm {
    // Initialised before the constructor body runs, so the controls can take it as their parent.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QLabel* label;
    QPushButton* button;
    QComboBox* combo;
    QGroupBox* group;
    QCheckBox* check;
    QGroupBox* radios;
    QToolBar* toolBar;
    QToolButton* toolButton;

    LanguageForm()
    {
        form->setObjectName(QStringLiteral("frmNyelv"));
        form->setWindowTitle(QStringLiteral("Partnerek"));
        label = new QLabel(QStringLiteral("Név:"), form.get());
        label->setObjectName(QStringLiteral("lblNev"));
        button = new QPushButton(QStringLiteral("&Rendben"), form.get());
        button->setObjectName(QStringLiteral("bbnOk"));
        button->setToolTip(QStringLiteral("Adatok mentése"));
        combo = new QComboBox(form.get());
        combo->setObjectName(QStringLiteral("cmbTipus"));
        combo->addItems({QStringLiteral("Bevét"), QStringLiteral("Kiadás")});
        group = new QGroupBox(QStringLiteral("Adatok"), form.get());
        group->setObjectName(QStringLiteral("gbxAdatok"));
        // Placed inside the group box and not directly on the form, so a translation that looked
        // at direct children alone would miss it.
        check = new QCheckBox(QStringLiteral("Aktív"), group);
        check->setObjectName(QStringLiteral("chkAktiv"));
        radios = new QGroupBox(QStringLiteral("Fizetés"), form.get());
        radios->setObjectName(QStringLiteral("rgpFizmod"));
        // This mark sets the box apart from gbxAdatok: the texts of its buttons are handled as one
        // list of items under the key of the box.
        SetKind(radios, ControlKind::RadioGroup);
        for (int i = 0; i < 2; ++i) {
            auto* radio = new QRadioButton(i == 0 ? QStringLiteral("Készpénz") : QStringLiteral("Átutalás"), radios);
            // The buttons get names of their own, so a test can prove that no keys are made from
            // them.
            radio->setObjectName(QStringLiteral("rgpFizmod%1").arg(i));
            radio->setGeometry(8, 16 + 20 * i, 100, 18);
        }
        toolBar = new QToolBar(form.get());
        toolBar->setObjectName(QStringLiteral("tbrEszkoz"));
        toolButton = new QToolButton(toolBar);
        toolButton->setObjectName(QStringLiteral("tbnUj"));
        toolButton->setText(QStringLiteral("Új"));
        toolButton->setToolTip(QStringLiteral("Új partner"));
    }

    // Reads the buttons as they are at the time of the call, so one that the translation has added
    // is listed too.
    QStringList RadioTexts() const
    {
        QStringList texts;
        for (QRadioButton* r : radios->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            texts << r->text();
        return texts;
    }
};

QString LanguageFile(const FormPrepScope& scope, const QString& form)
{
    // The parts are joined without a separator, so the scope's folder has to end with one. The
    // file is named after the form's objectName.
    return scope.folder() + QStringLiteral("Language/") + form + QStringLiteral(".lng");
}

// Opens the file anew for each key, so it sees what is on disk at that moment. The fallback text
// tells an absent key from one with an empty value.
QString Read(const QString& file, const QString& key)
{
    TBigIniFile ini(file);
    return ini.ReadString(QStringLiteral("Translation"), key, QStringLiteral("<missing>"));
}

} // namespace

TEST(Tobbnyelv, FirstRunLearnsEveryTextIntoTheLanguageFolder)
{
    FormPrepScope scope;
    scope.settings().translate = true;
    LanguageForm f;
    TranslateForm(f.form.get());
    EXPECT_TRUE(TranslationLearned());
    const QString file = LanguageFile(scope, QStringLiteral("frmNyelv"));
    ASSERT_TRUE(QFileInfo::exists(file));
    TBigIniFile ini(file);
    QStringList keys;
    ini.ReadSection(QStringLiteral("Translation"), keys);
    // The keys follow the order in which the controls were created, with chkAktiv right after the
    // box that holds it. Which keys a control gets depends on its kind: the label has no hint, the
    // combo box no caption, the tool button a hint alone, and the tool bar none at all.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("frmNyelv.caption"), QStringLiteral("lblNev.caption"),
                                 QStringLiteral("bbnOk.caption"), QStringLiteral("bbnOk.hint"),
                                 QStringLiteral("cmbTipus.hint"), QStringLiteral("cmbTipus.items"),
                                 QStringLiteral("gbxAdatok.caption"), QStringLiteral("gbxAdatok.hint"),
                                 QStringLiteral("chkAktiv.caption"), QStringLiteral("chkAktiv.hint"),
                                 QStringLiteral("rgpFizmod.caption"), QStringLiteral("rgpFizmod.hint"),
                                 QStringLiteral("rgpFizmod.items"), QStringLiteral("tbnUj.hint")}));
    EXPECT_EQ(Read(file, QStringLiteral("frmNyelv.caption")), QStringLiteral("Partnerek"));
    EXPECT_EQ(Read(file, QStringLiteral("bbnOk.hint")), QStringLiteral("Adatok mentése"));
    // Each item is followed by ";", the last one included. Reading relies on this, as it takes
    // only items that are closed in this way.
    EXPECT_EQ(Read(file, QStringLiteral("cmbTipus.items")), QStringLiteral("Bevét;Kiadás;"));
    EXPECT_EQ(Read(file, QStringLiteral("rgpFizmod.items")), QStringLiteral("Készpénz;Átutalás;"));
    // The file is code page 1250.
    EXPECT_TRUE(ReadFileBytes(file).contains(QByteArray("lblNev.caption=N\xe9v:")));
}

TEST(Tobbnyelv, TextsComeFromTheLanguageFile)
{
    FormPrepScope scope;
    scope.settings().translate = true;
    QDir().mkpath(scope.folder() + QStringLiteral("Language"));
    // Mixes the cases on purpose: plain texts, an empty value, an "@", lists with and without a
    // closing ";", and keys left out, such as cmbTipus.hint.
    WriteFileBytes(LanguageFile(scope, QStringLiteral("frmNyelv")),
                   "[Translation]\r\n"
                   "frmNyelv.caption=Partners\r\n"
                   "lblNev.caption=Name:\r\n"
                   "bbnOk.caption=&OK\r\n"
                   "bbnOk.hint=\r\n"
                   "cmbTipus.items=Income;Expense;Extra\r\n"
                   "gbxAdatok.caption=@\r\n"
                   "chkAktiv.caption=Active\r\n"
                   "rgpFizmod.items=Cash;Transfer;Card;\r\n"
                   "tbnUj.hint=New partner\r\n");
    LanguageForm f;
    TranslateForm(f.form.get());
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Partners"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Name:"));
    EXPECT_EQ(f.button->text(), QStringLiteral("&OK"));
    EXPECT_EQ(f.button->toolTip(), QString()); // an empty value empties the text
    ASSERT_EQ(f.combo->count(), 2);            // text after the last ";" is ignored
    EXPECT_EQ(f.combo->itemText(0), QStringLiteral("Income"));
    EXPECT_EQ(f.combo->itemText(1), QStringLiteral("Expense"));
    EXPECT_EQ(f.group->title(), QStringLiteral("Adatok")); // "@" counts as missing
    EXPECT_EQ(f.check->text(), QStringLiteral("Active"));
    // "Cash;Transfer;Card;" holds three closed items for a box built with two buttons, so a third
    // button is added. In the combo box "Extra" lacks the ";" and is dropped, which leaves two.
    EXPECT_EQ(f.RadioTexts(), (QStringList{QStringLiteral("Cash"), QStringLiteral("Transfer"), QStringLiteral("Card")}));
    EXPECT_EQ(f.toolButton->toolTip(), QStringLiteral("New partner"));
    EXPECT_EQ(f.toolButton->text(), QStringLiteral("Új")); // a tool button has no caption key
    // "@" and the missing keys were learned with the current texts.
    EXPECT_TRUE(TranslationLearned());
    const QString file = LanguageFile(scope, QStringLiteral("frmNyelv"));
    EXPECT_EQ(Read(file, QStringLiteral("gbxAdatok.caption")), QStringLiteral("Adatok"));
    // The combo box has no tool tip, so an empty value was learned. Had the key not been written,
    // Read would return "<missing>".
    EXPECT_EQ(Read(file, QStringLiteral("cmbTipus.hint")), QString());
    // Learning fills the gaps and leaves a key that already has a text as it is.
    EXPECT_EQ(Read(file, QStringLiteral("frmNyelv.caption")), QStringLiteral("Partners"));
}

TEST(Tobbnyelv, RadioButtonsAreNotTranslatedOneByOne)
{
    FormPrepScope scope;
    scope.settings().translate = true;
    LanguageForm f;
    TranslateForm(f.form.get());
    const QString file = LanguageFile(scope, QStringLiteral("frmNyelv"));
    // The button texts are kept under rgpFizmod.items, so a caption key for a single button would
    // store the same text twice.
    EXPECT_EQ(Read(file, QStringLiteral("rgpFizmod0.caption")), QStringLiteral("<missing>"));
}

TEST(Tobbnyelv, ACompleteFileIsNotRewritten)
{
    FormPrepScope scope;
    scope.settings().translate = true;
    {
        // The first form learns all its keys and is destroyed before the file is read back.
        LanguageForm f;
        TranslateForm(f.form.get());
    }
    const QString file = LanguageFile(scope, QStringLiteral("frmNyelv"));
    const QByteArray before = ReadFileBytes(file);
    // A second form with the same starting texts finds every key in the file, so nothing is
    // learned and the bytes stay identical.
    LanguageForm again;
    TranslateForm(again.form.get());
    EXPECT_FALSE(TranslationLearned());
    EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(Tobbnyelv, TranslationOffReadsAndWritesNothing)
{
    FormPrepScope scope;
    scope.settings().translate = false;
    LanguageForm f;
    TranslateForm(f.form.get());
    // Not even the folder may appear, which shows that the switch is checked before anything is
    // prepared on disk.
    EXPECT_FALSE(QFileInfo::exists(scope.folder() + QStringLiteral("Language")));
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Partnerek"));
}

TEST(Tobbnyelv, SetupFormTranslatesAsItsLastStep)
{
    FormPrepScope scope;
    scope.settings().translate = true;
    QDir().mkpath(scope.folder() + QStringLiteral("Language"));
    WriteFileBytes(LanguageFile(scope, QStringLiteral("frmNyelv")), "[Translation]\r\nlblNev.caption=Name:\r\n");
    LanguageForm f;
    // TranslateForm is not called here: the new label text proves that the form set-up calls it by
    // itself.
    SetupFormOwnColours(f.form.get());
    EXPECT_EQ(f.label->text(), QStringLiteral("Name:"));
}

TEST(Tobbnyelv, LanguageFolderThatCannotBeCreatedRaises)
{
    FormPrepScope scope;
    scope.settings().translate = true;
    // An ordinary file takes the place of the parent folder, so creating the language folder below
    // it fails whatever rights the user has.
    WriteFileBytes(scope.folder() + QStringLiteral("plain"), "x");
    scope.settings().languageFolder = scope.folder() + QStringLiteral("plain/Language/");
    LanguageForm f;
    // The failure has to reach the caller as an exception, so a form is not quietly left without
    // its translation.
    EXPECT_THROW(TranslateForm(f.form.get()), InOutError);
}
