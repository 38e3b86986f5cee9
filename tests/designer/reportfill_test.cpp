#include "tests/designer/fill_helper.h"
#include "tests/support/testsupport.h"

#include "designer/ftpreview.h"
#include "designer/reportfill.h"
#include "designer/templatefile.h"
#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace karvo {
namespace {

using namespace test;
using test::DataFileLines;
using test::FillResult;
using test::PagesDump;
using test::RunFill;
using test::TextSection;

void WriteLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToCp1250(line) + "\r\n";
    WriteFileBytes(path, bytes);
}

TemplateModel LoadFixtureTemplate(TemplateScale scale = {})
{
    TemplateModel model;
    LoadTemplatePair(model, FixturePath(QStringLiteral("designer/fill/report.frm")), scale, {});
    return model;
}

QString FixtureText(const QString& relative)
{
    return QString::fromUtf8(ReadFileBytes(FixturePath(relative)));
}

// The texts of the page's text elements, in page order.
QStringList Texts(const TPage& page)
{
    QStringList texts;
    for (const TElem& element : page.elements) {
        if (element.kind == kElemText)
            texts.append(element.text);
    }
    return texts;
}

const TElem* FindText(const TFtPreview& engine, int page, const QString& text)
{
    for (const TElem& element : engine.Pages.at(static_cast<size_t>(page)).elements) {
        if (element.kind == kElemText && element.text == text)
            return &element;
    }
    return nullptr;
}

TEST(ReportFill, FixtureReportBecomesTheExpectedPages)
{
    const TemplateModel model = LoadFixtureTemplate();
    FillResult result;
    RunFill(result, model, FixturePath(QStringLiteral("designer/fill/report.xml")));
    EXPECT_EQ(PagesDump(*result.engine).toStdString(),
              FixtureText(QStringLiteral("designer/fill/report.pages")).toStdString());
}

} // namespace
} // namespace karvo
