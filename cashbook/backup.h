#pragma once

#include "cashbook/dbarchiveform.h"

namespace karvo {

// "Adatbázis mentés": the company database as an SQL dump in a tested zip
// archive with its description beside it, written to the chosen file or
// split over the floppy drive's disks.
class TFormBackup : public TFormDbArchive {
public:
    explicit TFormBackup(QWidget* parent = nullptr);

    // The stage labels, by their names.
    QLabel* LBelo() const { return StageLabels[0]; }
    QLabel* LBcompress() const { return StageLabels[1]; }
    QLabel* LBunlock() const { return StageLabels[2]; }
    QLabel* LBcopy() const { return StageLabels[3]; }

    QString ChosenName; // the target the operator chose
    int FloppyDrive = 0; // 1 = A:, 2 = B:

    void BtnOKClick();

    static constexpr std::int32_t kSegmentSize = 1400000;

protected:
    void Prepare() override;

private:
    void RunStages();
    bool CopyToTarget();
    bool SplitToFloppies();
    void NeedDisk(std::uint16_t disk, std::uint16_t disks, bool& proceed);
    int SplitError(std::uint16_t disk, std::uint16_t disks, std::uint16_t code);
    bool RoomOnDisk() const;
    QString FloppyFolderOfTarget() const;

    QString m_floppyInfoFile;
    bool m_infoCopyGivenUp = false;
};

// The dialog for one backup of `connection`.
void RunBackup(TUniSQLDatabase* connection, const QString& proposedName, const QString& description,
               QWidget* parent = nullptr);

} // namespace karvo
