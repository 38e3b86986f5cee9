/*
 * Builds a PDF in memory with libharu and writes it to disk in one step at the end. BeginDoc
 * creates the Document that owns the library handle and opens the first page, the drawing calls
 * work on the current page until NewPage replaces it, and EndDoc saves, frees the document and
 * writes the file. Drawing therefore needs BeginDoc first. Callers measure y from the top while
 * PDF measures it from the bottom, so each drawing method subtracts from PageHeight. Library
 * errors are held in the Document and turn into exceptions at the next Check.
 */
#include "platform/pdf.h"

#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/oserror.h"

#include <QImage>

#include <hpdf.h>
#include <hpdf_doc.h>

#include <array>

namespace karvo {

namespace {

// The position is the font number that SetFont takes, so the order must not change.
constexpr std::array<const char*, TPrintPDF::kFontCount> kFontNames = {
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",   "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",   "Times-Italic",      "Times-BoldItalic"};

void OnHaruError(HPDF_STATUS errorNumber, HPDF_STATUS detail, void* userData)
{
    auto* failed = static_cast<HPDF_STATUS*>(userData);
    // Only the first error is kept, since later ones are often its consequences. The handler
    // returns instead of throwing through the library's C code.
    if (*failed == 0)
        *failed = errorNumber != 0 ? errorNumber : detail;
}

HPDF_Date ToHaruDate(const QDateTime& time)
{
    // Converting to UTC makes the 'Z' mark true, and the same moment gives the same bytes in any
    // time zone.
    const QDateTime utc = time.toUTC();
    HPDF_Date date{};
    date.year = utc.date().year();
    date.month = utc.date().month();
    date.day = utc.date().day();
    date.hour = utc.time().hour();
    date.minutes = utc.time().minute();
    date.seconds = utc.time().second();
    date.ind = 'Z';
    return date;
}

} // namespace

struct TPrintPDF::Document {
    // Must stay declared before pdf: HPDF_New gets its address and may already report an error,
    // which a later initialisation would erase.
    HPDF_STATUS failed = 0;
    HPDF_Doc pdf = nullptr;
    HPDF_Page page = nullptr;
    std::array<HPDF_Font, kFontCount> fonts{};

    Document() : pdf(HPDF_New(OnHaruError, &failed)) {}
    ~Document()
    {
        if (pdf)
            HPDF_Free(pdf);
    }
    void Check() const
    {
        // The error is not cleared, so once a call has failed each later Check throws too. The
        // code is shown as at least four hex digits: 0x25 gives "0025".
        if (!pdf || failed != 0)
            throw KarvoError(QStringLiteral("PDF hiba: %1").arg(failed, 4, 16, QLatin1Char('0')));
    }
    HPDF_Font Font(int number)
    {
        // Fonts are fetched on first use and kept for this document only. The encoding must agree
        // with ToCp1250, which prepares the bytes for TextOut and TextWidth.
        if (!fonts[size_t(number)])
            fonts[size_t(number)] = HPDF_GetFont(pdf, kFontNames[size_t(number)], "CP1250");
        Check();
        return fonts[size_t(number)];
    }
};

TPrintPDF::TPrintPDF() = default;
// Defined here because destroying m_doc needs the complete Document type, which the header only
// declares.
TPrintPDF::~TPrintPDF() = default;

void TPrintPDF::SetLineWidth(int points)
{
    // The value is stored even without an open page; NewPage applies it later.
    m_lineWidth = std::max(points, 0);
    if (m_doc && m_doc->page)
        ApplyLineWidth();
}

void TPrintPDF::SetFont(int number, int size)
{
    // Clamping keeps the number a valid index into the font tables: 15 becomes 11, and a size of 0
    // becomes 1.
    m_font = std::clamp(number, 0, kFontCount - 1);
    m_fontSize = std::max(size, 1);
    if (m_doc && m_doc->page)
        ApplyFont();
}

void TPrintPDF::ApplyLineWidth()
{
    HPDF_Page_SetLineWidth(m_doc->page, HPDF_REAL(m_lineWidth));
}

void TPrintPDF::ApplyFont()
{
    HPDF_Page_SetFontAndSize(m_doc->page, m_doc->Font(m_font), HPDF_REAL(m_fontSize));
}

void TPrintPDF::BeginDoc()
{
    // Replacing the pointer also frees a document that was begun but not ended.
    m_doc = std::make_unique<Document>();
    m_doc->Check();
    m_doc->pdf->pdf_version = HPDF_VER_14;
    HPDF_SetCompressionMode(m_doc->pdf, HPDF_COMP_ALL);
    const auto info = [this](HPDF_InfoType type, const QString& value) {
        if (!value.isEmpty())
            HPDF_SetInfoAttr(m_doc->pdf, type, ToCp1250(value).constData());
    };
    info(HPDF_INFO_TITLE, TITLE);
    info(HPDF_INFO_AUTHOR, Author);
    info(HPDF_INFO_SUBJECT, Subject);
    info(HPDF_INFO_CREATOR, Creator);
    info(HPDF_INFO_PRODUCER, Producer);
    if (CreationDate.isValid())
        HPDF_SetInfoDateAttr(m_doc->pdf, HPDF_INFO_CREATION_DATE, ToHaruDate(CreationDate));
    NewPage();
}

void TPrintPDF::NewPage()
{
    m_doc->page = HPDF_AddPage(m_doc->pdf);
    // Checked before the handle is used, because a failed call leaves no page to set up.
    m_doc->Check();
    // The size is read for each page. Change PageHeight only just before NewPage, since the
    // drawing calls use its current value to flip y.
    HPDF_Page_SetWidth(m_doc->page, HPDF_REAL(PageWidth));
    HPDF_Page_SetHeight(m_doc->page, HPDF_REAL(PageHeight));
    // Line width and font belong to the page in PDF, so a new page needs both set again.
    ApplyLineWidth();
    ApplyFont();
    m_doc->Check();
}

void TPrintPDF::DrawLine(int x1, int y1, int x2, int y2)
{
    // With PageHeight 792, y1 = 100 becomes 692. Errors are not checked here and surface at the
    // next Check, at the latest in EndDoc.
    HPDF_Page_MoveTo(m_doc->page, HPDF_REAL(x1), HPDF_REAL(PageHeight - y1));
    HPDF_Page_LineTo(m_doc->page, HPDF_REAL(x2), HPDF_REAL(PageHeight - y2));
    HPDF_Page_Stroke(m_doc->page);
}

void TPrintPDF::DrawRectangle(int x1, int y1, int x2, int y2)
{
    DrawLine(x1, y1, x2, y1);
    DrawLine(x2, y1, x2, y2);
    DrawLine(x2, y2, x1, y2);
    DrawLine(x1, y2, x1, y1);
}

void TPrintPDF::TextOut(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    // Each text gets its own text block, because lines and pictures are not allowed inside one.
    HPDF_Page_BeginText(m_doc->page);
    HPDF_Page_TextOut(m_doc->page, HPDF_REAL(x), HPDF_REAL(PageHeight - y), ToCp1250(text).constData());
    HPDF_Page_EndText(m_doc->page);
}

double TPrintPDF::TextWidth(const QString& text) const
{
    if (!m_doc || !m_doc->page || text.isEmpty())
        return 0;
    return HPDF_Page_TextWidth(m_doc->page, ToCp1250(text).constData());
}

void TPrintPDF::Draw(int x, int y, const QImage& picture, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    // QImage pads its rows to four bytes while the library expects them packed: a row 5 pixels
    // wide has 15 bytes of data in 16, so rows are copied one by one.
    for (int row = 0; row < rgb.height(); ++row)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(row)), qsizetype(rgb.width()) * 3);
    HPDF_Image image = HPDF_LoadRawImageFromMem(m_doc->pdf, reinterpret_cast<const HPDF_BYTE*>(pixels.constData()),
                                                HPDF_UINT(rgb.width()), HPDF_UINT(rgb.height()), HPDF_CS_DEVICE_RGB, 8);
    m_doc->Check();
    // PDF places a picture by its bottom left corner: with PageHeight 792, y = 100 and height 50
    // it goes to 642.
    HPDF_Page_DrawImage(m_doc->page, image, HPDF_REAL(x), HPDF_REAL(PageHeight - y - height), HPDF_REAL(width),
                        HPDF_REAL(height));
}

void TPrintPDF::EndDoc()
{
    // Brings up errors left by drawing calls before anything is saved.
    m_doc->Check();
    HPDF_SaveToStream(m_doc->pdf);
    m_doc->Check();
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(m_doc->pdf)), Qt::Uninitialized);
    HPDF_UINT32 size = HPDF_UINT32(bytes.size());
    HPDF_ReadFromStream(m_doc->pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    bytes.resize(qsizetype(size));
    // The bytes are already copied out, so the document can go first; if writing then throws, no
    // document stays open.
    m_doc.reset();
    WriteWholeFile(FileName, bytes);
}

} // namespace karvo
