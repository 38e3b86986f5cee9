// libFuzzer target for the designer's XML reader: any bytes as a template
// file must end in a normal return, with the handler's invariants intact.

#include "designer/xmlsax.h"

#include "platform/errors.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Checks each callback as it comes and aborts on a broken rule, which libFuzzer reports as a
// crash. The two totals are read after the parse.
class CheckingHandler : public karvo::TSAXHandler {
public:
    qsizetype textLength = 0;
    // Counts the start and the end together, so a complete parse leaves 2.
    int documents = 0;

    void StartDocument() override { ++documents; }
    void EndDocument() override { ++documents; }

    void StartElement(const QString& name, const karvo::TSAXAttributes& attributes) override
    {
        const int count = attributes.SAXAttrGetLength();
        if (count < 0 || count > karvo::TSAXAttributes::kSlots)
            std::abort();
        // Runs one step past each end on purpose: -1 and count must give empty strings, while
        // valid entries must keep within the length limits.
        for (int i = -1; i <= count; ++i) {
            const QString attributeName = attributes.SAXAttrGetName(i);
            const QString value = attributes.SAXAttrGetValue(i);
            if (attributeName.size() > karvo::TSAXAttributes::kNameLength ||
                value.size() > karvo::TSAXAttributes::kValueLength)
                std::abort();
            if ((i < 0 || i == count) && !(attributeName.isEmpty() && value.isEmpty()))
                std::abort();
        }
        (void)attributes.SAXAttrGetValueByName(QStringLiteral("ID"));
        (void)attributes.SAXAttrGetIntValue(QStringLiteral("left"));
        if (name.size() > 32)
            std::abort();
    }

    void Characters(const QString& text, int start, int length) override
    {
        // The start position counts from one, and the length must cover the whole text.
        if (text.isEmpty() || start != 1 || length != text.size())
            std::abort();
        textLength += text.size();
    }
};

int InputFile()
{
    // One file in memory serves all runs, so nothing is written to disk and no descriptors pile
    // up.
    static const int fd = memfd_create("xmlsax-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = InputFile();
    // Emptying comes first, or the tail of a longer earlier input would stay behind a shorter one.
    if (ftruncate(fd, 0) != 0 ||
        (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
    // Parse wants a file name, and this path opens the memory file by name.
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    qsizetype lineFeeds = 0;
    // Needed for the limit below: "a\nb" has 3 bytes and 1 line feed, so at most 3 + 1 + 1 = 5
    // characters of text may arrive.
    for (std::size_t i = 0; i < size; ++i)
        lineFeeds += data[i] == '\n';

    for (const int codePage : {1250, 852}) {
        // The code page is a global, so it is set anew before each parse.
        karvo::SAXCodePage = codePage;
        CheckingHandler handler;
        karvo::TSAXparser parser;
        parser.SetDocumentHandler(&handler);
        try {
            parser.Parse(path);
        } catch (const karvo::KarvoError& e) {
            // Even the library's own error counts as a failure here; its text is printed before
            // the abort.
            std::fprintf(stderr, "unexpected error: %s\n", e.what());
            std::abort();
        }
        // Every text byte comes from the file, plus one blank per line.
        if (handler.documents != 2 ||
            handler.textLength > static_cast<qsizetype>(size) + lineFeeds + 1)
            std::abort();
    }
    return 0;
}
