#include "platform/controls.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace karvo;

namespace karvo::test {

// A panel class of our own, with its own meta-object: still a panel.
class OwnPanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

} // namespace karvo::test

using karvo::test::OwnPanel;

namespace {

template <class W>
W* Make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QStringList Names(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* w : widgets)
        names << w->objectName();
    return names;
}

} // namespace

TEST(Controls, OwnControlsAreTheNamedOnesInCreationOrder)
{
    QMainWindow form;
    form.setCentralWidget(new QWidget); // unnamed: only holds the controls
    QWidget* central = form.centralWidget();
    Make<QFrame>(central, "pnlFelso");
    Make<QComboBox>(central, "cmbTipus")->setEditable(true);
    new QLabel(central); // a helper without a name is not ours
    Make<QLabel>(central, "qt_helper");
    auto* bar = Make<QToolBar>(&form, "tlbFo");
    form.addToolBar(bar);
    Make<QDialog>(central, "dlgKulon"); // a window of its own is not a control
    Make<QGroupBox>(central, "gbxValaszt");

    EXPECT_EQ(Names(OwnControls(&form)), (QStringList{QStringLiteral("pnlFelso"), QStringLiteral("cmbTipus"),
                                                     QStringLiteral("gbxValaszt"), QStringLiteral("tlbFo")}));
    // a combo box's line edit is Qt's
    EXPECT_TRUE(OwnControls(form.findChild<QComboBox*>()).isEmpty());

    auto* scroll = Make<QScrollArea>(central, "sbxLista");
    scroll->setWidget(new QWidget);
    Make<QFrame>(scroll->widget(), "pnlSor");
    EXPECT_EQ(Names(OwnControls(scroll)), QStringList{QStringLiteral("pnlSor")});
}

TEST(Controls, KindsByTheQtClassTheyAreBuiltOn)
{
    QWidget form;
    EXPECT_TRUE(IsPanel(Make<QFrame>(&form, "a")));
    EXPECT_TRUE(IsPanel(Make<OwnPanel>(&form, "b")));
    EXPECT_FALSE(IsPanel(Make<QLabel>(&form, "c")));
    EXPECT_FALSE(IsPanel(Make<QScrollArea>(&form, "d")));
    EXPECT_TRUE(IsScrollBox(form.findChild<QScrollArea*>()));
    EXPECT_TRUE(IsGroupBox(Make<QGroupBox>(&form, "e")));
    EXPECT_FALSE(IsGroupBox(form.findChild<QFrame*>(QStringLiteral("a"))));

    EXPECT_TRUE(IsForm(&form));
    EXPECT_FALSE(IsForm(form.findChild<QGroupBox*>()));
    QMdiArea area;
    auto* child = new QWidget;
    area.addSubWindow(child);
    EXPECT_TRUE(IsForm(child));
}

#include "controls_test.moc"
