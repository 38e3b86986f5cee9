#include "cashbook/codelists.h"

#include "cashbook/penzdb.h"
#include "foundation/txtiorutin.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/replacementfile.h"

#include <QFile>

#include <sys/stat.h>

namespace karvo {

namespace {

constexpr qsizetype kCodeColumns = 4; // the run of blanks after a code ends here
const QString kKeepUsedCodes = QStringLiteral("- A már használt kódokat ne módositsa, ne törölje!");

CodeListFile CodeAndName(const char* file, const char* caption, int codeLength)
{
    return {QString::fromUtf8(file), QString::fromUtf8(caption),
            {QStringLiteral("- max.%1 karakteres kód, szünet,").arg(codeLength),
             QStringLiteral("  megnevezés (pozicó helyesen igazitva)"), kKeepUsedCodes},
            true};
}

} // namespace

const CodeListFile& CurrencyCodeList()
{
    static const CodeListFile list{QStringLiteral("Penzek.ini"),
                                   QStringLiteral("Pénznemek"),
                                   {QStringLiteral("- Egy adat max. 3 karakter legyen!"), kKeepUsedCodes, QString()},
                                   false};
    return list;
}

const CodeListFile& CountryCodeList()
{
    static const CodeListFile list = CodeAndName("Orszagok.ini", "Országok", 3);
    return list;
}

const CodeListFile& PaymentCodeList()
{
    static const CodeListFile list = CodeAndName("Fizmod.ini", "Fizetési módok", 2);
    return list;
}

const CodeListFile& LanguageCodeList()
{
    static const CodeListFile list = CodeAndName("Nyelvek.ini", "Nyelvek", 3);
    return list;
}

QString CodeListPath(const CodeListFile& list) { return ResolvePath(ProgramDir + list.fileName); }

QStringList LoadCodeList(const QString& path)
{
    if (!QFile::exists(ResolvePath(path)))
        throw InOutError(2, QStringLiteral("A fájl nem olvasható: %1").arg(path));
    QStringList lines;
    LoadStringsFromFile(lines, path);
    return lines;
}

void SaveCodeList(const QString& path, const QStringList& lines)
{
    const QString target = ResolvePath(path);
    const QString failure = QStringLiteral("A fájl nem írható: %1").arg(path);
    ReplacementFile replacement(target);
    struct stat old {};
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (!replacement.valid() || !replacement.SetMode(mode))
        throw InOutError(5, failure);
    SaveStringsToFile(lines, replacement.path());
    if (!replacement.RenameOver(target))
        throw InOutError(5, failure);
}

QString AlignCodeListLine(const QString& line)
{
    QString text = line;
    qsizetype blank = text.indexOf(u' ');
    if (blank < 0 || blank >= kCodeColumns) {
        // No blank among the first four characters: one is made after the code.
        if (text.size() < kCodeColumns) {
            blank = text.size();
            text += u' ';
        } else {
            blank = kCodeColumns - 1;
            text.insert(blank, u' ');
        }
    }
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
