/*
 * Cuts one file into a numbered set of size-limited segments and joins such a set back into one
 * file. Split and Merge share the small read and write helpers at the top, which hide short
 * transfers and interrupted calls, and ErrorCodeOf turns errno into the codes handed to OnError.
 * Names, sizes and handlers are set first. Split then works out the segment count before it writes
 * anything, because the count goes into the first segment's header, and Merge takes its loop bound
 * from that header. Split offers a retry after an error, while Merge gives up and removes its
 * output.
 */
#include "cashbook/filesplitter.h"

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/fdutil.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

void Message(const QString& caption, const QString& text)
{
    ShowMessageBox({caption, text, DialogIcon::None, OkButton, OkButton});
}

const QString kMessageCaption = QStringLiteral("Üzenet");

bool OnFloppyName(const QString& name)
{
    // Two characters are enough: "b:x.zip" counts as a floppy name, "C:/x.zip" and "x" do not.
    return name.size() >= 2 && name[1] == u':' && QStringLiteral("aAbB").contains(name[0]);
}

// Writes all of `size` bytes unless the system refuses; false with errno set
// on a refusal, with `written` telling how far it got.
bool WriteAll(int fd, const char* data, qint64 size, qint64& written)
{
    // `written` belongs to the caller, so a second call after a refusal resumes where the first
    // stopped: with 1000 of 4096 bytes out, it writes the remaining 3096.
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero return sets no errno, so disk full is put there for ErrorCodeOf to read.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        written += n;
    }
    return true;
}

qint64 ReadUpTo(int fd, char* data, qint64 size)
{
    // Short reads are gathered until `size` is reached, so a smaller result means the end of the
    // file and 0 means nothing was left.
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::uint16_t Percent(qint64 done, qint64 expected)
{
    // Nothing expected counts as done, which also avoids a division by zero.
    if (expected <= 0)
        return 100;
    return std::uint16_t(std::min<qint64>(100, done * 100 / expected));
}

} // namespace

const QByteArray& TFileSplitter::HeaderText()
{
    // These 29 characters and the zero byte Split appends fill 30 bytes, which puts the segment
    // count at offsets 30 and 31, where Merge reads it. Another length would break both.
    static const QByteArray text("TFileSplitter by Kavrotelmuzi");
    return text;
}

void TFileSplitter::SetFileName(const QString& name)
{
    m_fileName = name;
    if (!m_splitNameSet)
        m_splitFileName = name.isEmpty() ? QString() : ChangeFileExt(name, QStringLiteral(".SPL"));
}

void TFileSplitter::SetSplitFileName(const QString& name)
{
    // Passing the name already derived from the file name does not count as a choice, so a later
    // SetFileName still renames the set.
    if (name != m_splitFileName)
        m_splitNameSet = true;
    m_splitFileName = name;
}

void TFileSplitter::SetReduceFirstSizeBy(std::int32_t value)
{
    // A value that leaves the first segment no room for data is ignored without a report. The test
    // uses the current size, so SetSize belongs before this call.
    if (std::int64_t(m_size) - kHeaderSize - value > 0)
        m_reduceFirstSizeBy = value;
}

QString TFileSplitter::ChangeFileExt(const QString& name, const QString& extension)
{
    // A dot starts an extension only after the last slash: "/a.b/file" has its dot at 2 and its
    // last slash at 4, so the extension is appended. With neither, both are -1 and it is appended
    // too.
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > slash)
        return name.left(dot) + extension;
    return name + extension;
}

QString TFileSplitter::SegmentName(const QString& splitName, int index)
{
    // Padding never shortens: 7 gives ".007" and 1000 gives ".1000".
    return ChangeFileExt(splitName, u'.' + QString::number(index).rightJustified(3, u'0'));
}

std::uint16_t TFileSplitter::ErrorCodeOf(int posixError)
{
    switch (posixError) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 19; // the folder cannot be written: as a write-protected disk
    case ENOSPC:
    case EDQUOT: return 112;
    case EIO: return 21;
    default: return 31;
    }
}

std::int64_t TFileSplitter::SegmentCount(std::int64_t inputSize) const
{
    // The header and the reduction count as if they were data, then the division rounds up. With
    // the default size and no reduction, 1457632 bytes fill one segment exactly and one byte more
    // needs two; an empty file still gets one.
    const std::int64_t total = inputSize + kHeaderSize + m_reduceFirstSizeBy;
    return (total + m_size - 1) / m_size;
}

bool TFileSplitter::Split()
{
    if (!FileExistsResolved(m_fileName)) {
        Message(QStringLiteral("FileSplitter Hibaüzenet"),
                QStringLiteral("Input fájl '") + m_fileName + QStringLiteral("' nem található."));
        return false;
    }
    if (m_splitFileName.isEmpty())
        m_splitFileName = ChangeFileExt(m_fileName, QStringLiteral(".SPL"));
    UniqueFd input(OpenCloexec(ResolvePath(m_fileName), O_RDONLY));
    struct stat info {};
    if (!input.valid() || ::fstat(input.get(), &info) != 0) {
        Message(QStringLiteral("FileSplitter Hibaüzenet"),
                QStringLiteral("Input fájl '") + m_fileName + QStringLiteral("' nem olvasható."));
        return false;
    }
    const std::int64_t segments = SegmentCount(info.st_size);
    if (segments > kMaxSegments) {
        // The header holds 16 bits: a longer set could never be joined.
        Message(QStringLiteral("FileSplitter Hibaüzenet"),
                QStringLiteral("Input fájl '") + m_fileName +
                    QStringLiteral("' túl nagy: legfeljebb 65535 részre bontható."));
        return false;
    }
    const auto disks = std::uint16_t(segments);
    std::vector<char> buffer(size_t(std::max(m_bufferSize, kHeaderSize + 1)));

    // Runs `operation` until it succeeds or the error handler gives up.
    auto withRetry = [&](std::uint16_t disk, const std::function<bool()>& operation) {
        // An operation that returns false must leave its reason in errno, since the code for
        // OnError is taken from there. Without a handler the first failure is final.
        while (!operation()) {
            const std::uint16_t code = ErrorCodeOf(errno);
            if (!OnError || OnError(disk, disks, code) != 1)
                return false;
        }
        return true;
    };

    QString segmentName = m_splitFileName;
    qint64 copied = 0;
    // The counter is an int because a 16-bit one would wrap to 0 after 65535 and the loop would
    // not end.
    for (int i = 1; i <= disks; ++i) {
        const auto disk = std::uint16_t(i);
        bool proceed = true;
        if (OnNeedDisk)
            OnNeedDisk(disk, disks, proceed);
        else if (OnFloppyName(segmentName) && i > 1)
            Message(kMessageCaption, QStringLiteral("Kérek egy újabb üres floppy lemezt!"));
        if (!proceed)
            return true; // the handler has told the operator

        UniqueFd segment;
        const QString path = ResolvePath(segmentName);
        if (!withRetry(disk, [&] {
                // A retry runs the removal and the opening again, so it also suits a disk changed
                // in the meantime.
                if (QFileInfo::exists(path) && ::unlink(QFile::encodeName(path).constData()) != 0)
                    return false;
                segment = UniqueFd(OpenCloexec(path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
                return segment.valid();
            }))
            return false;

        qint64 limit = m_size;
        qint64 blockLimit = std::min<qint64>(m_bufferSize, m_size);
        qint64 used = 0;
        if (i == 1) {
            QByteArray header = HeaderText();
            header.append('\0');
            // Low byte first: 300 segments give 0x2C, then 0x01.
            header.append(char(disks & 0xFF));
            header.append(char(disks >> 8));
            qint64 written = 0;
            if (!withRetry(disk, [&] { return WriteAll(segment.get(), header.constData(), kHeaderSize, written); }))
                return false;
            if (written < kHeaderSize) {
                Message(kMessageCaption, QStringLiteral("Fatális irási hiba. (101/1)"));
                return false;
            }
            limit = std::int64_t(m_size) - m_reduceFirstSizeBy;
            used = kHeaderSize;
            // The first block is shorter by the header, so the two together stay within one buffer
            // and within the segment's limit. Later blocks get the full size back at the end of
            // the loop.
            blockLimit = std::min<qint64>(limit, m_bufferSize) - kHeaderSize;
        }
        // Data bytes this segment will take, the header left out; it is the base of the
        // percentage.
        const qint64 expected = std::min<qint64>(limit - used, info.st_size - copied);
        qint64 segmentDone = 0;
        while (used < limit) {
            const qint64 want = std::min(blockLimit, limit - used);
            qint64 got = -1;
            if (!withRetry(disk, [&] {
                    got = ReadUpTo(input.get(), buffer.data(), want);
                    return got >= 0;
                }))
                return false;
            if (got == 0)
                break;
            qint64 written = 0;
            if (!withRetry(disk, [&] { return WriteAll(segment.get(), buffer.data(), got, written); }))
                return false;
            if (written < got) {
                Message(kMessageCaption, QStringLiteral("Fatális irási hiba. (101/2)"));
                return false;
            }
            used += got;
            copied += got;
            segmentDone += got;
            if (OnProgress)
                OnProgress(Percent(segmentDone, expected));
            blockLimit = std::min<qint64>(m_bufferSize, m_size);
        }
        // A segment counts only once it is on the disk.
        if (!withRetry(disk, [&] { return ::fsync(segment.get()) == 0 || errno == EINVAL; }))
            return false;
        // release() gives up ownership first, so the descriptor is not closed a second time. A
        // failed close is reported but not repeated, and the handler's answer is not used.
        if (::close(segment.release()) != 0) {
            const std::uint16_t code = ErrorCodeOf(errno);
            if (OnError)
                OnError(disk, disks, code);
            return false;
        }
        segmentName = SegmentName(m_splitFileName, i);
    }
    // An input that became shorter during the copy gives false here.
    return copied == info.st_size;
}

bool TFileSplitter::Merge()
{
    if (!FileExistsResolved(m_splitFileName)) {
        Message(QStringLiteral("Hibaüzenet"),
                QStringLiteral("Input file '") + m_splitFileName + QStringLiteral("' does not exist."));
        return false;
    }
    if (m_fileName.isEmpty())
        m_fileName = ChangeFileExt(m_splitFileName, QStringLiteral(".XXX"));
    const QString outputPath = ResolvePath(m_fileName);
    // QFile::remove tells only success or failure, so the access error is reported, which becomes
    // code 19.
    if (QFileInfo::exists(outputPath) && !QFile::remove(outputPath))
        throw InOutError(ErrorCodeOf(EACCES), outputPath);
    UniqueFd output(OpenCloexec(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600)); // a whole backup: its owner's alone
    if (!output.valid())
        throw InOutError(ErrorCodeOf(errno), outputPath);

    // An incomplete join leaves no output behind.
    bool complete = false;
    // Runs on each way out, exceptions included. It holds references, so it sees the final value
    // of `complete`, and it closes the output before removing it.
    struct RemoveUnlessComplete {
        const QString& path;
        const bool& complete;
        UniqueFd& fd;
        ~RemoveUnlessComplete()
        {
            fd.reset();
            if (!complete)
                QFile::remove(path);
        }
    } cleanup{outputPath, complete, output};

    std::vector<char> buffer(size_t(std::max(m_bufferSize, kHeaderSize)));
    // Until the header is read the number of disks is unknown, and OnNeedDisk gets 0 for it.
    m_headerSegments = 0;
    QString segmentName = m_splitFileName;
    for (int i = 0;; ++i) {
        bool proceed = true;
        if (OnNeedDisk)
            OnNeedDisk(std::uint16_t(i + 1), m_headerSegments, proceed);
        else if (OnFloppyName(segmentName) && i > 0)
            Message(kMessageCaption, QStringLiteral("Kérem a következő betöltendő floppy lemezt!"));
        if (!proceed)
            return false;
        if (i > 0 && i >= m_headerSegments)
            break;
        const QString path = ResolvePath(segmentName);
        if (!QFileInfo(path).isFile())
            return false;
        UniqueFd segment(OpenCloexec(path, O_RDONLY));
        if (!segment.valid())
            return false;
        if (i == 0) {
            char header[kHeaderSize];
            if (ReadUpTo(segment.get(), header, kHeaderSize) != kHeaderSize)
                return false; // not even a header: no split set
            // The casts keep bytes above 0x7F from being sign-extended: 0x2C and 0x01 give 44 +
            // 256 = 300.
            m_headerSegments = std::uint16_t(std::uint8_t(header[30]) | (std::uint8_t(header[31]) << 8));
            if (m_headerSegments == 0)
                return false;
        }
        const qint64 segmentSize = QFileInfo(path).size() - (i == 0 ? kHeaderSize : 0);
        qint64 done = 0;
        while (true) {
            const qint64 got = ReadUpTo(segment.get(), buffer.data(), qint64(buffer.size()));
            if (got < 0)
                return false;
            if (got == 0)
                break;
            qint64 written = 0;
            if (!WriteAll(output.get(), buffer.data(), got, written)) {
                Message(kMessageCaption, QStringLiteral("Fatális irási hiba. (101/3)"));
                return false;
            }
            done += got;
            if (OnProgress)
                OnProgress(Percent(done, segmentSize));
        }
        segmentName = SegmentName(m_splitFileName, i + 1);
    }
    // `complete` is set after both the sync and the close have succeeded; a failure of either lets
    // the cleanup remove the output.
    if (::fsync(output.get()) != 0 && errno != EINVAL)
        return false;
    if (::close(output.release()) != 0)
        return false;
    complete = true;
    return true;
}

} // namespace karvo
