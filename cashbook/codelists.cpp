#include "cashbook/codelists.h"

#include "cashbook/penzdb.h"
#include "foundation/txtiorutin.h"
#include "platform/paths.h"

namespace karvo {

namespace {

// A code padded with blanks to `column` characters, then the name.
QStringList Padded(const QList<std::pair<const char*, const char*>>& entries, int column)
{
    QStringList lines;
    for (const auto& [code, name] : entries)
        lines << QString::fromUtf8(code).leftJustified(column, u' ') + QString::fromUtf8(name);
    return lines;
}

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

void EnsureCodeList(const QString& fileName)
{
    if (!FileExistsResolved(CodeListPath(fileName)))
        WriteCodeList(fileName, DefaultCodeList(fileName));
}

QStringList ReadCodeList(const QString& fileName)
{
    QStringList lines;
    LoadStringsFromFile(lines, ResolvePath(CodeListPath(fileName)));
    return lines;
}

void WriteCodeList(const QString& fileName, const QStringList& lines)
{
    SaveStringsToFile(lines, ResolvePath(CodeListPath(fileName)));
}

int CodeListLineFor(const QStringList& lines, const QString& value)
{
    const QString wanted = value.trimmed();
    int beginning = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.section(u' ', 0, 0) == wanted)
            return i;
        if (!wanted.isEmpty() && line.startsWith(wanted))
            beginning = i;
    }
    return beginning;
}

QString CodeOfLine(const QString& line, int width)
{
    QString code = line.left(width);
    while (code.endsWith(u' '))
        code.chop(1);
    return code;
}

} // namespace karvo
