/*
 * Sets up what a printout test needs and lets it inspect what would have been printed. The
 * constructor fills a database with known vouchers, installs a shell script in place of the report
 * designer and points the report context at both. When a dialog prints, the script saves its
 * arguments, the data file and the matching template pair in a "captured" folder, and the
 * fixture's methods read from there. Captured files can then be compared byte for byte with stored
 * ones.
 */
#include "tests/cashbook/printouts_helper.h"

#include "platform/codec1250.h"
#include "tests/dbaccess/dbtest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QProcess>

namespace karvo::test {

// The iterator gives no fixed order, so the paths are sorted to let tests compare the list
// directly.
QStringList PdfFilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The argument "-" makes pdftotext write to its standard output. The result is empty when the
// program cannot be started, so a missing tool shows up as missing text.
QString PdfText(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

namespace {

// The first argument is the data file; the second and third are template folders whose paths must
// end with a slash, because the file name is appended directly. The name is cut at its first dot,
// so "provancs.xml" looks for "provancs.frm". The folders are tried in order and the first one
// holding the .frm also supplies the .def, so the pair always comes from one place.
const char kStandInDesigner[] = R"(#!/bin/sh
out="$(dirname "$0")/captured"
mkdir -p "$out"
printf '%s\n' "$@" > "$out/arguments.txt"
cp "$1" "$out/"
name=$(basename "$1")
base=${name%%.*}
for folder in "$2" "$3"; do
  if [ -f "$folder$base.frm" ]; then
    cp "$folder$base.frm" "$folder$base.def" "$out/"
    break
  fi
done
)";

// The opening amount of 10000 and the currency HUF are repeated in the context's settings in the
// constructor; keep the two in step.
const char kSchema[] =
    "CREATE TABLE penztar (bizszam char(10), datum char(8), kibe char(7), nev char(30),"
    " szoveg1 char(40), osszeg1 numeric(14,2), szoveg2 char(40), osszeg2 numeric(14,2),"
    " szoveg3 char(40), osszeg3 numeric(14,2), osszeg numeric(14,2), tipus char(12), pazon char(8),"
    " tartalek char(18), storno char(1), foglalt numeric(14,0), azonnalnyomtat char(1), penznem char(3));"
    "CREATE TABLE pnzbeall (cegnev char(60), nyitosszeg numeric(14,2), penznem char(3));"
    "INSERT INTO pnzbeall VALUES ('Próba Kft.', 10000, 'HUF');";

// Vouchers: incomes and expenses on 5 and 20 January 2004, one in February,
// one of the year before; a cancelled expense and one whose storno is
// neither "N" nor "I" (not cancelled).
const char kVouchers[] =
    "INSERT INTO penztar (bizszam, datum, kibe, nev, szoveg1, osszeg1, szoveg2, osszeg2, szoveg3, osszeg3,"
    " osszeg, tartalek, storno) VALUES"
    " ('0000000001', '20040105', 'Bevétel', 'Kovács János', 'K-2004/00001Áruértékesítés január', 12000,"
    "  'K-2004/00002Szállítási díj', 345, '            megjegyzés a harmadik sorban', 0, 12345, ' 3', 'N'),"
    " ('0000000002', '20040105', 'Kiadás', 'Nagy Béla', 'Irodaszer vásárlás a hónap elején', 2500,"
    "  '', 0, '', 0, 2500, '', 'N'),"
    " ('0000000003', '20040120', 'Bevétel', 'Őri Ödön', 'Bérleti díj', 1000000, '', 0, '', 0, 1000000, ' 12', 'N'),"
    " ('0000000004', '20040120', 'Kiadás', 'Szűcs Ürsula', 'Elírt kifizetés', 700.40, '', 0, '', 0, 700.40, '', 'I'),"
    " ('0000000005', '20040210', 'Kiadás', 'Tóth Ágnes', 'Posta', 300, '', 0, '', 0, 300, ' 1', 'N'),"
    " ('0000000006', '20031231', 'Bevétel', 'Kiss Péter', 'Év végi befizetés', 5000, '', 0, '', 0, 5000, '', 'N'),"
    " ('0000000007', '20040120', 'Kiadás', 'Régi Rekord', 'Régi jelölésű sor', 100, '', 0, '', 0, 100, '', 'X');";

} // namespace

PrintoutFixture::PrintoutFixture()
{
    m_database.exec(QString::fromUtf8(kSchema));
    m_database.exec(QString::fromUtf8(kVouchers));
    m_connection = ConnectTo(m_database.name());

    const QString designer = m_designer.file(QStringLiteral("lapterv"));
    WriteFileBytes(designer, QByteArray(kStandInDesigner));
    // The script is started as a program of its own, which needs the execute permission.
    QFile::setPermissions(designer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The folder is created here so that data files can be written into it. WorkDir below ends
    // with a slash because file names are appended to it directly.
    QDir().mkpath(m_install.file(QStringLiteral("work")));
    context.Database = m_connection.get();
    context.ProgramDir = m_install.path();
    context.WorkDir = m_install.file(QStringLiteral("work/"));
    context.CompanyFolderName = QStringLiteral("lodrim/");
    context.DatabaseName = m_database.name();
    context.DesignerProgram = designer;
    context.Settings.cegnev = QStringLiteral("Próba Kft.");
    context.Settings.penznem = QStringLiteral("HUF");
    context.Settings.ebizszam = QStringLiteral("I");
    context.Settings.peldany = 2;
    context.Settings.bizperlap = 2;
    context.Settings.nyitosszeg = 10000;
}

// The script ends each argument with a newline, so splitting leaves one empty entry at the end,
// which is removed. An empty file also splits into a single empty entry and so gives an empty
// list.
QStringList PrintoutFixture::DesignerArguments() const
{
    const QByteArray bytes = ReadFileBytes(m_designer.file(QStringLiteral("captured/arguments.txt")));
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool PrintoutFixture::DesignerRan() const
{
    return QFile::exists(m_designer.file(QStringLiteral("captured/arguments.txt")));
}

QByteArray PrintoutFixture::Captured(const QString& name) const
{
    return ReadFileBytes(m_designer.file(QStringLiteral("captured/") + name));
}

// Removes the whole capture folder, so DesignerRan reports false until the next run and no older
// file can be taken for a new one.
void PrintoutFixture::ForgetDesignerRun() const
{
    QDir(m_designer.file(QStringLiteral("captured"))).removeRecursively();
}

void PrintoutFixture::ExpectCapturedAsFixture(const QString& name) const
{
    SCOPED_TRACE(name.toStdString());
    const QString fixture = QStringLiteral(KARVO_FIXTURES_DIR "/cashbook/printouts/") + name;
    const QByteArray actual = Captured(name);
    // Stops before the writing step below, so an empty capture can never replace a stored fixture.
    ASSERT_FALSE(actual.isEmpty()) << "the designer got no " << name.toStdString();
    // In writing mode the fixture is read back right after it was written, so the comparison then
    // passes by itself; only a run without the variable checks anything.
    if (qEnvironmentVariableIntValue("KARVO_WRITE_FIXTURES") == 1)
        WriteFileBytes(fixture, actual);
    const QByteArray expected = ReadFileBytes(fixture);
    // The comparison by lines comes first for a readable difference; the one by bytes decides
    // whether the files are really identical.
    EXPECT_EQ(FileLines(actual), FileLines(expected));
    EXPECT_EQ(actual, expected);
}

// Makes carriage returns visible, so a wrong line ending can be seen in a failure: "a\r\nb" gives
// "a<CR>" and "b".
QStringList FileLines(const QByteArray& bytes)
{
    QString text = FromCp1250(bytes);
    text.replace(QStringLiteral("\r"), QStringLiteral("<CR>"));
    return text.split(u'\n');
}

} // namespace karvo::test
