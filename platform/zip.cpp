/*
 * Packs files into a zip archive, lists its entry names, and tests or unpacks its entries through
 * libzip. Each of the three operations first calls Reset, then opens ZipFileName into a handle
 * that discards itself on an early return, and tells its outcome through Fail and Report, which
 * share the OnMessage callback. Fail keeps the first error code of an operation, and Extract takes
 * its return value from that code. Adding stops at the first error, with nothing written before
 * the closing step, while extraction reports a bad entry and goes on with the next one.
 */
#include "platform/zip.h"

#include "platform/fdutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace karvo {

namespace {

// Codes of our own beside libzip's (which are below 100).
constexpr int kErrUnsafeName = 101;
constexpr int kErrExists = 102;
// Covers failed folders, opens, writes and commits while extracting; except for a folder, the text
// is borrowed from LibzipText(ZIP_ER_WRITE), but the code passed to Fail is this one.
constexpr int kErrWrite = 103;
constexpr int kErrNoFiles = 104;

// Compared with the upper-cased last suffix only, so entries here must be upper case and without a
// dot: "data.tar.gz" gives "GZ" and is stored, "data.tar" gives "TAR" and is deflated.
const QStringList kStoredSuffixes{
    QStringLiteral("GIF"), QStringLiteral("PNG"), QStringLiteral("Z"),   QStringLiteral("ZIP"),
    QStringLiteral("ZOO"), QStringLiteral("ARC"), QStringLiteral("LZH"), QStringLiteral("ARJ"),
    QStringLiteral("TAZ"), QStringLiteral("TGZ"), QStringLiteral("LHA"), QStringLiteral("RAR"),
    QStringLiteral("ACE"), QStringLiteral("CAB"), QStringLiteral("GZ"),  QStringLiteral("GZIP"),
    QStringLiteral("JAR")};

// Discarding drops pending changes, so an early return from Add leaves no partly built archive on
// the disk. Add has to release the handle before zip_close, which frees it on success.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// The entry lives inside one turn of the extraction loop, so it is closed before the archive it
// was opened from.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// What went wrong, in the operator's words, for a libzip error code.
QString LibzipText(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("nem zip archívum (sérült vagy csonka fájl)");
    case ZIP_ER_INCONS:
        return QStringLiteral("a zip archívum sérült");
    case ZIP_ER_EOF:
        return QStringLiteral("a zip archívum csonka");
    case ZIP_ER_CRC:
        return QStringLiteral("az ellenőrzőösszeg nem egyezik, az adat sérült");
    case ZIP_ER_ZLIB:
        return QStringLiteral("a tömörített adat sérült");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("ismeretlen tömörítési mód");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("titkosított bejegyzés, nem olvasható");
    case ZIP_ER_OPEN:
        return QStringLiteral("a fájl nem nyitható meg");
    case ZIP_ER_NOENT:
        return QStringLiteral("a fájl nem található");
    case ZIP_ER_EXISTS:
        return QStringLiteral("a fájl már létezik");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("olvasási hiba");
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_TMPOPEN:
        return QStringLiteral("írási hiba (elfogyott a hely, vagy nincs írási jog)");
    case ZIP_ER_MEMORY:
        return QStringLiteral("nincs elég memória");
    // A code without a text of its own stays readable by its number: 20 becomes "zip hiba (20)".
    default:
        return QStringLiteral("zip hiba (%1)").arg(code);
    }
}

int ArchiveErrorCode(zip_t* archive) { return zip_error_code_zip(zip_get_error(archive)); }

// Opens an existing archive for reading, checking its central directory.
Archive OpenForReading(const QString& path, int& errorCode)
{
    const int fd = OpenCloexec(path, O_RDONLY);
    if (fd < 0) {
        errorCode = ZIP_ER_OPEN;
        return nullptr;
    }
    // Besides opening, ZIP_CHECKCONS makes libzip compare the directory with the entries' own
    // headers, so an inconsistent archive fails here and not halfway through an extraction.
    zip_t* archive = zip_fdopen(fd, ZIP_CHECKCONS, &errorCode);
    // libzip owns the descriptor only when zip_fdopen succeeds; after a failure it is still ours
    // and would leak.
    if (!archive)
        ::close(fd);
    return Archive(archive);
}

// An empty list selects everything. Otherwise one matching pattern is enough, compared with the
// whole entry name and without regard to case.
bool MatchesAny(const QString& name, const QStringList& patterns)
{
    if (patterns.isEmpty())
        return true;
    for (const QString& pattern : patterns) {
        // Handled apart from the expression below, where "*.*" would demand a dot and miss an
        // entry named "README".
        if (pattern == u"*.*" || pattern == u"*")
            return true;
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
        if (expression.match(name).hasMatch())
            return true;
    }
    return false;
}

} // namespace

bool ZipComponent::IsSafeEntryName(const QString& name)
{
    // Backslashes count as separators too, so "..\x" is judged as "../x". Extract makes the same
    // replacement before it builds a path; the two must stay alike, or a name would be checked in
    // one form and used in another.
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    if (path.size() >= 2 && path[1] == u':')
        return false;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    // Whole components are compared: "a/../b" is refused, while "a..b" passes.
    for (const QString& part : parts)
        if (part == u"..")
            return false;
    return true;
}

QString ZipComponent::ShownArchiveName() const
{
    return DisplayName.isEmpty() ? ZipFileName : DisplayName;
}

void ZipComponent::Reset()
{
    m_count = 0;
    m_successCount = 0;
    m_errorCode = 0;
}

void ZipComponent::Report(const QString& text)
{
    if (OnMessage)
        OnMessage(0, text);
}

void ZipComponent::Fail(int code, const QString& text)
{
    // The first error stays as the result of the operation, though every message carries its own
    // code: a refused name (101) followed by an existing file (102) leaves 101.
    if (m_errorCode == 0)
        m_errorCode = code;
    if (OnMessage)
        OnMessage(code, QStringLiteral("Hiba: ") + text);
}

bool ZipComponent::Add()
{
    Reset();
    if (FSpecArgs.isEmpty()) {
        Fail(kErrNoFiles, QStringLiteral("nincs tömörítendő fájl"));
        return false;
    }
    int error = 0;
    // Existing contents are ignored from the start, but the file on the disk is replaced only by
    // zip_close, so an error while files are being collected leaves an earlier archive as it was.
    Archive archive(zip_open(QFile::encodeName(ZipFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        Fail(error, ShownArchiveName() + QStringLiteral(": ") + LibzipText(error));
        return false;
    }
    QStringList added;
    for (const QString& file : FSpecArgs) {
        const QFileInfo info(file);
        if (!info.isFile()) {
            Fail(ZIP_ER_NOENT, file + QStringLiteral(": a fájl nem található"));
            return false;
        }
        // This only records where the data comes from. The file is read during zip_close, so it
        // must still be there then, and a read error can first appear at that point.
        zip_source_t* source = zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, -1);
        if (!source) {
            Fail(ArchiveErrorCode(archive.get()), file + QStringLiteral(": ") + LibzipText(ArchiveErrorCode(archive.get())));
            return false;
        }
        const zip_int64_t index = zip_file_add(archive.get(), info.fileName().toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // Only a successful zip_file_add hands the source over to the archive; after a failure it
        // has to be freed here.
        if (index < 0) {
            zip_source_free(source);
            Fail(ArchiveErrorCode(archive.get()), file + QStringLiteral(": ") + LibzipText(ArchiveErrorCode(archive.get())));
            return false;
        }
        const bool store = kStoredSuffixes.contains(info.suffix().toUpper());
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     zip_uint32_t(store ? 0 : AddCompLevel)) != 0) {
            Fail(ArchiveErrorCode(archive.get()), file + QStringLiteral(": ") + LibzipText(ArchiveErrorCode(archive.get())));
            return false;
        }
        added << info.fileName();
    }
    // The archive is written (to a temporary file renamed at the end) here.
    zip_t* raw = archive.release();
    if (zip_close(raw) != 0) {
        // A failed close leaves the archive allocated, so its error can still be read; the discard
        // has to come after that.
        Fail(ArchiveErrorCode(raw), ShownArchiveName() + QStringLiteral(": ") + LibzipText(ArchiveErrorCode(raw)));
        zip_discard(raw);
        QFile::remove(ZipFileName);
        return false;
    }
    // Held back until the close has succeeded, because the dialogs take this marker text as proof
    // that the file went in.
    for (const QString& name : added)
        Report(QStringLiteral("  hozzáadva: ") + name);
    m_count = int(added.size());
    m_successCount = m_count;
    return true;
}

QStringList ZipComponent::List()
{
    Reset();
    int error = 0;
    Archive archive = OpenForReading(ZipFileName, error);
    if (!archive) {
        Fail(error, ShownArchiveName() + QStringLiteral(": ") + LibzipText(error));
        return {};
    }
    QStringList names;
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    // Index order, the same order in which Extract goes through the entries; folder entries are
    // listed as well.
    for (zip_int64_t i = 0; i < entries; ++i)
        names << QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    m_count = int(entries);
    m_successCount = m_count;
    return names;
}

bool ZipComponent::Extract()
{
    Reset();
    int error = 0;
    Archive archive = OpenForReading(ZipFileName, error);
    if (!archive) {
        Fail(error, ShownArchiveName() + QStringLiteral(": ") + LibzipText(error));
        return false;
    }
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    // Counts all entries, also those FSpecArgs leaves out, so SuccessCnt can be lower than Count
    // without an error.
    m_count = int(entries);
    const QString base = ExtrBaseDir.isEmpty() ? QDir::currentPath() : ExtrBaseDir;
    std::vector<char> buffer(1 << 20);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        // The selection comes before the name check, so a refused name outside the selection is
        // not an error. Patterns see the name as stored, before its backslashes are replaced.
        if (!MatchesAny(name, FSpecArgs))
            continue;
        if (!IsSafeEntryName(name)) {
            Fail(kErrUnsafeName, ShownArchiveName() + QStringLiteral(", ") + name +
                                     QStringLiteral(": a bejegyzés neve a célmappán kívülre mutat"));
            continue;
        }
        QString relative = name;
        relative.replace(u'\\', u'/');
        if (relative.endsWith(u'/')) { // a folder entry
            // A test creates no folder but still counts the entry as handled. Folder entries that
            // succeed send no message.
            if (!ExtrTest && !QDir(base).mkpath(relative)) {
                Fail(kErrWrite, relative + QStringLiteral(": a mappa nem hozható létre"));
                continue;
            }
            ++m_successCount;
            continue;
        }
        Entry entry(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!entry) {
            Fail(ArchiveErrorCode(archive.get()),
                 ShownArchiveName() + QStringLiteral(", ") + name + QStringLiteral(": ") + LibzipText(ArchiveErrorCode(archive.get())));
            continue;
        }
        std::unique_ptr<QSaveFile> target;
        if (!ExtrTest) {
            const QString path = QDir(base).filePath(relative);
            // Checked before the save file exists, and only when really extracting; a test ignores
            // what is in the target folder.
            if (!ExtrOverWrite && QFileInfo::exists(path)) {
                Fail(kErrExists, path + QStringLiteral(": a fájl már létezik"));
                continue;
            }
            // The result is not looked at: if the folder could not be made, opening the save file
            // fails next and is reported there.
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Data goes to a temporary file that takes the final name only in commit(), so with
            // ExtrOverWrite the old file survives a failed extraction. The permissions are set
            // before the first byte is written.
            target = std::make_unique<QSaveFile>(path);
            // What comes out of an archive is its owner's alone.
            if (!target->open(QIODevice::WriteOnly) ||
                !target->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                Fail(kErrWrite, path + QStringLiteral(": ") + LibzipText(ZIP_ER_WRITE));
                continue;
            }
        }
        bool ok = true;
        while (true) {
            // Reading up to the 0 at the end is what tests an entry: libzip compares the checksum
            // when the data runs out and returns a mismatch as a negative count.
            const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (read < 0) {
                const int code = zip_error_code_zip(zip_file_get_error(entry.get()));
                Fail(code, ShownArchiveName() + QStringLiteral(", ") + name + QStringLiteral(": ") + LibzipText(code));
                ok = false;
                break;
            }
            if (read == 0)
                break;
            if (target && target->write(buffer.data(), read) != read) {
                Fail(kErrWrite, target->fileName() + QStringLiteral(": ") + LibzipText(ZIP_ER_WRITE));
                ok = false;
                break;
            }
        }
        if (!ok)
            continue; // the save file is discarded: nothing half-written stays
        // Buffered data may fail to reach the disk only here, so success is counted after the
        // commit.
        if (target && !target->commit()) {
            Fail(kErrWrite, target->fileName() + QStringLiteral(": ") + LibzipText(ZIP_ER_WRITE));
            continue;
        }
        ++m_successCount;
        Report((ExtrTest ? QStringLiteral("Ellenőrizve: ") : QStringLiteral("Kicsomagolva: ")) + name);
    }
    // Also reached when no entry matched the patterns, since only Fail sets the code.
    if (m_errorCode == 0)
        Report(QStringLiteral("Nincs hiba"));
    return m_errorCode == 0;
}

} // namespace karvo
