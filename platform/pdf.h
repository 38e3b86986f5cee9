#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class QImage;

namespace karvo {

// The PDF writer component: pages in whole points measured from the top left
// corner, the twelve standard fonts with the code page 1250 encoding, lines,
// rectangles, texts and pictures. Two runs with the same input write the same
// bytes: no random identifier, and the creation date only when one is given.
class TPrintPDF {
public:
    // The standard fonts by number: 0-3 Helvetica, 4-7 Courier, 8-11 Times,
    // each plain, bold, oblique/italic, bold oblique/italic.
    static constexpr int kFontCount = 12;

    TPrintPDF();
    ~TPrintPDF();
    TPrintPDF(const TPrintPDF&) = delete;
    TPrintPDF& operator=(const TPrintPDF&) = delete;

    QString FileName;
    QString TITLE;
    QString Author;
    QString Subject;
    QString Creator;
    QString Producer;
    QDateTime CreationDate; // none when invalid
    int PageWidth = 612;
    int PageHeight = 792;

    void SetLineWidth(int points);
    void SetFont(int number, int size);
    int FontSize() const { return m_fontSize; }

    void BeginDoc();
    void NewPage();
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawRectangle(int x1, int y1, int x2, int y2);
    // The text's baseline starts at (x, y) in the current font.
    void TextOut(int x, int y, const QString& text);
    // The width of `text` in points in the current font.
    double TextWidth(const QString& text) const;
    // The picture's top left corner at (x, y), `width` x `height` points; its
    // pixels go into the file unchanged.
    void Draw(int x, int y, const QImage& picture, int width, int height);
    // Writes the whole file; a file that cannot be written is left as it was
    // and raises an input/output error naming it.
    void EndDoc();

private:
    struct Document;
    void ApplyLineWidth();
    void ApplyFont();

    std::unique_ptr<Document> m_doc;
    int m_lineWidth = 1;
    int m_font = 0;
    int m_fontSize = 10;
};

} // namespace karvo
