#pragma once

#include <QDateTime>
#include <QString>

namespace karvo {

class TFtPreview;
struct TElem;

// What the exports take from the print panel and the template.
struct ExportLayout {
    double PrintLeftMargin = 0; // mm; 0 until the print panel was confirmed
    double PrintTopMargin = 0;
    bool Landscape = false; // the template's first section is wider than 700 pixels
};

// Each writes its file(s) whole: an output that cannot be written raises an
// input/output error naming the file and leaves no part file behind. The
// TXT, HTML and RTF exports end with their message box.
void ExportTXT(TFtPreview& engine, const ExportLayout& layout, const QString& fileName);
void ExportHTML(TFtPreview& engine, const QString& fileName);
void ExportRTF(TFtPreview& engine, const ExportLayout& layout, const QString& fileName);
// `created`: the PDF's creation date (the data file's time), none when invalid.
void ExportPDF(TFtPreview& engine, const ExportLayout& layout, const QString& fileName, const QDateTime& created);

// The byte images the exports write, for one page or the whole report.
QByteArray TextExportBytes(TFtPreview& engine, const ExportLayout& layout);
QByteArray HtmlPageBytes(const TFtPreview& engine, int page, const QString& baseName);
QByteArray RtfBytes(const TFtPreview& engine, const ExportLayout& layout);

// Texts made safe for the format: markup characters of HTML, the control
// characters of RTF.
QString HtmlEscaped(const QString& text);
QString RtfEscaped(const QString& text);

// The standard PDF font for a font name and style bits.
int PdfFontNumber(const QString& fontName, int style);

} // namespace karvo
