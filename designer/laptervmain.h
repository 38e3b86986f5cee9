#pragma once

#include "designer/documents.h"
#include "designer/reportfill.h"
#include "designer/templatefile.h"
#include "designer/templatemodel.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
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
    std::function<QString(const DocumentDialogRequest&)> ChooseDocumentFile;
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

    QFrame* SectionPanel(int slot) const;
    TBlockPanel* BlockPanel(int slot, int entry) const;

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void PrepareForm();
    void ChooseOrientation(bool portrait);
    void ScrollToTopLeft();
    QString Argument(int position) const;
    void BuildDocumentMenu();
    bool DocumentDataMissing() const;

    QStringList m_arguments;
    TemplateModel m_model;
    QString m_settingsFolder;
    QWidget* m_sectionArea = nullptr;
    std::unique_ptr<TPrinter> m_printer;
    std::unique_ptr<TFtPreview> m_preview;
    TFormFtPreview* m_previewForm = nullptr;
};

// The designer settings folder's name: the computer name without every
// character below "0", every ":" and every "\".
QString DesignerSettingsFolderName(const QString& computerName);

// The factors the template files are read and written with.
TemplateScale CurrentTemplateScale();

} // namespace karvo
