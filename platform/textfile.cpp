/*
 * Reads and writes CP1250 text line by line through one buffer, over files held under an flock.
 * TextFile keeps the mode, the buffer and its positions bufPos and bufEnd; a TextFileDevice moves
 * bytes between that buffer and the stream and answers with a code, which Check turns into an
 * InOutError. Reading pulls bytes through FillBuffer, writing pushes them through PutBytes, and
 * both call the device's InOut, which picks its direction from the mode. A file has to be opened
 * before it is read or written, and Close writes out the last partly filled buffer.
 */
#include "platform/textfile.h"

#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

constexpr char kCtrlZ = 26;

LockFailure FailureFromErrno(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return LockFailure::NotFound;
    // flock with LOCK_NB reports a lock held elsewhere this way.
    if (error == EWOULDBLOCK)
        return LockFailure::Locked;
    return LockFailure::Other;
}

bool SameFileAtPath(int fd, const QByteArray& nativePath)
{
    struct stat opened {};
    struct stat atPath {};
    if (::fstat(fd, &opened) != 0 || ::stat(nativePath.constData(), &atPath) != 0)
        return false;
    return opened.st_dev == atPath.st_dev && opened.st_ino == atPath.st_ino;
}

// Only an interrupting signal leads to another try; a lock held by someone else returns at once
// with errno set for the caller.
int FlockNoWait(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

LockedFile LockedFile::TryOpen(const QString& path, FileAccess access, LockFailure* failure,
                               mode_t createMode)
{
    LockFailure dummy;
    LockFailure& why = failure ? *failure : dummy;
    why = LockFailure::None;
    int flags = O_RDONLY;
    int lock = LOCK_SH;
    switch (access) {
    case FileAccess::Read: break;
    // Never O_TRUNC: the file is emptied only once we hold its lock.
    case FileAccess::CreateOrTruncate: flags = O_WRONLY | O_CREAT; lock = LOCK_EX; break;
    case FileAccess::WriteExisting: flags = O_WRONLY; lock = LOCK_EX; break;
    }
    LockedFile result;
    result.m_fd = UniqueFd(OpenCloexec(path, flags, createMode));
    if (!result.valid()) {
        why = FailureFromErrno(errno);
        return {};
    }
    if (FlockNoWait(result.fd(), lock) != 0) {
        why = FailureFromErrno(errno);
        return {};
    }
    // flock locks the opened file, not its name. If another program renamed a new file over the
    // path between the open and the lock, this lock would guard the old one and writes would end
    // up there.
    if (!SameFileAtPath(result.fd(), QFile::encodeName(path))) {
        // Replaced (or removed) while we waited: the caller tries again.
        why = LockFailure::Locked;
        return {};
    }
    if (access == FileAccess::CreateOrTruncate && ::ftruncate(result.fd(), 0) != 0) {
        why = LockFailure::Other;
        return {};
    }
    // The descriptor is opened without O_APPEND, so the end is looked up once, under the lock that
    // keeps other lock-taking writers from moving it.
    if (access == FileAccess::WriteExisting && !result.SeekToEnd()) {
        why = LockFailure::Other;
        return {};
    }
    return result;
}

// write() may take only part of the data: if 100 of 128 bytes go out, the next round sends the
// remaining 28. On failure, earlier parts may already be in the file.
bool LockedFile::WriteAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd(), data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

ssize_t LockedFile::Read(char* data, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd(), data, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool LockedFile::SeekToEnd()
{
    return ::lseek(fd(), 0, SEEK_END) >= 0;
}

bool LockedFile::Close()
{
    if (!valid())
        return true;
    // Ownership is given up before closing, so m_fd can't close the same number a second time.
    // Afterwards valid() is false and another Close returns true.
    const int fd = m_fd.release();
    return ::close(fd) == 0;
}

namespace {

// The run time's own disk device.
class StandardDevice final : public TextFileDevice {
public:
    int Open(TextFile& file) override
    {
        const QString path = ResolvePath(file.name());
        FileAccess access = FileAccess::Read;
        if (file.mode() == TextFileMode::Output)
            access = FileAccess::CreateOrTruncate;
        else if (file.mode() == TextFileMode::InOut)
            access = FileAccess::WriteExisting;
        LockFailure failure;
        file.stream = LockedFile::TryOpen(path, access, &failure);
        if (!file.stream.valid()) {
            switch (failure) {
            case LockFailure::NotFound: return 2;
            case LockFailure::Locked: return 32;
            default: return 5;
            }
        }
        // Appending differs from writing only in how the file is opened. CheckOutput and Close
        // know Output alone, so the mode changes here.
        if (file.mode() == TextFileMode::InOut)
            file.setMode(TextFileMode::Output);
        file.bufPos = file.bufEnd = 0;
        return 0;
    }

    // Input refills the buffer from its start, and a read of 0 bytes leaves bufEnd at 0, which
    // FillBuffer takes as the end. Output writes the first bufPos bytes and empties the buffer
    // even on failure.
    int InOut(TextFile& file) override
    {
        if (file.mode() == TextFileMode::Input) {
            file.bufPos = 0;
            const ssize_t got = file.stream.Read(file.buffer().data(), file.bufferSize());
            file.bufEnd = got < 0 ? 0 : static_cast<size_t>(got);
            return got < 0 ? 100 : 0;
        }
        const bool ok = file.stream.WriteAll(file.buffer().data(), file.bufPos);
        file.bufPos = 0;
        return ok ? 0 : 101;
    }

    // Called after every Write and WriteLine; doing nothing here is what lets output gather in the
    // buffer.
    int Flush(TextFile&) override { return 0; }

    int Close(TextFile& file) override { return file.stream.Close() ? 0 : 101; }
};

} // namespace

std::shared_ptr<TextFileDevice> StandardTextDevice()
{
    // One instance can serve every file because it has no state of its own; all of it is in the
    // TextFile passed in.
    static const std::shared_ptr<TextFileDevice> device = std::make_shared<StandardDevice>();
    return device;
}

TextFile::TextFile() : m_device(StandardTextDevice()), m_ownBuffer(kOwnBufferSize), m_buffer(&m_ownBuffer)
{
}

TextFile::TextFile(const QString& name) : TextFile()
{
    Assign(name);
}

TextFile::~TextFile()
{
    if (m_mode == TextFileMode::Closed)
        return;
    try {
        // An error from writing the last buffer is lost here, so code that must know about it
        // calls Close itself.
        Close();
    } catch (...) {
        // A destructor must not throw; the descriptor is released below anyway.
    }
}

void TextFile::Assign(const QString& name)
{
    m_name = name;
    m_mode = TextFileMode::Closed;
}

void TextFile::SetDevice(std::shared_ptr<TextFileDevice> device)
{
    m_device = device ? std::move(device) : StandardTextDevice();
}

void TextFile::UseOwnBuffer()
{
    m_buffer = &m_ownBuffer;
    m_attachedBuffer.clear();
    m_attachedBuffer.shrink_to_fit();
    bufPos = bufEnd = 0;
}

void TextFile::SetTextBuf(size_t size)
{
    // At least one byte is needed: with an empty buffer PutBytes would copy nothing each round and
    // never finish.
    m_attachedBuffer.assign(size == 0 ? 1 : size, 0);
    m_buffer = &m_attachedBuffer;
    bufPos = bufEnd = 0;
}

void TextFile::Check(int code)
{
    if (code != 0)
        throw InOutError(code);
}

void TextFile::Open(TextFileMode mode)
{
    if (m_mode != TextFileMode::Closed)
        Close();
    // Set before the call because the device chooses access and lock from the mode; a failure puts
    // it back to Closed.
    m_mode = mode;
    bufPos = bufEnd = 0;
    const int code = m_device->Open(*this);
    if (code != 0) {
        stream.Close();
        m_mode = TextFileMode::Closed;
        throw InOutError(code);
    }
}

void TextFile::Reset() { Open(TextFileMode::Input); }
void TextFile::Rewrite() { Open(TextFileMode::Output); }
void TextFile::Append() { Open(TextFileMode::InOut); }

void TextFile::CheckInput()
{
    if (m_mode == TextFileMode::Closed)
        throw InOutError(103);
    if (m_mode != TextFileMode::Input)
        throw InOutError(104);
}

void TextFile::CheckOutput()
{
    if (m_mode == TextFileMode::Closed)
        throw InOutError(103);
    if (m_mode != TextFileMode::Output)
        throw InOutError(105);
}

bool TextFile::FillBuffer()
{
    if (bufPos < bufEnd)
        return true;
    Check(m_device->InOut(*this));
    return bufPos < bufEnd;
}

// May read from the device to find out, so it can throw a read error too.
bool TextFile::Eof()
{
    CheckInput();
    if (!FillBuffer())
        return true;
    return buffer()[bufPos] == kCtrlZ;
}

// At the end of the data this returns an empty string, just as for an empty line; Eof tells them
// apart.
QString TextFile::ReadLine()
{
    CheckInput();
    // Whole runs of the buffer up to the line's end are converted at once:
    // import files run to many thousand lines.
    QByteArray line;
    while (FillBuffer()) {
        const char* const start = buffer().data() + bufPos;
        const char* const end = buffer().data() + bufEnd;
        const char* at = start;
        while (at < end && *at != '\n' && *at != '\r' && *at != kCtrlZ)
            ++at;
        const qsizetype run = at - start;
        bufPos += static_cast<size_t>(run);
        if (at == end) {
            line.append(start, run);
            continue;
        }
        const char c = *at;
        // With "ab\r\n" filling a 4-byte buffer, bufPos is 2 at the CR and 3 < 4, so the LF can be
        // checked and both are skipped. With the CR as last byte, the slower path below has to
        // refill first.
        if (line.isEmpty() && (c != '\r' || bufPos + 1 < bufEnd)) {
            // The line lies in the buffer whole (after a CR the next byte too).
            QString text = FromCp1250(start, run);
            if (c != kCtrlZ) // a character 26 stays unread: the file ends there
                bufPos += (c == '\r' && buffer()[bufPos + 1] == '\n') ? 2 : 1;
            return text;
        }
        // Copied out before the FillBuffer below, which may overwrite these bytes.
        line.append(start, run);
        if (c == kCtrlZ)
            break;
        ++bufPos;
        if (c == '\r' && FillBuffer() && buffer()[bufPos] == '\n')
            ++bufPos;
        break;
    }
    return FromCp1250(line);
}

// A full buffer is written only when another byte needs room. With 128 bytes, bufPos 120 and 20 to
// add, 8 are copied, the buffer is written, and 12 go to its start. This relies on InOut setting
// bufPos back to 0.
void TextFile::PutBytes(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (bufPos >= bufferSize())
            Check(m_device->InOut(*this));
        const size_t room = bufferSize() - bufPos;
        const size_t chunk = std::min(room, static_cast<size_t>(bytes.size() - done));
        std::copy_n(bytes.constData() + done, chunk, buffer().data() + bufPos);
        bufPos += chunk;
        done += static_cast<qsizetype>(chunk);
    }
}

void TextFile::Write(const QString& text)
{
    CheckOutput();
    PutBytes(ToCp1250(text));
    Check(m_device->Flush(*this));
}

void TextFile::WriteLine(const QString& text)
{
    CheckOutput();
    PutBytes(ToCp1250(text) + QByteArrayLiteral("\r\n"));
    Check(m_device->Flush(*this));
}

void TextFile::Close()
{
    if (m_mode == TextFileMode::Closed)
        throw InOutError(103);
    int code = 0;
    if (m_mode == TextFileMode::Output && bufPos > 0)
        code = m_device->InOut(*this);
    const int closeCode = m_device->Close(*this);
    // Does nothing after the standard device, but closes a stream another device left open.
    stream.Close();
    m_mode = TextFileMode::Closed;
    bufPos = bufEnd = 0;
    // Thrown last, when the file is already closed and can be opened again; a write error takes
    // precedence over a close error.
    Check(code != 0 ? code : closeCode);
}

} // namespace karvo
