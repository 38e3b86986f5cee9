#pragma once

#include "platform/pascaldate.h"
#include "platform/process.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

namespace karvo {

// --- Message boxes ---------------------------------------------------------

// Kinds of MessageBoxKind and their answers.
inline constexpr int kMsgError = 0;       // "HIBA!" / "HIBA(<code>)!", OK
inline constexpr int kMsgWarning = 9;     // "FIGYELEM!", OK
inline constexpr int kMsgQuestion = 10;   // "FIGYELEM!", Yes/No, No the default
inline constexpr int kAnswerNone = -1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// An application-modal box of one of the kinds above; any other kind shows
// nothing. Returns kAnswerYes/kAnswerNo for kind 10, else kAnswerNone.
int MessageBoxKind(const QString& text, int kind, int code = 0);
void ShowMessageKind(const QString& text, int kind, int code = 0);
// A box with the given caption, the error icon and OK.
void ShowErrorBox(const QString& text, const QString& caption);
// An error box with Yes and No, Yes the default; true for Yes.
bool AskAfterError(const QString& text, const QString& caption);
// A plain box: the application's title as caption, no icon, OK.
void ShowPlainMessage(const QString& text);

// --- Busy state ------------------------------------------------------------

// Hourglass on a control and everything in it. On a form the panels, scroll
// boxes and group boxes (with their contents) are disabled and the top-level
// menu items too; controls placed right on the form keep working but show the
// hourglass. Not busy gives each of them back the enabled state it had when
// busy went on (a control disabled before stays disabled). Controls hidden
// when busy goes on are left as they are.
void SetBusy(QWidget* control, bool busy);
// Every top-level item of a menu bar or popup menu becomes enabled (false) or
// disabled (true); sub-items are not touched.
void EnableMenuItems(QWidget* menu, bool disable);

// --- Starting programs -----------------------------------------------------

enum class AfterRun { Restore, RestoreAndActivate };

// Splits the command line by the run time's rules, starts the program without
// a shell (the current folder and environment inherited), minimises the
// application, waits without processing window events and restores it. True
// when the program ran and ended with exit code 0; false when it could not be
// started. RestoreAndActivate also shows the active form again.
bool RunAndWait(const QString& commandLine, AfterRun after = AfterRun::Restore);
// The same for a program file and its argument vector, run in
// `workingFolder` (empty: the current folder). False only when the program
// could not be started.
bool RunProgramMinimised(const QString& program, const QStringList& arguments,
                         AfterRun after = AfterRun::Restore, const QString& workingFolder = {});
// The same, reporting how the program ended; a non-empty `standardInputFile`
// is what it reads as its input.
ProgramRun RunProgramMinimisedToEnd(const QString& program, const QStringList& arguments,
                                    const QString& standardInputFile = {}, AfterRun after = AfterRun::Restore,
                                    const QString& workingFolder = {});
// The program file a command line's first word names: as written (a name with
// a folder, resolved ignoring case; a trailing ".exe" may be left off on
// disk), else the program folder, then PATH. Empty when none is found.
QString ResolveCommandProgram(const QString& program);

// --- Progress window -------------------------------------------------------

// A panel centred on a form that lists the steps of a long operation: the
// step in progress red, finished steps green.
class TprogressDisplay {
public:
    explicit TprogressDisplay(QWidget* ownerForm);
    ~TprogressDisplay();
    TprogressDisplay(const TprogressDisplay&) = delete;
    TprogressDisplay& operator=(const TprogressDisplay&) = delete;

    void AddStep(const QString& caption);
    // Builds (or rebuilds) the panel and shows it.
    void Show();
    // The current step is done; the next one begins.
    void NextStep();

    int CurrentStep() const { return m_currentStep; }
    bool Visible() const { return m_visible; }
    QFrame* Panel() const { return m_panel; }
    QLabel* StepLabel(int index) const;
    QLabel* TitleLabel() const { return m_title; }

    QString FontName = QStringLiteral("MS Sans Serif");
    int FontSize = 10;
    std::uint32_t StepColor = 0x20000000;
    std::uint32_t CurrentColor = 0x0000FF;
    std::uint32_t DoneColor = 0x008000;
    std::uint32_t TitleColor = 0xFF0000;
    QString Title = QStringLiteral("FELDOLGOZÁS FOLYAMATBAN..");

private:
    void FreePanel();
    void Colour(int index, std::uint32_t color);

    QPointer<QWidget> m_owner;
    int m_currentStep = 0;
    QStringList m_steps;
    QPointer<QFrame> m_panel;
    QPointer<QLabel> m_title;
    std::vector<QPointer<QLabel>> m_labels;
    bool m_visible = false;
};

// --- Text operations -------------------------------------------------------

// Fills in front up to `width`; a longer text comes back whole.
QString LeftPad(const QString& text, int width, QChar fill);
// The decimal text filled with "0" in front of any sign: -5 at 4 is "00-5".
QString ZeroPad(int width, std::int64_t value);
// Trimmed, without date separators, ".", "/", "\", "-", "_", ",", ":", ";"
// and blanks.
QString StripDateSeparators(const QString& text);
// Eight characters become "yyyy.mm.dd"; more come back stripped; fewer give "".
QString NormalizeDateText(const QString& text);
QString DateToDigits(TDateTime date); // yyyymmdd
// The date a text names; the current date and time when it names none.
TDateTime DateTextToDate(const QString& text);
// Trimmed; a non-empty folder gains the trailing "/".
QString AddTrailingBackslash(const QString& text);
// Two decimals, thousands separated by blanks: 1234567.891 -> "1 234 567.89".
QString FormatThousands(double amount);
// To the nearest fillér. Sums of amounts in binary fractions fall a hair off
// the fillér, and a balance that came to zero would test as negative.
double RoundToFiller(double amount);

template <class Any, class Value>
Value PassValue(const Any&, Value value)
{
    return value;
}

} // namespace karvo
