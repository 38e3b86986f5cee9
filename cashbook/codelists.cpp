/*
 * Keeps four code lists (currencies, countries, payment methods, languages) as text files in the
 * program's directory. A missing file is first written from the built-in defaults; after that the
 * file is what counts. Reading and writing by file name go through CodeListPath, while
 * LoadCodeList and SaveCodeList take a full path. The remaining functions work on lines already in
 * memory: they find the line for a stored value, cut the code out of a line, and tidy edited lines
 * so that the names start in the same column.
 */
#include "cashbook/codelists.h"

#include "cashbook/penzdb.h"
#include "foundation/txtiorutin.h"
#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/replacementfile.h"

#include <QFile>


namespace karvo {

namespace {

constexpr qsizetype kCodeColumns = 4; // the run of blanks after a code ends here
const QString kKeepUsedCodes = QStringLiteral("- A már használt kódokat ne módositsa, ne törölje!");

// `codeLength` only appears in the hint shown with the list; the alignment below works with the
// fixed kCodeColumns.
CodeListFile CodeAndName(const QString& file, const char* caption, int codeLength)
{
    return {file, QString::fromUtf8(caption),
            {QStringLiteral("- max.%1 karakteres kód, szünet,").arg(codeLength),
             QStringLiteral("  megnevezés (pozicó helyesen igazitva)"), kKeepUsedCodes},
            true};
}

// A code padded with blanks to `column` characters, then the name.
QStringList Padded(const QList<std::pair<const char*, const char*>>& entries, int column)
{
    QStringList lines;
    for (const auto& [code, name] : entries)
        lines << QString::fromUtf8(code).leftJustified(column, u' ') + QString::fromUtf8(name);
    return lines;
}

// Padding to five characters leaves at least two blanks after the longest codes, such as "IRL".
// The order is the one the file gets, and it follows neither code nor name throughout.
QStringList Countries()
{
    return Padded({{"AL", "Albánia"},       {"A", "Ausztria"},       {"B", "Belgium"},
                   {"BG", "Bulgária"},      {"CZ", "Csehország"},    {"DK", "Dánia"},
                   {"SF", "Finnország"},    {"F", "Franciország"},   {"GR", "Görögország"},
                   {"NL", "Hollandia"},     {"HR", "Horváthország"}, {"IRL", "Irország"},
                   {"IS", "Izland"},        {"PL", "Lengyelország"}, {"FL", "Liechtein"},
                   {"L", "Luxemburg"},      {"H", "Magyerország"},   {"M", "Málta"},
                   {"GB", "Nagybritánia"},  {"D", "Németország"},    {"N", "Norvégia"},
                   {"I", "Olaszország"},    {"RUS", "Oroszország"},  {"P", "Portugália"},
                   {"RO", "Románia"},       {"E", "Spanyolország"},  {"CR", "Svájc"},
                   {"S", "Svédország"},     {"SE", "Szlovákia"},     {"SL", "Szlovénia"},
                   {"TR", "Törökország"},   {"UA", "Ukrajna"},       {"RA", "Argentina"},
                   {"AUS", "Ausztrália"},   {"BR", "Brazilia"},      {"IL", "Izralel"},
                   {"J", "Japán"},          {"CDN", "Kanada"},       {"MEX", "Mexikó"},
                   {"NZ", "Újzéland"},      {"ROU", "Uruguay"},      {"USA", "USA"}},
                  5);
}

} // namespace

// The file name is compared without regard to case. An unknown name gives an empty list, which
// EnsureCodeList would write as an empty file.
QStringList DefaultCodeList(const QString& fileName)
{
    const QString name = fileName.toLower();
    if (name == kPaymentListFile.toLower())
        return {QStringLiteral("01  Átutalás"),         QStringLiteral("02  Posta"),
                QStringLiteral("03  Készpénz"),         QStringLiteral("04  Átutalás"),
                QStringLiteral("05  Habesz. megb."),    QStringLiteral("06  Azmegb."),
                QStringLiteral("07  Teszrt. besz.megb."), QStringLiteral("08  Elutalv."),
                QStringLiteral("09  Egnélküli"),        QStringLiteral("99  Egyéb")};
    if (name == kCurrencyListFile.toLower())
        return {QStringLiteral("ATS"), QStringLiteral("BFR"), QStringLiteral("CHF"), QStringLiteral("DEM"),
                QStringLiteral("DKK"), QStringLiteral("EUR"), QStringLiteral("FFR"), QStringLiteral("FT"),
                QStringLiteral("GBP"), QStringLiteral("GRD"), QStringLiteral("HUF"), QStringLiteral("KWD"),
                QStringLiteral("LIT"), QStringLiteral("NLG"), QStringLiteral("USD")};
    if (name == kLanguageListFile.toLower())
        return {QStringLiteral("HU   Magyar"), QStringLiteral("DE   Németh"), QStringLiteral("GB   Angol")};
    if (name == kCountryListFile.toLower())
        return Countries();
    return {};
}

QString CodeListPath(const QString& fileName) { return ProgramDir + fileName; }

// An existing file is left untouched, even an empty one, so the operator's own changes survive.
void EnsureCodeList(const QString& fileName)
{
    if (!FileExistsResolved(CodeListPath(fileName)))
        WriteCodeList(fileName, DefaultCodeList(fileName));
}

void EnsureCodeLists()
{
    for (const QString& fileName : {kCurrencyListFile, kCountryListFile, kPaymentListFile, kLanguageListFile})
        EnsureCodeList(fileName);
}

// Makes no check that the file exists, unlike LoadCodeList; EnsureCodeList is what puts a missing
// one in place.
QStringList ReadCodeList(const QString& fileName)
{
    QStringList lines;
    LoadStringsFromFile(lines, ResolvePath(CodeListPath(fileName)));
    return lines;
}

void WriteCodeList(const QString& fileName, const QStringList& lines)
{
    SaveCodeList(CodeListPath(fileName), lines);
}

// A missing file is reported by an exception, so the caller can tell it from a list that is merely
// empty.
QStringList LoadCodeList(const QString& path)
{
    if (!QFile::exists(ResolvePath(path)))
        throw InOutError(2, QStringLiteral("A fájl nem olvasható: %1").arg(path));
    QStringList lines;
    LoadStringsFromFile(lines, path);
    return lines;
}

// Each line ends with CR LF, the last one included, and an empty list gives an empty file. The
// whole text is put together and encoded as Windows-1250 before it is handed over in a single
// commit.
void SaveCodeList(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    ReplacementFile(ResolvePath(path)).CommitBytes(ToCp1250(text));
}

// An exact code wins wherever it stands: "S" finds the line of "S" although "SF" comes earlier and
// begins with the same letter. Failing that, the last line beginning with the value is taken, and
// -1 means none was found.
int CodeListLineFor(const QStringList& lines, const QString& value)
{
    const QString wanted = value.trimmed();
    int beginning = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // The code is the text before the first blank. An empty value therefore matches only an
        // empty line or one that starts with a blank.
        if (line.section(u' ', 0, 0) == wanted)
            return i;
        if (!wanted.isEmpty() && line.startsWith(wanted))
            beginning = i;
    }
    return beginning;
}

// Takes the first `width` characters and drops the blanks at their end: "AL   Albánia" with width
// 3 gives "AL". A shorter line is used whole, and blanks at the front stay.
QString CodeOfLine(const QString& line, int width)
{
    QString code = line.left(width);
    while (code.endsWith(u' '))
        code.chop(1);
    return code;
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The same goes for the three lists below.
const CodeListFile& CurrencyCodeList()
{
    static const CodeListFile list{kCurrencyListFile,
                                   QStringLiteral("Pénznemek"),
                                   {QStringLiteral("- Egy adat max. 3 karakter legyen!"), kKeepUsedCodes, QString()},
                                   false};
    return list;
}

const CodeListFile& CountryCodeList()
{
    static const CodeListFile list = CodeAndName(kCountryListFile, "Országok", 3);
    return list;
}

const CodeListFile& PaymentCodeList()
{
    static const CodeListFile list = CodeAndName(kPaymentListFile, "Fizetési módok", 2);
    return list;
}

const CodeListFile& LanguageCodeList()
{
    static const CodeListFile list = CodeAndName(kLanguageListFile, "Nyelvek", 3);
    return list;
}

// Makes the first run of blanks end at index 3, so that the name starts at index 4. "DE Németh"
// gains a blank and becomes "DE  Németh"; "HU   Magyar" loses one and becomes "HU  Magyar".
QString AlignCodeListLine(const QString& line)
{
    QString text = line;
    qsizetype blank = text.indexOf(u' ');
    if (blank < 0 || blank >= kCodeColumns) {
        // No blank among the first four characters: one is made after the code.
        if (text.size() < kCodeColumns) {
            // A short line is a code alone: "01" gets its first blank here and is filled up to
            // four characters further down.
            blank = text.size();
            text += u' ';
        } else {
            // With four or more characters and no early blank, the first three are taken as the
            // code: "ABCDE" becomes "ABC DE".
            blank = kCodeColumns - 1;
            text.insert(blank, u' ');
        }
    }
    // From here `blank` is at most 3, so the run can be too short, too long or just right, but it
    // never starts beyond the column it has to end in.
    qsizetype runEnd = blank; // index of the run's last blank
    while (runEnd + 1 < text.size() && text.at(runEnd + 1) == u' ')
        ++runEnd;
    const qsizetype wanted = kCodeColumns - 1;
    if (runEnd < wanted)
        text.insert(runEnd + 1, QString(wanted - runEnd, u' '));
    else if (runEnd > wanted)
        text.remove(wanted + 1, runEnd - wanted);
    return text;
}

// Lines that are empty or all blanks are dropped for both kinds of list. The others keep their
// order, duplicates included, and without `aligned` their text is not changed.
QStringList TidyCodeListLines(const QStringList& lines, bool aligned)
{
    QStringList tidy;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        tidy << (aligned ? AlignCodeListLine(line) : line);
    }
    return tidy;
}

} // namespace karvo
