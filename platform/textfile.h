#pragma once

#include "platform/fdutil.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace karvo {

// How a file is opened and which lock it holds (flock): readers share, a
// writer excludes everyone.
enum class FileAccess {
    Read,          // existing file, shared lock
    CreateOrTruncate, // created when missing, exclusive lock, emptied once locked
    WriteExisting, // existing file, exclusive lock, positioned at its end
};

enum class LockFailure { None, NotFound, Locked, Other };

// An open file descriptor holding its flock lock. After every successful lock
// the descriptor is checked to still be the file at that path (another
// program may have replaced it), so data never goes into a replaced file.
class LockedFile {
public:
    LockedFile() = default;
    // One attempt, never waits.
    static LockedFile TryOpen(const QString& path, FileAccess access, LockFailure* failure = nullptr,
                              mode_t createMode = 0666);

    bool valid() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }
    // Whole-buffer write; false on any failure.
    bool WriteAll(const char* data, size_t size);
    // Bytes read, 0 at the end, -1 on failure.
    ssize_t Read(char* data, size_t size);
    bool SeekToEnd();
    bool Close();

private:
    UniqueFd m_fd;
};

enum class TextFileMode { Closed, Input, Output, InOut };

class TextFile;

// The four operations behind a text file; each returns 0 or an error code.
class TextFileDevice {
public:
    virtual ~TextFileDevice() = default;
    virtual int Open(TextFile& file) = 0;
    virtual int InOut(TextFile& file) = 0;
    virtual int Flush(TextFile& file) = 0;
    virtual int Close(TextFile& file) = 0;
};

// The disk device of the run time: one attempt, output kept in the buffer
// until it is full or the file is closed.
std::shared_ptr<TextFileDevice> StandardTextDevice();

// The line-oriented text file of the run time: assign, reset, rewrite,
// append, read a line, write, end-of-file, close. Bytes are code page 1250;
// lines end with CR LF (a bare LF or CR also ends a line on reading); a
// character 26 ends the file. Failures raise InOutError with the code
// (2 read failed / not found, 32 locked, 103 not open, 104 not open for
// input, 105 not open for output).
class TextFile {
public:
    static constexpr size_t kOwnBufferSize = 128;

    TextFile();
    explicit TextFile(const QString& name);
    ~TextFile(); // releases an open stream quietly
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void Assign(const QString& name);
    void SetDevice(std::shared_ptr<TextFileDevice> device); // null: the standard device
    void UseOwnBuffer();
    void SetTextBuf(size_t size);

    void Reset();
    void Rewrite();
    void Append();
    QString ReadLine();
    bool Eof();
    void Write(const QString& text);
    void WriteLine(const QString& text);
    void Close();

    // What a device works on.
    const QString& name() const { return m_name; }
    TextFileMode mode() const { return m_mode; }
    void setMode(TextFileMode mode) { m_mode = mode; }
    std::vector<char>& buffer() { return *m_buffer; }
    size_t bufferSize() const { return m_buffer->size(); }
    size_t bufPos = 0;
    size_t bufEnd = 0;
    LockedFile stream; // the device slot

private:
    void Open(TextFileMode mode);
    void CheckInput();
    void CheckOutput();
    bool FillBuffer(); // false at the end of the data
    void Check(int code);
    void PutBytes(const QByteArray& bytes);

    QString m_name;
    TextFileMode m_mode = TextFileMode::Closed;
    std::shared_ptr<TextFileDevice> m_device;
    std::vector<char> m_ownBuffer;
    std::vector<char> m_attachedBuffer;
    std::vector<char>* m_buffer;
};

} // namespace karvo
