#pragma once

#include <QString>

namespace karvo {

// A designer document: an INI file naming a template pair and a copy of a
// report data file, the three kept side by side.

// `name` with the extension of its file-name part (after its last ".")
// replaced by `extension` (".xsd"), or `extension` appended.
QString ChangeFileExtension(const QString& name, const QString& extension);

struct DocumentFiles {
    QString templateFile; // FRM
    QString dataFile;     // XML
};
// What a document names, relative names taken in the document's folder;
// defaults the document's name with ".frm" and ".xml".
DocumentFiles ReadDocumentFile(const QString& documentFile);
// Writes [DOKUMENTUM] DEF, FRM and XML for the three files beside `name`.
void WriteDocumentFile(const QString& name);

// "lapterv.ini" [DIRS] XSDDIR: the folder of the last document.
QString ReadLastDocumentFolder(const QString& settingsFile);
void WriteLastDocumentFolder(const QString& settingsFile, const QString& folder);

// The box when there is no report data to save.
QString MissingDocumentDataText(const QString& dataFile);

} // namespace karvo
