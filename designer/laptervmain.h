#pragma once

#include "designer/filedialogs.h"
#include "designer/reportfill.h"
#include "designer/templatefile.h"
#include "designer/templatemodel.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMouseEvent;
class QToolBar;
class QToolButton;
class QScrollArea;
class QTimer;

namespace karvo {

class TBlockPanel;
class TFormFtPreview;
class TFtPreview;
class TPrinter;

// The designer window. It holds one template: the model below, shown as
// white section panels stacked in the section area, each holding its block
// panels.
class TFormLaptervMain : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` as the program got them (the program's name first).
    explicit TFormLaptervMain(QStringList arguments, QWidget* parent = nullptr);
    ~TFormLaptervMain() override;

    // Start-mode flags of the command line.
    bool Activated = false;
    bool CloseAfterReport = true;

    QString TemplateFileName; // the template last loaded
    QString DataFileName;     // the report data file of the last report run

    TemplateModel& Model() { return m_model; }
    const TemplateModel& Model() const { return m_model; }
    TBlockClipboard BlockClipboard;

    // Where the designer's warnings go; the timed message window.
    std::function<void(const QString&)> ShowWarning;

    QString DesignerSettingsFolder() const { return m_settingsFolder; }
    QString DesignerSettingsFile() const { return m_settingsFolder + QStringLiteral("lapterv.ini"); }

    // Texts of the last info line of a report data file.
    ReportInfo Report;
    // Merges a report data file into the template held here ("GR" or "CSV").
    void FillReport(const QString& dataFile, TFtPreview& engine, const QString& mode);

    void LoadTemplate(const QString& fileName);
    void SaveTemplate(const QString& fileName);
    void SetZoom(int newZoom);
    void RemoveBlock(const QString& blockName);
    void CopyBlockToClipboard(const TemplateBlock& block) { BlockClipboard.Copy(block); }
    void PasteBlockFromClipboard(TemplateBlock& block) const { BlockClipboard.Paste(block); }

    // The command-line dispatch on the first activation (template editing).
    void FormActivate();

    // The batch run of a report data file (Timer1).
    void Timer1Timer();
    // The fill callback the preview window runs once it is on screen.
    void FtpTimer();
    // The preview engine with its window, made on first use.
    TFtPreview& Preview();
    TFormFtPreview& PreviewForm();
    QTimer* Timer1;

    // Designer documents (".xsd").
    QString LastDocumentFolder;
    QAction* MJegnyits1; // "Meg&nyitás"
    QAction* Ments1;     // "&Mentés"
    QTimer* Timer2;      // opens the document of the command line
    void SaveDocument(const QString& name);
    void OpenDocument(const QString& name);
    void Ments1Click();
    void MJegnyits1Click();
    void Timer2Timer();

    // Builds the panels again from the model.
    void RefreshView();

    QScrollArea* ScrollBox1;
    QAction* A4allo1;  // "A4 álló"
    QAction* A4fekvo1; // "A4 fekvő"

    // The tool bar; the pressed one of the four tools decides what a left
    // click on a section makes.
    QToolBar* ToolBar1;
    QToolButton* TBOpen;
    QToolButton* TBSave;
    QToolButton* TBTXT;
    QToolButton* TBM;
    QToolButton* TBIMG;
    QToolButton* TBLINE;
    QToolButton* TBNone;
    QToolButton* TBFejezetek;
    QToolButton* TBKilepes;
    QToolButton* TBZoomIn;
    QToolButton* TBZoomOut;
    QAction* Report1;

    // The common dialogs the commands ask; tests answer them.
    FileChooser ChooseFile;
    FontChooser ChooseFont;

    void OpenCommand();
    void SaveCommand();
    void ReportCommand();
    void SectionListCommand();
    void Kezels1Click();
    void ReleaseTools();

    // The property dialog of a block by its kind; 0 when the name tells none.
    int BlockTulaj(TemplateBlock& block);
    // The section dialog; the content entry double-clicked, or -1.
    int EditSectionProperties(TemplateSection& section);

    void sectionMouseDown(QWidget* sender, QMouseEvent* event);
    void sectionMouseMove(QWidget* sender, QMouseEvent* event);
    void sectionMouseUp(QWidget* sender, QMouseEvent* event);
    void BlockMouseDown(QWidget* sender, QMouseEvent* event);
    void BlockMouseMove(QWidget* sender, QMouseEvent* event);
    void BlockMouseUp(QWidget* sender, QMouseEvent* event);

    QFrame* SectionPanel(int slot) const;
    TBlockPanel* BlockPanel(int slot, int entry) const;

protected:
    bool event(QEvent* event) override;

private:
    struct DragState {
        QWidget* control = nullptr; // the section or block panel under a drag
        int lastX = 0;
        int lastY = 0;
        bool move = false;
        bool top = false;
        bool bottom = false;
        bool left = false;
        bool right = false;
        bool sectionResize = false;
    };

    void BuildMenus();
    void BuildToolBar();
    void AddBlock(int slot, QPoint position, BlockKind kind);
    void BlockRightClick(int slot, const QString& name, bool onLabel);
    void SectionRightClick(int slot);
    TemplateBlock* BlockOf(const QWidget* panel);
    TBlockPanel* PanelOf(int slot, const QString& name) const;
    void ShowBlockGeometry(int slot, const TemplateBlock& block) const;
    void LayoutSections();
    void EndDrag();
    void Warn(const QString& text) const;

    void FormCreate();
    void PrepareForm();
    void ChooseOrientation(bool portrait);
    void ScrollToTopLeft();
    QString Argument(int position) const;
    void BuildDocumentMenu();
    // The report texts of the last run, handed to a preview engine.
    void GiveReportTexts(TFtPreview& engine) const;
    // A fresh engine for the next run, given the report texts.
    void RenewPreview();
    bool DocumentDataMissing() const;

    QStringList m_arguments;
    TemplateModel m_model;
    QString m_settingsFolder;
    QWidget* m_sectionArea = nullptr;
    std::unique_ptr<TPrinter> m_printer;
    std::unique_ptr<TFtPreview> m_preview;
    TFormFtPreview* m_previewForm = nullptr;
    DragState m_drag;
};

// The designer settings folder's name: the computer name without every
// character below "0", every ":" and every "\".
QString DesignerSettingsFolderName(const QString& computerName);

// The factors the template files are read and written with.
TemplateScale CurrentTemplateScale();

} // namespace karvo
