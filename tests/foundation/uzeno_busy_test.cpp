#include "foundation/uzeno.h"

#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;

namespace {

template <class W>
W* Make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A form laid out as the system's forms are: panels, a group box and a scroll
// box holding controls, some controls right on the form, a main menu and a
// popup menu.
struct BusyForm {
    QMainWindow form;
    QFrame* pnlTop;
    QLineEdit* edtNev;
    QFrame* pnlInner;
    QGroupBox* gbxTipus;
    QCheckBox* chkAktiv;
    QScrollArea* sbxLista;
    QFrame* pnlInScroll;
    QPushButton* bbnOk;
    QLabel* lblCim;
    QFrame* pnlDisabledBefore;
    QAction* mnuFile;
    QAction* mnuHelp;
    QAction* mnuDisabledBefore;
    QAction* subItem;
    QAction* subItemDisabledBefore;
    QMenu* popup;

    BusyForm()
    {
        form.setObjectName(QStringLiteral("frmTeszt"));
        auto* central = new QWidget(&form); // unnamed: it only holds the controls
        form.setCentralWidget(central);
        pnlTop = Make<QFrame>(central, "pnlTop");
        edtNev = Make<QLineEdit>(pnlTop, "edtNev");
        pnlInner = Make<QFrame>(pnlTop, "pnlInner");
        gbxTipus = Make<QGroupBox>(central, "gbxTipus");
        chkAktiv = Make<QCheckBox>(gbxTipus, "chkAktiv");
        sbxLista = Make<QScrollArea>(central, "sbxLista");
        auto* content = new QWidget;
        sbxLista->setWidget(content);
        pnlInScroll = Make<QFrame>(content, "pnlInScroll");
        bbnOk = Make<QPushButton>(central, "bbnOk");
        lblCim = Make<QLabel>(central, "lblCim");
        pnlDisabledBefore = Make<QFrame>(central, "pnlDisabledBefore");
        pnlDisabledBefore->setEnabled(false);

        QMenu* file = form.menuBar()->addMenu(QStringLiteral("&Fájl"));
        subItem = file->addAction(QStringLiteral("&Megnyitás"));
        subItemDisabledBefore = file->addAction(QStringLiteral("&Nyomtatás"));
        subItemDisabledBefore->setEnabled(false);
        mnuFile = file->menuAction();
        mnuHelp = form.menuBar()->addAction(QStringLiteral("&Súgó"));
        mnuDisabledBefore = form.menuBar()->addAction(QStringLiteral("&Szerviz"));
        mnuDisabledBefore->setEnabled(false);
        popup = Make<QMenu>(&form, "pmnLista");
        popup->addAction(QStringLiteral("Törlés"));
        form.resize(400, 300);
        form.show();
    }
};

bool HasWaitCursor(const QWidget* w)
{
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::WaitCursor;
}

} // namespace

TEST(UzenoBusy, BusyFormDisablesContainersAndTopMenuItems)
{
    BusyForm f;
    SetBusy(&f.form, true);

    for (QWidget* container : std::initializer_list<QWidget*>{f.pnlTop, f.gbxTipus, f.sbxLista, f.pnlDisabledBefore}) {
        EXPECT_FALSE(container->isEnabled()) << container->objectName().toStdString();
        EXPECT_TRUE(HasWaitCursor(container)) << container->objectName().toStdString();
    }
    // nested containers are disabled themselves, not only through their parent
    EXPECT_FALSE(f.pnlInner->isEnabledTo(f.pnlTop));
    EXPECT_FALSE(f.pnlInScroll->isEnabledTo(f.pnlInScroll->parentWidget()));
    EXPECT_FALSE(f.edtNev->isEnabled());
    EXPECT_TRUE(HasWaitCursor(f.edtNev));
    EXPECT_TRUE(HasWaitCursor(f.chkAktiv));
    // controls right on the form stay usable, with the hourglass
    EXPECT_TRUE(f.bbnOk->isEnabled());
    EXPECT_TRUE(f.lblCim->isEnabled());
    EXPECT_TRUE(HasWaitCursor(f.bbnOk));
    EXPECT_TRUE(HasWaitCursor(&f.form));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // top-level menu items off, their sub-items untouched
    EXPECT_FALSE(f.mnuFile->isEnabled());
    EXPECT_FALSE(f.mnuHelp->isEnabled());
    EXPECT_TRUE(f.subItem->isEnabled());
    EXPECT_FALSE(f.popup->actions().at(0)->isEnabled());
    // Qt's own children of the scroll box are left alone
    EXPECT_TRUE(f.sbxLista->viewport()->isEnabledTo(f.sbxLista));

    SetBusy(&f.form, false);
    for (QWidget* w : std::initializer_list<QWidget*>{f.pnlTop, f.edtNev, f.pnlInner, f.gbxTipus, f.chkAktiv,
                                                      f.sbxLista, f.pnlInScroll, f.bbnOk}) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_NE(w->cursor().shape(), Qt::WaitCursor) << w->objectName().toStdString();
    }
    // What the form had disabled on purpose stays disabled.
    EXPECT_FALSE(f.pnlDisabledBefore->isEnabled());
    EXPECT_NE(f.pnlDisabledBefore->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(f.pnlTop->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(f.bbnOk->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(f.edtNev->cursor().shape(), Qt::IBeamCursor); // an edit's own cursor again
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(f.mnuFile->isEnabled());
    EXPECT_TRUE(f.mnuHelp->isEnabled());
    EXPECT_FALSE(f.mnuDisabledBefore->isEnabled()); // off before busy, off after it
    EXPECT_TRUE(f.popup->actions().at(0)->isEnabled());
    EXPECT_FALSE(f.subItemDisabledBefore->isEnabled()); // sub-items are never touched
}

TEST(UzenoBusy, BusyTwiceStillGivesTheOwnCursorsBack)
{
    BusyForm f;
    SetBusy(f.pnlTop, true);
    SetBusy(&f.form, true);
    EXPECT_TRUE(HasWaitCursor(f.edtNev));
    EXPECT_TRUE(HasWaitCursor(f.pnlTop));
    SetBusy(&f.form, false);
    EXPECT_EQ(f.edtNev->cursor().shape(), Qt::IBeamCursor);
    EXPECT_FALSE(f.pnlTop->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(f.bbnOk->testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(f.pnlTop->isEnabled());
    EXPECT_TRUE(f.edtNev->isEnabled());
}

TEST(UzenoBusy, BusyOffGivesBackTheStatesOfTheFirstBusyOn)
{
    BusyForm f;
    // A panel disabled inside an enabled one, and one disabled between a
    // panel's own busy state and the form's.
    f.pnlInner->setEnabled(false);
    SetBusy(f.pnlTop, true);
    f.gbxTipus->setEnabled(false);
    SetBusy(&f.form, true);
    SetBusy(&f.form, true); // a second busy-on keeps what the first one saw
    EXPECT_FALSE(f.pnlTop->isEnabled());
    SetBusy(&f.form, false);
    EXPECT_TRUE(f.pnlTop->isEnabled());
    EXPECT_TRUE(f.edtNev->isEnabled());
    EXPECT_FALSE(f.pnlInner->isEnabled());
    EXPECT_FALSE(f.gbxTipus->isEnabled());
    EXPECT_TRUE(f.sbxLista->isEnabled());
    EXPECT_FALSE(f.mnuDisabledBefore->isEnabled());
    EXPECT_TRUE(f.mnuFile->isEnabled());

    // Busy off without busy on changes nothing.
    SetBusy(&f.form, false);
    EXPECT_FALSE(f.pnlInner->isEnabled());
    EXPECT_FALSE(f.gbxTipus->isEnabled());
    EXPECT_TRUE(f.pnlTop->isEnabled());
}

TEST(UzenoBusy, AHiddenControlIsLeftAloneAndAControlHiddenMeanwhileComesBack)
{
    BusyForm f;
    f.gbxTipus->hide();
    f.bbnOk->hide();
    SetBusy(&f.form, true);
    // Nothing of the hidden group box and button shows, so nothing changed.
    EXPECT_TRUE(f.gbxTipus->isEnabled());
    EXPECT_TRUE(f.chkAktiv->isEnabled());
    EXPECT_FALSE(HasWaitCursor(f.gbxTipus));
    EXPECT_FALSE(HasWaitCursor(f.bbnOk));
    EXPECT_FALSE(f.pnlTop->isEnabled());
    // A panel hidden while busy is still given back its state.
    f.pnlTop->hide();
    SetBusy(&f.form, false);
    EXPECT_TRUE(f.pnlTop->isEnabledTo(&f.form));
    EXPECT_FALSE(HasWaitCursor(f.pnlTop));
    EXPECT_EQ(f.edtNev->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(f.gbxTipus->isEnabled());
    // Shown again, the group box goes busy with the rest.
    f.gbxTipus->show();
    SetBusy(&f.form, true);
    EXPECT_FALSE(f.gbxTipus->isEnabled());
    EXPECT_TRUE(HasWaitCursor(f.chkAktiv));
    SetBusy(&f.form, false);
    EXPECT_TRUE(f.chkAktiv->isEnabled());
}

// What a control's cursor is after busy: its own one at the time busy went
// on, the one the program gave it meanwhile, or none once it had no own one.
TEST(UzenoBusy, TheCursorAfterBusyIsTheOwnOneOfTheTimeOrTheProgramsLatest)
{
    BusyForm f;
    for (int round = 0; round < 3; ++round) {
        SetBusy(&f.form, true);
        EXPECT_TRUE(HasWaitCursor(f.edtNev));
        SetBusy(&f.form, false);
        EXPECT_EQ(f.edtNev->cursor().shape(), Qt::IBeamCursor) << round;
    }
    // The program changes the edit's own cursor between two busy times.
    f.edtNev->setCursor(Qt::PointingHandCursor);
    SetBusy(&f.form, true);
    SetBusy(&f.form, false);
    EXPECT_EQ(f.edtNev->cursor().shape(), Qt::PointingHandCursor);
    // ... and while busy: its choice stays.
    SetBusy(&f.form, true);
    f.edtNev->setCursor(Qt::ForbiddenCursor);
    SetBusy(&f.form, false);
    EXPECT_EQ(f.edtNev->cursor().shape(), Qt::ForbiddenCursor);
    // Without an own cursor when busy went on, none comes back.
    f.edtNev->unsetCursor();
    SetBusy(&f.form, true);
    SetBusy(&f.form, false);
    EXPECT_FALSE(f.edtNev->testAttribute(Qt::WA_SetCursor));
}

TEST(UzenoBusy, BusyPanelAloneDisablesItselfAndLeavesTheScreenCursor)
{
    BusyForm f;
    SetBusy(f.pnlTop, true);
    EXPECT_FALSE(f.pnlTop->isEnabled());
    EXPECT_TRUE(HasWaitCursor(f.pnlTop));
    EXPECT_TRUE(f.gbxTipus->isEnabled());
    EXPECT_TRUE(f.mnuFile->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SetBusy(f.pnlTop, false);
    EXPECT_TRUE(f.pnlTop->isEnabled());
    EXPECT_TRUE(f.edtNev->isEnabled());
}

TEST(UzenoBusy, EnableMenuItemsTouchesTopLevelOnly)
{
    BusyForm f;
    EnableMenuItems(f.form.menuBar(), true);
    EXPECT_FALSE(f.mnuFile->isEnabled());
    EXPECT_FALSE(f.mnuHelp->isEnabled());
    EXPECT_TRUE(f.subItem->isEnabled());
    EnableMenuItems(f.form.menuBar(), false);
    EXPECT_TRUE(f.mnuDisabledBefore->isEnabled());
    EXPECT_FALSE(f.subItemDisabledBefore->isEnabled());
    EnableMenuItems(nullptr, true); // no menu: nothing happens
}
