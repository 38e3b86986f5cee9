#pragma once

#include "foundation/justone.h"
#include "foundation/sblmdichild.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QEvent;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QPushButton;

namespace karvo {

struct FormKey;
class TfrmPenzDb;

inline constexpr char kLodrimTitle[] = "LODRIM házipénztár";
// The service-mode key sequence: [LODRIM] SZERVIZKOD of KARVO.INI.
inline constexpr char kServiceSequenceKey[] = "SZERVIZKOD";
inline constexpr char kDefaultServiceSequence[] = "71BOTREN";

// The character a key adds to the service-mode sequence: the Windows key code
// of digits (main row and keypad) and letters; a null character for bare
// modifier keys, which are ignored.
QChar ServiceKeyCharacter(int qtKey, Qt::KeyboardModifiers modifiers);

// Feeds one character to the sequence buffer: a repeated character counts
// once, a buffer that no longer begins the sequence is emptied. True when the
// buffer completed the sequence (it is emptied then too).
bool FeedServiceSequence(QString& buffer, QChar character, const QString& sequence);

// The arguments of a restarted copy: the first start parameter (a "DB="
// parameter names the chosen database when there is one; "CEGVALTAS" is
// dropped) and "RESTART".
QStringList RestartArguments(const QString& firstParameter, const QString& chosenDatabase);

// Whether a start parameter among the first four lets a second copy in.
bool RestartRequested(const QStringList& arguments);

// Why an update package must not be started ("" when it may): another user's
// file, or one that group or others can change.
QString UpdatePackageRefusal(const QString& path);

// The cash book's MDI main window.
class TfrmMain : public QMainWindow {
public:
    // `arguments` as the program got them, the program file first.
    explicit TfrmMain(const QStringList& arguments = QCoreApplication::arguments());
    ~TfrmMain() override;

    bool FirstActivation = true;
    QString KeyBuffer;
    QString ChosenDatabase;
    QString ServiceSequence = QString::fromLatin1(kDefaultServiceSequence);

    // A work form: shown as a maximised MDI child, the menu reduced to help
    // and "&Vissza". Pair with WaitForMdiChildren.
    template <class Form>
    Form* OpenMdiChild()
    {
        auto* form = new Form();
        AttachMdiChild(form);
        return form;
    }
    void AttachMdiChild(TfrmSblMdiChild* form);
    // Returns when no work form is open any more (or the program ends).
    void WaitForMdiChildren();
    // Opens and starts a work form (`openAndStart`), then waits until it
    // closes. A start that fails closes its form again; the menu comes back
    // on every path, the error goes on to the caller.
    void RunWorkForm(const std::function<void()>& openAndStart);
    // Whether the company database is open: without it the window offers
    // only what works without one (the company change, the program update,
    // help and exit).
    bool CompanyOpen() const { return m_companyOpen; }
    bool HasMdiChild() const;
    bool SettingsFormOpen() const;

    void SetServiceMode(bool on);
    void RunCommandFile(const QString& fileName);

    // The start parameter N (1 = the first), "" when missing.
    QString StartParameter(int index) const;

    QMdiArea* mdiArea() const { return m_mdiArea; }

    // Controls and menu items, by their names.
    QFrame* pnlMain = nullptr;
    QLabel* imgMain = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* lblDatabase = nullptr;
    QLabel* LabelCegnev = nullptr;
    QFrame* pnlGodMode = nullptr;
    QPushButton* bbnJav = nullptr;
    QPushButton* bbnAtsz = nullptr;
    QPushButton* bbnDel = nullptr;
    QPushButton* bbnAdatImport = nullptr;
    QPushButton* btnSzervizKilep = nullptr;
    TXJustOne* XJustOne1 = nullptr;

    QMenuBar* mnuMain = nullptr;
    QMenu* Bizonylat1 = nullptr;
    QAction* Bevitel1 = nullptr;
    QAction* Keress1 = nullptr;
    QAction* Storn1 = nullptr;
    QAction* Nyomtats1 = nullptr;
    QAction* Pnztrjelent1 = nullptr;
    QAction* Napitlag1 = nullptr;
    QAction* Rovancs1 = nullptr;
    QMenu* Szervz1 = nullptr;
    QAction* Cgvlts1 = nullptr;
    QAction* Ments1 = nullptr;
    QAction* Tlts1 = nullptr;
    QAction* jraszervezs1 = nullptr;
    QAction* Teljestrls1 = nullptr;
    QAction* Belltsok1 = nullptr;
    QAction* Partnerek1 = nullptr;
    QAction* Programfrissits1 = nullptr;
    QAction* Adatimport1 = nullptr;
    QMenu* smHelp = nullptr;
    QAction* Sg1 = nullptr;
    QAction* Dokumentci1 = nullptr;
    QAction* smExit = nullptr;

    // Handlers, by their names.
    void FormActivate();
    void FormShortCut(FormKey& key);
    void XJustOne1AlreadyExist(TXJustOne* sender);
    void Keress1Click();
    void Storn1Click();
    void Nyomtats1Click();
    void Pnztrjelent1Click();
    // bbnJav, bbnAtsz, bbnDel.
    void Bevitel1Click();
    void bbnJavClick();
    void bbnAtszClick();
    void bbnDelClick();
    void Cgvlts1Click();
    void Belltsok1Click();
    void Ments1Click();
    void Tlts1Click();
    void jraszervezs1Click();
    void Teljestrls1Click();
    void Programfrissits1Click();
    void Sg1Click();
    void Dokumentci1Click();
    void Napitlag1Click();
    void Rovancs1Click();
    void Partnerek1Click();
    void Adatimport1Click();
    void btnSzervizKilepClick();
    // Closes this window and starts the program again.
    void Restart();
    // The data module, once the first activation made it.
    TfrmPenzDb* DataModule() const { return m_dataModule; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void FormResize();
    void RunPatchMode();
    void ReadServiceSequence();
    void ShowPlainMessage(const QString& text);
    // Warns (kind 9) when the voucher table holds no row; a row being
    // inserted counts as one where `insertCounts`.
    bool VoucherMissing(const QString& warning, bool insertCounts);
    void OpenCompany();
    bool ConnectCompany();
    // The menu and the main panel after a work form: everything back, less
    // what needs a company database when none is open.
    void RestoreMainMenu();
    // The menu's top-level items give up the Alt letters the open work forms name.
    void YieldMenuLetters();
    std::vector<std::pair<QAction*, QString>> m_menuCaptions; // as designed
    // The status line's company name from the settings record.
    void ShowCompanyName();
    void ApplyCompanyState();
    // After a repair let a company open whose tables had failed to.
    void ReopenCompany();
    void SetCompanyCommandsEnabled(bool on);
    void CloseWorkForms();

    QStringList m_arguments;
    QMdiArea* m_mdiArea = nullptr;
    QWidget* m_client = nullptr;
    QString m_helpFile;
    bool m_inActivate = false;
    bool m_skipActivation = false;
    bool m_showSeen = false;
    bool m_restartPending = false;
    bool m_companyOpen = false;
    bool m_tablesDamaged = false; // connected, but its tables failed to open
    QPointer<TfrmPenzDb> m_dataModule;
};

} // namespace karvo
