#pragma once

#include "designer/templatefile.h"
#include "designer/templatemodel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace karvo::test {

// Copies the committed template pair `base` into `folder` as `as`.frm/.def.
class TempFolder;
void CopyFixturePair(const TempFolder& folder, const QString& base, const QString& as);

// Lines joined with CR LF (the last one too), as code page 1250 bytes.
QByteArray Cp1250Lines(const QStringList& lines);

// The twelve opening lines of a designer-written template and its four
// closing lines, around `body`.
QByteArray DesignerTemplate(const QStringList& body, bool portrait = true);

// A field-list file naming `fields`.
QByteArray FieldListFile(const QStringList& fields);

// Loads a pair, collecting the timed messages.
struct LoadResult {
    QStringList messages;
    QString templateFile;
    bool fieldListRead = false;
};
LoadResult LoadPair(TemplateModel& model, const QString& fileName, TemplateScale scale = {});

} // namespace karvo::test
