#pragma once

#include "designer/ftpreview.h"
#include "designer/exports.h"
#include "designer/grafprint.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QSpinBox;
class QTimer;
class QToolButton;

namespace karvo {

class TEmailPanel;
class TPrinter;

// The preview window: one page of the engine at a time, paging, zoom,
// search, and the print panel over the page area.
class TFormFtPreview : public QDialog {
    Q_OBJECT
public:
    // Closes with result OK or Ignore, like the window's buttons.
    static constexpr int kResultOK = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kResultIgnore = 5;

    // `arguments` as the program got them (the program's name first).
    TFormFtPreview(QStringList arguments, TPrinter& printer, QWidget* parent = nullptr);
    ~TFormFtPreview() override;

    void Attach(TFtPreview& engine);
    TFtPreview& Engine() { return *m_engine; }

    // The one-line prompt; tests put their own answers here.
    std::function<QString(const QString& caption, const QString& prompt, const QString& text)> Input;
    // Timed messages of the window and its printing.
    std::function<void(const QString&)> ShowMessage;
    // The export dialog: the chosen file name, empty when cancelled.
    std::function<QString(const QString& folder, const QString& proposed, const QStringList& filters)>
        ChooseExportFile;
    // Saves the report as a designer document (an export name with ".XSD").
    std::function<void(const QString&)> SaveDocument;

    QString SearchText;
    PrintParameters Print;

    // Top bar.
    QFrame* PanelTop;
    QToolButton *BtnFirst, *BtnPrior, *BtnNext, *BtnLast;
    QPushButton *BtnKeres, *BtnTovabb, *BtnGoto;
    QLabel* Label1;
    QToolButton *BtnZoomP, *BtnZoomM;
    // Bottom bar.
    QFrame* PanelBottom;
    QLineEdit *Edit1, *Edit2;
    QPushButton *BtnExport, *BtnEmail, *BtnFont, *BtnPrint, *BtnOK, *BtnCANCEL;
    // Page area with the split view's left pane.
    QFrame* Paneljobb;
    QScrollArea* ScrollBox1;
    QLabel* Image1;
    QScrollBar* ScrollBar1;
    QFrame* PanelBal;
    QScrollArea* ScrollBoxBal;
    QLabel* Image2;
    QFrame* PanelElvalaszt;
    QTimer *Timer1, *Timer2, *Timer3;
    // Print panel.
    QFrame* PanelPrint;
    QLabel* LabelPrn;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    QRadioButton *AllPagesRb, *RangeRb, *RbmodGr, *rbModTXT;
    QSpinBox *FromEdt, *ToEdt, *EditCopy, *EditFelsoMargo, *EditBalMargo, *EditXszorzo, *EditYszorzo,
        *EditFontsz;
    QComboBox *cbPrinters, *CBPrTipus, *Cbport;
    QPushButton *BtnPrnOK, *BtnPrnCancel, *BtnPrnSave;
    // E-mail panel.
    TEmailPanel* PanelEmail;

    QString PreviewFolder() const;

    void UpdatePageButtons();
    void BtnFirstClick();
    void BtnPriorClick();
    void BtnNextClick();
    void BtnLastClick();
    void BtnZoomPClick();
    void BtnZoomMClick();
    void BtnKeresClick();
    void BtnTovabbClick();
    void BtnGotoClick();
    void BtnFontClick();
    void BtnExportClick();
    // Writes the report's PDF and opens the e-mail panel.
    void BtnEmailClick();
    // The report names an e-mail address: the mail button's caption turns
    // bold at 15 points, and the button grows to show it whole.
    void EmphasizeEmailButton();
    void BtnCANCELClick();
    void BtnPrintClick();
    void BtnPrnOKClick();
    void BtnPrnCancelClick();
    void BtnPrnSaveClick();
    void PageRangeRule();
    void ModeRule();
    void LoadPrintSettings();
    void SplitAt(int x);
    // Wide enough for a page, within the screen.
    void FitPageOnScreen();

    // The "PRINTERSETUP" run: the print panel alone, storing the settings in
    // `folder` + "FtPreview.ini".
    int PrinterSetup(const QString& folder);
    // Shows the window modally; `fill` runs once about a second after.
    int ShowModal(const std::function<void()>& fill);
    // Runs `action` on the whole report: at once when there is no fill to
    // wait for, otherwise once the fill has ended (started now if it has
    // not begun). An aborted fill drops it.
    void WhenFilled(const std::function<void()>& action);

    void PageImagesChanged(double lowest);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void BuildTopBar();
    void BuildBottomBar();
    void BuildPageArea();
    void BuildPrintPanel();
    void FormCreate();
    void FormActivate();
    void FormClose();
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormResize();
    void LayoutBars();
    void ShowPage();
    void ScrollTo(int vertical);
    void FocusPage();
    void ClosePrintPanel();
    void CloseEmailPanel();
    void WritePdf(const QString& fileName);
    void RunFill();
    // "Nyomtatás", or "Tárolás" in the printer set-up.
    QPushButton* PrintPanelDefaultButton() const;
    void Zoom(double step);
    bool ComputePrinterScales();
    // True when something was sent to the printer.
    bool PrintGraphic();
    bool PrintCharacterMode();
    ExportLayout CurrentExportLayout() const;
    QString Argument(int position) const;
    bool PrintAtOnce() const { return Argument(4) == u"PRINT"; }
    // A print at once brings its copies in its data (the voucher's own count).
    bool CopiesAtOnce() const { return PrintAtOnce() && Argument(5) != u"/NOPLDDLG"; }
    // The printer chosen last is no longer in the list and none is chosen.
    bool PrinterMissing() const;
    QString MissingPrinterText() const;

    QStringList m_arguments;
    TPrinter& m_printer;
    TFtPreview* m_engine = nullptr;
    QString m_previewFolder;
    std::function<void()> m_fill;
    bool m_filling = false;
    std::function<void()> m_afterFill; // what was asked for while the fill had not ended
    bool m_setupRun = false;
    bool m_printConfirmed = false; // the exports take the margins only after a print
    QString m_missingPrinter;      // the stored printer's name, when no printer has it
    int m_panelCopies = 1;         // the copies stored by the panel
};

// Whether a failed print ends the program started with `arguments`.
bool PrintErrorEndsProgram(const QStringList& arguments);
// A run that ends without the print it was started for says so to its caller.
inline constexpr int kPrintNotDoneExitCode = 1;

// The engine with its preview window.
std::unique_ptr<TFtPreview> CreatePreviewEngine(const QStringList& arguments, TPrinter& printer,
                                                TFormFtPreview** form = nullptr);

} // namespace karvo
