#pragma once

// The voucher form: entry of new vouchers, browsing, reversal, correction
// and deletion, working on the data module's voucher table.

#include "foundation/sblmdichild.h"
#include "platform/dataset.h"
#include "platform/editmask.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace karvo {

class DBGrid;
class TCurrencyEdit;
class TfrmKeres;
class TfrmNyomtat;
class TdateEdit;
struct FormKey;
struct HighestVoucherNumber;

inline const QString kIncomeKind = QStringLiteral("Bevétel");
inline const QString kExpenseKind = QStringLiteral("Kiadás");

// The balance query the form runs for each new voucher: the incomes, the
// expenses (negated) and the opening balance, one row each.
const QStringList& BalanceStatement();

class TfrmBizbe : public TfrmSblMdiChild {
public:
    explicit TfrmBizbe(QWidget* parent = nullptr);
    ~TfrmBizbe() override;

    void StartNew();
    void StartBrowse();
    void StartModify();
    // Shows the current row of the voucher table.
    void bizonyBe();
    // Fills the current row from the form, numbering included (tables
    // locked); `highest` is the kind's highest stored number.
    void bizonyKi(const HighestVoucherNumber& highest);

    // Event handlers.
    void bbnOkClick();
    void bbnKerOkClick();
    void bbnKerElozoClick();
    void bbnKerKovClick();
    void bbnKerElsoClick();
    void bbnKerUtolsoClick();
    void bbnKeresesClick();
    void cmbTipusChange();
    void OsszegExit();
    void DBGrid1TitleClick(int column);
    // The search dialog set to the sort column, as F7 shows it.
    void PrepareSearch(TfrmKeres& dialog) const;
    // Sorts by voucher number unless the table is already in that order.
    void SortByNumber();
    void edtPartnerEnter();
    void spbPartnerClick();
    void FormShortCut(FormKey& key);

    int Mode = 3; // 1 browse, 2 correction, 3 new
    bool DeleteMode = false;
    int LastKind = 0;
    int SortColumn = 0;

    // Controls.
    QFrame* pnlTop = nullptr;
    QFrame* pnlMain = nullptr;
    QFrame* pnlBottom = nullptr;
    QLabel* lblCegnev2 = nullptr;
    QComboBox* cmbTipus = nullptr;
    TdateEdit* dteDate = nullptr;
    QLabel* lblPartner = nullptr;
    QComboBox* edtPartner = nullptr;
    QToolButton* spbPartner = nullptr;
    QLabel* lblEbizszam = nullptr;
    QFrame* bvlEbizszam = nullptr;
    QLineEdit* edtBizszam[3] = {};
    QLineEdit* edtSzoveg[3] = {};
    TCurrencyEdit* ceOsszeg[3] = {};
    QLabel* lblOsszeg = nullptr;
    TCurrencyEdit* ceOsszesen = nullptr;
    QLineEdit* medMellek = nullptr;
    QCheckBox* chbNyomtat = nullptr;
    QFrame* Panel1 = nullptr;
    TCurrencyEdit* CEEgyenleg = nullptr;
    QLabel* lblBizszam = nullptr;
    QLabel* lblStorno = nullptr;
    QPushButton* bbnOk = nullptr;
    QPushButton* bbnMegse = nullptr;
    QLabel* lblKerTitle = nullptr;
    QPushButton* bbnKerElozo = nullptr;
    QPushButton* bbnKerKov = nullptr;
    QPushButton* bbnKerElso = nullptr;
    QPushButton* bbnKerUtolso = nullptr;
    QPushButton* bbnKerOk = nullptr;
    QPushButton* bbnKerMegse = nullptr;
    QPushButton* bbnKereses = nullptr;
    DBGrid* DBGrid1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The balance as the tables hold it now; `readNextNumbers` reads the
    // settings row's next numbers in the same statement.
    void ShowBalance(bool colour, bool readNextNumbers);
    double Balance(bool readNextNumbers);
    // The kind's colours and next number (read first from the settings row
    // for a new voucher when `readNextNumbers`).
    void ShowKind(bool readNextNumbers);
    void ShowKindColours(int kind);
    void Total();
    void WarnNegativeBalance();
    bool UsesExternalNumbers() const;
    void ClearFields();
    void AppendBlankVoucher();
    void AutoPartner();
    // A chosen partner name longer than the voucher holds: the operator is told.
    void WarnCutPartnerName(const QString& name);
    // The voucher whose store lost its connection, as it was sent.
    struct SentVoucher {
        QString number;
        QString kind;
        QString date;
        QString text;
        QString total;
    };
    SentVoucher SentValues() const;
    // Whether the server holds the voucher as sent.
    bool Arrived(const SentVoucher& voucher) const;
    // A store in doubt, looked up: true when it had arrived (the next number
    // is then saved as after a store); else false, telling the operator when
    // asked to.
    bool CheckLostStore(int kind, bool tellWhenMissing);
    TfrmNyomtat* ReadStoredForPrint();
    void Delete();
    void Reverse();
    void RunSearchDialog();
    // The sort column is the column the table is ordered by (an earlier
    // form's title click may have left it so).
    void TakeTableOrder();
    void CentreMainPanel();
    bool m_appendingBlank = false;
    QString KindText() const;

    EditMask m_bizszamMask;
    EditMask m_mellekMask;
    // A store whose reply was lost and not yet looked up (the lookup failed
    // too): looked up before the voucher is stored again.
    std::optional<SentVoucher> m_unsure;
    std::unique_ptr<DataSource> m_dsPenztar;
    // What bizonyKi gave the voucher being stored.
    struct Filled {
        QString number;
        QString kind;
    } m_filled;
};

// The voucher form while it exists.
extern TfrmBizbe* frmBizbe;

// The voucher table read again and on its last voucher: correction and
// deletion start from the table as it stands, not as this copy last read it.
void ReadVouchersAtLast();

} // namespace karvo
