#include "designer/laptervmain.h"

#include "designer/ftpreview.h"
#include "designer/ftpreviewform.h"
#include "designer/previewtrace.h"
#include "designer/rtfkezelo.h"
#include "designer/templatefile.h"
#include "designer/uzenoform.h"
#include "designer/wordwrappanel.h"
#include "foundation/atmeretez.h"
#include "foundation/formprepsettings.h"
#include "platform/errors.h"
#include "platform/exitservice.h"
#include "platform/guard.h"
#include "platform/printer.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"

#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QEvent>
#include <QFrame>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

namespace karvo {

namespace {

const QString kCaptionPrefix = QStringLiteral("XSL szerkesztő ");

QFont QtFont(const TemplateFont& font)
{
    QFont result(font.name);
    if (font.height < 0)
        result.setPixelSize(-font.height);
    else if (font.height > 0)
        result.setPixelSize(font.height);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

Qt::Alignment QtAlignment(BlockAlignment alignment)
{
    switch (alignment) {
    case BlockAlignment::Left: return Qt::AlignLeft;
    case BlockAlignment::Right: return Qt::AlignRight;
    case BlockAlignment::Center: break;
    }
    return Qt::AlignHCenter;
}

void SetBorder(QFrame* frame, bool border)
{
    frame->setFrameStyle(border ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    frame->setLineWidth(1);
}

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Made by the window on first use; a failure is the run time's file error.
void CreateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        throw RunTimeFileError(errno, folder);
}

} // namespace

QString DesignerSettingsFolderName(const QString& computerName)
{
    QString name;
    for (QChar c : computerName) {
        if (c < u'0' || c == u':' || c == u'\\')
            continue;
        name += c;
    }
    return name;
}

TemplateScale CurrentTemplateScale()
{
    // The form preparation's factors, so a template keeps its size in files
    // while the designer shows it scaled like its forms.
    TemplateScale scale;
    scale.geometry = ScreenScaleFactor();
    const double fontFactor = CurrentFormPrepSettings().fontFactor;
    scale.font = fontFactor > 0 ? fontFactor : scale.geometry;
    return scale;
}

TFormLaptervMain::TFormLaptervMain(QStringList arguments, QWidget* parent)
    : QMainWindow(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("FormLaptervMain"));
    setWindowTitle(QStringLiteral("XSL Szerkesztő"));
    resize(800, 600);
    ShowWarning = [](const QString& text) { ShowTimedMessage(text); };

    BuildDocumentMenu();
    QMenu* page = menuBar()->addMenu(QStringLiteral("Oldal"));
    page->setObjectName(QStringLiteral("Oldal1"));
    auto* orientation = new QActionGroup(this);
    A4allo1 = page->addAction(QStringLiteral("A4 álló"));
    A4allo1->setObjectName(QStringLiteral("A4allo1"));
    A4fekvo1 = page->addAction(QStringLiteral("A4 fekvő"));
    A4fekvo1->setObjectName(QStringLiteral("A4fekvo1"));
    for (QAction* action : {A4allo1, A4fekvo1}) {
        action->setCheckable(true);
        orientation->addAction(action);
    }
    connect(A4allo1, &QAction::triggered, this, Guarded([this] { ChooseOrientation(true); }));
    connect(A4fekvo1, &QAction::triggered, this, Guarded([this] { ChooseOrientation(false); }));

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    setCentralWidget(ScrollBox1);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, Guarded([this] { Timer2Timer(); }));

    FormCreate();
}

TFormLaptervMain::~TFormLaptervMain()
{
    // The preview window before the printer it prints on.
    m_preview.reset();
}

void TFormLaptervMain::FormCreate()
{
    Activated = false;
    CloseAfterReport = true;
    BlockClipboard.Clear();

    m_settingsFolder = ResolvePath(ProgramFolder() + DesignerSettingsFolderName(HostComputerName()));
    CreateFolder(m_settingsFolder);
    m_settingsFolder = AddTrailingSeparator(m_settingsFolder);
    SetPreviewTraceFolder(m_settingsFolder);

    m_model = TemplateModel();
    for (const QObject* child : findChildren<QObject*>()) {
        if (!child->objectName().isEmpty())
            m_model.ReservedNames.append(child->objectName());
    }
    m_model.ReservedNames.append(objectName());
    PrepareForm();
    RefreshView();
}

void TFormLaptervMain::PrepareForm()
{
    SetupFormOwnColours(this);
}

QString TFormLaptervMain::Argument(int position) const
{
    return m_arguments.value(position);
}

bool TFormLaptervMain::event(QEvent* event)
{
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        RunGuarded([this] { FormActivate(); });
    return result;
}

void TFormLaptervMain::FormActivate()
{
    if (Activated)
        return;
    // Set first, so an activation during the modal work below does nothing.
    Activated = true;
    const QString first = Argument(1);
    if (first.isEmpty()) {
        CloseAfterReport = false;
        return;
    }
    const bool printAtOnce = Argument(4) == u"PRINT";
    if (printAtOnce)
        showMinimized();
    if (first == u"PRINTERSETUP") {
        PreviewForm().PrinterSetup(Argument(2));
        RequestTerminate();
    } else if (first == u"FRMEDIT") {
        LoadTemplate(UpperCaseFileNamePart(Argument(2)));
        Preview().ReportTitle = Report.ReportTitle;
        Preview().ReportEmail = Report.ReportEmail;
        Preview().ReportFax = Report.ReportFax;
    } else if (ExtractFileName(first).toUpper().contains(QStringLiteral(".XSD"))) {
        CloseAfterReport = false;
        Timer2->start();
    } else {
        ScrollBox1->setVisible(false);
        Timer1->start();
    }
}

TFtPreview& TFormLaptervMain::Preview()
{
    if (!m_preview) {
        if (!m_printer)
            m_printer = std::make_unique<TPrinter>();
        m_preview = CreatePreviewEngine(m_arguments, *m_printer, &m_previewForm);
        m_previewForm->SaveDocument = [this](const QString& name) { SaveDocument(name); };
    }
    return *m_preview;
}

TFormFtPreview& TFormLaptervMain::PreviewForm()
{
    Preview();
    return *m_previewForm;
}

void TFormLaptervMain::Timer1Timer()
{
    Timer1->stop();
    const QString dataFile = Argument(1);
    if (dataFile.isEmpty())
        return;
    const QString name = ExtractFileName(dataFile);
    const qsizetype dot = name.indexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    QString templateFile = Argument(2) + base + QStringLiteral(".FRM");
    if (!FileExistsResolved(templateFile))
        templateFile = Argument(3) + base + QStringLiteral(".FRM");
    try {
        LoadTemplate(templateFile);
    } catch (...) {
        // The caller waits for this program: a template that cannot be
        // loaded ends the run instead of leaving the designer open.
        if (ShowWarning)
            ShowWarning(ExceptionText(std::current_exception()));
        close();
        return;
    }
    TFtPreview& engine = Preview();
    engine.ReportTitle = Report.ReportTitle;
    engine.ReportEmail = Report.ReportEmail;
    engine.ReportFax = Report.ReportFax;
    DataFileName = dataFile;
    engine.FillCallback = [this] { FtpTimer(); };
    engine.Show();
    ShowTextFile(Argument(5));
    close();
}

void TFormLaptervMain::FtpTimer()
{
    PreviewForm().Timer1->stop();
    FillReport(DataFileName, Preview(), QStringLiteral("GR"));
    if (Argument(4) == u"PRINT")
        PreviewForm().BtnPrintClick();
}

void TFormLaptervMain::ScrollToTopLeft()
{
    ScrollBox1->verticalScrollBar()->setValue(0);
    ScrollBox1->horizontalScrollBar()->setValue(0);
}

void TFormLaptervMain::LoadTemplate(const QString& fileName)
{
    struct RefreshAtEnd {
        TFormLaptervMain* window;
        ~RefreshAtEnd()
        {
            window->RefreshView();
            window->ScrollToTopLeft();
        }
    } refresh{this};

    TemplateLoadHooks hooks;
    hooks.nameChosen = [this](const QString& templateFile) {
        TemplateFileName = templateFile;
        ScrollToTopLeft();
    };
    hooks.fieldListRead = [this, fileName] { setWindowTitle(kCaptionPrefix + fileName); };
    hooks.showMessage = [this](const QString& text) {
        if (ShowWarning)
            ShowWarning(text);
    };
    LoadTemplatePair(m_model, fileName, CurrentTemplateScale(), hooks);
}

void TFormLaptervMain::FillReport(const QString& dataFile, TFtPreview& engine, const QString& mode)
{
    const ReportFillSource source{m_model, CurrentTemplateScale(), Report, [this](const QString& text) {
                                      if (ShowWarning)
                                          ShowWarning(text);
                                  }};
    karvo::FillReport(source, dataFile, engine, mode);
}

void TFormLaptervMain::SaveTemplate(const QString& fileName)
{
    m_model.SetZoom(1);
    RefreshView();
    ScrollToTopLeft();
    setWindowTitle(kCaptionPrefix + fileName);
    SaveTemplatePair(m_model, fileName, CurrentTemplateScale());
}

void TFormLaptervMain::SetZoom(int newZoom)
{
    m_model.SetZoom(newZoom);
    RefreshView();
}

void TFormLaptervMain::RemoveBlock(const QString& blockName)
{
    if (m_model.RemoveBlock(blockName))
        RefreshView();
}

void TFormLaptervMain::ChooseOrientation(bool portrait)
{
    m_model.SetOrientation(portrait);
    RefreshView();
}

QFrame* TFormLaptervMain::SectionPanel(int slot) const
{
    if (!m_sectionArea || slot < 0 || slot >= m_model.SectionCount())
        return nullptr;
    return m_sectionArea->findChild<QFrame*>(m_model.Sections[slot].name, Qt::FindDirectChildrenOnly);
}

TBlockPanel* TFormLaptervMain::BlockPanel(int slot, int entry) const
{
    QFrame* section = SectionPanel(slot);
    if (!section || entry < 0 || entry >= static_cast<int>(m_model.Sections[slot].blocks.size()))
        return nullptr;
    const auto panels = section->findChildren<TBlockPanel*>(QString(), Qt::FindDirectChildrenOnly);
    return entry < panels.size() ? panels[entry] : nullptr;
}

void TFormLaptervMain::RefreshView()
{
    A4allo1->setChecked(m_model.Portrait);
    A4fekvo1->setChecked(!m_model.Portrait);

    auto* area = new QWidget;
    area->setObjectName(QString());
    int right = 0;
    int bottom = 0;
    for (int slot = 0; slot < m_model.SectionCount(); ++slot) {
        const TemplateSection& section = m_model.Sections[slot];
        auto* panel = new QFrame(area);
        panel->setObjectName(section.name);
        panel->setStatusTip(section.hint);
        panel->setProperty("Tag", slot);
        SetBackground(panel, Qt::white);
        SetBorder(panel, section.border);
        panel->setFont(QtFont(section.font));
        panel->setGeometry(section.left, section.top, section.width, section.height);
        right = std::max(right, section.left + section.width);
        bottom = std::max(bottom, section.top + section.height);
        for (const TemplateBlock& block : section.blocks) {
            TBlockPanel* view = block.wordwrapPanel ? new TWordwrapPanel(panel) : new TBlockPanel(panel);
            view->setObjectName(block.name);
            view->Tag = slot;
            view->Caption = block.caption;
            view->ShowHint = block.wordWrap;
            view->Alignment = QtAlignment(block.alignment);
            view->setStatusTip(block.hint);
            view->setFont(QtFont(block.font));
            SetBorder(view, block.border);
            SetBackground(view, block.selected ? QColor(Qt::yellow)
                                               : QApplication::palette().color(QPalette::Button));
            view->setGeometry(block.left, block.top, block.width, block.height);
        }
    }
    area->resize(std::max(right, 1), std::max(bottom + 2, 1));
    ScrollBox1->setWidget(area); // deletes the former panels
    m_sectionArea = area;
}

} // namespace karvo
