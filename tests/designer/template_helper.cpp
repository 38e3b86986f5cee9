/*
 * Sets the process up as the designer before the first test runs and gives the template tests
 * their building blocks. The environment registers itself while global variables are initialized,
 * so a test program gets it by linking this code, without a call from main. File contents are
 * built in two layers: lines go in as Unicode text and leave as code page 1250 bytes with CR LF
 * endings. Loading goes through the designer's own loader, whose callbacks are gathered into one
 * result; its exceptions pass through to the test.
 */
#include "tests/designer/template_helper.h"

#include "foundation/formprepsettings.h"
#include "platform/codec1250.h"
#include "platform/profile.h"
#include "tests/support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace karvo::test {

namespace {

// The designer's tests run as the designer, with a per-machine folder of
// their own for window geometry files.
class DesignerEnvironment : public ::testing::Environment {
public:
    // The test framework calls this once, before the first test and not before each one, so the
    // tests of a run share the profile and the folder.
    void SetUp() override
    {
        SetProgramProfile(ProgramProfile::Designer);
        // The X characters are replaced by a unique ending, which keeps test programs running at
        // the same time apart.
        m_machineFolder = std::make_unique<QTemporaryDir>(QStringLiteral(KARVO_TEST_TMP "/machine-XXXXXX"));
        // The path comes without a slash at its end, so one is added.
        CurrentFormPrepSettings().machineFolder = m_machineFolder->path() + u'/';
    }
    // Resetting the pointer deletes the folder with its contents after the last test.
    void TearDown() override { m_machineFolder.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_machineFolder;
};

// The variable exists for the sake of its initializer. The framework takes ownership of the
// environment and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_designerEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesignerEnvironment);

} // namespace

// An entry may itself contain CR LF and then stands for several lines. An empty list gives no
// bytes at all.
QByteArray Cp1250Lines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToCp1250(line) + "\r\n";
    return bytes;
}

// Turning the page swaps the two sizes: portrait is 380 high and 210 wide, landscape the reverse.
QByteArray DesignerTemplate(const QStringList& body, bool portrait)
{
    QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\"?>"),
        QStringLiteral("<root>"),
        QStringLiteral("<layout-master-set>"),
        QStringLiteral("<simple-page-master"),
        QStringLiteral("  page-master-name=\"PAGE0\""),
        portrait ? QStringLiteral("  page-height=\"380MM\"") : QStringLiteral("  page-height=\"210MM\""),
        portrait ? QStringLiteral("  page-width=\"210MM\">") : QStringLiteral("  page-width=\"380MM\">"),
        QStringLiteral("</simple-page-master>"),
        QStringLiteral("</layout-master-set>"),
        QStringLiteral("<page-sequence>"),
        QStringLiteral("<sequence-specification-single page-master-name=\"PAGE0\">"),
        QStringLiteral("<flow section-name=\"xsl-body\">"),
    };
    lines += body;
    lines += {QStringLiteral("</flow>"), QStringLiteral("</sequence-specification-single>"),
              QStringLiteral("</page-sequence>"), QStringLiteral("</root>")};
    return Cp1250Lines(lines);
}

QByteArray FieldListFile(const QStringList& fields)
{
    QString names;
    // The comma follows the last name too: [M1] and [M2] give "[M1],[M2],". Without names the line
    // stays in the file but is empty.
    for (const QString& field : fields)
        names += field + u',';
    return Cp1250Lines({QStringLiteral("<?xml version=\"1.0\"?>"), QStringLiteral("<MEZOK>"), names,
                        QStringLiteral("</MEZOK>")});
}

LoadResult LoadPair(TemplateModel& model, const QString& fileName, TemplateScale scale)
{
    LoadResult result;
    // The callbacks refer to the local `result` and are valid just for the load below. When the
    // load throws, the collected values are lost, so a test that needs them after an error has to
    // pass its own hooks.
    TemplateLoadHooks hooks;
    hooks.nameChosen = [&](const QString& name) { result.templateFile = name; };
    hooks.fieldListRead = [&] { result.fieldListRead = true; };
    hooks.showMessage = [&](const QString& text) { result.messages.append(text); };
    LoadTemplatePair(model, fileName, scale, hooks);
    return result;
}

void CopyFixturePair(const TempFolder& folder, const QString& base, const QString& as)
{
    for (const char* ext : {".frm", ".def"}) {
        WriteFileBytes(folder.file(as + QLatin1String(ext)),
                       ReadFileBytes(FixturePath(QStringLiteral("designer/templates/") + base + QLatin1String(ext))));
    }
}

} // namespace karvo::test
