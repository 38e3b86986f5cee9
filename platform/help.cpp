#include "platform/help.h"

#include "platform/desktopprograms.h"
#include "platform/paths.h"

namespace karvo {

namespace {

HelpOpener& Opener()
{
    static HelpOpener opener;
    return opener;
}

} // namespace

QString HelpPageFor(const QString& helpFile)
{
    if (helpFile.isEmpty())
        return {};
    // "x.hlp", "x.chm" and "x" all stand for "x.html"; the dot is searched in
    // the file name only, so a dotted folder does not cut the path.
    const QString folder = ExtractFilePath(helpFile);
    QString name = ExtractFileName(helpFile);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return folder + name + QStringLiteral(".html");
}

QUrl HelpTopicUrl(const QString& page, int context)
{
    QUrl url = QUrl::fromLocalFile(page);
    if (context != 0)
        url.setFragment(QString::number(context));
    return url;
}

bool ShowHelp(const QString& helpFile, int context)
{
    const QString page = HelpPageFor(helpFile);
    if (page.isEmpty() || !FileExistsResolved(page))
        return false;
    const QUrl url = HelpTopicUrl(ExpandFileName(ResolvePath(page)), context);
    if (Opener())
        return Opener()(url, context);
    return StartFirstDesktopProgram(QStringLiteral("A súgó nem nyitható meg"), {QStringLiteral("xdg-open")},
                                    {url.toString(QUrl::FullyEncoded)});
}

void SetHelpOpener(HelpOpener opener) { Opener() = std::move(opener); }

} // namespace karvo
