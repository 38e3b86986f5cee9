/*
 * Builds small forms, runs the preparation functions on them and checks the widget state and files
 * that result. Most tests open a FormPrepScope, adjust its settings where a factor matters, name a
 * form, call one preparation function and then read back geometry, fonts, colours or the register.
 * The object name has to be set before preparation, because the geometry file is named from it and
 * the register is queried by it. Destroying a prepared form counts as a step of its own: it writes
 * the geometry and removes the register entry. Two tests start themselves again in a second
 * process, as they need another screen or end the program.
 */
#include "foundation/atmeretez.h"

#include "foundation/formprepsettings.h"
#include "foundation/karvodir.h"
#include "foundation/stilus.h"

#include "platform/colors.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/help.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;
using namespace karvo::test;

namespace {

// A small work form as the system designs them: a panel holding a button and
// an image, a label and an edit on the form.
struct SampleForm {
    // The form owns every widget below it through Qt parentage, so the raw pointers are valid as
    // long as this pointer holds the form.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QFrame* panel;
    QPushButton* button;
    QLabel* image;
    QLabel* label;
    QLineEdit* edit;

    explicit SampleForm(const QString& name = QStringLiteral("frmSample"))
    {
        form->setObjectName(name);
        form->setGeometry(0, 0, 400, 300);
        // The font is set before the children exist and they set none themselves, so they inherit
        // 8 points. The font expectations in the tests are multiples of this size.
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPointSize(8);
        form->setFont(font);
        panel = new QFrame(form.get());
        panel->setObjectName(QStringLiteral("pnlTop"));
        panel->setGeometry(10, 20, 100, 50);
        button = new QPushButton(QStringLiteral("&Rendben"), panel);
        button->setObjectName(QStringLiteral("bbnOk"));
        button->setGeometry(5, 5, 75, 25);
        // The image sits in the same panel as the button, so a test can tell a skipped control
        // from a skipped container.
        image = new QLabel(panel);
        image->setObjectName(QStringLiteral("imgLogo"));
        image->setGeometry(3, 7, 33, 21);
        // The pixmap has exactly the label's 33 x 21 pixels, so stretching either one would show
        // in a comparison.
        QPixmap pixmap(33, 21);
        pixmap.fill(Qt::red);
        image->setPixmap(pixmap);
        // A QLabel serves for both captions and images; the kind mark is what tells this one apart
        // from lblNev.
        SetKind(image, ControlKind::Image);
        label = new QLabel(QStringLiteral("Név:"), form.get());
        label->setObjectName(QStringLiteral("lblNev"));
        label->setGeometry(120, 30, 41, 13);
        edit = new QLineEdit(form.get());
        edit->setObjectName(QStringLiteral("edtNev"));
        edit->setGeometry(170, 27, 121, 21);
    }
};

// For a child this is relative to its parent, so expected button positions count from the panel
// and not from the form.
QRect Geometry(const QWidget* w) { return w->geometry(); }

} // namespace

TEST(Atmeretez, ZeroScreenFactorScalesBy128OnA1024PixelScreen)
{
    // The first pass has no variable set and hands the work to a second process with a 1024 pixel
    // screen, expecting exit code 0. That process finds the variable and goes on below; without
    // this check each run would start another.
    if (qEnvironmentVariableIsEmpty("KARVO_TEST_SCREEN1024")) {
        ASSERT_EQ(RerunCurrentTestWith(OffscreenWith1024Screen(), QStringLiteral("KARVO_TEST_SCREEN1024")), 0);
        return;
    }
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().width(), 1024);
    FormPrepScope scope;
    // A factor of 0 asks for one derived from the screen. On this screen it comes out as 1.28,
    // which is 1024 / 800.
    scope.settings().screenFactor = 0;
    scope.settings().fontFactor = 0;
    SampleForm sample;
    // Copied before scaling, so the picture itself can be compared afterwards and not just the
    // label around it.
    const QPixmap before = sample.image->pixmap();
    ScaleControl(sample.form.get(), 0, 0);
    sample.form->grab().save(QStringLiteral(KARVO_TEST_TMP "/scaled1024.png"));
    EXPECT_DOUBLE_EQ(ScreenScaleFactor(), 1.28);
    EXPECT_EQ(Geometry(sample.panel), QRect(13, 26, 128, 64));   // 12.8, 25.6, 128, 64
    EXPECT_EQ(Geometry(sample.button), QRect(6, 6, 96, 32));     // 6.4, 6.4, 96, 32
    EXPECT_EQ(Geometry(sample.label), QRect(154, 38, 52, 17));   // 153.6, 38.4, 52.48, 16.64
    EXPECT_EQ(Geometry(sample.edit), QRect(218, 35, 155, 27));   // 217.6, 34.56, 154.88, 26.88
    // The form grows by the same factor as its controls: 400 * 1.28 = 512 and 300 * 1.28 = 384.
    EXPECT_EQ(sample.form->size(), QSize(512, 384));
    // Images keep their place and size.
    EXPECT_EQ(Geometry(sample.image), QRect(3, 7, 33, 21));
    EXPECT_EQ(sample.image->pixmap().toImage(), before.toImage());
    // Fonts follow the screen factor: 8 points * 1.28 = 10.24.
    EXPECT_EQ(sample.button->font().pointSize(), 10);
    // The label inherits its font from the form, yet the factor must count once. Scaling the
    // inherited 10.24 points again would give about 13.
    EXPECT_EQ(sample.label->font().pointSize(), 10);
}

TEST(Atmeretez, ScaledPositionsAndSizesRoundHalvesToEven)
{
    FormPrepScope scope;
    scope.settings().screenFactor = 1.5;
    // A font factor other than 0 is used as it stands, independent of the 1.5 for sizes.
    scope.settings().fontFactor = 1.0;
    QWidget form;
    form.setObjectName(QStringLiteral("frmHalves"));
    form.setGeometry(0, 0, 300, 200);
    auto* box = new QLineEdit(&form);
    box->setObjectName(QStringLiteral("edtA"));
    box->setGeometry(5, 3, 7, 9); // 7.5, 4.5, 10.5, 13.5
    QFont font = box->font();
    font.setPointSize(9);
    box->setFont(font);
    ScaleControl(&form, 0, 0);
    // The halves go to the even neighbour: 7.5 to 8, 4.5 to 4, 10.5 to 10 and 13.5 to 14. Rounding
    // halves upwards would give 5 and 11 for the two in the middle, so the numbers were picked to
    // separate the two methods.
    EXPECT_EQ(box->geometry(), QRect(8, 4, 10, 14));
    // FontSzorzo 1.0 keeps fonts while sizes grow by half.
    EXPECT_EQ(box->font().pointSize(), 9);
}

TEST(Atmeretez, FontFactorAppliesToFontsOnly)
{
    FormPrepScope scope;
    // With a screen factor of 1.0 the geometry must come back unchanged, so a font factor leaking
    // into sizes would show at once.
    scope.settings().screenFactor = 1.0;
    scope.settings().fontFactor = 1.5;
    SampleForm sample;
    ScaleControl(sample.form.get(), 0, 0);
    EXPECT_EQ(Geometry(sample.button), QRect(5, 5, 75, 25));
    // 8 points * 1.5 = 12, both on a nested control and on the form itself.
    EXPECT_EQ(sample.button->font().pointSize(), 12);
    EXPECT_EQ(sample.form->font().pointSize(), 12);
}

TEST(Atmeretez, SetupFormColoursFormPanelsAndLabels)
{
    FormPrepScope scope;
    SampleForm sample(QStringLiteral("frmColoured"));
    // Stored colours hold red in the lowest byte, the reverse of the usual RRGGBB notation:
    // 0x0000FF is red and becomes QColor(255, 0, 0).
    SetupForm(sample.form.get(), 0x00FF00, 0x0000FF); // green background, red text
    EXPECT_EQ(sample.form->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(sample.panel->palette().color(QPalette::Window), QColor(0, 255, 0));
    // Qt leaves a child's background unpainted unless this flag is set or a style does it, so the
    // palette colour alone might not be visible.
    EXPECT_TRUE(sample.panel->autoFillBackground());
    EXPECT_EQ(sample.label->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(sample.label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The button does not take the red text passed in. Its text colour is a stored system colour,
    // resolved here against the button's own palette for the comparison.
    EXPECT_EQ(sample.button->palette().color(QPalette::ButtonText),
              ColorFromStored(0x80000012, sample.button->palette()));
}

TEST(Atmeretez, SetupFormOwnColoursKeepsEveryColour)
{
    FormPrepScope scope;
    SampleForm sample(QStringLiteral("frmOwnColours"));
    // Works on a copy of the palette and replaces a single role, so the other roles keep what the
    // widget had before.
    auto paint = [](QWidget* w, QPalette::ColorRole role, QColor colour) {
        QPalette p = w->palette();
        p.setColor(role, colour);
        w->setPalette(p);
    };
    // Each widget gets a different colour, so one that was overwritten from its parent or from a
    // setting could not pass by coincidence.
    paint(sample.form.get(), QPalette::Window, QColor(10, 20, 30));
    paint(sample.panel, QPalette::Window, QColor(40, 50, 60));
    paint(sample.label, QPalette::WindowText, QColor(70, 80, 90));
    paint(sample.button, QPalette::ButtonText, QColor(100, 110, 120));
    SetupFormOwnColours(sample.form.get());
    EXPECT_EQ(sample.form->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(sample.panel->palette().color(QPalette::Window), QColor(40, 50, 60));
    EXPECT_EQ(sample.label->palette().color(QPalette::WindowText), QColor(70, 80, 90));
    EXPECT_EQ(sample.button->palette().color(QPalette::ButtonText), QColor(100, 110, 120));
}

TEST(Atmeretez, FormFontBecomesTahomaWhereSegoeUiIsMissing)
{
    FormPrepScope scope;
    SampleForm sample(QStringLiteral("frmFont"));
    SetupFormOwnColours(sample.form.get());
    // SampleForm starts with MS Sans Serif, so the family must really have been replaced, while
    // its 8 points stay.
    EXPECT_EQ(sample.form->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(sample.form->font().pointSize(), 8);
}

// --- window placement ------------------------------------------------------

namespace {

// The form needs its object name by now, since the path is built from it. RestorePlacement later
// looks for the file under the same name.
void WriteGeometry(const QWidget& form, const QByteArray& bytes)
{
    WriteFileBytes(GeometryFileName(&form), bytes);
}

} // namespace

TEST(Atmeretez, GeometryFileIsNamedAfterProgramAndForm)
{
    FormPrepScope scope;
    QWidget form;
    form.setObjectName(QStringLiteral("frmBizbe"));
    // The parts are the scope's folder, the program name, an underscore, the form's object name
    // and the extension.
    EXPECT_EQ(GeometryFileName(&form), scope.folder() + QStringLiteral("test_foundation_frmBizbe.WXY"));
}

// One stored geometry file and the placement it must lead to, starting from a form designed at
// (50, 60) with 300 x 200 pixels.
struct PlacementCase {
    const char* name;
    // Line order is top, left, width, height and a maximised flag, so "30, 40" means left 40 and
    // top 30. The flag line may be absent.
    QByteArray file;
    QRect expected; // left, top, width, height after restoring
    bool maximised;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, RestoresStoredGeometry)
{
    const PlacementCase& c = GetParam();
    // The clamped positions in the cases follow from this size: a form of 300 x 200 can go no
    // further than left 800 - 300 = 500 and top 800 - 200 = 600.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
    FormPrepScope scope;
    QWidget form;
    // The case name makes the object name unique, which gives each case a geometry file and a
    // register entry of its own.
    form.setObjectName(QStringLiteral("frmPlace") + QString::fromLatin1(c.name));
    form.setGeometry(50, 60, 300, 200);
    WriteGeometry(form, c.file);
    RestorePlacement(&form);
    EXPECT_EQ(QRect(form.pos(), form.size()), c.expected);
    EXPECT_EQ(form.isMaximized(), c.maximised);
    // Registration does not depend on the file: the damaged and empty cases must end up in the
    // register too.
    EXPECT_TRUE(IsFormRegistered(form.objectName()));
}

// A stored size counts where it exceeds the design size: 250 x 150 leaves 300 x 200, while 420 x
// 260 is taken. Positions are pulled onto the screen, so left 700 becomes 500 and top -20 becomes
// 0. The two values of 2147483647 are the largest 32-bit integers, so adding a width to them in
// that type would overflow; they must still clamp to 500 and 600. Reading stops at the first bad
// line: "Damaged" takes top 30, fails on "xx" and keeps left 50 and the design size.
INSTANTIATE_TEST_SUITE_P(
    Atmeretez, PlacementTest,
    ::testing::Values(
        PlacementCase{"Smaller", "30\r\n40\r\n250\r\n150\r\n0\r\n", {40, 30, 300, 200}, false},
        PlacementCase{"Larger", "30\r\n40\r\n420\r\n260\r\n0\r\n", {40, 30, 420, 260}, false},
        PlacementCase{"NegativeTop", "-20\r\n-5\r\n300\r\n200\r\n0\r\n", {0, 0, 300, 200}, false},
        PlacementCase{"BeyondRight", "100\r\n700\r\n300\r\n200\r\n0\r\n", {500, 100, 300, 200}, false},
        PlacementCase{"BelowBottom", "750\r\n10\r\n300\r\n200\r\n", {10, 600, 300, 200}, false},
        PlacementCase{"FarBeyondBothEdges", "2147483647\r\n2147483647\r\n300\r\n200\r\n0\r\n", {500, 600, 300, 200}, false},
        PlacementCase{"LargerThanScreen", "0\r\n0\r\n1200\r\n900\r\n0\r\n", {0, 0, 800, 800}, false},
        PlacementCase{"Maximised", "0\r\n0\r\n800\r\n760\r\n1\r\n", {0, 0, 800, 760}, true},
        PlacementCase{"FourLinesLf", "5\n6\n310\n210\n", {6, 5, 310, 210}, false},
        PlacementCase{"Damaged", "30\r\nxx\r\n500\r\n500\r\n", {50, 30, 300, 200}, false},
        PlacementCase{"Empty", "", {50, 60, 300, 200}, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(Atmeretez, MissingGeometryFileKeepsDesignGeometry)
{
    FormPrepScope scope;
    QWidget form;
    form.setObjectName(QStringLiteral("frmNoFile"));
    form.setGeometry(50, 60, 300, 200);
    // With no file there is nothing to apply, and the design rectangle already lies inside the
    // screen, so no clamping alters it either.
    RestorePlacement(&form);
    EXPECT_EQ(QRect(form.pos(), form.size()), QRect(50, 60, 300, 200));
}

TEST(Atmeretez, FormGrowsTenPixelsBeyondControlsOutsideItsClientArea)
{
    FormPrepScope scope;
    QWidget form;
    form.setObjectName(QStringLiteral("frmExtent"));
    form.setGeometry(0, 0, 200, 100);
    auto* panel = new QFrame(&form);
    panel->setObjectName(QStringLiteral("pnlInner"));
    // The panel fits inside the form. It is the button, reaching past both the panel and the form,
    // that forces the growth.
    panel->setGeometry(20, 10, 150, 60);
    auto* button = new QPushButton(panel);
    button->setObjectName(QStringLiteral("btnFar"));
    button->setGeometry(160, 90, 50, 30); // reaches 20+210 = 230 across, 10+120 = 130 down
    RestorePlacement(&form);
    // Ten pixels are added past the farthest edges: 230 + 10 = 240 and 130 + 10 = 140. The
    // button's position has to be summed through its parent; taken alone, 160 + 50 = 210 would
    // give 220.
    EXPECT_EQ(form.size(), QSize(240, 140));
}

TEST(Atmeretez, DestroyingAPreparedFormSavesItsGeometry)
{
    FormPrepScope scope;
    QString path;
    {
        SampleForm sample(QStringLiteral("frmSaved"));
        SetupFormOwnColours(sample.form.get());
        // The path has to be taken while the form lives, because it is built from the form's
        // object name.
        path = GeometryFileName(sample.form.get());
        // Moved and resized after preparation, so the file must hold the values at destruction and
        // not those seen during setup.
        sample.form->move(33, 44);
        sample.form->resize(456, 321);
    }
    // Top comes before left, so move(33, 44) is stored as 44 and then 33. The last line is 0 for a
    // form that is not maximised.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("44\r\n33\r\n456\r\n321\r\n0\r\n"));
    EXPECT_FALSE(IsFormRegistered(QStringLiteral("frmSaved")));
}

TEST(Atmeretez, MaximisedAtClosingReopensMaximisedWithThatSize)
{
    FormPrepScope scope;
    QString path;
    QSize maximisedSize;
    {
        SampleForm sample(QStringLiteral("frmMax"));
        SetupFormOwnColours(sample.form.get());
        path = GeometryFileName(sample.form.get());
        sample.form->showMaximized();
        // Lets the event loop run, so that the change of window state and size has been handled
        // before it is measured.
        QTest::qWait(20);
        ASSERT_TRUE(sample.form->isMaximized());
        maximisedSize = sample.form->size();
    }
    const QStringList lines = QString::fromLatin1(ReadFileBytes(path)).split(QStringLiteral("\r\n"));
    // The closing line end leaves an empty element after the split, so a complete file gives at
    // least the five values indexed below.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[4], QStringLiteral("1"));
    EXPECT_EQ(lines[2].toInt(), maximisedSize.width());
    EXPECT_EQ(lines[3].toInt(), maximisedSize.height());
    // The design width is 400. A larger value proves that the maximised size was measured and
    // stored, not the normal one.
    EXPECT_GT(maximisedSize.width(), 400);

    // The same object name leads to the file the first form wrote. That form is gone by now, so
    // this counts as a first preparation and reads the file.
    SampleForm again(QStringLiteral("frmMax"));
    SetupFormOwnColours(again.form.get());
    // The state is checked on a form that has not been shown, so preparation alone must have set
    // it.
    EXPECT_TRUE(again.form->windowState() & Qt::WindowMaximized);
    // Its normal size is the former maximised size.
    EXPECT_EQ(again.form->size(), maximisedSize);
}

TEST(Atmeretez, SecondPreparationScalesAgainButKeepsPlacementAndHooks)
{
    FormPrepScope scope;
    scope.settings().screenFactor = 2.0;
    SampleForm sample(QStringLiteral("frmTwice"));
    SetupFormOwnColours(sample.form.get());
    // Taken after the first preparation; a second entry for the same form would raise the count.
    const int registered = RegisteredFormCount();
    // Put in place between the two preparations as bait: if the second one read it, size and
    // position would follow these values.
    WriteGeometry(*sample.form, "1\r\n2\r\n3000\r\n3000\r\n0\r\n");
    SetupFormOwnColours(sample.form.get());
    EXPECT_EQ(RegisteredFormCount(), registered);
    // Scaling is applied to the current geometry and not to a remembered design: 5, 5, 75, 25
    // becomes 10, 10, 150, 50 and then doubles again.
    EXPECT_EQ(Geometry(sample.button), QRect(20, 20, 300, 100));
    EXPECT_EQ(sample.form->size(), QSize(1600, 1200)); // scaled twice; the file is not read again
}

TEST(Atmeretez, PreviousDestroyHandlerRunsBeforeTheGeometryIsSaved)
{
    FormPrepScope scope;
    // Declared outside the block because the handler captures it by reference and the form, with
    // its handler, is destroyed at the block's end.
    QStringList calls;
    {
        SampleForm sample(QStringLiteral("frmChained"));
        // Installed before preparation, which therefore has to keep this handler and call it
        // besides its own work.
        FormEvents::Of(sample.form.get())->onDestroy = [&](QWidget* sender) {
            calls << sender->objectName();
            // The exception must neither leave FireDestroy nor stop the geometry from being saved.
            throw std::runtime_error("ignored");
        };
        SetupFormOwnColours(sample.form.get());
        // Fires the event while the form still exists, so its file name can be asked for on the
        // next line.
        FormEvents::FireDestroy(sample.form.get());
        EXPECT_TRUE(QFileInfo::exists(GeometryFileName(sample.form.get())));
    }
    // One entry is expected although the form is destroyed after the explicit event, so the
    // handler must not run a second time.
    EXPECT_EQ(calls, QStringList{QStringLiteral("frmChained")});
}

// --- help --------------------------------------------------------------------

namespace {

// Records each page and context passed to the help opener instead of showing anything. The opener
// captures this object's address, so the spy must stay where it was built for as long as it is
// installed.
struct HelpSpy {
    QList<QPair<QString, int>> opened;
    HelpSpy()
    {
        SetHelpOpener([this](const QUrl& page, int context) {
            opened.append({page.toLocalFile(), context});
            return true;
        });
    }
    // Clears the opener, which would otherwise keep a pointer to a destroyed spy for the tests
    // that follow.
    ~HelpSpy() { SetHelpOpener({}); }
};

} // namespace

TEST(Atmeretez, F1OnAPreparedFormOpensTheHelpPageOfItsContext)
{
    FormPrepScope scope;
    HelpSpy spy;
    // The form names karvo.hlp, but the page opened is the .html file of the same base name in the
    // same folder.
    WriteFileBytes(scope.folder() + QStringLiteral("karvo.html"), "<html></html>");
    SampleForm sample(QStringLiteral("frmHelp"));
    SetFormHelpFile(sample.form.get(), scope.folder() + QStringLiteral("karvo.hlp"));
    // Gives the edit its context too, so the 1200 expected below is found from the control that
    // has the focus.
    SetHelpContextAll(sample.form.get(), 1200);
    SetupFormOwnColours(sample.form.get());
    EXPECT_TRUE(FormHelpFile(sample.form.get()).isEmpty()); // the register keeps it
    sample.form->show();
    sample.edit->setFocus();
    // The edit needs an active window for keyboard focus, and the key events are sent to it.
    QApplication::setActiveWindow(sample.form.get());
    QTest::keyClick(sample.edit, Qt::Key_F9); // not preview: F9 stays with the edit
    EXPECT_TRUE(spy.opened.isEmpty());
    // With preview on, the form gets to see keys pressed in its controls.
    FormEvents::Of(sample.form.get())->keyPreview = true;
    QTest::keyClick(sample.edit, Qt::Key_F1);
    ASSERT_EQ(spy.opened.size(), 1);
    EXPECT_EQ(spy.opened[0].first, scope.folder() + QStringLiteral("karvo.html"));
    EXPECT_EQ(spy.opened[0].second, 1200);
}

TEST(Atmeretez, HelpButtonOpensHelpOfItsOwnContext)
{
    FormPrepScope scope;
    HelpSpy spy;
    WriteFileBytes(scope.folder() + QStringLiteral("sugo.html"), "<html></html>");
    SampleForm sample(QStringLiteral("frmHelpButton"));
    auto* help = new QPushButton(QStringLiteral("&Súgó"), sample.form.get());
    help->setObjectName(QStringLiteral("bbnSugo"));
    // Preparation must turn this kind into Custom and attach its own click handling, as checked
    // after the setup call.
    SetBitButtonKind(help, BitButtonKind::Help);
    // Different from anything else on the form, and above 32767, so neither a form context nor a
    // signed 16-bit value could stand in for it.
    SetHelpContext(help, 36000);
    SetFormHelpFile(sample.form.get(), scope.folder() + QStringLiteral("sugo.chm"));
    SetupFormOwnColours(sample.form.get());
    EXPECT_EQ(BitButtonKindOf(help), BitButtonKind::Custom);
    help->click();
    ASSERT_EQ(spy.opened.size(), 1);
    EXPECT_EQ(spy.opened[0].second, 36000);
}

TEST(Atmeretez, NoHelpPageOpensNothing)
{
    FormPrepScope scope;
    SetHelpOpener({});
    EXPECT_FALSE(ShowHelp(scope.folder() + QStringLiteral("nincs.hlp"), 5));
    // Just the extension after the last dot is replaced; the dot in the folder name "a.b" has to
    // survive.
    EXPECT_EQ(HelpPageFor(QStringLiteral("/a.b/karvo.hlp")), QStringLiteral("/a.b/karvo.html"));
}

TEST(Atmeretez, SetHelpContextAllLeavesSetContextsAndLabels)
{
    SampleForm sample(QStringLiteral("frmContexts"));
    // Set beforehand, so the call for the whole form must see that this edit already has a context
    // and leave the 7 alone.
    SetHelpContext(sample.edit, 7);
    SetHelpContextAll(sample.form.get(), 1400);
    EXPECT_EQ(HelpContext(sample.form.get()), 1400);
    EXPECT_EQ(HelpContext(sample.panel), 1400);
    EXPECT_EQ(HelpContext(sample.button), 1400);
    EXPECT_EQ(HelpContext(sample.edit), 7);
    // Labels are passed over and stay at 0, while the form, its panel and the nested button take
    // 1400.
    EXPECT_EQ(HelpContext(sample.label), 0);
}

TEST(Atmeretez, MachineFolderIsTheComputerNameWithoutPunctuation)
{
    TempFolder program;
    const QString folder = MachineFolderFor(program.path());
    EXPECT_TRUE(folder.startsWith(program.path()));
    EXPECT_TRUE(folder.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Removes the program folder in front and the closing slash, which leaves the bare machine
    // name.
    const QString name = folder.mid(program.path().size()).chopped(1);
    // Every character must have a code above the slash, which rules out blanks, dots and hyphens;
    // colon and backslash lie higher and are named separately. A hyphen, for example, is 0x2D
    // against 0x2F for the slash.
    for (const QChar c : name)
        EXPECT_TRUE(c.unicode() > u'/' && c != u':' && c != u'\\') << name.toStdString();

    // An empty file is enough: its presence in the program folder switches the result from the
    // computer name to the fixed folder lst00.
    WriteFileBytes(program.file(QStringLiteral("tovixx.exe")), "");
    EXPECT_EQ(MachineFolderFor(program.path()), program.path() + QStringLiteral("lst00/"));
}

TEST(Atmeretez, HundredthRegisteredFormEndsTheProgram)
{
    // The outer run starts the second process, supplies an "ok" for its message box through the
    // answer file, and then reads the trace to see which message appeared. Exit code 1 is the
    // expected result here.
    if (qEnvironmentVariableIsEmpty("KARVO_TEST_REGISTER_LIMIT")) {
        TempFolder folder;
        WriteFileBytes(folder.file(QStringLiteral("answers.txt")), "ok\n");
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("KARVO_DIALOG_TRACE"), folder.file(QStringLiteral("trace.txt")));
        extra.insert(QStringLiteral("KARVO_DIALOG_ANSWERS"), folder.file(QStringLiteral("answers.txt")));
        EXPECT_EQ(RerunCurrentTestWith(QStringLiteral("offscreen"), QStringLiteral("KARVO_TEST_REGISTER_LIMIT"), extra), 1);
        const QString trace = QString::fromUtf8(ReadFileBytes(folder.file(QStringLiteral("trace.txt"))));
        EXPECT_TRUE(trace.contains(QStringLiteral("Atmeretezo végzetes hiba. ABLACKSTACK túlcsordulás"))) << trace.toStdString();
        return;
    }
    FormPrepScope scope;
    // Keeps all the forms alive together. A destroyed form leaves the register, so forms going out
    // of scope in the loop would not fill it.
    std::vector<std::unique_ptr<QWidget>> forms;
    // The numbers run from 0 to 98, which makes 99 forms, the most the register accepts.
    for (int i = 0; i < 99; ++i) {
        forms.push_back(std::make_unique<QWidget>());
        forms.back()->setObjectName(QStringLiteral("frmSok%1").arg(i));
        RestorePlacement(forms.back().get());
    }
    ASSERT_EQ(RegisteredFormCount(), 99);
    QWidget last;
    last.setObjectName(QStringLiteral("frmSzazadik"));
    RestorePlacement(&last); // ends the program with exit code 1
    ADD_FAILURE() << "the program went on";
}

TEST(Atmeretez, ShowHelpContextUsesTheLatestPreparedFormsHelpFile)
{
    FormPrepScope scope;
    HelpSpy spy;
    WriteFileBytes(scope.folder() + QStringLiteral("elso.html"), "<html></html>");
    WriteFileBytes(scope.folder() + QStringLiteral("masodik.html"), "<html></html>");
    QWidget first;
    first.setObjectName(QStringLiteral("frmElso"));
    SetFormHelpFile(&first, scope.folder() + QStringLiteral("elso.hlp"));
    RestorePlacement(&first);
    {
        QWidget second;
        second.setObjectName(QStringLiteral("frmMasodik"));
        SetFormHelpFile(&second, scope.folder() + QStringLiteral("masodik.hlp"));
        RestorePlacement(&second);
        // Both forms are registered here, and the later one decides which help file is used.
        ShowHelpContext(40);
    }
    // The second form has been destroyed and has left the register, so the call falls back to the
    // first form's file.
    ShowHelpContext(41);
    ASSERT_EQ(spy.opened.size(), 2);
    EXPECT_EQ(spy.opened[0], qMakePair(scope.folder() + QStringLiteral("masodik.html"), 40));
    EXPECT_EQ(spy.opened[1], qMakePair(scope.folder() + QStringLiteral("elso.html"), 41));
}

TEST(Atmeretez, PreparationSettingsStartWithTheStyleDefaults)
{
    FormPrepScope scope;
    TempFolder program;
    const FormPrepSettings settings = LoadFormPrepSettings(program.path());
    EXPECT_EQ(settings.programFolder, program.path());
    EXPECT_EQ(settings.machineFolder, MachineFolderFor(program.path()));
    // The program folder's path already ends in a slash, and the language folder is given without
    // one at its end.
    EXPECT_EQ(settings.languageFolder, program.path() + QStringLiteral("Language"));
    EXPECT_EQ(settings.screenFactor, 1.0);
    EXPECT_EQ(settings.fontFactor, 1.0);
    EXPECT_EQ(settings.crTab, 2);
    EXPECT_EQ(settings.normalBack, 0x8000000Bu);
    EXPECT_EQ(settings.errorText, 0x80000008u);
    EXPECT_FALSE(settings.translate);
    EXPECT_EQ(settings.errorMsgHalt, QStringLiteral("I"));
}

TEST(Atmeretez, ScrollBoxContentGrowsWithItsControls)
{
    FormPrepScope scope;
    scope.settings().screenFactor = 2.0;
    QWidget form;
    form.setObjectName(QStringLiteral("frmScroll"));
    form.setGeometry(0, 0, 300, 200);
    auto* box = new QScrollArea(&form);
    box->setObjectName(QStringLiteral("sbxSorok"));
    box->setGeometry(10, 10, 200, 100);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns and
    // deletes it.
    auto* content = new QWidget;
    content->resize(180, 300);
    auto* edit = new QLineEdit(content);
    edit->setObjectName(QStringLiteral("edtSor"));
    edit->setGeometry(5, 270, 100, 21);
    box->setWidget(content);
    ScaleControl(&form, 0, 0);
    EXPECT_EQ(box->geometry(), QRect(20, 20, 400, 200));
    EXPECT_EQ(edit->geometry(), QRect(10, 540, 200, 42));
    // The content widget scales along with its controls, from 180 x 300 to 360 x 600. The edit now
    // ends at 540 + 42 = 582, which a content height left at 300 would cut off.
    EXPECT_EQ(content->size(), QSize(360, 600));
}

TEST(Atmeretez, PreparationSettingsComeFromStyleAndStartUpSettings)
{
    FormPrepScope scope;
    // StartupSettings is global, so it is copied here and put back as soon as the record is
    // loaded. The record holds its own values and can be checked after that.
    const TStartupSettings savedStartup = StartupSettings;
    TempFolder program;
    StyleSettings.CrTab = 1;
    StyleSettings.NormalColor = 0x00FF00;
    StyleSettings.ErrorTextColor = 0x0000FF;
    // The 0 must arrive in the record unchanged; loading does not replace it with a factor worked
    // out from the screen.
    StyleSettings.ScreenFactor = 0;
    StyleSettings.FontFactor = 1.25;
    StartupSettings.ProgramDir = program.path();
    StartupSettings.Translate = true;
    StartupSettings.LanguageFolder = program.path() + QStringLiteral("Nyelv");
    StartupSettings.ErrorMsgHalt = QStringLiteral("N");
    const FormPrepSettings settings = LoadFormPrepSettings(program.path());
    StartupSettings = savedStartup;
    EXPECT_EQ(settings.crTab, 1);
    EXPECT_EQ(settings.normalBack, 0x00FF00u);
    EXPECT_EQ(settings.errorText, 0x0000FFu);
    EXPECT_EQ(settings.screenFactor, 0.0);
    EXPECT_EQ(settings.fontFactor, 1.25);
    EXPECT_TRUE(settings.translate);
    EXPECT_EQ(settings.languageFolder, program.path() + QStringLiteral("Nyelv"));
    EXPECT_EQ(settings.errorMsgHalt, QStringLiteral("N"));

    // The key hook's re-read brings later style changes into the record.
    StyleSettings.CrTab = 2;
    StyleSettings.WindowColor = 0x123456;
    // Changing StyleSettings alone is not what is tested: the reload carries the new values into
    // the current record, which is separate from the local one loaded above.
    ReloadStyleSettings();
    EXPECT_EQ(CurrentFormPrepSettings().crTab, 2);
    EXPECT_EQ(CurrentFormPrepSettings().windowBack, 0x123456u);
}
