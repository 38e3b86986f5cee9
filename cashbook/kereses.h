#pragma once

// The voucher search dialog: moves the voucher table to a voucher by the
// value of the column the voucher grid is sorted by.

#include "foundation/sbldialog.h"

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

namespace karvo {

class TfrmKeres : public TfrmSblDialog {
public:
    explicit TfrmKeres(QWidget* parent = nullptr);
    ~TfrmKeres() override;

    // Fills the drop-down with the column's values and empties the text.
    void FormActivate();
    // Searches the typed text; `closeWhenFound` closes the dialog on a find.
    void Search(bool closeWhenFound);
    void bbnKerOkClick();

    QString SearchColumn = QStringLiteral("BIZSZAM");

    QLabel* lblBizszam = nullptr;
    QComboBox* edtBizszam = nullptr;
    QPushButton* bbnKerOk = nullptr;
    QPushButton* bbnKerMegse = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The dialog while it exists (created once, kept for the run).
extern TfrmKeres* frmKeres;
TfrmKeres* PrepareSearchDialog();

} // namespace karvo
