#pragma once

// The renumbering dialog: gives every voucher dated on or after a chosen day
// a new number, in date order, separately for incomes and expenses, from
// first numbers the operator may change.

#include "foundation/sbldialog.h"

#include <QString>

#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace karvo {

class TdateEdit;

// The collision checks of a renumbering: the ranges the numbers of the
// vouchers before the day hold, and where the vouchers from the day go.
struct RenumberPlan {
    std::int64_t oldInFirst = -1, oldInLast = -2;   // incomes before the day
    std::int64_t oldOutFirst = -1, oldOutLast = -2; // expenses before the day
    std::int64_t countIn = 0, countOut = 0;         // vouchers from the day
    std::int64_t tempFirstIn = 0, tempFirstOut = 0;
    std::int64_t newFirstIn = 0, newFirstOut = 0;
};
// The message of the first check that fails; empty when the plan is sound.
QString RenumberCollision(const RenumberPlan& plan);

class TfrmAtsz : public TfrmSblDialog {
public:
    explicit TfrmAtsz(QWidget* parent = nullptr);
    ~TfrmAtsz() override;

    void dteDatumExit();
    void bbnOkClick();

    QString DateKey;

    QFrame* pnlAtsz = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblTitle2 = nullptr;
    TdateEdit* dteDatum = nullptr;
    QLineEdit* edtElsoBe = nullptr;
    QLineEdit* edtElsoKi = nullptr;
    QPushButton* bbnOk = nullptr;
    QPushButton* bbnMegse = nullptr;
    QFrame* pnlProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* prbAtsz = nullptr;

private:
    // Under the voucher lock: the checks, then the four passes.
    void Renumber(RenumberPlan plan);
    bool CheckCollisions(RenumberPlan& plan);
    // One pass over the vouchers of `kind` from the day; `next` is the
    // number to give and is advanced. False when a post failed.
    bool RenumberPass(const QString& kind, std::int64_t& next);
    void RestoreVoucherTable(const QString& indexFields);
};

// The dialog while it exists (created once, kept for the run).
extern TfrmAtsz* frmAtsz;
TfrmAtsz* PrepareRenumberDialog(QWidget* mainWindow);

} // namespace karvo
