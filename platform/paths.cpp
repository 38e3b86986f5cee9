/*
 * Joins, splits and resolves paths as plain strings with "/" between the parts. ResolvePath is the
 * centre: it walks a path from the left and asks MatchInFolder for the real spelling of each part,
 * and the existence checks, DeleteFileResolved and FindProgramFile pass their path through it
 * before touching the disk. Nothing is cached between calls, so each answer reflects the disk at
 * that moment.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace karvo {

QString AddTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(kPathSeparator))
        return folder;
    return folder + kPathSeparator;
}

bool IsAbsolutePath(const QString& path)
{
    return path.startsWith(kPathSeparator);
}

QString ExpandFileName(const QString& path)
{
    if (path.isEmpty() || IsAbsolutePath(path))
        return path;
    // The path is only prefixed, not normalised: "../a" keeps its dots.
    return AddTrailingSeparator(QDir::currentPath()) + path;
}

QString ExtractFilePath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(kPathSeparator);
    // "a/b.txt" gives "a/", and a bare "b.txt" gives an empty string, which the other functions
    // read as the current folder.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString ExtractFileName(const QString& path)
{
    // Without a separator lastIndexOf gives -1, so mid(0) returns the whole name; "a/" gives an
    // empty name.
    return path.mid(path.lastIndexOf(kPathSeparator) + 1);
}

namespace {

// Returns the name as spelled on disk, or an empty string when nothing matches.
QString MatchInFolder(const QString& folder, const QString& name)
{
    const QString dirPath = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Testing the exact name first keeps "a.txt" and "A.txt" apart where both exist, and saves
    // listing the folder.
    if (QFileInfo::exists(AddTrailingSeparator(folder) + name))
        return name;
    const QDir dir(dirPath);
    // Sorting by name makes the choice repeatable when several entries differ only in case.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

QString ResolvePath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QStringList parts = path.split(kPathSeparator);
    QString result = IsAbsolutePath(path) ? QString(kPathSeparator) : QString();
    bool stillExisting = true;
    // "/a/b" splits into "", "a" and "b"; the root is already in the result, so an absolute path
    // starts at part 1.
    for (qsizetype i = IsAbsolutePath(path) ? 1 : 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool last = i == parts.size() - 1;
        // Empty parts come from "a//b" or a final "/". They and the dot parts are copied as they
        // are, because the folder listing leaves the dot entries out.
        if (part.isEmpty() || part == u"." || part == u"..") {
            result += part;
        } else if (stillExisting) {
            const QString match = MatchInFolder(result, part);
            if (match.isEmpty()) {
                // Below a missing part there is nothing to match, so the remaining parts are
                // copied without reading folders.
                stillExisting = false;
                result += part;
            } else {
                result += match;
            }
        } else {
            result += part;
        }
        if (!last)
            result += kPathSeparator;
    }
    return result;
}

bool FileExistsResolved(const QString& path)
{
    const QFileInfo info(ResolvePath(path));
    return info.exists() && !info.isDir();
}

bool DirectoryExistsResolved(const QString& path)
{
    return QFileInfo(ResolvePath(path)).isDir();
}

bool DeleteFileResolved(const QString& path)
{
    return QFile::remove(ResolvePath(path));
}

QString FindProgramFile(const QString& folder, const QString& name)
{
    for (const QString& candidate : {name, name + QStringLiteral(".exe")}) {
        // The folder is joined without adding a separator, so it must be empty or end with "/".
        const QString path = ResolvePath(folder + candidate);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString ProgramFolder()
{
    return AddTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString MapWindowsPath(const QString& windowsPath)
{
    QString path = windowsPath;
    path.replace(u'\\', kPathSeparator);
    // "C:\x" has become "C:/x" here, and its rest "/x" goes under the home folder. Another drive
    // keeps its letter: "D:\x" gives "D:/x".
    if (path.size() >= 2 && path[1] == u':' && path[0].toUpper() == u'C') {
        QString rest = path.mid(2);
        if (!rest.startsWith(kPathSeparator))
            rest.prepend(kPathSeparator);
        return QDir::homePath() + rest;
    }
    return path;
}

} // namespace karvo
