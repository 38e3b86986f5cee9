// A company made by the Windows program keeps code page 1250 bytes: the
// voucher form names the letters that page lacks before they are stored.
#include "cashbook/beallkep.h"
#include "cashbook/bizbe.h"
#include "cashbook/penzdb.h"
#include "dbaccess/sqldriver.h"
#include "dbaccess/unisqltable.h"
#include "tests/cashbook/company_helper.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

namespace karvo::test {

// The typed û and õ exist in Latin-1 but not in code page 1250, where their byte values FB and F5
// mean ű and ő. A latin1 column holding 1250 bytes therefore has no place for them.
TEST(VoucherLetters, ALatin1CompanysVoucherFormNamesTheLettersItCannotStore)
{
    TestDatabase database(QStringLiteral("latin1"), QStringLiteral("latin1_swedish_ci"));
    {
        // The first start makes the tables (latin1, as the database is).
        CompanyScope first(database.name());
    }
    // Opens the company a second time, now with its tables already there; the next test covers the
    // session that creates them.
    CompanyScope company(database.name());
    ASSERT_TRUE(company.module().dbLodrim.Handle()->SingleByte());
    database.exec(QStringLiteral("update pnzbeall set ebizszam='N'"));
    // The update went past the program, so the settings are loaded again to bring the changed row
    // into memory.
    LoadPnzBeall();

    ScriptedDialogs dialogs;
    TfrmBizbe form;
    form.resize(800, 560);
    form.show();
    QApplication::setActiveWindow(&form);
    form.chbNyomtat->setChecked(false);
    form.StartNew();
    // Covers two kinds of field: the edit line inside the partner combo box and a plain text line.
    for (QLineEdit* edit : {form.edtPartner->lineEdit(), form.edtSzoveg[0]}) {
        edit->setFocus();
        // Focus may arrive with a delay; without the wait the keys or the leaving of the field
        // could come too early.
        ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
        edit->clear();
        TypeText(edit, QStringLiteral("Fûrõ"));
        // Leaving the field is what tells.
        form.chbNyomtat->setFocus();
        ASSERT_TRUE(WaitFor([&] { return form.chbNyomtat->hasFocus(); }));
    }
    const QString warning = QStringLiteral("FIGYELEM!|A(z) „Fûrõ” szövegben a következő betűket a cég adatbázisa nem "
                                           "tudja tárolni: û, õ. Tároláskor „?” kerül a helyükre, ezért javítsa ki "
                                           "őket (például ő, ű)!");
    // One warning for each of the two fields. It names û and õ but not F and r, which the code
    // page has.
    EXPECT_EQ(dialogs.shownLines(), (QStringList{warning, warning}));
    form.close();
}

TEST(VoucherLetters, ALatin1CompanysFirstSessionStoresCodePage1250Bytes)
{
    // The session that makes the tables in an empty latin1 database is the
    // one in which the reminder asks for the company name at once.
    TestDatabase database(QStringLiteral("latin1"), QStringLiteral("latin1_swedish_ci"));
    CompanyScope company(database.name());
    EXPECT_TRUE(company.module().dbLodrim.Handle()->SingleByte());
    ScriptedDialogs dialogs;
    PnzBeall.cegnev = QStringLiteral("ÁÉÍÓÖŐÚÜŰ áéíóöőúüű");
    SavePnzBeall();
    // All these Hungarian letters are in code page 1250, so saving them brings up no warning.
    EXPECT_EQ(dialogs.shownLines(), QStringList{});
    // hex() shows the stored bytes themselves, free of any character set conversion on the way to
    // the client. Ő is D5 and Ű is DB as in code page 1250; read as Latin-1 the same bytes would
    // be Õ and Û.
    EXPECT_EQ(database.exec(QStringLiteral("select hex(cegnev) from pnzbeall")),
              QStringLiteral("C1C9CDD3D6D5DADCDB20E1E9EDF3F6F5FAFCFB\n"));
}

TEST(VoucherLetters, ALatin1CompanysSettingsFormNamesTheLettersItCannotStore)
{
    TestDatabase database(QStringLiteral("latin1"), QStringLiteral("latin1_swedish_ci"));
    CompanyScope company(database.name());
    ASSERT_TRUE(company.module().dbLodrim.Handle()->SingleByte());
    WriteFileBytes(ProgramDir + QStringLiteral("Penzek.ini"), QByteArrayLiteral("HUF\r\n"));
    ScriptedDialogs dialogs;
    QMdiArea area;
    area.resize(900, 640);
    area.show();
    auto* form = new TfrmBeallKep;
    form->ShowInMdiArea(&area);
    QApplication::setActiveWindow(&area);
    // The same check on the settings form, with three company fields and hence three warnings
    // below.
    for (const char* name : {"medCegnev", "medCegCim", "medCegAdo"}) {
        auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); })) << name;
        // The field may already hold a value; selecting it all makes the typed text replace it, so
        // that the warning quotes "Fûrõ" alone.
        edit->selectAll();
        TypeText(edit, QStringLiteral("Fûrõ"));
        // Leaving the field is what tells.
        auto* away = form->findChild<QCheckBox*>(QStringLiteral("chbEibsz"));
        ASSERT_NE(away, nullptr);
        away->setFocus();
        ASSERT_TRUE(WaitFor([&] { return away->hasFocus(); })) << name;
    }
    const QString warning = QStringLiteral("FIGYELEM!|A(z) „Fûrõ” szövegben a következő betűket a cég adatbázisa nem "
                                           "tudja tárolni: û, õ. Tároláskor „?” kerül a helyükre, ezért javítsa ki "
                                           "őket (például ő, ű)!");
    EXPECT_EQ(dialogs.shownLines(), (QStringList{warning, warning, warning}));
    delete form;
}

} // namespace karvo::test
