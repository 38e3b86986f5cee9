/*
 * A dialog that edits one template section: its name, height, border and least free space, with a
 * list of its blocks. The constructor fills the controls from the section; nothing is written back
 * until OK or a double click on a block, both of which go through Confirm. The input is checked in
 * full first, and only then does the section change and the dialog close. Cancel leaves the
 * section as it was.
 */
#include "designer/sectiontulaj.h"

#include "foundation/atmeretez.h"
#include "platform/errors.h"
#include "platform/guard.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace karvo {

namespace {
// Used both for the labels and in the number check, so both name a field in the same words.
const QString kHeight = QStringLiteral("Magasság:");
const QString kMinSpace = QStringLiteral("Min.szabad hely az oldalon (mm):");
} // namespace

TFormSectionTulaj::TFormSectionTulaj(TemplateSection& section, const TemplateModel& model, QWidget* parent)
    : TDesignerDialog(parent), m_section(section), m_model(model)
{
    setObjectName(QStringLiteral("FormSectionTulaj"));
    setWindowTitle(QStringLiteral("Fejezet"));
    LabelFejlec = MakeLabel(QString(), QRect(10, 6, 400, 18));
    LabelFejlec->setObjectName(QStringLiteral("LabelFejlec"));
    MakeLabel(QStringLiteral("Név:"), QRect(10, 33, 200, 18));
    EditNev = new QLineEdit(this);
    EditNev->setObjectName(QStringLiteral("EditNev"));
    EditNev->setGeometry(220, 30, 190, 24);
    MakeLabel(kHeight, QRect(10, 65, 200, 18));
    SEMagassag = MakeNumber(QStringLiteral("SEMagassag"), 5, 400, QRect(220, 62, 80, 24));
    CBKeret = new QCheckBox(QStringLiteral("Keret"), this);
    CBKeret->setObjectName(QStringLiteral("CBKeret"));
    CBKeret->setGeometry(10, 96, 200, 20);
    SEKeret = MakeNumber(QStringLiteral("SEKeret"), 1, 10, QRect(220, 94, 80, 24));
    MakeLabel(kMinSpace, QRect(10, 129, 205, 18));
    SEMinHely = MakeNumber(QStringLiteral("SEMinHely"), 0, 300, QRect(220, 126, 80, 24));
    MakeLabel(QStringLiteral("Tartalom:"), QRect(10, 158, 200, 18));
    LBTartalom = new QListWidget(this);
    LBTartalom->setObjectName(QStringLiteral("LBTartalom"));
    LBTartalom->setGeometry(10, 178, 400, 110);
    BtnSugo = MakeButton(QStringLiteral("BtnSugo"), QStringLiteral("&Súgó"), QRect(10, 300, 90, 28));
    BtnOK = MakeButton(QStringLiteral("BtnOK"), QStringLiteral("Rendben"), QRect(224, 300, 90, 28));
    BtnMegsem = MakeButton(QStringLiteral("BtnMegsem"), QStringLiteral("&Mégsem"), QRect(320, 300, 90, 28));
    OkButton = BtnOK;
    setFixedSize(420, 340);

    connect(BtnSugo, &QPushButton::clicked, this, Guarded([] { ShowHelpContext(0); }));
    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { Confirm(); }));
    connect(BtnMegsem, &QPushButton::clicked, this, &QDialog::reject);
    connect(LBTartalom, &QListWidget::itemDoubleClicked, this, Guarded([this](QListWidgetItem* item) {
                // Rows are added in the order of the section's blocks, so the row is also the
                // block's index. It is set before Confirm, which puts it back to -1 when the input
                // is refused.
                m_chosen = LBTartalom->row(item);
                Confirm();
            }));

    EditNev->setText(section.name);
    SEMagassag->SetNumber(section.height);
    SEKeret->SetNumber(section.borderWidth);
    SEMinHely->SetNumber(section.minSpace);
    CBKeret->setChecked(section.border);
    // A line has no caption: its name stands in, so every block shows.
    for (const TemplateBlock& block : section.blocks) {
        QString shown = block.caption.trimmed();
        // Line breaks become spaces, so a caption of several lines takes one row. The pair is
        // replaced first; otherwise its carriage return would stay behind.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
        LBTartalom->addItem(shown.isEmpty() ? block.name : shown);
    }
    LBTartalom->setCurrentRow(-1);
    EditNev->setFocus();
}

void TFormSectionTulaj::Confirm()
{
    if (ApplyToSection())
        accept();
    else
        m_chosen = -1;
}

// Changes the section only after the numbers and the name have passed, so a false result means
// that it is untouched.
bool TFormSectionTulaj::ApplyToSection()
{
    if (!CheckNumbers({SEMagassag, SEKeret, SEMinHely},
                      {kHeight, QStringLiteral("Keret"), kMinSpace}))
        return false;
    const QString name = EditNev->text().trimmed();
    // A name left as it was is not checked again, so the other values can be changed without the
    // name passing the check anew.
    if (name != m_section.name) {
        try {
            if (name.isEmpty())
                throw KarvoError(QStringLiteral("A fejezet neve nem lehet üres."));
            m_model.CheckSectionName(name, &m_section);
        } catch (const KarvoError& error) {
            Warn(error.message());
            // Takes the user back to the name field; the dialog stays open because Confirm accepts
            // only on true.
            EditNev->setFocus();
            return false;
        }
    }
    m_section.height = SEMagassag->Number();
    m_section.borderWidth = BorderWidth(CBKeret, SEKeret);
    m_section.minSpace = SEMinHely->Number();
    m_section.border = CBKeret->isChecked();
    m_section.name = name;
    return true;
}

} // namespace karvo
