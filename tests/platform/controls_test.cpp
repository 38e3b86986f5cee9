/*
 * Checks how a form's own controls are told from Qt's helper widgets, how widgets are sorted into
 * panels, scroll boxes, group boxes and forms, and how clipped captions are widened. The forms are
 * built in memory and never shown, so the code under test has to work from names, classes,
 * geometry and explicit hiding rather than from what is visible on screen.
 */
#include "platform/controls.h"

#include <QCheckBox>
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

// Creates a widget that its parent owns and deletes, and names it, since the control listing
// leaves out unnamed ones.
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
    // Has a name, yet the expected list omits it: the qt_ prefix marks Qt's own objects.
    Make<QLabel>(central, "qt_helper");
    auto* bar = Make<QToolBar>(&form, "tlbFo");
    form.addToolBar(bar);
    Make<QDialog>(central, "dlgKulon"); // a window of its own is not a control
    Make<QGroupBox>(central, "gbxValaszt");

    // The toolbar was created before gbxValaszt but comes last: the unnamed central widget is
    // looked through at its own place, and its children are listed before the form's next child.
    EXPECT_EQ(Names(OwnControls(&form)), (QStringList{QStringLiteral("pnlFelso"), QStringLiteral("cmbTipus"),
                                                     QStringLiteral("gbxValaszt"), QStringLiteral("tlbFo")}));
    // a combo box's line edit is Qt's
    EXPECT_TRUE(OwnControls(form.findChild<QComboBox*>()).isEmpty());

    // The named frame sits on an unnamed content widget below the scroll area's viewport; both are
    // passed over to find it.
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
    // QLabel and QScrollArea derive from QFrame too, so inheriting from it is not enough to be a
    // panel.
    EXPECT_FALSE(IsPanel(Make<QLabel>(&form, "c")));
    EXPECT_FALSE(IsPanel(Make<QScrollArea>(&form, "d")));
    EXPECT_TRUE(IsScrollBox(form.findChild<QScrollArea*>()));
    EXPECT_TRUE(IsGroupBox(Make<QGroupBox>(&form, "e")));
    EXPECT_FALSE(IsGroupBox(form.findChild<QFrame*>(QStringLiteral("a"))));

    EXPECT_TRUE(IsForm(&form));
    EXPECT_FALSE(IsForm(form.findChild<QGroupBox*>()));
    // Inside an MDI area the widget gets a parent and is no longer a window, but it still counts
    // as a form.
    QMdiArea area;
    auto* child = new QWidget;
    area.addSubWindow(child);
    EXPECT_TRUE(IsForm(child));
}

#include "controls_test.moc"

namespace {

// One caption setup: how the label is laid out, and which edge must stay put if it grows.
struct FitCase {
    const char* name;
    Qt::Alignment alignment;
    bool wordWrap;
    int width;         // design width
    bool grows;
    bool keepsRight;   // else keeps the left edge (or the middle, centred)
};

class CaptionFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(CaptionFit, AClippedCaptionGetsTheWidthItNeedsAndNothingElseMoves)
{
    const FitCase& c = GetParam();
    QDialog form;
    auto* label = Make<QLabel>(&form, "lblTitle");
    label->setText(QStringLiteral("BIZONYLAT BÖNGÉSZÉS"));
    label->setAlignment(c.alignment | Qt::AlignVCenter);
    label->setWordWrap(c.wordWrap);
    label->setGeometry(200, 4, c.width, 17);
    auto* neighbour = Make<QLabel>(&form, "lblOther");
    neighbour->setText(QStringLiteral("X"));
    neighbour->setGeometry(330, 4, 20, 17);
    const QRect before = label->geometry();
    const int needed = label->sizeHint().width();

    FitCaptionWidths(&form);

    const QRect after = label->geometry();
    EXPECT_EQ(after.top(), before.top());
    EXPECT_EQ(after.height(), before.height());
    if (!c.grows) {
        EXPECT_EQ(after, before);
    } else {
        EXPECT_EQ(after.width(), needed);
        // Growing by an odd number of pixels, say 71, cannot be split evenly, so a centred label's
        // middle may shift by one.
        if (c.keepsRight)
            EXPECT_EQ(after.right(), before.right());
        else if (c.alignment & Qt::AlignHCenter)
            EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1);
        else
            EXPECT_EQ(after.left(), before.left());
    }
    EXPECT_EQ(neighbour->geometry(), QRect(330, 4, 20, 17));
}

// The case names become part of the test names, where gtest accepts letters, digits and
// underscores and needs each to be unique.
INSTANTIATE_TEST_SUITE_P(
    Labels, CaptionFit,
    ::testing::Values(FitCase{"LeftAlignedGrowsToTheRight", Qt::AlignLeft, false, 60, true, false},
                      FitCase{"RightAlignedGrowsToTheLeft", Qt::AlignRight, false, 60, true, true},
                      FitCase{"CentredGrowsToBothSides", Qt::AlignHCenter, false, 60, true, false},
                      FitCase{"ATextThatFitsStays", Qt::AlignLeft, false, 400, false, false},
                      FitCase{"WordWrappedStays", Qt::AlignLeft, true, 60, false, false}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(CaptionFit, WhatTheFormKeepsHiddenIsLeftAlone)
{
    QDialog form;
    auto* holder = Make<QFrame>(&form, "ScrollBox1");
    auto* report = Make<QLabel>(holder, "WLabel1");
    report->setText(QStringLiteral("PÉNZTÁR NAPI ZÁRÓEGYENLEGEK"));
    report->setGeometry(0, 0, 30, 16);
    // The form is never shown either, so being invisible is no sign of hiding. What sets the label
    // apart from the check box, which must still be widened, is this explicit call on its holder.
    holder->hide();
    auto* box = Make<QCheckBox>(&form, "chbSzoveg");
    box->setText(QStringLiteral("Szövegsorok megjelenítése"));
    box->setGeometry(10, 40, 40, 17);
    FitCaptionWidths(&form);
    EXPECT_EQ(report->width(), 30);
    EXPECT_EQ(box->width(), box->sizeHint().width());
    EXPECT_EQ(box->x(), 10);
}

} // namespace
