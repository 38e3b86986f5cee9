/*
 * Covers how form preparation behaves when the program runs as the designer: the name of the
 * geometry file, the form's size, help, scaling, stored placement and translation. A test sets up
 * a FormPrepScope for its folder and settings and then a DesignerProfile, and only afterwards
 * builds its form. Locals are destroyed in reverse order, so a form is gone before the profile is
 * switched back, and whatever it does at its end still happens as the designer.
 */
#include "foundation/atmeretez.h"
#include "foundation/tobbnyelv.h"

#include "foundation/bigini.h"
#include "platform/formevents.h"
#include "platform/formprops.h"
#include "platform/help.h"
#include "platform/profile.h"
#include "tests/foundation/forms_testing.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Runs a test as the designer program.
class DesignerProfile {
public:
    // The old profile must be read before the new one is set. It is restored in the destructor, so
    // a failed ASSERT cannot leave later tests running as the designer.
    DesignerProfile() : m_saved(CurrentProgramProfile()) { SetProgramProfile(ProgramProfile::Designer); }
    ~DesignerProfile() { SetProgramProfile(m_saved); }
    // A copy would restore the saved profile a second time, perhaps in the middle of another test.
    DesignerProfile(const DesignerProfile&) = delete;
    DesignerProfile& operator=(const DesignerProfile&) = delete;

private:
    ProgramProfile m_saved;
};

} // namespace

TEST(AtmeretezDesigner, GeometryFileIsNamedAfterTheHintWhenThereIsOne)
{
    FormPrepScope scope;
    DesignerProfile designer;
    QWidget form;
    form.setObjectName(QStringLiteral("FormBlokk"));
    EXPECT_EQ(GeometryFileName(&form), scope.folder() + QStringLiteral("test_foundation_FormBlokk.WXY"));
    // The tool tip takes the place of the object name in the file name, so changing it makes the
    // form use another file.
    form.setToolTip(QStringLiteral("Szakasz"));
    EXPECT_EQ(GeometryFileName(&form), scope.folder() + QStringLiteral("test_foundation_Szakasz.WXY"));
}

TEST(AtmeretezDesigner, FormIsNotEnlargedToItsControlsAndHasNoHelpHook)
{
    FormPrepScope scope;
    DesignerProfile designer;
    int opened = 0;
    SetHelpOpener([&](const QUrl&, int) { return ++opened > 0; });
    // The help page has to exist, or F1 could stay without effect merely for lack of a page to
    // open.
    WriteFileBytes(scope.folder() + QStringLiteral("lapterv.html"), "<html></html>");
    QWidget form;
    form.setObjectName(QStringLiteral("FormKicsi"));
    form.setGeometry(0, 0, 200, 100);
    SetFormHelpFile(&form, scope.folder() + QStringLiteral("lapterv.hlp"));
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edtMessze"));
    // Reaches to 280 across and 111 down, outside the 200 by 100 form, so enlarging the form to
    // fit would change its size.
    edit->setGeometry(180, 90, 100, 21);
    SetupFormOwnColours(&form);
    EXPECT_EQ(form.size(), QSize(200, 100));
    EXPECT_EQ(FormHelpFile(&form), scope.folder() + QStringLiteral("lapterv.hlp"));
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    FormEvents::Of(&form)->keyPreview = true;
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(opened, 0);
    // The opener holds a reference to the local counter and must be removed before the function
    // returns. The checks above are EXPECTs, which do not leave the test early and skip this.
    SetHelpOpener({});
}

TEST(AtmeretezDesigner, ToolBarsAreNotScaled)
{
    FormPrepScope scope;
    DesignerProfile designer;
    scope.settings().screenFactor = 2.0;
    QWidget form;
    form.setObjectName(QStringLiteral("FormEszkoz"));
    form.setGeometry(0, 0, 300, 200);
    auto* bar = new QToolBar(&form);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setGeometry(0, 0, 300, 29);
    auto* tool = new QToolButton(bar);
    tool->setObjectName(QStringLiteral("tbnMent"));
    tool->setGeometry(2, 2, 23, 22);
    auto* button = new QPushButton(&form);
    button->setObjectName(QStringLiteral("btnOk"));
    button->setGeometry(10, 40, 75, 25);
    ScaleControl(&form, 0, 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 300, 29));
    EXPECT_EQ(tool->geometry(), QRect(2, 2, 23, 22));
    // The button doubles with the factor 2.0, from 10, 40, 75, 25 to 20, 80, 150, 50. This proves
    // that scaling ran at all; otherwise the unchanged tool bar would say nothing.
    EXPECT_EQ(button->geometry(), QRect(20, 80, 150, 50));
}

TEST(AtmeretezDesigner, MaximisedAtTheEndWritesTheBoundsRecordedAtRestoring)
{
    FormPrepScope scope;
    DesignerProfile designer;
    // Kept outside the block because the form, from which the name is made, no longer exists when
    // the file is read.
    QString path;
    {
        QWidget form;
        form.setObjectName(QStringLiteral("FormNagy"));
        form.setGeometry(0, 0, 300, 200);
        path = GeometryFileName(&form);
        // The lines hold top, left, width, height and the maximised flag. As top comes first, 10
        // and 20 become the position (20, 10). At the end only the flag changes to 1: the size of
        // the maximised window must not replace 320 by 240.
        WriteFileBytes(path, "10\r\n20\r\n320\r\n240\r\n0\r\n");
        SetupFormOwnColours(&form);
        EXPECT_EQ(QRect(form.pos(), form.size()), QRect(20, 10, 320, 240));
        form.showMaximized();
        QTest::qWait(20);
        ASSERT_TRUE(form.isMaximized());
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("10\r\n20\r\n320\r\n240\r\n1\r\n"));
}

TEST(AtmeretezDesigner, RegisterHasNoLimit)
{
    FormPrepScope scope;
    DesignerProfile designer;
    // Keeps the 105 forms alive together, so they are all present when the count is taken. The
    // check uses "at least" because the register may also hold other forms.
    std::vector<std::unique_ptr<QWidget>> forms;
    for (int i = 0; i < 105; ++i) {
        forms.push_back(std::make_unique<QWidget>());
        forms.back()->setObjectName(QStringLiteral("FormSok%1").arg(i));
        RestorePlacement(forms.back().get());
    }
    EXPECT_GE(RegisteredFormCount(), 105);
}

TEST(AtmeretezDesigner, TranslationDescendsIntoRadioGroups)
{
    FormPrepScope scope;
    DesignerProfile designer;
    scope.settings().translate = true;
    QWidget form;
    form.setObjectName(QStringLiteral("FormRadio"));
    auto* group = new QGroupBox(QStringLiteral("Igazítás"), &form);
    group->setObjectName(QStringLiteral("rgpIgazit"));
    // The kind must be set before TranslateForm runs, since a plain QGroupBox does not say that it
    // stands for a radio group.
    SetKind(group, ControlKind::RadioGroup);
    auto* radio = new QRadioButton(QStringLiteral("Balra"), group);
    radio->setObjectName(QStringLiteral("rbBalra"));
    TranslateForm(&form);
    TBigIniFile ini(scope.folder() + QStringLiteral("Language/FormRadio.lng"));
    // The default "?" makes a missing entry fail visibly. The group's captions are stored as one
    // list with a semicolon even after a single item, and the button also has a caption entry of
    // its own, which shows that the translation went inside the group.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Translation"), QStringLiteral("rgpIgazit.items"), QStringLiteral("?")),
              QStringLiteral("Balra;"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Translation"), QStringLiteral("rbBalra.caption"), QStringLiteral("?")),
              QStringLiteral("Balra"));
}
