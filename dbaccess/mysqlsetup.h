#pragma once

// Where the database server is: the two "SQL beállítás" dialogs (the start-up
// settings and the cash book's own server settings), the advice form shown
// when the server cannot be reached, and the server installer beside the
// program.

#include "foundation/sblnormal.h"

#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace karvo {

// The database utility's settings file in the current folder: numbered lines,
// the seventh holds the server host.
inline constexpr char kUtilitySettingsFile[] = "dbutil.cfg";
inline constexpr int kUtilityHostLine = 7;
// Puts `host` on the seventh line of the utility settings file, padding a
// shorter file with empty lines. A missing file is created with its default
// lines when `createMissing`, else left missing.
void UpdateUtilitySettingsHost(const QString& host, bool createMissing);

// The name of the BDE utility program, the second dialog's SQLUTIL for "BDE".
inline constexpr char kBdeUtilityProgram[] = "bdeadmin";

// A MariaDB or MySQL server program is on PATH: a server was installed on
// this machine before.
bool ServerProgramInstalled();
// The installer "mysqlins/setup-mysql" beside the program.
QString ServerInstallerPath();
// Runs the installer (minimised meanwhile) and waits for it; false when it
// cannot be started or fails.
bool RunServerInstaller();
// The "install the server" question; shown only when a server was installed
// before (`installedBefore`) or the installation reached one already
// (`reachedBefore`). True when the installation may go on.
bool ConfirmServerInstallation(bool installedBefore, bool reachedBefore);

// The explanation of an unreachable server; `programWords` and
// `bundledWords` are the wording of causes 1 and 4 ("a könyvelőprogramot" /
// "a könyvelő programhoz" in the suite's form, "ezt a programot" / "a
// programhoz" in the cash book's).
QString ServerUnreachableText(const QString& host, const QString& port, const QString& user,
                              const QString& programWords, const QString& bundledWords);

// What the two settings dialogs share: the locked fields, the unlock by the
// credentials in force and the save.
class TFormMySQLsetupBase : public TfrmSblNormal {
public:
    explicit TFormMySQLsetupBase(QWidget* parent);

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* EditUser = nullptr;
    QLineEdit* EditPsw = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditPort = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCANCEL = nullptr;

    bool Unlocked() const { return m_unlocked; }
    void BtnOKClick();

protected:
    void FinishCreate();
    void showEvent(QShowEvent* event) override;

    virtual bool CredentialsMatch() const = 0;
    virtual void SetLocked(bool locked);
    virtual void WrongCredentials() {}
    virtual void Save() = 0;
    virtual bool PressOnActivation() const { return false; }

    // Checks the typed values; false (and a message) when one is unusable.
    bool FieldsUsable();

private:
    void FormActivate();

    bool m_unlocked = false;
};

// The start-up settings (suite server host, port, account, engine, folder),
// written to KARVO.INI.
class TFormMySQLsetup : public TFormMySQLsetupBase {
public:
    explicit TFormMySQLsetup(QWidget* parent = nullptr);

    QLineEdit* EditDBDir = nullptr;
    QGroupBox* RGSQLmod = nullptr;
    QButtonGroup* RGSQLmodItems = nullptr;

    int EngineItemIndex() const;
    void SetEngineItemIndex(int index);

protected:
    bool CredentialsMatch() const override;
    void SetLocked(bool locked) override;
    void Save() override;
    bool PressOnActivation() const override;

private:
    void EngineChosen(int index);
};

// The cash book's own server settings, reached through the caller: the
// dialog knows nothing of where they live.
struct TServerSettingsAccess {
    QString* host = nullptr;
    QString* port = nullptr;
    QString* user = nullptr;
    QString* password = nullptr;
    int* type = nullptr;
    QString* utilityProgram = nullptr;
    std::function<void()> save;
};

class TFormMySQLsetup2 : public TFormMySQLsetupBase {
public:
    TFormMySQLsetup2(const TServerSettingsAccess& settings, QWidget* parent = nullptr);

    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RbMySQL = nullptr;
    QRadioButton* RbBDE = nullptr;

protected:
    bool CredentialsMatch() const override;
    void SetLocked(bool locked) override;
    void WrongCredentials() override;
    void Save() override;

private:
    TServerSettingsAccess m_settings;
};

// The explanation of an unreachable server with its three ways on: install
// the server, change the settings, or leave.
class TFormServerAdvice : public TfrmSblNormal {
public:
    explicit TFormServerAdvice(QWidget* parent);

    QWidget* pnlUzenet = nullptr;
    QPlainTextEdit* memUzenet = nullptr;
    QPushButton* bbnTelepit = nullptr;
    QPushButton* bbnSetup = nullptr;
    QPushButton* bbnExit = nullptr;

    virtual void bbnTelepitClick() = 0;
    virtual void bbnSetupClick() = 0;

protected:
    virtual void bbnExitClick();
};

// The cash book's advice when its server cannot be reached. Result OK
// (restart) only after the settings dialog was used.
class TFormMySQLSetup3 : public TFormServerAdvice {
public:
    TFormMySQLSetup3(const QString& host, const QString& port, const QString& user,
                     const TServerSettingsAccess& settings, QWidget* parent = nullptr);

    void bbnTelepitClick() override;
    void bbnSetupClick() override;

private:
    TServerSettingsAccess m_settings;
};

// The message after the settings changed or the server was installed.
inline const QString kRestartNeededText =
    QStringLiteral("A beállitások érvénybe lépéséhez újra kell inditani a programot.");

} // namespace karvo
