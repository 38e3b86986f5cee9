#include "designer/charprint.h"

#include "codepages/kodkonv.h"
#include "designer/ftpreview.h"
#include "foundation/bigini.h"
#include "platform/codec1250.h"
#include "platform/hourglass.h"
#include "platform/numconv.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace karvo {

namespace {

constexpr double kLineHeight = 5.0;
constexpr double kCondensedWidth = 1.5;
constexpr double kNormalWidth = 2.5;
const QString kPorts = QStringLiteral("PORTS");

// Rounding is done once for a whole run: one blank from 0 gives 1.5 and so column 2, while three
// give 4.5 and so column 4.
int Advanced(int position, double by)
{
    return static_cast<int>(RoundHalfEven(position + by));
}

} // namespace

CharPrinterProfile CharPrinterProfile::Epson()
{
    return {QByteArray("\x0F"), QByteArray("\x12")};
}

CharPrinterProfile CharPrinterProfile::Hp()
{
    return {QByteArray("\x1B(s17H"), QByteArray("\x1B(s10H")};
}

CharPrinterProfile CharPrinterProfile::ForType(int index)
{
    return index == 1 ? Hp() : Epson();
}

// The CP852 conversion takes CP1250 bytes, so both paths go through ToCp1250 first.
QByteArray PrintHead::Encode(const QString& text) const
{
    return m_profile ? Cp1250ToCp852(ToCp1250(text)) : ToCp1250(text);
}

QByteArray PrintHead::Condensed() const
{
    return m_profile ? m_profile->condensed : QByteArray();
}

void PrintHead::LineBreak()
{
    m_out += "\r\n";
    m_row = Advanced(m_row, kLineHeight);
    m_column = 0;
}

// Both counters restart because element positions count from the top of their own page. A row left
// at 250 would satisfy every top up to 250, and no line breaks would be written for them.
void PrintHead::PageBreak()
{
    m_out += "\x0C\r\n";
    m_column = 0;
    m_row = 0;
}

void PrintHead::RunTo(double target, char fill)
{
    // Takes the smallest count that reaches the target: from column 0 to 10 mm it is 7, since 6
    // cover only 9 mm, and the column becomes 10.5 rounded to 10. A target at or behind the head
    // writes nothing, not even the pitch code.
    int count = 0;
    while (target > m_column + count * kCondensedWidth)
        ++count;
    if (count == 0)
        return;
    m_out += Condensed();
    m_out += QByteArray(count, fill);
    m_column = Advanced(m_column, count * kCondensedWidth);
}

void PrintHead::Text(TElem& element, double leftMargin, double topMargin)
{
    const double left = leftMargin + element.x1;
    const double top = topMargin + element.y1;
    // A column test that a new line cannot satisfy is made once.
    while (m_row < top || (m_column > 0 && m_column > left + 10))
        LineBreak();
    RunTo(left, ' ');
    // The TXT export counts 1.5 mm a character whatever the size.
    const double width = m_profile && element.size > 8 ? kNormalWidth : kCondensedWidth;
    if (m_profile)
        m_out += element.size > 12 ? m_profile->normal : m_profile->condensed;
    // A printer's code page 852 lacks some characters: they print in plain forms.
    QString text = m_profile ? PlainForCp852(element.text) : element.text;
    if (element.alignment == u'R') {
        while ((element.x2 - element.x1) > text.size() * width) {
            text.prepend(u' ');
            element.text.prepend(u' ');
        }
    }
    m_out += Encode(text);
    m_column = Advanced(m_column, text.size() * width);
}

void PrintHead::Rule(const TElem& element, double leftMargin, double topMargin)
{
    const double left = leftMargin + element.x1;
    const double right = leftMargin + element.x2;
    const double rowWanted = topMargin + (element.kind == kElemRectangle ? element.y2 : element.y1);
    while (m_row < rowWanted)
        LineBreak();
    // A carriage return without a line feed goes back to the start of the same line, so the rule
    // can pass under text already printed there. The row must stay unchanged.
    if (m_column > left) {
        m_out += '\r';
        m_column = 0;
    }
    RunTo(left, ' ');
    RunTo(right, '_');
}

QByteArray CharacterModeFile(TFtPreview& engine, const CharPrinterProfile& profile, double leftMargin,
                             double topMargin, int first, int last)
{
    QByteArray out;
    PrintHead head(out, &profile);
    // Pages are numbered from 1 but stored from 0, and first is raised to 1. A range that is empty
    // after this gives an empty result.
    last = std::min(last, engine.PageCount());
    for (int page = std::max(first, 1); page <= last; ++page) {
        for (TElem& element : engine.Pages[size_t(page - 1)].elements) {
            switch (element.kind) {
            case kElemText:
            case kElemHighlightedText: head.Text(element, leftMargin, topMargin); break;
            case kElemLine:
            case kElemRectangle: head.Rule(element, leftMargin, topMargin); break;
            default: break;
            }
        }
        if (page < last)
            head.PageBreak();
    }
    return out;
}

QString PortTarget(const QString& previewFolder, const QString& port)
{
    QString target;
    {
        TBigIniFile preview(previewFolder + QStringLiteral("FtPreview.ini"));
        target = preview.ReadString(kPorts, port, QString());
    }
    // An empty entry counts as a missing one, so the program's settings are asked next and the
    // preview folder is the last resort.
    if (target.isEmpty()) {
        TBigIniFile main(ProgramFolder() + QStringLiteral("KARVO.INI"));
        target = main.ReadString(kPorts, port, QString());
    }
    if (target.isEmpty())
        return previewFolder + port + QStringLiteral(".prn");
    // A folder receives a file named after the port: port LPT1 with target /spool gives
    // /spool/LPT1.prn.
    if (QFileInfo(ResolvePath(target)).isDir())
        return AddTrailingSeparator(target) + port + QStringLiteral(".prn");
    return target;
}

namespace {

void SendToTarget(const QString& printFile, const QString& target)
{
    QFile source(ResolvePath(printFile));
    QFile device(ResolvePath(target));
    if (!source.open(QIODevice::ReadOnly))
        throw InOutError(2, CannotReadText(printFile));
    // A device is written as it stands; a file is replaced by the new print.
    const bool character = QFileInfo(device).exists() && !QFileInfo(device).isFile();
    if (!device.open(character ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        throw InOutError(5, CannotWriteText(target));
    const QByteArray bytes = source.readAll();
    // QFile buffers its output, so the flush brings a late write error out here, where it can
    // still be thrown; the destructor could not report it.
    if (device.write(bytes) != bytes.size() || !device.flush())
        throw InOutError(5, CannotWriteText(target));
}

} // namespace

QString PrintText(TFtPreview& engine, const CharPrinterProfile& profile, double leftMargin, double topMargin,
                  int first, int last, const QString& port)
{
    HourglassCursor busy;
    const QString printFile = engine.PreviewFolder + QStringLiteral("TMP.PRN");
    WriteWholeFile(printFile, CharacterModeFile(engine, profile, leftMargin, topMargin, first, last));
    const QString script = ProgramFolder() + QStringLiteral("WPRN.BAT");
    if (FileExistsResolved(script)) {
        // The installation's script sends the file; nobody waits for it.
        StartProgram(QStringLiteral("/bin/sh"), {ResolvePath(script), ResolvePath(printFile), port});
    } else {
        SendToTarget(printFile, PortTarget(engine.PreviewFolder, port));
    }
    return printFile;
}

} // namespace karvo
