#pragma once

#include "cashbook/dbarchiveform.h"

namespace karvo {

// "Adatbázis visszaállítás": loads a backup of the backup dialog (a zip
// archive, or the first segment of a split set) back into the company
// database. The live tables change only once the whole dump has loaded.
class TFormRestore : public TFormDbArchive {
public:
    explicit TFormRestore(QWidget* parent = nullptr);

    QLabel* LBelo() const { return StageLabels[0]; }
    QLabel* LBZIPtest() const { return StageLabels[1]; }
    QLabel* LBcompress() const { return StageLabels[2]; }
    QLabel* LBunlock() const { return StageLabels[3]; }

    QString ChosenName;
    // The server's folder of the database (unreachable: the work folder).
    QString DataFolder;

    void BtnOKClick();

    // A split set: ".SPL" in the file name and no zip signature at its start.
    static bool IsSplitSet(const QString& fileName);
    // The company tables an older backup of table files holds, when each of
    // its entries is a table file (.frm, .MYD, .MYI) of one of them; empty
    // for any other archive.
    static QStringList OwnTablesOfTableFiles(const QStringList& entries);

protected:
    void Prepare() override;

private:
    void RunStages();
    // The older backup's table files in place of the live ones; false (and
    // the live files as they were) when the server cannot read them.
    bool LoadTableFiles(const QStringList& tables);
    void ReadArchive();
    void NeedDisk(std::uint16_t disk, std::uint16_t disks, bool& proceed);
};

// What restores of this program that were cut off (the program killed, the
// server stopped) left behind: scratch databases whose session is gone, and
// the tools' password files and the dumps in the work folders beside the
// program that no running copy holds. Removed at the start; a failure here
// never stops the start.
void RemoveRestoreLeftovers(TUniSQLDatabase& server, const QString& programFolder);

void RunRestore(TUniSQLDatabase* connection, const QString& proposedName, const QString& description,
                QWidget* parent = nullptr);

} // namespace karvo
