#pragma once

// The partner list: browsing, adding, changing, deleting and searching the
// company's partners, variants of a partner, blocking, the takeover of the
// suite's partner file, and the chooser of the voucher entry.

#include "foundation/sbldialog.h"
#include "foundation/sblmdichild.h"
#include "platform/dataset.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace karvo {

class DBCheckBox;
class DBEdit;
class DBGrid;
class TUniSQLTable;
struct FormKey;

// The chooser's result: the chosen partner (all empty when none was chosen).
struct TChosenPartner {
    QString PAZON;
    QString PNEV1;
    QString PNEV2;
    QString IRSZ;
    QString VAROS;
    QString CIM;
};
extern TChosenPartner ChosenPartner;

// The suite's partner file that the export program leaves in its folder.
inline const QString kPartnerFileName = QStringLiteral("partner.csv");

class TFormPartnerek : public TfrmSblMdiChild {
public:
    explicit TFormPartnerek(QWidget* parent = nullptr);
    ~TFormPartnerek() override;

    // Opens the partner table in code order (what the openers do).
    void OpenTable();
    // Chooser mode: "Választ" shown and enabled; ChosenPartner emptied.
    void SetPartnerSelectMode();
    void SortBy(int column);

    enum class EditKind { Insert, Change, Variant };
    enum EditResult { Editing = 0, Accepted = 1, Dropped = 2 };
    int EditRecord(EditKind kind);

    // Event handlers.
    void BitBtnOKClick();
    void BitBtnModClick();
    void BitBtnInsertClick();
    void BitBtnDelClick();
    void BtnKeresClick();
    void BtnValtozatClick();
    void BtnOK2Click();
    void BtnCancel2Click();
    void mniPatvetelClick();
    void FormShortCut(FormKey& key);

    std::unique_ptr<TUniSQLTable> Table1;
    int SortColumn = -1; // none
    int Result = Editing;

    QMenuBar* MainMenu1 = nullptr;
    QAction* mniPatvetel = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* PanelAlso = nullptr;
    DBGrid* DBGrid1 = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnMod = nullptr;
    QPushButton* BitBtnInsert = nullptr;
    QPushButton* BitBtnDel = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* BtnKeres = nullptr;
    QPushButton* BtnValtozat = nullptr;
    QPushButton* BtnOK2 = nullptr;
    QPushButton* BtnCancel2 = nullptr;
    DBEdit* DBEdit1 = nullptr;  // PAZON
    DBEdit* DBEdit2 = nullptr;  // PNEV1
    DBEdit* DBEdit3 = nullptr;  // PNEV2
    DBEdit* DBEdit4 = nullptr;  // ADOSZAM_1
    DBEdit* DBEdit5 = nullptr;  // BANK
    DBEdit* DBEdit6 = nullptr;  // BANKSZ1_1
    DBEdit* DBEdit7 = nullptr;  // BANKSZ2
    DBEdit* DBEdit8 = nullptr;  // BANKSZ3
    DBEdit* DBEdit9 = nullptr;  // HATIDO
    DBEdit* DBEdit10 = nullptr; // IRSZ
    DBEdit* DBEdit11 = nullptr; // VAROS
    DBEdit* DBEdit12 = nullptr; // CIM
    DBEdit* DBEdit13 = nullptr; // MEGJ
    QComboBox* DBComboBox1 = nullptr; // FIZMOD
    QComboBox* DBComboBox2 = nullptr; // PENZNEM
    QComboBox* DBComboBox3 = nullptr; // ORSZAG
    QComboBox* DBComboBox4 = nullptr; // NYELV
    QComboBox* DBComboBox5 = nullptr; // JELLEG
    DBCheckBox* chbTiltott = nullptr; // ALLAPOT
    QLabel* lblTiltott = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CodeCombo {
        QComboBox* box;
        QString field;
        int width;
    };
    void BuildControls();
    void FormActivate();
    void LockEditPanel(bool locked);
    void SyncCombos();
    void ShowBlocked();
    void CodeChosen(const CodeCombo& combo);
    void AfterEdit();
    bool NameAccepted();
    bool CodeAccepted();
    void Search(const QString& text);
    void TakeOver(const QString& folder);
    bool Empty();

    std::unique_ptr<DataSource> m_source;
    std::vector<CodeCombo> m_combos;
    EditKind m_editKind = EditKind::Insert;
    bool m_activated = false;
    bool m_editing = false;
};

// The form while it exists.
extern TFormPartnerek* FormPartnerek;

// The search dialog: the value to look for in the sort column.
class TfrmPartnerKeres : public TfrmSblDialog {
public:
    explicit TfrmPartnerKeres(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblKeres = nullptr;
    QLineEdit* edtKeres = nullptr;
    QPushButton* bbnOk = nullptr;
    QPushButton* bbnMegse = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace karvo
