#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace karvo {

// Cuts a file into segments that fit on floppy disks and joins them again.
// The first segment starts with a 32-byte header: the format's name, a zero
// byte and the number of segments (16 bits, little-endian); the data follow
// it and go on in the further segments (".001", ".002", ...).
class TFileSplitter {
public:
    static constexpr int kHeaderSize = 32;
    static constexpr int kMaxSegments = 65535;
    static const QByteArray& HeaderText(); // "TFileSplitter by Kavrotelmuzi"

    const QString& FileName() const { return m_fileName; }
    // Also names the first segment, with ".SPL", unless SplitFileName was set.
    void SetFileName(const QString& name);
    const QString& SplitFileName() const { return m_splitFileName; }
    void SetSplitFileName(const QString& name);

    std::int32_t Size() const { return m_size; }
    void SetSize(std::int32_t size) { m_size = size; }
    std::int32_t BufferSize() const { return m_bufferSize; }
    void SetBufferSize(std::int32_t size) { m_bufferSize = size; }
    std::int32_t ReduceFirstSizeBy() const { return m_reduceFirstSizeBy; }
    // Taken only while Size - 32 - value stays above 0.
    void SetReduceFirstSizeBy(std::int32_t value);

    // Before each segment: (disk number, number of disks, continue).
    std::function<void(std::uint16_t disk, std::uint16_t disks, bool& proceed)> OnNeedDisk;
    // After each block: the percentage of the segment done.
    std::function<void(std::uint16_t percent)> OnProgress;
    // After an input/output error: (disk, disks, error code); 1 (OK) retries,
    // anything else gives up.
    std::function<int(std::uint16_t disk, std::uint16_t disks, std::uint16_t code)> OnError;

    bool Split();
    bool Merge();

    // Segments a split of `inputSize` bytes needs (more than kMaxSegments
    // cannot be written).
    std::int64_t SegmentCount(std::int64_t inputSize) const;
    // The segments read from the last joined header.
    std::uint16_t HeaderSegments() const { return m_headerSegments; }

    // "name.ext" with its extension replaced (or appended) by `extension`.
    static QString ChangeFileExt(const QString& name, const QString& extension);
    static QString SegmentName(const QString& splitName, int index); // index >= 1: ".001"
    // The operating system's code of the last error in the Windows numbering
    // the error handlers read (19 write protected, 112 disk full ...).
    static std::uint16_t ErrorCodeOf(int posixError);

private:
    QString m_fileName;
    QString m_splitFileName;
    bool m_splitNameSet = false;
    std::int32_t m_size = 1457664;
    std::int32_t m_bufferSize = 1457664;
    std::int32_t m_reduceFirstSizeBy = 0;
    std::uint16_t m_headerSegments = 0;
};

} // namespace karvo
