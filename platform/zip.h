#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace karvo {

// The zip component of the backup and restore dialogs, over libzip: adds
// files to an archive, tests, lists and extracts its entries, and reports
// each step through OnMessage, in Hungarian. Messages of work that went well
// carry one of the marker texts the dialogs look for ("  hozzáadva: ",
// "Ellenőrizve: ", "Kicsomagolva: ", "Nincs hiba"); an error message carries
// none of them and a non-zero code.
class ZipComponent {
public:
    // Files to add (full names, stored without folders), or the entry
    // patterns to extract ("*.*" and "*" take every entry).
    QStringList FSpecArgs;
    QString ZipFileName;
    // The archive's name in messages (the file the operator chose, when the
    // archive is a work copy of it); empty: ZipFileName.
    QString DisplayName;
    QString ExtrBaseDir;
    int AddCompLevel = 9;
    // Extraction reads every entry and checks it, writing nothing.
    bool ExtrTest = false;
    // Extraction replaces existing files; without it an existing file is an error.
    bool ExtrOverWrite = false;

    // Error code (non-zero when the message reports an error) and text.
    std::function<void(int errorCode, const QString& text)> OnMessage;

    // Creates the archive anew from FSpecArgs; files with the suffixes of
    // already packed formats are stored uncompressed. True when every file
    // went in and the archive was written.
    bool Add();
    // Tests or extracts the entries that match FSpecArgs. Entries are
    // written only inside ExtrBaseDir: a name with an absolute path, a drive
    // letter or a ".." component is refused. True when no error occurred.
    bool Extract();
    // The entry names of the archive; empty (with an error message) when it
    // cannot be read.
    QStringList List();

    // Entries in the archive after the last operation.
    int Count() const { return m_count; }
    // Entries the last operation handled without error.
    int SuccessCnt() const { return m_successCount; }
    // 0 when the last operation ended without error.
    int ErrCode() const { return m_errorCode; }

    // Whether an entry name stays inside its extraction folder.
    static bool IsSafeEntryName(const QString& name);

private:
    QString ShownArchiveName() const;
    void Report(const QString& text);
    void Fail(int code, const QString& text);
    void Reset();

    int m_count = 0;
    int m_successCount = 0;
    int m_errorCode = 0;
};

} // namespace karvo
