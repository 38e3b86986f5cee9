#pragma once

// The settings form: the company's settings record (company data, opening
// balance, next voucher numbers, printing, currency, automatic partners),
// with the ways to the style settings, the designer's printer set-up, the
// code-list files and the server settings.

#include "foundation/sblmdichild.h"
#include "platform/editmask.h"

#include <QStringList>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace karvo {

struct CodeListFile;
class TCurrencyEdit;
class TdateEdit;

class TfrmBeallKep : public TfrmSblMdiChild {
public:
    explicit TfrmBeallKep(QWidget* parent = nullptr);

    // Fills the controls from the settings record.
    void Load();

    void bbnOkClick();
    void bbnMegseClick();
    void bbnStilusClick();
    void BitBtn1Click();
    void bbnSqlClick();
    void CodeListClick(const CodeListFile& list);

    QLineEdit* medCegnev = nullptr;
    QLineEdit* medCegCim = nullptr;
    QLineEdit* medCegAdo = nullptr;
    TdateEdit* dteNyitasKelte = nullptr;
    TCurrencyEdit* cedNyitasOsszege = nullptr;
    QLineEdit* medKovKiadas = nullptr;
    QLineEdit* medKovBevetel = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* chbEibsz = nullptr;
    QLineEdit* medPeldany = nullptr;
    QLineEdit* medBizPerLap = nullptr;
    QLineEdit* medUresElotte = nullptr;
    QLineEdit* medUresUtana = nullptr;
    QLineEdit* medToviNaplo = nullptr;
    QComboBox* cmbPenznem = nullptr;
    QComboBox* cmbAutopartner = nullptr;
    QPushButton* bbnStilus = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* bbnPenznem = nullptr;
    QPushButton* bbnFizmod = nullptr;
    QPushButton* bbnOrszag = nullptr;
    QPushButton* bbnNyelv = nullptr;
    QPushButton* bbnSql = nullptr;
    QPushButton* bbnOk = nullptr;
    QPushButton* bbnMegse = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // The boxes' numbers, or the box that holds no valid one.
    bool ReadNumbers(std::int64_t& nextExpense, std::int64_t& nextIncome, int counts[4]);
    void Store(std::int64_t nextExpense, std::int64_t nextIncome, const int counts[4]);

    EditMask m_taxMask;
    EditMask m_numberMask;
    EditMask m_countMask;
    EditMask m_journalMask;
    bool m_saved = false;
    // The next numbers the boxes were filled with.
    std::int64_t m_shownNextExpense = 0;
    std::int64_t m_shownNextIncome = 0;
};

} // namespace karvo
