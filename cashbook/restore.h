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

protected:
    void Prepare() override;

private:
    void RunStages();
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
