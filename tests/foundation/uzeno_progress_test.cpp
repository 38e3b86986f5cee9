/*
 * Covers the progress panel and the running of external programs. Steps are collected first and
 * turned into labels when Show builds the panel inside the owner form; NextStep then moves the
 * colour marking down the list. Panel lifetime is watched through QPointer, from a rebuild, from
 * the owner form and from the display object. The run tests start small programs and judge them by
 * exit code and by the files they leave behind.
 */
#include "foundation/uzeno.h"

#include "tests/support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;

namespace {

// WindowText is the palette role a QLabel draws its text with.
QColor TextColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);

} // namespace

TEST(UzenoProgress, ShowBuildsACentredPanelOfSteps)
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmMentes"));
    form.resize(640, 480);
    form.show();
    TprogressDisplay progress(&form);
    progress.AddStep(QStringLiteral("Adatok olvasása"));
    progress.AddStep(QStringLiteral("Tömörítés"));
    progress.AddStep(QStringLiteral("Másolás a célmappába, hosszabb felirattal"));
    EXPECT_FALSE(progress.Visible());
    progress.Show();
    ASSERT_TRUE(progress.Visible());

    QFrame* panel = progress.Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &form);
    EXPECT_TRUE(panel->isVisible());
    QLabel* title = progress.TitleLabel();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->objectName(), QStringLiteral("lblCaption"));
    EXPECT_EQ(title->text(), QStringLiteral("FELDOLGOZÁS FOLYAMATBAN.."));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSize(), 10);
    EXPECT_EQ(title->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(title->y(), 8);
    EXPECT_EQ(TextColour(title), kBlue);

    // Steps start 12 pixels under the title and are spaced by label height plus 2. With labels 16
    // high, for example, the title ends at 24, step 0 sits at 36 and step 1 at 54.
    const int y0 = title->y() + title->height() + 12;
    int widest = title->width();
    for (int i = 0; i < 3; ++i) {
        QLabel* label = progress.StepLabel(i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->objectName(), QStringLiteral("lbl%1").arg(i));
        EXPECT_EQ(label->y(), (label->height() + 2) * i + y0);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->font().bold());
        widest = std::max(widest, label->width());
        EXPECT_EQ(label->x(), (panel->width() - label->width()) / 2) << i;
    }
    EXPECT_EQ(progress.StepLabel(2)->text(), QStringLiteral("Másolás a célmappába, hosszabb felirattal"));
    // The widest label, title included, sets the width; 24 extra pixels leave 12 on either side of
    // it because labels are centred.
    EXPECT_EQ(panel->width(), widest + 24);
    EXPECT_EQ(panel->height(), progress.StepLabel(2)->y() + progress.StepLabel(2)->height() + 8);
    EXPECT_EQ(panel->x(), (640 - panel->width()) / 2);
    EXPECT_EQ(panel->y(), (480 - panel->height()) / 2);
    EXPECT_EQ(title->x(), (panel->width() - title->width()) / 2);

    const QColor plain = form.palette().color(QPalette::WindowText);
    // Red marks the running step, green the finished ones, and steps still to come keep the form's
    // own text colour. Show already marks step 0 as running.
    EXPECT_EQ(TextColour(progress.StepLabel(0)), kRed);
    EXPECT_EQ(TextColour(progress.StepLabel(1)), plain);

    progress.NextStep();
    EXPECT_EQ(TextColour(progress.StepLabel(0)), kGreen);
    EXPECT_EQ(TextColour(progress.StepLabel(1)), kRed);
    EXPECT_EQ(TextColour(progress.StepLabel(2)), plain);
    progress.NextStep();
    progress.NextStep();
    // The current step may equal the number of steps, which means all are done. It stops there, so
    // a surplus NextStep cannot run past the last label.
    EXPECT_EQ(progress.CurrentStep(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TextColour(progress.StepLabel(i)), kGreen) << i;
    progress.NextStep(); // past the last step: nothing happens
    EXPECT_EQ(progress.CurrentStep(), 3);
}

TEST(UzenoProgress, ShowAgainRebuildsThePanel)
{
    // Held by pointer so that the form can be destroyed while the progress object is still alive.
    auto form = std::make_unique<QWidget>();
    form->resize(300, 200);
    form->show();
    TprogressDisplay progress(form.get());
    progress.Show(); // no steps: the title alone
    // QPointer turns null when the frame is deleted, which makes the removal of the old panel
    // visible after the second Show.
    QPointer<QFrame> first = progress.Panel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->height(), progress.TitleLabel()->y() + progress.TitleLabel()->height() + 8);
    EXPECT_EQ(progress.StepLabel(0), nullptr);

    progress.AddStep(QStringLiteral("Egy"));
    progress.Title = QStringLiteral("MENTÉS");
    progress.Show();
    EXPECT_TRUE(first.isNull()); // the old panel and its labels are gone
    ASSERT_NE(progress.StepLabel(0), nullptr);
    EXPECT_EQ(progress.TitleLabel()->text(), QStringLiteral("MENTÉS"));
    // A search by name in the form finds one panel, so rebuilding does not stack a second one on
    // the first.
    EXPECT_EQ(form->findChildren<QFrame*>(QStringLiteral("pnlProgress")).size(), 1);

    // the owner form going first leaves nothing dangling
    form.reset();
    // The form deletes the panel as its child, and the display must notice this instead of keeping
    // the old pointer.
    EXPECT_EQ(progress.Panel(), nullptr);
}

TEST(UzenoProgress, DestroyFreesThePanel)
{
    QWidget form;
    form.resize(300, 200);
    // Declared outside the block so that it can be checked after the display object has gone while
    // the form lives on.
    QPointer<QFrame> panel;
    {
        TprogressDisplay progress(&form);
        progress.AddStep(QStringLiteral("Egy"));
        progress.Show();
        panel = progress.Panel();
        ASSERT_TRUE(panel);
    }
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(form.findChildren<QLabel*>().isEmpty());
}

TEST(UzenoRun, ExitCodeZeroIsSuccess)
{
    const QString probe = QStringLiteral(KARVO_PROBE_PATH);
    // The probe ends with the code it is given. A nonzero code, a program that does not exist and
    // a blank command line all come back as false, so the caller cannot tell them apart.
    EXPECT_TRUE(RunAndWait(QStringLiteral("\"%1\" exit 0").arg(probe)));
    EXPECT_FALSE(RunAndWait(QStringLiteral("\"%1\" exit 3").arg(probe)));
    EXPECT_FALSE(RunAndWait(QStringLiteral("/nincs/ilyen/program exit 0")));
    EXPECT_FALSE(RunAndWait(QStringLiteral("   ")));
}

TEST(UzenoRun, ArgumentsAreSplitAndNoShellRunsThem)
{
    karvo::test::TempFolder folder;
    const QString withBlank = folder.file(QStringLiteral("két szó.txt"));
    // The quotes keep the path with its blank together as one argument; split at the blank, it
    // would not create this file.
    ASSERT_TRUE(RunAndWait(QStringLiteral("touch \"%1\"").arg(withBlank)));
    EXPECT_TRUE(QFileInfo::exists(withBlank));

    // ">" and ";" are plain arguments without a shell
    const QString redirected = folder.file(QStringLiteral("out.txt"));
    // echo receives all the rest as text to print and ends with 0. A shell would have created the
    // file twice over, by redirection and by touch.
    EXPECT_TRUE(RunAndWait(QStringLiteral("echo hello > %1 ; touch %1").arg(redirected)));
    EXPECT_FALSE(QFileInfo::exists(redirected));
}

TEST(UzenoRun, AProgramNamedTheWindowsWayIsFound)
{
    karvo::test::TempFolder folder;
    const QString tool = folder.file(QStringLiteral("eszkoz"));
    // The copy gets a lower-case name without extension, so finding it as ESZKOZ.EXE requires both
    // dropping the extension and ignoring case. QFile::copy carries the permissions over, which
    // the next line confirms.
    QFile::copy(QStringLiteral(KARVO_PROBE_PATH), tool);
    ASSERT_TRUE(QFileInfo(tool).isExecutable());
    EXPECT_EQ(ResolveCommandProgram(folder.file(QStringLiteral("ESZKOZ.EXE"))), tool);
    EXPECT_TRUE(RunAndWait(QStringLiteral("%1 exit 0").arg(folder.file(QStringLiteral("Eszkoz.exe")))));
    // An unresolved program gives an empty string, while a bare name such as sh resolves without a
    // folder.
    EXPECT_EQ(ResolveCommandProgram(folder.file(QStringLiteral("masik.exe"))), QString());
    EXPECT_FALSE(ResolveCommandProgram(QStringLiteral("sh")).isEmpty());
}

TEST(UzenoRun, TheApplicationIsRestoredAfterwards)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_FALSE(window.isMinimized());
    EXPECT_TRUE(RunAndWait(QStringLiteral("\"%1\" exit 0").arg(QStringLiteral(KARVO_PROBE_PATH))));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}
