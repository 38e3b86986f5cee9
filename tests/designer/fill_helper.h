#pragma once

#include "designer/ftpreview.h"
#include "designer/reportfill.h"
#include "designer/templatemodel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace karvo::test {

// One line per element: kind|text|x1|y1|x2|y2|font|size|style|pitch|alignment|wrap,
// each page opened by "page N".
QString PagesDump(const TFtPreview& engine);
QString ElemDump(const TElem& element);
// A 10-point Arial text element from 10 to 80 mm across, 5 mm high at `y1`.
TElem PreviewText(const QString& text, double y1);

// A window that records what the engine shows and can abort the fill after
// a number of pumps.
class RecordingWindow : public TPreviewWindowLink {
public:
    struct Log {
        QStringList counters;
        QStringList statuses;
        int pumps = 0;
        int emailEmphasized = 0;
        bool busy = false;
        int abortAfterPumps = -1; // -1: never
        TFtPreview* engine = nullptr;
    };
    explicit RecordingWindow(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    void SetPageCounter(const QString& text) override { m_log->counters.append(text); }
    void SetStatus(const QString& text) override { m_log->statuses.append(text); }
    void ProcessMessages() override;
    void SetBusyCursor(bool busy) override { m_log->busy = busy; }
    void EmphasizeEmailButton() override { ++m_log->emailEmphasized; }

private:
    std::shared_ptr<Log> m_log;
};

// A section of `height` pixels holding one text block that shows `caption`.
TemplateSection TextSection(const QString& name, int height, const QString& caption = {},
                            int minSpace = 0, int width = 700);

// A data file of the cash book's shape around `body` lines.
QStringList DataFileLines(const QStringList& body);

// Fills `dataFile` into `model` with a recording window.
struct FillResult {
    std::shared_ptr<RecordingWindow::Log> log = std::make_shared<RecordingWindow::Log>();
    std::unique_ptr<TFtPreview> engine;
    ReportInfo info;
    QStringList warnings;
};
void RunFill(FillResult& result, const TemplateModel& model, const QString& dataFile,
             const QString& mode = QStringLiteral("GR"), TemplateScale scale = {});

} // namespace karvo::test
