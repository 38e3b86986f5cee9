#pragma once

#include <QString>

namespace karvo {

inline constexpr QChar kPathSeparator = u'/';

// "Add a trailing backslash": here the separator is "/". An empty folder stays
// empty (it means the current folder, never the root).
QString AddTrailingSeparator(const QString& folder);
bool IsAbsolutePath(const QString& path);
// A relative name made absolute against the current folder.
QString ExpandFileName(const QString& path);
QString ExtractFilePath(const QString& path); // folder part, ending with "/"
QString ExtractFileName(const QString& path);

// Resolves a path component by component: an exact match wins, else the
// case-insensitive match in that folder. Components that do not exist are kept
// as written, so the result also names the file a writer should create.
QString ResolvePath(const QString& path);
bool FileExistsResolved(const QString& path);
bool DirectoryExistsResolved(const QString& path);
bool DeleteFileResolved(const QString& path);

// A file that a Windows installation names with ".exe": "name" or
// "name.exe" in `folder` (resolved ignoring case). The path found, or empty.
QString FindProgramFile(const QString& folder, const QString& name);

// The folder of the program file, ending with "/".
QString ProgramFolder();

// Fixed Windows locations: "C:\x\y" -> "~/x/y"; backslashes become "/".
QString MapWindowsPath(const QString& windowsPath);

} // namespace karvo
