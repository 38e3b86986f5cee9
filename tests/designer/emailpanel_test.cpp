// The preview's e-mail panel offscreen: the PDF it attaches, the route and
// its defaults, sending to a real local SMTP server and through a stand-in
// desktop mail program.
#include "designer/emailpanel.h"
#include "designer/ftpreview.h"
#include "designer/ftpreviewform.h"
#include "designer/reportfill.h"
#include "designer/templatemodel.h"
#include "platform/printer.h"
#include "tests/support/smtpserver.h"
#include "tests/designer/fill_helper.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace karvo::test {
namespace {

// Drives the mail panel through its own buttons and checks the boxes, files, dialogs and mail that
// result. A test normally writes a route or an account, clicks BtnEmail, which exports the PDF and
// fills the panel, and then calls Send. The route has to be on disk before that click, because the
// boxes are filled as the panel opens. Outcomes are read from three places: messages for texts
// passed to ShowMessage, ScriptedDialogs for message boxes, and the temporary folders for files.
// Open may be called again inside a test, but it replaces engine and form, so earlier references
// to the panel or its widgets go stale.
class EmailPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables belong to the whole process, so they are saved here and put back in
        // TearDown. XDG_CONFIG_HOME is redirected before Open so that the account settings come
        // from the test's own folder and not from the user's.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldPath = qgetenv("PATH");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        Open();
    }
    void TearDown() override
    {
        // The engine goes first, while the environment it ran under is still in place.
        engine.reset();
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("PATH", m_oldPath);
    }
    void Open(const QString& fifth = {})
    {
        // Assignment alone would build the second engine while the first still lived, with form
        // already pointing at the new window. The reset ends the old one first.
        engine.reset();
        // The list counts from zero: "lapterv" is entry 0, the data file entry 1, "PREVIEW" entry
        // 4 and the fifth argument entry 5. An empty string there means no extra attachment.
        engine = CreatePreviewEngine({QStringLiteral("lapterv"), folder.file(QStringLiteral("penztarjelento.v2.xml")),
                                      QString(), QString(), QStringLiteral("PREVIEW"), fifth},
                                     printer, &form);
        // Collects event texts in messages instead of showing them. The lambda captures the
        // fixture, which outlives the engine and its form.
        form->ShowMessage = [this](const QString& text) { messages.append(text); };
        engine->PreviewDataFile = folder.file(QStringLiteral("penztarjelento.v2.xml"));
        engine->ReportTitle = QStringLiteral("Pénztárjelentés");
        engine->ReportEmail = QStringLiteral("konyvelo@iroda.test");
        TPage page;
        page.elements.push_back(PreviewText(QStringLiteral("Pénztárjelentés 2026. december"), 10));
        page.elements.push_back(PreviewText(QStringLiteral("Összesen 151 234.50 Ft"), 40));
        engine->Pages.push_back(page);
        engine->GotoPage(0);
        form->show();
        QCoreApplication::processEvents();
    }
    // Can be called after Open, since the file is picked up again at each click on BtnEmail. An
    // empty sender still writes the line "Sender=", and the login is fixed to postmaster.
    void WriteRoute(const QString& server, int port, const QString& sender = QStringLiteral("penztar@ceg.test"))
    {
        WriteFileBytes(folder.file(QStringLiteral("Email2.ini")),
                       QStringLiteral("[SMTP]\r\nServer=%1\r\nPort=%2\r\nSender=%3\r\nUser=postmaster\r\n")
                           .arg(server)
                           .arg(port)
                           .arg(sender)
                           .toLatin1());
    }
    // The section header holds the full registry key and the lines below it hold the values. The
    // file lies under the folder XDG_CONFIG_HOME points to.
    void WriteRegistry(const QString& text)
    {
        WriteFileBytes(config.file(QStringLiteral("karvo/registry.ini")), text.toLatin1());
    }
    // Both suffixes of the data file are dropped: penztarjelento.v2.xml is exported as
    // penztarjelento.pdf in the same folder.
    QString Pdf() const { return folder.file(QStringLiteral("penztarjelento.pdf")); }
    QString File(const QString& path) const { return QString::fromUtf8(ReadFileBytes(path)); }
    TEmailPanel& Panel() { return *form->PanelEmail; }
    // The tests check results straight after this returns, so they rely on the click handler
    // finishing the whole send, dialogs included.
    void Send() { Panel().BtnEmailOK->click(); }

    // Members are destroyed in reverse order, so the engine goes before the printer it was given
    // and before the folders holding its files.
    TempFolder folder, config, bin;
    TPrinter printer;
    std::unique_ptr<TFtPreview> engine;
    // Set by CreatePreviewEngine on each Open and not deleted here.
    TFormFtPreview* form = nullptr;
    // Grows for the whole test. Open does not empty it, so a test with several passes clears it
    // itself.
    QStringList messages;
    QByteArray m_oldConfig, m_oldPath;
};

TEST_F(EmailPanel, AReportThatNamesAnAddressShowsTheMailButtonInBoldFifteenPoints)
{
    TemplateModel model;
    model.Sections.push_back(TextSection(QStringLiteral("D"), 20, QStringLiteral("[X]")));
    const QString data = folder.file(QStringLiteral("cimes.xml"));
    for (const QString& address : {QString(), QStringLiteral("konyvelo@iroda.test")}) {
        // A new form for each address, so the font set for one cannot leak into the next. Open
        // assigns ReportEmail directly, and the empty case shows that this does not alter the
        // button: only the address read by FillReport does.
        Open();
        const QFont before = form->BtnEmail->font();
        QStringList lines = DataFileLines({QStringLiteral("<DETAIL ID=\"D\">"), QStringLiteral("X=1"),
                                           QStringLiteral("</DETAIL>")});
        // Replaces the info line of the generated data file, the one carrying the title and the
        // address.
        lines[2] = QStringLiteral("<info Title=\"Lista\" Email=\"%1\" Fax=\"\">").arg(address);
        WriteFileBytes(data, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        ReportInfo info;
        FillReport({model, {}, info, {}}, data, *engine, QStringLiteral("GR"));
        const QFont after = form->BtnEmail->font();
        if (address.isEmpty()) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(after.bold());
            EXPECT_EQ(after.pointSize(), 15);
            EXPECT_EQ(form->BtnEmail->text(), QStringLiteral("Küld E-mail-ben"));
            // The caption is seen whole and the buttons after it stay clear of it.
            EXPECT_GE(form->BtnEmail->width(), form->BtnEmail->sizeHint().width());
            // QRect::right() is x + width - 1, so a button at 100 that is 50 wide ends at 149 and
            // its neighbour may start at 150. The strict comparison allows touching but no
            // overlap.
            EXPECT_GT(form->BtnFont->x(), form->BtnEmail->geometry().right());
            EXPECT_GT(form->BtnPrint->x(), form->BtnFont->geometry().right());
            EXPECT_GT(form->BtnCANCEL->x(), form->BtnPrint->geometry().right());
        }
    }
}

TEST_F(EmailPanel, OpeningWritesThePdfAndFillsThePanelFromTheReport)
{
    form->BtnEmail->click();
    ASSERT_TRUE(QFile::exists(Pdf()));
    EXPECT_TRUE(ReadFileBytes(Pdf()).startsWith("%PDF-1.4"));
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_EQ(Panel().x(), 20);
    EXPECT_FALSE(form->PanelTop->isEnabled());
    EXPECT_FALSE(form->PanelBottom->isEnabled());
    EXPECT_FALSE(form->ScrollBar1->isVisible());
    // Neither a route nor an account exists in this test, so MAPI, 25, the empty sender and
    // postmaster are the built-in defaults.
    EXPECT_EQ(Panel().EditSMTPHost->text(), QStringLiteral("MAPI"));
    EXPECT_EQ(Panel().EditSMTPPort->text(), QStringLiteral("25"));
    EXPECT_EQ(Panel().EditSMTPsender->text(), QString());
    EXPECT_EQ(Panel().EditSMTPlogin->text(), QStringLiteral("postmaster"));
    EXPECT_EQ(Panel().EditCimzett->text(), QStringLiteral("konyvelo@iroda.test"));
    EXPECT_EQ(Panel().Edittargy->text(), QStringLiteral("Pénztárjelentés"));
    EXPECT_EQ(Panel().LabelMelleklet->text(), QStringLiteral("Melléklet: penztarjelento.pdf"));
    const QStringList body = Panel().Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(body.size(), 4);
    EXPECT_EQ(body[0], QStringLiteral(" "));
    EXPECT_EQ(body[1], QStringLiteral("Pénztárjelentés a mellékletben található."));
    EXPECT_EQ(body[2], QStringLiteral(" "));
    EXPECT_EQ(body[3], QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    // The print mark is written on opening the panel already, before anything is sent.
    EXPECT_TRUE(File(folder.file(QStringLiteral("Nyomtatva.txt"))).startsWith(QStringLiteral("[INI]\r\nTIME=")));
    // ClickFocus keeps the host box out of the Tab order; it takes focus from the mouse only.
    EXPECT_EQ(Panel().EditSMTPHost->focusPolicy(), Qt::ClickFocus);

    Panel().BtnEmailcancel->click();
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_TRUE(form->PanelTop->isEnabled());
    EXPECT_TRUE(form->PanelBottom->isEnabled());
    EXPECT_TRUE(form->ScrollBar1->isVisible());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Email2.ini")))) << "cancel stores nothing";
}

TEST_F(EmailPanel, TheRegistryAccountGivesDefaultsButTheHostStaysMapiWithoutAStoredServer)
{
    WriteRegistry(QStringLiteral(
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001]\r\n"
        "SMTP Server=smtp.ceg.test\r\nSMTP Port=587\r\nSMTP Email Address=penztar@ceg.test\r\n"
        "SMTP User=penztaros\r\n"));
    form->BtnEmail->click();
    // The account names smtp.ceg.test, yet only its port, sender and login are taken over. The
    // host changes only through Email2.ini.
    EXPECT_EQ(Panel().EditSMTPHost->text(), QStringLiteral("MAPI"));
    EXPECT_EQ(Panel().EditSMTPPort->text(), QStringLiteral("587"));
    EXPECT_EQ(Panel().EditSMTPsender->text(), QStringLiteral("penztar@ceg.test"));
    EXPECT_EQ(Panel().EditSMTPlogin->text(), QStringLiteral("penztaros"));
}

TEST_F(EmailPanel, AnAccountWithoutAWholePortKeepsTheBuiltInSenderAndLogin)
{
    // The port "x25" is not a whole number, and that also discards the account's address. The
    // route leaves Sender empty, so an address in the sender box could only have come from the
    // account.
    WriteRegistry(QStringLiteral(
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001]\r\n"
        "SMTP Server=smtp.ceg.test\r\nSMTP Port=x25\r\nSMTP Email Address=penztar@ceg.test\r\n"));
    WriteRoute(QStringLiteral("smtp.ceg.test"), 2525, QString());
    form->BtnEmail->click();
    EXPECT_EQ(Panel().EditSMTPHost->text(), QStringLiteral("smtp.ceg.test"));
    EXPECT_EQ(Panel().EditSMTPPort->text(), QStringLiteral("2525"));
    EXPECT_EQ(Panel().EditSMTPsender->text(), QString());
}

TEST_F(EmailPanel, SmtpSendsTheExportedPdfAndTheFifthArgumentToARealServer)
{
    const QString extra = folder.file(QStringLiteral("lista.txt"));
    WriteFileBytes(extra, "Napi lista\r\n");
    // The fifth argument is given at creation, so the engine from SetUp has to be replaced before
    // the panel is opened.
    Open(extra);
    TempFolder inbox;
    LocalSmtpServer server(QStringLiteral("Capture"), inbox.path());
    ASSERT_TRUE(server.running());
    WriteRoute(QStringLiteral("127.0.0.1"), server.port());
    ScriptedDialogs dialogs;
    form->BtnEmail->click();
    // Read before sending, so the comparison below proves that the attachment is the file exported
    // on opening, byte for byte.
    const QByteArray exported = ReadFileBytes(Pdf());
    Send();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("E-mail"));
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Levél elküldve."));
    QString envelope;
    // Message number 1 is also the prefix of the files the server leaves in the inbox, such as
    // 1.subject and 1.att1.
    ASSERT_FALSE(server.waitForMessage(1, &envelope).isEmpty());
    EXPECT_EQ(envelope, QStringLiteral("FROM penztar@ceg.test\nRCPT konyvelo@iroda.test\n"));
    EXPECT_EQ(File(inbox.file(QStringLiteral("1.subject"))), QStringLiteral("Pénztárjelentés"));
    const QStringList body = File(inbox.file(QStringLiteral("1.body"))).split(QStringLiteral("\r\n"));
    // At least four rather than exactly four, because the transmitted body may end in further line
    // breaks.
    ASSERT_GE(body.size(), 4);
    EXPECT_EQ(body[1], QStringLiteral("Pénztárjelentés a mellékletben található."));
    EXPECT_EQ(ReadFileBytes(inbox.file(QStringLiteral("1.att1"))), exported);
    EXPECT_EQ(File(inbox.file(QStringLiteral("1.att1.name"))), QStringLiteral("penztarjelento.pdf"));
    EXPECT_EQ(ReadFileBytes(inbox.file(QStringLiteral("1.att2"))), QByteArray("Napi lista\r\n"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_TRUE(form->isVisible()) << "the report stays in the preview";
    // Equal to what WriteRoute produced, so a successful send keeps the values, the key order and
    // the CRLF line ends.
    EXPECT_EQ(File(folder.file(QStringLiteral("Email2.ini"))),
              QStringLiteral("[SMTP]\r\nServer=127.0.0.1\r\nPort=%1\r\nSender=penztar@ceg.test\r\nUser=postmaster\r\n")
                  .arg(server.port()));
}

TEST_F(EmailPanel, FailuresShowTheEventAndTheStatusAndTheReportStays)
{
    LocalSmtpServer refusing(QStringLiteral("Refuse"));
    ASSERT_TRUE(refusing.running());
    // One row for a server that answers and refuses, one for a port nobody listens on. The event
    // is expected in messages and the status in the dialog, each compared letter by letter.
    struct Case {
        int port;
        QString event, status;
    };
    const Case cases[] = {
        {refusing.port(), QStringLiteral("E-mal kapcsolodási hiba (Failure)"),
         QStringLiteral("A kiszolgáló elutasította: 550 5.7.1 Relaying denied")},
        {UnusedLoopbackPort(), QStringLiteral("E-mal kapcsolodási hiba (Connecton Failure)"),
         QStringLiteral("Az SMTP kiszolgáló nem érhető el.")},
    };
    for (const Case& c : cases) {
        // Without this the second pass would still hold the first event and the one-element
        // comparison would fail.
        messages.clear();
        WriteRoute(QStringLiteral("127.0.0.1"), c.port);
        ScriptedDialogs dialogs;
        form->BtnEmail->click();
        Send();
        EXPECT_EQ(messages, QStringList{c.event});
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("E-mail"));
        EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Nem sikerült a levél elküldése!\r\n") + c.status);
        EXPECT_FALSE(Panel().isVisible());
        EXPECT_TRUE(form->isVisible());
        // Opening the panel disabled the preview's controls; a failed send has to give them back
        // just as cancelling does.
        EXPECT_TRUE(form->PanelBottom->isEnabled());
    }
}

TEST_F(EmailPanel, AnAddressFromTheDataFileCannotAddRecipients)
{
    TempFolder inbox;
    LocalSmtpServer server(QStringLiteral("Capture"), inbox.path());
    ASSERT_TRUE(server.running());
    WriteRoute(QStringLiteral("127.0.0.1"), server.port());
    engine->ReportEmail = QStringLiteral("konyvelo@iroda.test>\r\nRCPT TO:<tolvaj@rossz.test");
    {
        ScriptedDialogs dialogs;
        form->BtnEmail->click();
        Send();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_TRUE(dialogs.shown()[0].text.startsWith(QStringLiteral("Nem sikerült a levél elküldése!\r\nHibás címzett: ")))
            << dialogs.shown()[0].text.toStdString();
    }
    // The first message the server sees is the next, honest one.
    engine->ReportEmail = QStringLiteral("konyvelo@iroda.test");
    ScriptedDialogs dialogs;
    form->BtnEmail->click();
    Send();
    QString envelope;
    ASSERT_FALSE(server.waitForMessage(1, &envelope).isEmpty());
    EXPECT_EQ(envelope, QStringLiteral("FROM penztar@ceg.test\nRCPT konyvelo@iroda.test\n"));
}

TEST_F(EmailPanel, APortThatIsNoNumberSendsNothing)
{
    ScriptedDialogs dialogs;
    form->BtnEmail->click();
    // The default MAPI host would take the desktop route, so a server address is typed in to make
    // the port matter.
    Panel().EditSMTPHost->setText(QStringLiteral("127.0.0.1"));
    Panel().EditSMTPPort->setText(QStringLiteral("2x5"));
    Send();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("'2x5' nem érvényes portszám, a levél nem ment el."));
    EXPECT_TRUE(messages.isEmpty());
    // Unlike a failed connection, a bad port leaves the panel open, so the entry can be corrected.
    EXPECT_TRUE(Panel().isVisible());
}

TEST_F(EmailPanel, MapiInAnyCaseHandsOnlyThePdfToTheDesktopMailProgram)
{
    const QString extra = folder.file(QStringLiteral("lista.txt"));
    WriteFileBytes(extra, "Napi lista\r\n");
    Open(extra);
    const QString script = bin.file(QStringLiteral("xdg-email"));
    WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                               + bin.file(QStringLiteral("args")).toUtf8() + "'\n");
    // Without the execute bit the script could not be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.path().toUtf8());
    WriteRoute(QStringLiteral("mapi"), 25);
    ScriptedDialogs dialogs;
    form->BtnEmail->click();
    Send();
    // Handing over to the mail program succeeds silently, whereas an SMTP send confirms with a
    // dialog.
    EXPECT_TRUE(dialogs.shown().empty());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    // The body is a single argument whose line breaks spread it over four lines here. There is one
    // --attach although a fifth argument was given, so lista.txt is left out. The file is read at
    // once, so Send must not return before the script has finished.
    EXPECT_EQ(File(bin.file(QStringLiteral("args"))),
              QStringLiteral("--utf8\n--subject\nPénztárjelentés\n--body\n \nPénztárjelentés a mellékletben "
                             "található.\n \n")
                  + today + QStringLiteral("\n--attach\n") + Pdf() + QStringLiteral("\nkonyvelo@iroda.test\n"));
}

TEST_F(EmailPanel, WithoutADesktopMailProgramTheWarningNamesTheListFile)
{
    // With no Email2.ini the host stays MAPI, so Send looks for the mail program and finds none.
    qputenv("PATH", bin.path().toUtf8()); // nothing in it
    ScriptedDialogs dialogs;
    form->BtnEmail->click();
    Send();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("FIGYELEM!"));
    EXPECT_EQ(dialogs.shown()[0].text,
              QStringLiteral("A levél nem lett elküldve!\r\nERROR:User cancelled request \r\n"
                             "Ellenörizze a Beállitások/vezérlőpult/internetbeállitások -ban az E-mail beállitásokat\r\n"
                             "és az OutlokExpressben a beállitásokat\r\nés az INTERNET kapcsolatot\r\n"
                             "A küldendő listafile:")
                  + Pdf());
    EXPECT_FALSE(Panel().isVisible());
}

TEST_F(EmailPanel, TheButtonWaitsUntilTheFillHasRun)
{
    form->hide();
    // Starts as true so that the check below also fails if ShowModal never runs the callback.
    bool enabledDuringFill = true;
    form->ShowModal([&] {
        enabledDuringFill = form->BtnEmail->isEnabled();
        // The zero timer fires once the modal loop handles events, after the fill has returned,
        // and its click closes the window so that ShowModal can end.
        QTimer::singleShot(0, form, [this] { form->BtnCANCEL->click(); });
    });
    EXPECT_FALSE(enabledDuringFill);
    EXPECT_TRUE(form->BtnEmail->isEnabled());
}

TEST_F(EmailPanel, EnterSendsFromTheBoxesButBreaksALineInTheBodyAndEscapeCancels)
{
    // Nobody listens on this port, so an attempted send shows up as exactly one failure dialog.
    WriteRoute(QStringLiteral("127.0.0.1"), UnusedLoopbackPort());
    // A second page makes a stray Home key visible: if it reached the preview, CurrentPage would
    // go from 1 to 0.
    engine->Pages.push_back(engine->Pages.front());
    engine->GotoPage(1);
    form->BtnEmail->click();
    ScriptedDialogs dialogs;
    Panel().Memo1->setFocus();
    QTest::keyClick(Panel().Memo1, Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown().empty());
    // The prepared body has four lines and so three line breaks; Enter adds the fourth.
    EXPECT_EQ(Panel().Memo1->toPlainText().count(u'\n'), 4);
    QTest::keyClick(Panel().Memo1, Qt::Key_Home);
    EXPECT_EQ(engine->CurrentPage, 1) << "editing keys stay with the panel";
    // In a one-line box Enter acts like the OK button, and the failure dialog proves that a send
    // was tried.
    QTest::keyClick(Panel().EditCimzett, Qt::Key_Return);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(QStringLiteral("Nem sikerült a levél elküldése!")));
    EXPECT_FALSE(Panel().isVisible());

    form->BtnEmail->click();
    QTest::keyClick(Panel().EditCimzett, Qt::Key_Escape);
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_TRUE(form->isVisible());
    // Still the one dialog from the Enter key, so Escape closed the panel without trying to send.
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

} // namespace
} // namespace karvo::test
