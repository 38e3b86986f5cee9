#pragma once

// The code dialog of a partner that a new voucher names but the partner
// table does not hold: refuses an empty or an existing code.

#include "platform/editmask.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace karvo {

class TfrmAutopartner : public QDialog {
public:
    explicit TfrmAutopartner(QWidget* parent = nullptr);

    // The code without the dash.
    QString Code() const;
    void SetCode(const QString& code);
    void bbnRendbenClick();

    QLabel* lbluzenet = nullptr;
    QLabel* lblPkod = nullptr;
    QLineEdit* medPkod = nullptr;
    QLabel* lblPnevcimke = nullptr;
    QLabel* lblPnev = nullptr;
    QPushButton* bbnRendben = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    EditMask m_mask;
};

} // namespace karvo
