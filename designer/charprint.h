#pragma once

#include <QByteArray>
#include <QString>

namespace karvo {

class TFtPreview;
struct TElem;

// The codes of a character-mode printer type; both profiles write no
// style codes.
struct CharPrinterProfile {
    QByteArray condensed; // pitch code before blanks, rules and small texts
    QByteArray normal;    // pitch code before texts above 12 points
    static CharPrinterProfile Epson();
    static CharPrinterProfile Hp();
    // 0 "EPSON", 1 "HP" (the print panel's list); other values give EPSON.
    static CharPrinterProfile ForType(int index);
};

// The print head of a text written with blanks and line feeds: column and
// row in whole millimetres, each advance rounded halves to even. With a
// profile it writes printer codes and code page 852; without one (the TXT
// export) plain code page 1250, 1.5 mm for every character.
class PrintHead {
public:
    PrintHead(QByteArray& out, const CharPrinterProfile* profile) : m_out(out), m_profile(profile) {}

    // A text element; a right-aligned one gets the blanks it is padded with
    // in the page as well.
    void Text(TElem& element, double leftMargin, double topMargin);
    // A line at its top edge or a rectangle at its bottom edge, as underscores.
    void Rule(const TElem& element, double leftMargin, double topMargin);
    void PageBreak();
    void LineBreak();

private:
    // Blanks or underscores from the head up to `target` mm, 1.5 mm each.
    void RunTo(double target, char fill);
    QByteArray Encode(const QString& text) const;
    QByteArray Condensed() const;

    QByteArray& m_out;
    const CharPrinterProfile* m_profile;
    int m_column = 0;
    int m_row = 0;
};

// The character-mode print file of pages `first` to `last` (from 1, `last`
// lowered to the page count): a page break between pages, none after the
// last.
QByteArray CharacterModeFile(TFtPreview& engine, const CharPrinterProfile& profile, double leftMargin,
                             double topMargin, int first, int last);

// Writes "TMP.PRN" in the preview folder and hands it to the port `port`
// ("PRN", "LPT1" ... "LPT5"): the installation's "WPRN.BAT" is started with
// the print file and the port name, without waiting; without the script the
// file goes to the port's device file or folder ([PORTS] of "FtPreview.ini",
// then of "KARVO.INI" beside the program; default "<port>.prn" in the
// preview folder). Returns the print file's name.
QString PrintText(TFtPreview& engine, const CharPrinterProfile& profile, double leftMargin, double topMargin,
                  int first, int last, const QString& port);

// Where the port's output goes when no "WPRN.BAT" sends it.
QString PortTarget(const QString& previewFolder, const QString& port);

} // namespace karvo
