/*
 * Opens, reads and writes text files while other programs may hold them locked. RedefTxtFile
 * attaches one shared device to a TextFile; from then on opening retries through
 * OpenWaitingForLock, and TxtStreamInOut refills or empties the buffer by the file's mode. The
 * device has no state of its own: mode, buffer positions and stream live in the TextFile. The
 * stream functions return 0 or an error code, while SaveStringsToFile bypasses the device, tries
 * once and throws.
 */
#include "foundation/txtiorutin.h"

#include "platform/codec1250.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace karvo {

namespace {

// The last attempt has no pause after it, so 601 attempts make 600 pauses of 10 ms, at least 6
// seconds; the designer's 10001 make at least 10 seconds.
constexpr int kCashBookAttempts = 601;
constexpr int kDesignerAttempts = 10001;
constexpr auto kCashBookPause = std::chrono::milliseconds(10);
constexpr auto kDesignerPause = std::chrono::milliseconds(1);

class StreamDevice final : public TextFileDevice {
public:
    int Open(TextFile& file) override { return TxtStreamOpen(file); }
    int InOut(TextFile& file) override { return TxtStreamInOut(file); }
    int Flush(TextFile& file) override { return TxtStreamFlush(file); }
    int Close(TextFile& file) override { return TxtStreamClose(file); }
};

std::shared_ptr<TextFileDevice> Device()
{
    static const std::shared_ptr<TextFileDevice> device = std::make_shared<StreamDevice>();
    return device;
}

void WaitBetweenAttempts()
{
    if (IsDesigner()) {
        // The designer's window stays responsive while it waits.
        if (QCoreApplication::instance()) {
            // Event handlers run here, in the middle of an open that has not finished, so they may
            // re-enter the caller's code.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        std::this_thread::sleep_for(kDesignerPause);
    } else {
        std::this_thread::sleep_for(kCashBookPause);
    }
}

} // namespace

LockedFile OpenWaitingForLock(const QString& path, FileAccess access, LockFailure* failure)
{
    const int attempts = IsDesigner() ? kDesignerAttempts : kCashBookAttempts;
    for (int attempt = 1;; ++attempt) {
        LockedFile file = LockedFile::TryOpen(path, access, failure);
        // The reason for a failure is not looked at: each failed attempt is repeated until the
        // count runs out.
        if (file.valid() || attempt >= attempts)
            return file;
        WaitBetweenAttempts();
    }
}

void RedefTxtFile(TextFile& file)
{
    if (!IsDesigner() && FileExistsResolved(QStringLiteral("noredeftxtfile.ini")))
        return;
    file.setMode(TextFileMode::Closed);
    file.UseOwnBuffer();
    file.SetDevice(Device());
}

int TxtStreamOpen(TextFile& file)
{
    const QString path = ResolvePath(file.name());
    FileAccess access = FileAccess::Read;
    if (file.mode() == TextFileMode::Output)
        access = FileAccess::CreateOrTruncate;
    else if (file.mode() == TextFileMode::InOut)
        access = FileAccess::WriteExisting;
    // This holds for reading too: a Reset on a missing file leaves an empty file in Output mode.
    if (!FileExistsResolved(path)) {
        // Whatever was asked, a missing file is created and open for writing.
        file.setMode(TextFileMode::Output);
        access = FileAccess::CreateOrTruncate;
    }
    file.stream = OpenWaitingForLock(path, access);
    if (!file.stream.valid())
        return 32;
    file.bufPos = file.bufEnd = 0;
    // Switched only after the access was chosen from InOut; TxtStreamFlush writes in Output mode
    // alone.
    if (file.mode() == TextFileMode::InOut)
        file.setMode(TextFileMode::Output);
    return 0;
}

int TxtStreamInOut(TextFile& file)
{
    if (file.mode() == TextFileMode::Input) {
        file.bufPos = 0;
        const ssize_t got = file.stream.Read(file.buffer().data(), file.bufferSize());
        if (got < 0) {
            file.bufEnd = 0;
            return 2;
        }
        // At the end of the file got is 0, which leaves bufPos and bufEnd equal: an empty buffer.
        file.bufEnd = static_cast<size_t>(got);
        return 0;
    }
    return TxtStreamFlush(file);
}

int TxtStreamFlush(TextFile& file)
{
    if (file.mode() != TextFileMode::Output)
        return 0;
    const bool ok = file.stream.WriteAll(file.buffer().data(), file.bufPos);
    // Emptied after a failed write as well, so a later flush does not send the same bytes again.
    file.bufPos = 0;
    return ok ? 0 : 32;
}

int TxtStreamClose(TextFile& file)
{
    // Buffered bytes are not written here; they must have gone through TxtStreamFlush before.
    return file.stream.Close() ? 0 : 32;
}

void SaveStringsToFile(const QStringList& lines, const QString& fileName)
{
    const QString path = ResolvePath(fileName);
    LockFailure failure;
    LockedFile file = LockedFile::TryOpen(path, FileAccess::CreateOrTruncate, &failure);
    if (!file.valid()) {
        throw InOutError(failure == LockFailure::Locked ? 32 : 5,
                         QStringLiteral("A fájl nem hozható létre: %1").arg(fileName));
    }
    for (const QString& line : lines) {
        // The last line gets its CR LF too: "a" and "b" give six bytes, and an empty list leaves
        // an empty file.
        const QByteArray bytes = ToCp1250(line) + QByteArrayLiteral("\r\n");
        if (!file.WriteAll(bytes.constData(), static_cast<size_t>(bytes.size())))
            throw InOutError(101, QStringLiteral("A fájl nem írható: %1").arg(fileName));
    }
    if (!file.Close())
        throw InOutError(101, QStringLiteral("A fájl nem írható: %1").arg(fileName));
}

void LoadStringsFromFile(QStringList& lines, const QString& fileName)
{
    lines.clear();
    // Checked first because TxtStreamOpen would create the missing file.
    if (!FileExistsResolved(fileName))
        return;
    TextFile file(fileName);
    RedefTxtFile(file);
    file.Reset();
    while (!file.Eof())
        lines.append(file.ReadLine());
    file.Close();
}

} // namespace karvo
