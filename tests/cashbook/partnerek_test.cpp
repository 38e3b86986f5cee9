/*
 * Drives the partner list form through key presses, clicks and typed text against a test database,
 * then compares the stored rows and the message boxes shown with what is expected. PartnerForm
 * holds what the tests share: a database, a company opened on it, a recorder for the boxes, and
 * the forms. A command that opens an edit or a dialog does not return until that is finished, so a
 * test queues its steps on a zero timer first and gives the command afterwards. PartnerTakeover
 * adds a small shell script that plays the export program and the CSV rows it hands over. Rows are
 * written and read with plain SQL beside the form, so a result does not rest on what the form
 * itself displays.
 */
#include "cashbook/bizbe.h"
#include "cashbook/codelists.h"
#include "cashbook/kereses.h"
#include "cashbook/partnercode.h"
#include "cashbook/partnerek.h"
#include "dbaccess/unisqltable.h"
#include "platform/codec1250.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "tests/cashbook/company_helper.h"
#include "tests/cashbook/tablelock_helper.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one. In karvo::test it would not be found, and a failed comparison would
// not print the text readably.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace karvo::test {
namespace {

// Gives an empty array for a file that cannot be opened, so a list that was not written fails the
// content checks instead of stopping the test.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is opened without text translation, so the "\r\n" line ends arrive as they are on
    // disk.
    return file.readAll();
}

TEST(CodeLists, AStoredCodeShowsTheLineOfThatCodeElseTheLastBeginningWithIt)
{
    const QStringList countries = DefaultCodeList(kCountryListFile);
    ASSERT_EQ(countries.size(), 42);
    struct Case {
        QString value;
        QString line;
    };
    // RO and H have a line of their own. IR and US have none, so the line that begins with them is
    // taken: IRL and USA. XX begins no line, and an empty code does not match just any line,
    // although every text begins with it.
    for (const Case& c : {Case{QStringLiteral("RO"), QStringLiteral("RO   Románia")},
                          Case{QStringLiteral("IR"), QStringLiteral("IRL  Irország")},
                          Case{QStringLiteral("H"), QStringLiteral("H    Magyerország")},
                          Case{QStringLiteral("US"), QStringLiteral("USA  USA")},
                          Case{QStringLiteral("XX"), QString()},
                          Case{QString(), QString()}}) {
        const int index = CodeListLineFor(countries, c.value);
        // A negative index means no line was found, and at() must not be called with it; it is
        // turned into the empty text the case expects.
        EXPECT_EQ(index < 0 ? QString() : countries.at(index), c.line) << c.value.toStdString();
    }
    // An empty code shows the empty line where the list has one.
    const QStringList kinds{QStringLiteral("V   Vevő"), QStringLiteral("S   Szállító"), QString()};
    EXPECT_EQ(CodeListLineFor(kinds, QString()), 2);
    EXPECT_EQ(CodeListLineFor(kinds, QStringLiteral("S")), 1);
    // The second argument is the width of the code. IRL cut to two characters is IR, which is why
    // a stored IR has to be matched by its beginning. A code shorter than the width loses its
    // padding, so "A " becomes "A".
    EXPECT_EQ(CodeOfLine(QStringLiteral("IRL  Irország"), 2), QStringLiteral("IR"));
    EXPECT_EQ(CodeOfLine(QStringLiteral("A    Ausztria"), 2), QStringLiteral("A"));
    EXPECT_EQ(CodeOfLine(QStringLiteral("HUF"), 3), QStringLiteral("HUF"));
}

class PartnerForm : public ::testing::Test {
protected:
    // The company is opened on this test's own database, so it can only be made once m_db exists.
    void SetUp() override { m_company = std::make_unique<CompanyScope>(m_db.name()); }
    // The forms go before the company, because they work on its database connection. The suite
    // path is cleared so that a program set by one test is not offered by the form of the next.
    void TearDown() override
    {
        delete m_form.data();
        delete m_voucher.data();
        delete frmKeres;
        SuiteProgramPath.clear();
        m_company.reset();
    }

    // Replaces m_form without deleting the form it held. A test that opens the form repeatedly
    // deletes the old one first; TearDown only deletes the last.
    TFormPartnerek& Open()
    {
        m_form = new TFormPartnerek;
        m_form->resize(900, 600);
        m_form->show();
        // Focus and key handling depend on the active window, so the form is made active before
        // keys are sent to it.
        QApplication::setActiveWindow(m_form);
        m_form->OpenTable();
        return *m_form;
    }

    // Stores a row behind the form's back: an open form does not show it until its table is read
    // again. The optional third text goes into VAROS.
    void AddPartner(const QString& code, const QString& name, const QString& extra = {})
    {
        m_db.exec(QStringLiteral("insert into partner (PAZON, PNEV1, ORSZAG, ALLAPOT, VAROS) values ('%1', '%2', "
                                 "'H', 'E', '%3')")
                      .arg(code, name, extra));
    }
    // Gives the rows in code order, columns parted by tabs and each row ended by a newline. An
    // empty table gives an empty text.
    QString Partners(const QString& columns = QStringLiteral("PAZON, PNEV1"))
    {
        return m_db.exec(QStringLiteral("select %1 from partner order by PAZON").arg(columns));
    }

    // Runs `inside` once the edit panel waits, then drops the edit when it is
    // still open, so a refused edit never leaves the test waiting.
    void WhileEditing(QPushButton* command, const std::function<void(TFormPartnerek&)>& inside)
    {
        // The lambda keeps a guarded pointer of its own, since the form may be gone by the time
        // the timer fires.
        QPointer<TFormPartnerek> form = m_form;
        // Must be queued before the click: click() returns only when the edit has ended, and the
        // timer fires in the event loop that runs meanwhile.
        QTimer::singleShot(0, [form, inside] {
            if (!form)
                return;
            inside(*form);
            // The form is tested again because `inside` may have deleted it. An enabled cancel
            // button means that the edit is still open, as after a refusal; once an edit was
            // stored there is nothing to drop.
            if (form && form->BtnCancel2->isEnabled())
                form->BtnCancel2->click();
        });
        command->click();
    }
    // Sends real keys instead of setting the text, so the edit's limits and its handlers for typed
    // input take part. With an empty text only the Backspace is sent.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Typing starts at the first position, wherever the Backspace left the cursor.
        edit->setCursorPosition(0);
        TypeText(edit, text);
    }
    // Each box becomes "caption|text", so one comparison covers both its title and its message,
    // and a list also fixes the number and order of the boxes.
    static QStringList Shown(const ScriptedDialogs& dialogs)
    {
        QStringList lines;
        for (const MessageBoxRequest& r : dialogs.shown())
            lines << r.caption + u'|' + r.text;
        return lines;
    }
    // Reads the fixture's recorder. Boxes shown while a test has a ScriptedDialogs of its own are
    // found in that one and have to be read with the static overload.
    QStringList Shown() const { return Shown(m_dialogs); }
    static TUniSQLTable& Table(TFormPartnerek& f) { return *f.Table1; }

    // Members are destroyed in reverse order, so the preparation and the database outlast the
    // company and the dialog recorder.
    FormPrepScope m_prep;
    TestDatabase m_db;
    std::unique_ptr<CompanyScope> m_company;
    ScriptedDialogs m_dialogs;
    // Becomes null when the form is deleted, so a test may delete the form itself and TearDown
    // then deletes nothing.
    QPointer<TFormPartnerek> m_form;
    QPointer<TfrmBizbe> m_voucher;
};

TEST_F(PartnerForm, MissingCodeListsAreWrittenWithTheirDefaultsInCodePage1250)
{
    // Written before the form opens, because opening it fills in the lists that are missing. Its
    // single line is also why DBComboBox4 holds one entry below.
    WriteFileBytes(ProgramDir + QStringLiteral("Nyelvek.ini"), ToCp1250(QStringLiteral("XX   Saját\r\n")));
    TFormPartnerek& f = Open();
    EXPECT_TRUE(FileBytes(ProgramDir + QStringLiteral("Fizmod.ini"))
                    .startsWith(ToCp1250(QStringLiteral("01  Átutalás\r\n02  Posta\r\n"))));
    // The literal is split after \xe9 because b is a hex digit too and would be read as part of
    // the escape. The byte is é in code page 1250.
    EXPECT_TRUE(FileBytes(ProgramDir + QStringLiteral("Fizmod.ini")).endsWith(QByteArrayLiteral("\r\n99  Egy\xe9" "b\r\n")));
    EXPECT_TRUE(FileBytes(ProgramDir + QStringLiteral("Orszagok.ini"))
                    .startsWith(ToCp1250(QStringLiteral("AL   Albánia\r\nA    Ausztria\r\n"))));
    EXPECT_TRUE(FileBytes(ProgramDir + QStringLiteral("Penzek.ini")).startsWith(QByteArrayLiteral("ATS\r\nBFR\r\n")));
    // A file that exists is the operator's: kept and loaded as it is.
    EXPECT_EQ(FileBytes(ProgramDir + QStringLiteral("Nyelvek.ini")), ToCp1250(QStringLiteral("XX   Saját\r\n")));
    EXPECT_EQ(f.DBComboBox4->count(), 1);
    EXPECT_EQ(f.DBComboBox3->count(), 42);
    EXPECT_EQ(f.DBComboBox1->count(), 10);
    EXPECT_EQ(f.DBComboBox2->count(), 15);
}

TEST_F(PartnerForm, ProposedCodesFollowTheHighestNumberWhateverItsWidth)
{
    TUniSQLDatabase& db = m_company->module().dbLodrim;
    // An empty table starts at 00000100, not at 1: the last two digits number the variants of a
    // partner, so new partners go up by whole hundreds.
    EXPECT_EQ(NextPartnerCode(db), QStringLiteral("00000100"));
    AddPartner(QStringLiteral("00000305"), QStringLiteral("Egy"));
    // 305 lies in the hundred of 300, so the next free hundred is 400, not 306 or 405.
    EXPECT_EQ(NextPartnerCode(db), QStringLiteral("00000400"));
    // A short code sorts above the others as text but not as a number; a
    // code that is no number takes no part.
    AddPartner(QStringLiteral("99"), QStringLiteral("Rövid"));
    AddPartner(QStringLiteral("ABC"), QStringLiteral("Betűs"));
    EXPECT_EQ(NextPartnerCode(db), QStringLiteral("00000400"));
    // A variant stays in the hundred of its partner: the highest code there is 305, so 306
    // follows.
    EXPECT_EQ(NextVariantCode(db, QStringLiteral("00000305")), QStringLiteral("00000306"));
    // No code lies between 700 and 799, so the highest one below the end of that hundred is taken,
    // 305, and the result falls outside the hundred asked for.
    EXPECT_EQ(NextVariantCode(db, QStringLiteral("00000700")), QStringLiteral("00000306"))
        << "below 00000799 the highest is 00000305";
}

TEST_F(PartnerForm, InsertProposesTheNextCodeAndStoresThePartnerWithItsDefaults)
{
    TFormPartnerek& f = Open();
    // The asterisk in a title marks the column the list is sorted by.
    EXPECT_EQ(f.DBGrid1->gridModel().Columns().at(0).title, QStringLiteral("Kódszám*"));
    QString proposed;
    f.DBGrid1->setFocus();
    QPointer<TFormPartnerek> form = m_form;
    // Queued ahead of the Insert key, which holds the test until the edit is closed. That wait
    // also lets the lambda write to `proposed` by reference.
    QTimer::singleShot(0, [&, form] {
        proposed = form->DBEdit1->displayText();
        EXPECT_FALSE(form->DBGrid1->isEnabled());
        EXPECT_TRUE(form->DBEdit2->isEnabled());
        Retype(form->DBEdit2, QStringLiteral("Alfa Kft"));
        form->DBEdit11->setFocus();
        TypeText(form->DBEdit11, QStringLiteral("Győr"));
        form->BtnOK2->click();
    });
    QTest::keyClick(f.DBGrid1, Qt::Key_Insert);
    // The stored 00000100 is displayed with a dash before its two variant digits.
    EXPECT_EQ(proposed, QStringLiteral("000001-00"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Only the name and the city were typed; the code, the country, the language, the currency,
    // both flags and the two dates come from the form. The code is stored without its dash.
    EXPECT_EQ(Partners(QStringLiteral("PAZON, PNEV1, VAROS, ORSZAG, NYELV, AMENTES, ALLAPOT, PENZNEM, FELDAT, MODDAT")),
              QStringLiteral("00000100\tAlfa Kft\tGyőr\tH\tHU\tN\tE\tHUF\t%1\t%1\n").arg(today));
    EXPECT_TRUE(f.DBGrid1->isEnabled());
    EXPECT_FALSE(f.DBEdit2->isEnabled());
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
    // The next one follows the stored one.
    AddPartner(QStringLiteral("00000305"), QStringLiteral("Béta"));
    // Only looks at the proposal; WhileEditing then cancels, so no row is stored. After 305 the
    // next hundred is 400, displayed as 000004-00.
    WhileEditing(f.BitBtnInsert, [&](TFormPartnerek& g) { proposed = g.DBEdit1->displayText(); });
    EXPECT_EQ(proposed, QStringLiteral("000004-00"));
}

TEST_F(PartnerForm, BadInputIsRefusedWithItsMessageAndNothingIsStored)
{
    AddPartner(QStringLiteral("00000100"), QStringLiteral("Meglévő"));
    struct Case {
        QString code;
        QString name;
        QString message;
    };
    // Each case has one thing wrong, so the message shows which check refused it. A name that
    // begins with a blank or a minus sign gets the same message as an empty one.
    for (const Case& c : {Case{QStringLiteral("00000100"), QStringLiteral("Új"), QStringLiteral("HIBA!|Már van ilyen kódszámú Partner!")},
                          Case{QString(), QStringLiteral("Új"), QStringLiteral("HIBA!|A partnerkódot kötelező megadni!")},
                          Case{QStringLiteral("00000200"), QString(), QStringLiteral("HIBA!|Partner név 1. sora nem lehet üres!")},
                          Case{QStringLiteral("00000200"), QStringLiteral(" Blank"), QStringLiteral("HIBA!|Partner név 1. sora nem lehet üres!")},
                          Case{QStringLiteral("00000200"), QStringLiteral("-mínusz"), QStringLiteral("HIBA!|Partner név 1. sora nem lehet üres!")}}) {
        // A recorder for each case, so that a box from an earlier case is not counted again.
        ScriptedDialogs dialogs;
        TFormPartnerek& f = Open();
        bool stillEditing = false;
        WhileEditing(f.BitBtnInsert, [&](TFormPartnerek& g) {
            Retype(g.DBEdit1, c.code);
            // An insert starts with a proposed code in this edit, so it is emptied outright;
            // otherwise the case could store a partner under the proposal.
            if (c.code.isEmpty())
                g.DBEdit1->clear();
            Retype(g.DBEdit2, c.name);
            if (c.name.isEmpty())
                g.DBEdit2->clear();
            g.BtnOK2->click();
            // Read before WhileEditing cancels, since the button is disabled after that in any
            // case.
            stillEditing = g.BtnOK2->isEnabled();
        });
        EXPECT_TRUE(stillEditing) << c.message.toStdString();
        EXPECT_EQ(Shown(dialogs), QStringList{c.message});
        EXPECT_EQ(Partners(), QStringLiteral("00000100\tMeglévő\n")) << c.message.toStdString();
        delete m_form.data();
    }
}

TEST_F(PartnerForm, APaymentTermItsColumnCannotHoldIsRefusedNamingTheField)
{
    struct Case {
        QString typed;
        QString partners;
        QStringList shown;
    };
    const QStringList refused{QStringLiteral("HIBA!|A(z) \"Fiz.hatidő\" mező értéke nem tárolható: -32768 és 32767 "
                                             "közötti egész szám lehet!")};
    // The accepted value comes last because it leaves a row behind, while the refused ones expect
    // an empty table. All three values have five digits, so only the range can tell them apart:
    // 32767 is the largest a signed 16-bit column holds, and 40000 is already too much.
    for (const Case& c : {Case{QStringLiteral("99999"), QString(), refused},
                          Case{QStringLiteral("40000"), QString(), refused},
                          Case{QStringLiteral("32767"), QStringLiteral("Alfa\t32767\n"), {}}}) {
        ScriptedDialogs dialogs;
        TFormPartnerek& f = Open();
        bool stillEditing = false;
        WhileEditing(f.BitBtnInsert, [&](TFormPartnerek& g) {
            Retype(g.DBEdit2, QStringLiteral("Alfa"));
            Retype(g.DBEdit9, c.typed);
            g.BtnOK2->click();
            stillEditing = g.BtnOK2->isEnabled();
        });
        // Only a refused edit stays open; an accepted one has closed by itself.
        if (!c.shown.isEmpty())
            EXPECT_TRUE(stillEditing) << c.typed.toStdString();
        EXPECT_EQ(Shown(dialogs), c.shown) << c.typed.toStdString();
        EXPECT_EQ(Partners(QStringLiteral("PNEV1, HATIDO")), c.partners) << c.typed.toStdString();
        delete m_form.data();
    }
}

TEST_F(PartnerForm, TheEditsBoxesNeverWaitWhileThePartnerTableIsLocked)
{
    AddPartner(QStringLiteral("00000100"), QStringLiteral("Meglévő"));
    // Set up before the form opens, so it receives the boxes in place of m_dialogs. A code already
    // in use is typed below because that refusal depends on the rows of the very table being
    // watched.
    BoxesWithTablesReadable boxes(m_db.name(), {QStringLiteral("partner")});
    TFormPartnerek& f = Open();
    WhileEditing(f.BitBtnInsert, [&](TFormPartnerek& g) {
        Retype(g.DBEdit1, QStringLiteral("00000100"));
        Retype(g.DBEdit2, QStringLiteral("Új"));
        g.BtnOK2->click();
    });
    EXPECT_EQ(boxes.shown(), QStringList{QStringLiteral("HIBA!|Már van ilyen kódszámú Partner!")});
    EXPECT_EQ(Partners(), QStringLiteral("00000100\tMeglévő\n"));
}

TEST_F(PartnerForm, EditsTakeTheirColumnsWidthSoALongNameIsCut)
{
    TFormPartnerek& f = Open();
    // The limits follow the columns, and these differ: 40 characters for the first name line but
    // 39 for the second.
    EXPECT_EQ(f.DBEdit2->maxLength(), 40);
    EXPECT_EQ(f.DBEdit3->maxLength(), 39);
    EXPECT_EQ(f.DBEdit11->maxLength(), 35);
    const QString longName = QString(45, u'N');
    WhileEditing(f.BitBtnInsert, [&](TFormPartnerek& g) {
        Retype(g.DBEdit2, longName);
        g.BtnOK2->click();
    });
    // Of the 45 characters typed the edit takes 40, so the row is stored without a refusal and
    // without a message.
    EXPECT_EQ(Partners(), QStringLiteral("00000100\t") + QString(40, u'N') + u'\n');
}

TEST_F(PartnerForm, AVariantTakesTheNextFreeVariantCodeAndCopiesTheOtherColumns)
{
    AddPartner(QStringLiteral("00000400"), QStringLiteral("Alfa"), QStringLiteral("Pécs"));
    AddPartner(QStringLiteral("00000401"), QStringLiteral("01/Alfa"), QStringLiteral("Pécs"));
    // A partner of the next hundred. Taking the highest code of the whole table plus one would
    // give 501 instead of 402.
    AddPartner(QStringLiteral("00000500"), QStringLiteral("Más"));
    TFormPartnerek& f = Open();
    // The variant is made from the current row, so the list is put on 00000400 first.
    Table(f).First();
    WhileEditing(f.BtnValtozat, [](TFormPartnerek& g) { g.BtnOK2->click(); });
    // 400 and 401 are taken, so the variant is 402, and its last two digits also go before the
    // name as "02/". City and country are copied from the original, but ALLAPOT becomes N where
    // the original has E.
    EXPECT_EQ(m_db.exec(QStringLiteral("select PAZON, PNEV1, VAROS, ORSZAG, ALLAPOT from partner where PAZON='00000402'")),
              QStringLiteral("00000402\t02/Alfa\tPécs\tH\tN\n"));
}

TEST_F(PartnerForm, SearchFindsByTheSortColumnAndACodeWithItsDash)
{
    AddPartner(QStringLiteral("00000400"), QStringLiteral("Cézár"));
    AddPartner(QStringLiteral("00000401"), QStringLiteral("Alfa"));
    AddPartner(QStringLiteral("00000500"), QStringLiteral("Béla"));
    TFormPartnerek& f = Open();
    auto search = [&](const QString& text) {
        // The search dialog is modal, so the answer is queued before F7 is pressed. The inner
        // lambda returns nothing because ASSERT_NE needs a void function; a failure there ends
        // only the lambda, not the test.
        QTimer::singleShot(0, [text] {
            auto* dialog = dynamic_cast<TfrmPartnerKeres*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->edtKeres->setText(text);
            dialog->bbnOk->click();
        });
        // The form is made active again for each search, since the dialog of the one before had
        // taken the activation.
        QApplication::setActiveWindow(&f);
        f.DBGrid1->setFocus();
        QTest::keyClick(f.DBGrid1, Qt::Key_F7);
        return Table(f).FieldByName(QStringLiteral("PAZON")).AsString();
    };
    // Starts from the last row, so that finding 00000401 needs a move backwards.
    Table(f).Last();
    EXPECT_EQ(search(QStringLiteral("000004-01")), QStringLiteral("00000401"));
    // No code begins with 0000045, so the search stops at the first one after it, 00000500.
    EXPECT_EQ(search(QStringLiteral("0000045")), QStringLiteral("00000500"));
    EXPECT_EQ(search(QStringLiteral("99")), QStringLiteral("00000500")) << "after every code: the last row";
    // From here on the same key searches by name, where the order is Alfa, Béla, Cézár.
    f.SortBy(1);
    EXPECT_EQ(f.DBGrid1->gridModel().Columns().at(0).title, QStringLiteral("Kódszám"));
    EXPECT_EQ(f.DBGrid1->gridModel().Columns().at(1).title, QStringLiteral("Név1*"));
    // Small letters find Béla as well: the search takes no notice of case.
    EXPECT_EQ(search(QStringLiteral("bé")), QStringLiteral("00000500"));
    EXPECT_EQ(search(QStringLiteral("C")), QStringLiteral("00000400"));
    // A partner another copy stored after the list was read (a voucher's
    // new partner, seconds ago) is found too: the list is read again.
    AddPartner(QStringLiteral("00000600"), QStringLiteral("Dénes"));
    // Puts the list on its second row, away from both partners that are looked for next.
    Table(f).First();
    Table(f).Next();
    EXPECT_EQ(search(QStringLiteral("D")), QStringLiteral("00000600"));
    EXPECT_EQ(search(QStringLiteral("C")), QStringLiteral("00000400"));
}

TEST_F(PartnerForm, DeleteAsksUnderItsOwnCaptionAndAnEmptyTableHasNoData)
{
    TFormPartnerek& f = Open();
    // On an empty table both commands answer with a message and ask nothing, so neither needs a
    // queued answer.
    f.BitBtnDel->click();
    f.BitBtnMod->click();
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("HIBA!|Nincs adat!"), QStringLiteral("HIBA!|Nincs adat!")}));
    AddPartner(QStringLiteral("00000100"), QStringLiteral("Egy"));
    AddPartner(QStringLiteral("00000200"), QStringLiteral("Kettő"));
    // The two rows were stored beside the form, so its table has to be read again before there is
    // anything to delete.
    Table(f).RefreshKeepPosition();
    Table(f).First();
    // The answer is queued before the key is pressed, because the question is asked and answered
    // while the key is handled.
    m_dialogs.queue(NoAnswerButton);
    f.DBGrid1->setFocus();
    QTest::keyClick(f.DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(Partners(), QStringLiteral("00000100\tEgy\n00000200\tKettő\n"));
    m_dialogs.queue(YesButton);
    QTest::keyClick(f.DBGrid1, Qt::Key_Delete);
    EXPECT_EQ(Partners(), QStringLiteral("00000200\tKettő\n"));
    // Two boxes for the empty table and two questions. Index 3 is therefore the question that was
    // answered with yes.
    ASSERT_EQ(m_dialogs.shown().size(), 4u);
    const MessageBoxRequest& question = m_dialogs.shown().at(3);
    EXPECT_EQ(question.caption, QStringLiteral("Törlés"));
    EXPECT_EQ(question.text, QStringLiteral("Törölni akarja ezt az adatot?"));
    // No is the default, so pressing Enter on the question does not delete the row.
    EXPECT_EQ(question.defaultButton, NoAnswerButton);
}

TEST_F(PartnerForm, CodeListsShowTheRowsCodesAndAChoiceStoresItsColumnsWidth)
{
    AddPartner(QStringLiteral("00000100"), QStringLiteral("Egy"));
    m_db.exec(QStringLiteral("update partner set ORSZAG='RO', ALLAPOT='T', JELLEG='S'"));
    TFormPartnerek& f = Open();
    EXPECT_EQ(f.DBComboBox3->currentText(), QStringLiteral("RO   Románia"));
    EXPECT_EQ(f.DBComboBox5->currentText(), QStringLiteral("S   Szállító"));
    EXPECT_EQ(f.lblTiltott->text(), QStringLiteral("Tiltott"));
    WhileEditing(f.BitBtnMod, [](TFormPartnerek& g) {
        g.DBComboBox3->setCurrentIndex(g.DBComboBox3->findText(QStringLiteral("IRL  Irország")));
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand to make the form take over the choice.
        emit g.DBComboBox3->activated(g.DBComboBox3->currentIndex());
        // The partner was stored as T, so this click takes the mark off. The label has to follow
        // at once, before the edit is stored.
        g.chbTiltott->click();
        EXPECT_EQ(g.lblTiltott->text(), QString());
        g.BtnOK2->click();
    });
    // The code of the chosen line is IRL, but the column is two characters wide and stores IR. The
    // list still finds its way back to the IRL line, as the next check shows.
    EXPECT_EQ(Partners(QStringLiteral("ORSZAG, ALLAPOT")), QStringLiteral("IR\tE\n"));
    EXPECT_EQ(f.DBComboBox3->currentText(), QStringLiteral("IRL  Irország"));
}

TEST_F(PartnerForm, F2OnTheVoucherFormChoosesAPartnerAndLeavingWithoutOneKeepsTheText)
{
    AddPartner(QStringLiteral("00000100"), QStringLiteral("Alfa Kft"));
    AddPartner(QStringLiteral("00000200"), QStringLiteral("Béta Bt"));
    m_voucher = new TfrmBizbe;
    m_voucher->show();
    QApplication::setActiveWindow(m_voucher);
    m_voucher->StartNew();
    m_voucher->edtPartner->setFocus();
    TypeText(m_voucher->edtPartner->lineEdit(), QStringLiteral("gépelt"));
    // Queues what the user does in the chooser. It has to run before F2 is pressed, since F2
    // returns only when the chooser has closed.
    auto choose = [](bool pick) {
        QTimer::singleShot(0, [pick] {
            TFormPartnerek* chooser = FormPartnerek;
            ASSERT_NE(chooser, nullptr);
            EXPECT_TRUE(chooser->BitBtnOK->isVisible());
            // The choice is emptied when the chooser opens, so leaving with Escape cannot hand
            // over a partner from an earlier choice.
            EXPECT_TRUE(ChosenPartner.PNEV1.isEmpty());
            if (pick) {
                chooser->Table1->Last();
                QApplication::setActiveWindow(chooser);
                chooser->DBGrid1->setFocus();
                QTest::keyClick(chooser->DBGrid1, Qt::Key_Return);
            } else {
                QTest::keyClick(chooser->DBGrid1, Qt::Key_Escape);
            }
        });
    };
    choose(false);
    QTest::keyClick(m_voucher->edtPartner->lineEdit(), Qt::Key_F2);
    // The global pointer is set only while the chooser is open. The lambda above relies on that to
    // reach the form.
    EXPECT_EQ(FormPartnerek, nullptr);
    EXPECT_EQ(m_voucher->edtPartner->currentText(), QStringLiteral("gépelt"));
    choose(true);
    // The chooser had taken the activation, so the voucher form gets it back before the next key.
    QApplication::setActiveWindow(m_voucher);
    m_voucher->edtPartner->setFocus();
    QTest::keyClick(m_voucher->edtPartner->lineEdit(), Qt::Key_F2);
    EXPECT_EQ(m_voucher->edtPartner->currentText(), QStringLiteral("Béta Bt"));
    EXPECT_EQ(ChosenPartner.PAZON, QStringLiteral("00000200"));
}

} // namespace
} // namespace karvo::test

namespace karvo::test {
namespace {

// The suite's export program: started with "PART" in its own folder, it
// leaves the partner file there (a copy of "source.csv" when that exists).
class PartnerTakeover : public PartnerForm {
protected:
    // Adds the program and one partner, Régi, to the base fixture. A test can tell from that row
    // whether the old list was kept or replaced.
    void SetUp() override
    {
        PartnerForm::SetUp();
        ASSERT_TRUE(m_suite.isValid());
        const QString program = m_suite.filePath(QStringLiteral("toviif"));
        // Any argument but PART ends the script with code 3. Its file names are relative, so it
        // works only when started in its own folder. It ends with 0 even when there is nothing to
        // copy, which is how the missing file case comes about.
        WriteFileBytes(program, QByteArrayLiteral("#!/bin/sh\n"
                                                  "[ \"$1\" = PART ] || exit 3\n"
                                                  "[ -f source.csv ] && cp source.csv partner.csv\n"
                                                  "exit 0\n"));
        // A newly written file is not executable, and without this the form could not start the
        // script.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SuiteProgramPath = program;
        AddPartner(QStringLiteral("00000100"), QStringLiteral("Régi"));
    }
    // Sets what the next export will deliver. The text is turned into code page 1250, the encoding
    // the takeover expects.
    void Source(const QString& text)
    {
        WriteFileBytes(m_suite.filePath(QStringLiteral("source.csv")), ToCp1250(text));
    }
    // One line of 26 fields parted by semicolons: texts in quotes, the payment term 8 and the two
    // dates without. Only the code, the name and the city vary.
    static QString Row(const QString& code, const QString& name, const QString& city)
    {
        return QStringLiteral("\"%1\";\"%2\";\"\";\"\";\"OTP\";\"\";\"\";\"\";\"123\";\"9021\";\"H\";\"\";\"%3\";"
                              "\"Fő u. 1\";\"V\";\"01\";8;\"HUF\";\"HU\";\"\";\"N\";\"E\";2004-03-01;2004-03-02;"
                              "\"\";\"\"\r\n")
            .arg(code, name, city);
    }
    bool PartnerFileLeft() const { return QFile::exists(m_suite.filePath(QStringLiteral("partner.csv"))); }

    QTemporaryDir m_suite{QStringLiteral(KARVO_TEST_TMP "/suite-XXXXXX")};
};

TEST_F(PartnerTakeover, TheExportedPartnersReplaceTheListAndTheFileGoes)
{
    // The second name holds a semicolon inside its quotes, which must not be taken for the end of
    // a field.
    Source(Row(QStringLiteral("00000200"), QStringLiteral("Őrség Kft"), QStringLiteral("Győr"))
           + Row(QStringLiteral("00000300"), QStringLiteral("Ürge; és Társa"), QStringLiteral("Pécs")));
    TFormPartnerek& f = Open();
    EXPECT_TRUE(f.mniPatvetel->isVisible());
    f.mniPatvetel->trigger();
    // Régi is gone, so the list is replaced and not added to. The 8 and the date show that the
    // later fields reached their own columns.
    EXPECT_EQ(Partners(QStringLiteral("PAZON, PNEV1, VAROS, HATIDO, FELDAT")),
              QStringLiteral("00000200\tŐrség Kft\tGyőr\t8\t2004-03-01\n"
                             "00000300\tÜrge; és Társa\tPécs\t8\t2004-03-01\n"));
    EXPECT_FALSE(PartnerFileLeft());
    EXPECT_TRUE(Table(f).Active());
    EXPECT_EQ(Table(f).RecordCount(), 2);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(u'\n').toStdString();
}

TEST_F(PartnerTakeover, AMissingFileIsReportedAndAMalformedOneChangesNothing)
{
    TFormPartnerek& f = Open();
    // No source.csv has been written yet, so the program succeeds but leaves no partner file.
    f.mniPatvetel->trigger();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("FIGYELEM!|Csv állomány nem található: ")
                                   + AddTrailingSeparator(m_suite.path()) + QStringLiteral("partner.csv")});
    struct Case {
        const char* what;
        QString text;
    };
    // The short row follows a good one, which must not be stored either. The second case has a
    // name of 60 characters for a column of 40, and the third has a word where the payment term
    // needs a number.
    for (const Case& c : {Case{"a short row", Row(QStringLiteral("00000200"), QStringLiteral("Jó"), QStringLiteral("Győr"))
                                                    + QStringLiteral("\"00000300\";\"Csonka\"\r\n")},
                          Case{"a name too long", Row(QStringLiteral("00000200"), QString(60, u'x'), QStringLiteral("Győr"))},
                          Case{"no number", QStringLiteral("\"00000200\";\"X\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"H\";\"\";"
                                                           "\"\";\"\";\"\";\"\";nyolc;\"HUF\";\"HU\";\"\";\"N\";\"E\";"
                                                           "2004-03-01;2004-03-02;\"\";\"\"\r\n")}}) {
        ScriptedDialogs dialogs;
        Source(c.text);
        f.mniPatvetel->trigger();
        EXPECT_EQ(Partners(), QStringLiteral("00000100\tRégi\n")) << c.what;
        ASSERT_EQ(dialogs.shown().size(), 1u) << c.what;
        EXPECT_EQ(dialogs.shown().at(0).caption, QStringLiteral("HIBA!"));
        EXPECT_TRUE(dialogs.shown().at(0).text.contains(QStringLiteral("a partnerek nem változtak"))) << c.what;
        // The file is deleted only after a successful takeover; after a refusal it stays.
        EXPECT_TRUE(PartnerFileLeft()) << c.what;
        EXPECT_TRUE(Table(f).Active());
    }
}

TEST_F(PartnerTakeover, ARowTheServerRefusesNeverLeavesThePartnersHalfReplaced)
{
    // Another program's trigger refuses one of the partners as it is written.
    m_db.execAsAdmin(QStringLiteral("DELIMITER //\ncreate trigger atvetel_probe before insert on partner for each row "
                             "begin if new.PAZON = '00000300' then signal sqlstate '45000' set message_text = "
                             "'probe'; end if; end//\nDELIMITER ;\n"));
    const QString newList = QStringLiteral("00000200\tŐrség Kft\n00000300\tÜrge Bt\n");
    Source(Row(QStringLiteral("00000200"), QStringLiteral("Őrség Kft"), QStringLiteral("Győr"))
           + Row(QStringLiteral("00000300"), QStringLiteral("Ürge Bt"), QStringLiteral("Pécs")));
    TFormPartnerek& f = Open();
    // A table with transactions: the refusal undoes the whole replacement.
    f.mniPatvetel->trigger();
    EXPECT_EQ(Partners(), QStringLiteral("00000100\tRégi\n"));
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().at(0).startsWith(QStringLiteral("HIBA!|A partnerek átvétele nem sikerült, a partnerek nem "
                                                        "változtak: ")
                                         + AddTrailingSeparator(m_suite.path()) + QStringLiteral("partner.csv\n")))
        << Shown().at(0).toStdString();
    // The server's own message closes the box, so the operator can see why the row was refused.
    EXPECT_TRUE(Shown().at(0).endsWith(QStringLiteral("probe"))) << Shown().at(0).toStdString();
    EXPECT_TRUE(PartnerFileLeft());
    EXPECT_TRUE(Table(f).Active());
    EXPECT_EQ(Table(f).RecordCount(), 1);

    // Without transactions a full copy takes the table's place in one
    // RENAME: the partners are the new ones, all of them (the refusing
    // trigger went with the table it belonged to), and no work table stays.
    m_db.exec(QStringLiteral("alter table partner engine = MyISAM"));
    // The recorder of the fixture already holds the box of the refusal, so this run gets a new one
    // that has to stay empty.
    ScriptedDialogs dialogs;
    f.mniPatvetel->trigger();
    EXPECT_EQ(Partners(), newList);
    EXPECT_TRUE(Shown(dialogs).isEmpty()) << Shown(dialogs).join(u'\n').toStdString();
    EXPECT_FALSE(PartnerFileLeft());
    // The pattern would also catch a work table whose name begins with partner.
    EXPECT_EQ(m_db.exec(QStringLiteral("show tables like 'partner%'")), QStringLiteral("partner\n"));
    // The copy that took the table's place has to keep the engine of the table it replaced.
    EXPECT_EQ(m_db.exec(QStringLiteral("select engine from information_schema.tables where table_schema = "
                                       "database() and table_name = 'partner'")),
              QStringLiteral("MyISAM\n"));
    EXPECT_EQ(Table(f).RecordCount(), 2);
}

TEST_F(PartnerTakeover, AConnectionSendsNoLocalFileUnlessALoadOffersIt)
{
    // The server may ask for any file in reply to any statement; outside the
    // load no file leaves the machine.
    TUniSQLQuery query;
    // Uses the company's own connection, the one whose settings are to be tested, and not the one
    // of m_db.
    query.SetDatabase(&m_company->module().dbLodrim);
    // A temporary table exists only on the connection that made it, so the load below has to use
    // the same one. It leaves nothing behind in the database.
    query.SetSQL({QStringLiteral("create temporary table kiszivargas (sor text)")});
    query.ExecSQL();
    query.SetSQL({QStringLiteral("load data local infile '/etc/hostname' into table kiszivargas")});
    EXPECT_THROW(query.ExecSQL(), DatabaseError);
    TFormPartnerek& f = Open();
    (void)f;
    // The refused load has not harmed the connection: the form still opens on it, and the one
    // partner from SetUp is still there.
    EXPECT_EQ(m_db.exec(QStringLiteral("select count(*) from partner")), QStringLiteral("1\n"));
}

} // namespace
} // namespace karvo::test
