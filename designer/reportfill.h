#pragma once

#include "designer/templatefile.h"
#include "designer/templatemodel.h"

#include <QString>

#include <functional>

namespace karvo {

class TFtPreview;

// The texts of a data file's info line, kept by the designer window until
// the next info line.
struct ReportInfo {
    QString ReportTitle;
    QString ReportEmail;
    QString ReportFax;
};

// What one fill works on: the template as the designer window holds it
// (geometry at zoom 1, scaled by `scale` when it was read) and where its
// warnings go (the timed message window).
struct ReportFillSource {
    const TemplateModel& model;
    TemplateScale scale;
    ReportInfo& info;
    std::function<void(const QString&)> showWarning;
};

// Merges the report data file into the template: mode "GR" makes engine
// pages, "CSV" writes "TMP.csv" beside the data file, any other mode begins
// the engine's report and draws nothing. A missing data file does nothing.
// File errors raise InOutError.
void FillReport(const ReportFillSource& source, const QString& dataFile, TFtPreview& engine,
                const QString& mode);

// The export callbacks the graphic fill registers on the engine.
void ExportDataXML(const QString& dataFileName, const QString& fileName);
void ExportDataCSV(const ReportFillSource& source, const QString& dataFileName, TFtPreview& engine,
                   const QString& fileName);

// "TMP.csv" in the data file's folder (the current folder for a bare name).
QString CsvOutputFileName(const QString& dataFile);

} // namespace karvo
