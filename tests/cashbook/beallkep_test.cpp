/*
 * Works the settings form through its widgets as an operator would and compares the pnzbeall row,
 * the PnzBeall record in memory and the messages shown. The usual path is Open, Type into some
 * boxes, a click on OK or cancel, then Closed, which waits until the form has destroyed itself.
 * Statements sent through m_db change the tables behind the form's back and so play another copy
 * of the program. Vouchers and ServiceMode are set before Open where a test depends on which
 * number boxes are enabled.
 */
#include "cashbook/beallkep.h"
#include "cashbook/bizbe.h"
#include "cashbook/penzdb.h"
#include "cashbook/setup1.h"
#include "foundation/curredit.h"
#include "foundation/dateedit.h"
#include "foundation/uzeno.h"
#include "platform/editmask.h"
#include "platform/exitservice.h"
#include "platform/formprops.h"
#include "tests/cashbook/company_helper.h"
#include "tests/cashbook/tablelock_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace karvo::test {
namespace {

// The settings form on a company of its own, in an MDI area as the main
// window shows it.
class SettingsForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_company = std::make_unique<CompanyScope>(m_db.name());
        // The order matters: a test picks the currency by its position in this file, and position
        // 2 is USD.
        WriteFileBytes(ProgramDir + QStringLiteral("Penzek.ini"), QByteArrayLiteral("HUF\r\nEUR\r\nUSD\r\n"));
        m_area.resize(900, 640);
        m_area.show();
    }
    void TearDown() override
    {
        // A test that ended early leaves its form open. It goes while the company is still there;
        // if it has closed already the pointer is null and the delete does nothing.
        delete m_form.data();
        // ServiceMode is global, so it would otherwise carry over into the next test.
        ServiceMode = false;
        m_company.reset();
    }

    // The form deletes itself after closing, so the reference returned is good only until then;
    // m_form tells whether it still exists. Once a form has closed, Open can be called again for a
    // new one.
    TfrmBeallKep& Open()
    {
        m_form = new TfrmBeallKep;
        m_form->ShowInMdiArea(&m_area);
        // Keyboard focus exists only in an active window, and several tests check which box has
        // it.
        QApplication::setActiveWindow(&m_area);
        return *m_form;
    }
    // Goes through key events rather than setText, so input masks and key handling take part as
    // they do for an operator. An empty text just clears the box.
    static void Type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // In a masked box typing starts at the cursor, so it is put on the first position.
        box->home(false);
        for (const QChar c : text) {
            // keyClicks can map plain ASCII characters only. Accented letters are sent as an
            // unknown key that carries its text.
            if (c.unicode() < 0x80)
                QTest::keyClicks(box, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Gives the row as text with tabs between the columns. Trimming removes the line end, but also
    // the tab beside an empty first or last column, so such columns are better read alone.
    QString Row(const QString& columns)
    {
        return m_db.exec(QStringLiteral("select ") + columns + QStringLiteral(" from pnzbeall")).trimmed();
    }
    // Stores the voucher directly, without moving the next number in pnzbeall; a test that needs
    // it moved updates it itself. The table is reopened so that the program's own view has the
    // row.
    void Insert(const QString& number, const QString& kind)
    {
        m_db.exec(QStringLiteral("insert into penztar (bizszam, datum, kibe, nev, osszeg, storno) "
                                 "values ('%1', '20240105', '%2', 'x', 10, 'N')")
                      .arg(number, kind));
        VoucherTable->Close();
        VoucherTable->Open();
    }
    // A form that closed itself is gone once the events are through.
    bool Closed()
    {
        // The wait runs the event loop and its deferred deletes until the pointer clears. A form
        // that stays open costs the full 60 seconds and gives false.
        return QTest::qWaitFor([&] { return m_form.isNull(); }, 60000);
    }
    QStringList Shown() const { return m_dialogs.shownLines(); }

    // Declared first and therefore destroyed last, after the members that work on this database.
    TestDatabase m_db;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
    QMdiArea m_area;
    // Becomes null when the form is destroyed, which is how the tests tell a closed form from an
    // open one.
    QPointer<TfrmBeallKep> m_form;
};

TEST_F(SettingsForm, ShowsTheSettingsRecordAndProposesTodayAsOpeningDateInMemoryOnly)
{
    m_db.exec(QStringLiteral("update pnzbeall set cegnev='Kis Kft', cegadoszam='12345678-1-12', penznem='EUR', "
                             "autopartner=1, peldany=2, nyitosszeg=1234.5"));
    // SetUp opened the company before this update, so the record in memory has to be loaded again.
    LoadPnzBeall();
    TfrmBeallKep& f = Open();
    EXPECT_EQ(f.medCegnev->text(), u"Kis Kft");
    EXPECT_EQ(f.medCegnev->maxLength(), 60);
    EXPECT_EQ(f.medCegCim->maxLength(), 70);
    EXPECT_EQ(f.cedNyitasOsszege->text(), u"1 234.50");
    EXPECT_EQ(f.cmbPenznem->currentText(), u"EUR");
    EXPECT_EQ(f.cmbPenznem->count(), 3);
    EXPECT_EQ(f.cmbAutopartner->currentText(), u"Kérdezendő");
    EXPECT_EQ(f.medPeldany->text().trimmed(), u"2");
    EXPECT_FALSE(f.medToviNaplo->isEnabled());
    EXPECT_EQ(f.dteNyitasKelte->Value(), Today());
    // The proposed date goes into the record in memory at once, while the table's column stays
    // empty. That is why cancelling has to restore the record.
    EXPECT_EQ(PnzBeall.nyitdatum, DateToDigits(Today()));
    EXPECT_EQ(HelpContext(f.bbnOk), 3500);
    // Leaving without saving gives the record back as the table holds it.
    f.bbnMegse->click();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(PnzBeall.nyitdatum.trimmed(), QString());
    EXPECT_EQ(Row(QStringLiteral("trim(nyitdatum)")), QString());
}

TEST_F(SettingsForm, OkStoresEveryFieldAndWithAnEmptyCashBookTheNextNumbersAreAlsoTheFirst)
{
    TfrmBeallKep& f = Open();
    // Keys sent to a disabled box would be lost, and the test would fail later with a less clear
    // result.
    ASSERT_TRUE(f.medKovKiadas->isEnabled());
    Type(f.medCegnev, QStringLiteral("Próba Bt"));
    Type(f.medCegCim, QStringLiteral("Fő utca 1."));
    Type(f.medKovKiadas, QStringLiteral("300000"));
    Type(f.medKovBevetel, QStringLiteral("400000"));
    // Zero copies is not kept: the row and the record both hold 1 afterwards.
    Type(f.medPeldany, QStringLiteral("0"));
    Type(f.medBizPerLap, QStringLiteral("4"));
    f.dteNyitasKelte->SetValue(EncodeDate(2024, 3, 15));
    f.chbEibsz->setChecked(false);
    // The currency is stored by its text, so index 2 becomes USD, but the partner choice below is
    // stored by its position, so index 2 becomes 2.
    f.cmbPenznem->setCurrentIndex(2);
    f.cmbAutopartner->setCurrentIndex(2);
    f.medPeldany->setFocus();
    // Page Down pressed in an edit box saves and closes just as the OK button does.
    QTest::keyClick(f.medPeldany, Qt::Key_PageDown);
    EXPECT_TRUE(Closed()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Row(QStringLiteral("cegnev, cegcim, kovki, kovbe, elsoki, elsobe, peldany, bizperlap, nyitdatum, "
                                 "ebizszam, penznem, autopartner")),
              QStringLiteral("Próba Bt\tFő utca 1.\t300000\t400000\t300000\t400000\t1\t4\t20240315\tN\tUSD\t2"));
    EXPECT_EQ(PnzBeall.peldany, 1);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
}

TEST_F(SettingsForm, WithVouchersTheNumbersCannotBeChangedAndWhatAnotherCopySavedStays)
{
    Insert(QStringLiteral("200000"), kIncomeKind);
    TfrmBeallKep& f = Open();
    EXPECT_FALSE(f.medKovKiadas->isEnabled());
    EXPECT_FALSE(f.medKovBevetel->isEnabled());
    // Another copy stores a voucher and its next number meanwhile.
    m_db.exec(QStringLiteral("update pnzbeall set kovbe=200002"));
    Type(f.medCegnev, QStringLiteral("Új név"));
    f.bbnOk->click();
    EXPECT_TRUE(Closed()) << Shown().join(u'\n').toStdString();
    // The form opened before the next income number moved to 200002. Saving the name must not
    // write back the older number from the disabled box.
    EXPECT_EQ(Row(QStringLiteral("cegnev, kovki, kovbe, elsoki, elsobe")),
              QStringLiteral("Új név\t100000\t200002\t100000\t200000"));
}

TEST_F(SettingsForm, InServiceModeTheFirstNumbersComeFromTheLowestStoredOnes)
{
    Insert(QStringLiteral("200007"), kIncomeKind);
    // Read as text, 2000010 would sort before 200007, because 1 comes before 7 in the sixth place.
    // The expected first number 200007 therefore proves a comparison by value, and x12, which is
    // no number, must not count.
    Insert(QStringLiteral("2000010"), kIncomeKind);
    Insert(QStringLiteral("x12"), kIncomeKind);
    // Vouchers exist, so the number boxes would be disabled without service mode.
    ServiceMode = true;
    TfrmBeallKep& f = Open();
    ASSERT_TRUE(f.medKovBevetel->isEnabled());
    // One above the highest stored number 2000010, the smallest value that can be accepted.
    Type(f.medKovBevetel, QStringLiteral("2000011"));
    Type(f.medKovKiadas, QStringLiteral("500000"));
    f.bbnOk->click();
    EXPECT_TRUE(Closed()) << Shown().join(u'\n').toStdString();
    // No expense yet: its first number is the new next one.
    EXPECT_EQ(Row(QStringLiteral("kovki, kovbe, elsoki, elsobe")), QStringLiteral("500000\t2000011\t500000\t200007"));
}

TEST_F(SettingsForm, InvalidNumbersAreRefusedWithTheirMessageAndNothingIsStored)
{
    Insert(QStringLiteral("200009"), kIncomeKind);
    // The leading zeros separate the two ways to compare: as text 540 would pass 000589, by value
    // it is lower. The message repeats the number with its zeros, as stored.
    Insert(QStringLiteral("000589"), kExpenseKind);
    // A next number not above the stored ones: why, and the number it must pass.
    auto taken = [](const QString& kind, const QString& number) {
        return QStringLiteral("HIBA!|Érvénytelen bizonylatszám!\nA következő %1 bizonylatszám nagyobb legyen a "
                              "legnagyobb rögzített %1 bizonylatszámnál (%2).")
            .arg(kind, number);
    };
    const QString kIncomeTaken = taken(QStringLiteral("bevételi"), QStringLiteral("200009"));
    ServiceMode = true;
    const QString before = Row(QStringLiteral("*"));
    // The box is given by its object name, since each round opens a new form and has to find the
    // widget again.
    struct Case {
        const char* box;
        QString text;
        QString message;
    };
    // 200008 lies below the highest income number and 200009 equals it; both are refused, so the
    // next number must be truly greater. The empty texts test the boxes that may not be left
    // blank.
    const Case cases[] = {
        {"medKovKiadas", QString(), QStringLiteral("HIBA!|Érvénytelen bizonylatszám!")},
        {"medKovBevetel", QStringLiteral("200008"), kIncomeTaken},
        {"medKovBevetel", QStringLiteral("200009"), kIncomeTaken},
        {"medKovKiadas", QStringLiteral("540"), taken(QStringLiteral("kiadási"), QStringLiteral("000589"))},
        {"medBizPerLap", QString(), QStringLiteral("HIBA!|Érvénytelen számérték!")},
        {"medPeldany", QString(), QStringLiteral("HIBA!|Érvénytelen számérték!")},
        {"medUresElotte", QString(), QStringLiteral("HIBA!|Érvénytelen számérték!")},
        {"medUresUtana", QString(), QStringLiteral("HIBA!|Érvénytelen számérték!")},
    };
    for (const Case& c : cases) {
        TfrmBeallKep& f = Open();
        // A valid change goes along with the wrong one, so a save of only part of the fields would
        // show up in the row or in the record.
        Type(f.medCegnev, QStringLiteral("Nem mentett"));
        auto* box = f.findChild<QLineEdit*>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        Type(box, c.text);
        // The messages of all rounds pile up in m_dialogs, so each round counts from where it
        // began.
        const size_t shown = m_dialogs.shown().size();
        f.bbnOk->click();
        // The lines below still use the form, so a form that closed in spite of the error has to
        // end the test here.
        ASSERT_FALSE(m_form.isNull()) << c.box;
        ASSERT_EQ(m_dialogs.shown().size(), shown + 1) << c.box;
        EXPECT_EQ(Shown().constLast(), c.message) << c.box;
        EXPECT_EQ(QApplication::focusWidget(), box) << c.box;
        EXPECT_EQ(Row(QStringLiteral("*")), before) << c.box;
        EXPECT_EQ(PnzBeall.cegnev.trimmed(), QString()) << c.box;
        f.bbnMegse->click();
        ASSERT_TRUE(Closed());
    }
}

TEST_F(SettingsForm, TheNumberBoxesShowTheTableAndANumberLeftAsShownStaysAsTheTableHoldsIt)
{
    Insert(QStringLiteral("200000"), kIncomeKind);
    ServiceMode = true;
    // Another copy stored a voucher after this one read its settings.
    Insert(QStringLiteral("200001"), kIncomeKind);
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200002"));
    // The record in memory is behind on purpose: the box showing 200002 below can then have its
    // number only from the table.
    ASSERT_EQ(PnzBeall.kovbe, 200000);
    TfrmBeallKep& f = Open();
    EXPECT_EQ(f.medKovBevetel->text().trimmed(), QStringLiteral("200002"));
    EXPECT_EQ(f.medKovKiadas->text().trimmed(), QStringLiteral("100000"));
    // And two more while the form is open.
    Insert(QStringLiteral("200002"), kIncomeKind);
    Insert(QStringLiteral("200003"), kIncomeKind);
    m_db.exec(QStringLiteral("update pnzbeall set kovbe = 200004"));
    Type(f.medCegnev, QStringLiteral("Új név"));
    Type(f.medKovKiadas, QStringLiteral("100500"));
    // The income box still shows 200002, which by now is a used number below the stored 200003.
    // Since it was not edited, it is neither refused nor written, and the table keeps 200004. The
    // edited expense number is stored.
    f.bbnOk->click();
    EXPECT_TRUE(Closed()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Row(QStringLiteral("cegnev, kovki, kovbe")), QStringLiteral("Új név\t100500\t200004"));
    EXPECT_EQ(PnzBeall.kovbe, 200004);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
}

TEST_F(SettingsForm, AnOpeningBalanceItsColumnCannotHoldIsRefusedNamingTheField)
{
    const QString before = Row(QStringLiteral("*"));
    TfrmBeallKep& f = Open();
    // Seventeen digits, where the column takes twelve before the decimal point.
    Type(f.cedNyitasOsszege, QStringLiteral("99999999999999999"));
    f.bbnOk->click();
    ASSERT_FALSE(m_form.isNull());
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("HIBA!|A(z) \"Nyitás öszzege\" mező értéke nem tárolható: "
                                                  "-999999999999.99 és 999999999999.99 közötti szám lehet!")});
    EXPECT_EQ(QApplication::focusWidget(), f.cedNyitasOsszege);
    EXPECT_EQ(Row(QStringLiteral("*")), before);
    // The most the column holds is stored.
    Type(f.cedNyitasOsszege, QStringLiteral("999999999999.99"));
    f.bbnOk->click();
    EXPECT_TRUE(Closed()) << Shown().join(u'\n').toStdString();
    EXPECT_EQ(Row(QStringLiteral("nyitosszeg")), QStringLiteral("999999999999.99"));
    // Still only the refusal from before: the largest value went through without a message.
    EXPECT_EQ(Shown().size(), 1);
}

TEST_F(SettingsForm, AFailedSaveIsToldOnlyOnceTheTablesAreUnlocked)
{
    // The trigger lets the row be read and locked but makes every update of it fail, so the error
    // comes in the middle of saving.
    m_db.execAsAdmin(QStringLiteral("DELIMITER //\ncreate trigger beall_probe before update on pnzbeall for each row "
                             "begin signal sqlstate '45000' set message_text = 'probe'; end//\nDELIMITER ;\n"));
    // A box that stands while these tables are locked would hold up the other stations until the
    // operator answers it.
    BoxesWithTablesReadable boxes(m_db.name(), {QStringLiteral("penztar"), QStringLiteral("pnzbeall")});
    TfrmBeallKep& f = Open();
    Type(f.medCegnev, QStringLiteral("Új név"));
    f.bbnOk->click();
    EXPECT_EQ(boxes.shown(),
              QStringList{QStringLiteral("HIBA!|Nem lehet írni a \"%1: pnzbeall\" táblába.").arg(m_db.name())});
    EXPECT_EQ(Row(QStringLiteral("trim(cegnev)")), QString());
    // The form stays with what was typed; once the row can be written, OK stores it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(m_form.isNull());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.medCegnev->text().trimmed(), QStringLiteral("Új név"));
    m_db.execAsAdmin(QStringLiteral("drop trigger beall_probe"));
    f.bbnOk->click();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Row(QStringLiteral("trim(cegnev)")), QStringLiteral("Új név"));
}

TEST_F(SettingsForm, AnImpossibleOrPartialOpeningDateIsRefusedAndNothingIsStored)
{
    const QString before = Row(QStringLiteral("*"));
    // The first date is complete but does not exist, the second stops after the month.
    for (const char* text : {"2026.02.30", "2026.1"}) {
        SCOPED_TRACE(text);
        TfrmBeallKep& f = Open();
        Type(f.medCegnev, QStringLiteral("Nem mentett"));
        // Set as raw text, because a date value could express neither of the two.
        f.dteNyitasKelte->SetText(QString::fromLatin1(text));
        const size_t shown = m_dialogs.shown().size();
        f.bbnOk->click();
        ASSERT_FALSE(m_form.isNull());
        ASSERT_EQ(m_dialogs.shown().size(), shown + 1);
        EXPECT_EQ(Shown().constLast(), QStringLiteral("HIBA!|Érvénytelen dátum!"));
        EXPECT_EQ(Row(QStringLiteral("*")), before);
        EXPECT_EQ(PnzBeall.cegnev.trimmed(), QString());
        f.bbnMegse->click();
        ASSERT_TRUE(Closed());
    }
}

TEST_F(SettingsForm, WithoutTheCurrencyFileTheFormOpensAndTheCurrencyStays)
{
    // SetUp wrote the file, so it is removed before the form opens and reads it.
    QFile::remove(ProgramDir + QStringLiteral("Penzek.ini"));
    TfrmBeallKep& f = Open();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Shown().at(0).endsWith(QStringLiteral("A fájl nem olvasható: ") + ProgramDir + QStringLiteral("Penzek.ini.")))
        << Shown().at(0).toStdString();
    EXPECT_EQ(f.cmbPenznem->count(), 0);
    f.bbnOk->click();
    // The empty list offers no currency to save, so the stored one must survive and not be
    // overwritten with a blank.
    EXPECT_EQ(Row(QStringLiteral("penznem")), u"HUF");
}

TEST_F(SettingsForm, ThePrinterSetUpRunsTheDesignerWithItsArgumentsAndWaits)
{
    const QString record = ProgramDir + QStringLiteral("arguments.txt");
    // A small script takes the designer's place and writes each argument it gets on a line of its
    // own into the record file.
    WriteFileBytes(ProgramDir + QStringLiteral("lapterv"),
                   QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(ProgramDir + QStringLiteral("lapterv"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TfrmBeallKep& f = Open();
    f.BitBtn1->click();
    // Waited for: the designer has ended when the click returns.
    EXPECT_EQ(ReadFileBytes(record), (QStringLiteral("PRINTERSETUP\n") + WorkDir + u'\n').toUtf8());
}

TEST_F(SettingsForm, TheServerSettingsDialogCancelledChangesNothingAndRestartsNothing)
{
    TfrmBeallKep& f = Open();
    const QByteArray ini = ReadFileBytes(ProgramDir + QStringLiteral("KARVO.INI"));
    QString seen;
    // Prepared before the click, because the dialog holds up the click until it is closed.
    WhenModal([&seen](QWidget* modal) {
        seen = modal->windowTitle();
        // Locked: the user and password in force are not given.
        modal->findChild<QPushButton*>(QStringLiteral("BtnCANCEL"))->click();
    });
    f.bbnSql->click();
    EXPECT_EQ(seen, u"SQL beállítás");
    EXPECT_FALSE(TerminateRequested());
    EXPECT_FALSE(m_form.isNull());
    EXPECT_EQ(ReadFileBytes(ProgramDir + QStringLiteral("KARVO.INI")), ini);
}

TEST_F(SettingsForm, TheStyleDialogOpensAsAWorkWindowWithoutItsPrinterButtonAndTheFormIsMaximisedAgain)
{
    TfrmBeallKep& f = Open();
    QPointer<TSetup1> seen;
    // The click below returns only after the style form has closed, so the checks on the open form
    // have to run from a timer meanwhile.
    QTimer::singleShot(0, [&] {
        for (QMdiSubWindow* window : m_area.subWindowList())
            if (auto* style = dynamic_cast<TSetup1*>(window->widget()))
                seen = style;
        ASSERT_FALSE(seen.isNull());
        EXPECT_EQ(m_area.activeSubWindow()->widget(), seen.data());
        EXPECT_FALSE(seen->ButtonNyomtBeall->isVisible());
        EXPECT_FALSE(seen->parentWidget()->isMaximized());
        // The settings form cannot be used while the style form is open, although both are windows
        // of the same area.
        EXPECT_FALSE(f.isEnabled());
        seen->BtnCancel->click();
    });
    f.bbnStilus->click();
    EXPECT_TRUE(seen.isNull());
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(f.parentWidget()->isMaximized());
}

// Names the focused widget for the failure messages, also when nothing has the focus.
QString FocusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none");
}

// The button that starts the printer set-up has the keyboard again when the
// designer ends (the window is minimised and restored meanwhile).
TEST_F(SettingsForm, ThePrinterSetUpGivesTheKeyboardBackToItsButton)
{
    WriteFileBytes(ProgramDir + QStringLiteral("lapterv"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(ProgramDir + QStringLiteral("lapterv"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TfrmBeallKep& f = Open();
    // Without an active window no widget has the focus, and the checks below could not succeed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_area));
    f.BitBtn1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.BitBtn1; }, 60000));
    QTest::keyClick(f.BitBtn1, Qt::Key_Space);
    // Activation and focus return through window events after the key press, so both are waited
    // for together.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == &m_area && QApplication::focusWidget() == f.BitBtn1; }, 10000))
        << FocusName().toStdString();
}

// The button that opened the style form (a work window of its own) has the
// keyboard again when the form closes.
TEST_F(SettingsForm, TheStyleFormGivesTheKeyboardBackToItsButton)
{
    TfrmBeallKep& f = Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_area));
    QTimer::singleShot(0, [&] {
        for (QMdiSubWindow* window : m_area.subWindowList())
            if (auto* style = dynamic_cast<TSetup1*>(window->widget())) {
                // Moves the focus into the style form first, so that finding it on the old button
                // afterwards shows a real return.
                style->BtnCancel->setFocus();
                style->BtnCancel->click();
            }
    });
    f.bbnStilus->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.bbnStilus; }, 60000));
    QTest::keyClick(f.bbnStilus, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.bbnStilus; }, 10000))
        << FocusName().toStdString();
}

} // namespace
} // namespace karvo::test
