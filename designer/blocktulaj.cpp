/*
 * Builds the property dialogs for the blocks of a template: fixed text, data field, picture and
 * line, all sharing one base. Each constructor makes the widgets for its own content, has
 * BuildFrame add the shared ones below them and then calls ShowBlock, which copies the block into
 * the widgets. On the way back ApplyToBlock checks the numbers, lets ApplyContent check and write
 * the content, and writes the geometry last. A dialog ends with a result code that says whether
 * the block was confirmed, removed or cancelled; nothing here takes the block out of its template.
 * CreateBlockDialog picks the dialog from the block's name.
 */
#include "designer/blocktulaj.h"

#include "foundation/atmeretez.h"
#include "platform/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace karvo {

namespace {

constexpr int kDialogWidth = 480;
// Limits both what can be typed into the format field and how much of a stored caption ShowBlock
// puts there.
constexpr int kFormatLength = 80;

const QString kHeight = QStringLiteral("Magasság:");
const QString kThickness = QStringLiteral("Vastagság:");
const QString kWidth = QStringLiteral("Szélesség");
const QString kLeft = QStringLiteral("X pozició");
const QString kTop = QStringLiteral("Y pozició:");
const QString kBorder = QStringLiteral("Keret");

// The numbers are positions in the CBIgazitas list, so this switch, the order of the addItems call
// in BuildFrame and the switch in ApplyContentAndLook have to change together. Center leaves the
// switch and gets the final 2.
int AlignmentEntry(BlockAlignment alignment)
{
    switch (alignment) {
    case BlockAlignment::Left: return 0;
    case BlockAlignment::Right: return 1;
    case BlockAlignment::Center: break;
    }
    return 2;
}

} // namespace

// Makes only the name label. The rest waits for the derived constructor: BuildFrame needs its
// layout and content height, and a ShowBlock call from here would not reach the derived override.
TFormBlockTulaj::TFormBlockTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent)
    : TDesignerDialog(parent), m_block(block), m_context(std::move(context))
{
    LabelNev = MakeLabel(QString(), QRect(10, 6, kDialogWidth - 20, 18));
    LabelNev->setObjectName(QStringLiteral("LabelNev"));
}

// Must run before ShowBlock and ApplyToBlock, which use the number fields without a null test.
// CBKeret, SEKeret and CBIgazitas are made only for layouts that have them, and the other methods
// test those pointers to learn which kind of dialog this is.
void TFormBlockTulaj::BuildFrame(const Layout& layout, int contentHeight)
{
    // The content area starts at 30 and is followed by a gap of 8. With the text dialog's 90 the
    // first row is at 128, the buttons at 232 and 268, and the dialog is 308 high; a line, with 0
    // and no border row, starts at 38 and ends up 186 high.
    int y = 30 + contentHeight + 8;
    MakeLabel(layout.line ? kThickness : kHeight, QRect(10, y + 3, 95, 18));
    SEMagassag = layout.line ? MakeNumber(QStringLiteral("SEMagassag"), 1, 50, QRect(110, y, 80, 24))
                             : MakeNumber(QStringLiteral("SEMagassag"), 5, 400, QRect(110, y, 80, 24));
    MakeLabel(kWidth, QRect(240, y + 3, 95, 18));
    SESzelesseg = MakeNumber(QStringLiteral("SESzelesseg"), 5, 600, QRect(340, y, 80, 24));
    y += 32;
    MakeLabel(kLeft, QRect(10, y + 3, 95, 18));
    SEX = MakeNumber(QStringLiteral("SEX"), 1, 700, QRect(110, y, 80, 24));
    MakeLabel(kTop, QRect(240, y + 3, 95, 18));
    SEY = MakeNumber(QStringLiteral("SEY"), 1, 500, QRect(340, y, 80, 24));
    y += 32;
    if (!layout.line) {
        CBKeret = new QCheckBox(kBorder, this);
        CBKeret->setObjectName(QStringLiteral("CBKeret"));
        CBKeret->setGeometry(10, y + 2, 95, 20);
        SEKeret = MakeNumber(QStringLiteral("SEKeret"), 1, 10, QRect(110, y, 80, 24));
        if (layout.alignment) {
            MakeLabel(QStringLiteral("Igazitás:"), QRect(240, y + 3, 95, 18));
            CBIgazitas = new QComboBox(this);
            CBIgazitas->setObjectName(QStringLiteral("CBIgazitas"));
            CBIgazitas->addItems({QStringLiteral("Balra igazitott"), QStringLiteral("Jobbra igazitott"),
                                  QStringLiteral("Középre igazitott")});
            CBIgazitas->setGeometry(340, y, 130, 24);
        }
        y += 32;
    }
    y += 8;
    BtnKivag = MakeButton(QStringLiteral("BtnKivag"), QStringLiteral("Kivágás"), QRect(10, y, 90, 28));
    BtnMasol = MakeButton(QStringLiteral("BtnMasol"), QStringLiteral("Másolás"), QRect(106, y, 90, 28));
    BtnBeilleszt = MakeButton(QStringLiteral("BtnBeilleszt"), QStringLiteral("Beillesztés"), QRect(202, y, 90, 28));
    BtnTorol = MakeButton(QStringLiteral("BtnTorol"), layout.deleteText, QRect(300, y, 170, 28));
    y += 36;
    if (layout.help) {
        BtnSugo = MakeButton(QStringLiteral("BtnSugo"), QStringLiteral("&Súgó"), QRect(10, y, 90, 28));
        connect(BtnSugo, &QPushButton::clicked, this, Guarded([] { ShowHelpContext(0); }));
    }
    BtnOK = MakeButton(QStringLiteral("BtnOK"), QStringLiteral("Rendben"), QRect(284, y, 90, 28));
    BtnMegsem = MakeButton(QStringLiteral("BtnMegsem"), QStringLiteral("&Mégsem"), QRect(380, y, 90, 28));
    OkButton = BtnOK;
    setFixedSize(kDialogWidth, y + 40);

    connect(BtnOK, &QPushButton::clicked, this, Guarded([this] { BtnOKClick(); }));
    connect(BtnKivag, &QPushButton::clicked, this, Guarded([this] { BtnKivagClick(); }));
    connect(BtnMasol, &QPushButton::clicked, this, Guarded([this] { BtnMasolClick(); }));
    connect(BtnBeilleszt, &QPushButton::clicked, this, Guarded([this] { BtnBeillesztClick(); }));
    // Deleting skips ApplyToBlock, so a wrong number or text in the fields cannot hold it up.
    connect(BtnTorol, &QPushButton::clicked, this, [this] { done(kBlockRemoved); });
    connect(BtnMegsem, &QPushButton::clicked, this, &TFormBlockTulaj::reject);
}

// Runs at the end of construction and again after a paste, so it has to set every shared widget
// from the block and not rely on what they held. The overrides fill their own content first and
// then call this one.
void TFormBlockTulaj::ShowBlock()
{
    LabelNev->setText(m_block.name);
    SEMagassag->SetNumber(m_block.height);
    SESzelesseg->SetNumber(m_block.width);
    SEX->SetNumber(m_block.left);
    SEY->SetNumber(m_block.top);
    if (CBKeret) {
        CBKeret->setChecked(m_block.border);
        SEKeret->SetNumber(m_block.borderWidth);
    }
    if (CBIgazitas)
        CBIgazitas->setCurrentIndex(AlignmentEntry(m_block.alignment));
    // Checked on each showing, as the clipboard comes from the context and may have been filled
    // before this dialog opened.
    BtnBeilleszt->setEnabled(!m_context.clipboard.IsEmpty());
    if (m_firstField)
        m_firstField->setFocus();
}

// QDialog also calls this for the Escape key and the window's close button, so those end with the
// same code as Mégsem.
void TFormBlockTulaj::reject()
{
    done(kBlockCancelled);
}

// False means that a check failed and the dialog should stay open. The order matters: the number
// checks come first and the ApplyContent methods below test their text before they write, so a
// refused input leaves the block as it was.
bool TFormBlockTulaj::ApplyToBlock()
{
    // BuildFrame makes the border box for everything but a line, so its absence marks the line
    // dialog, where the height is labelled as thickness.
    const bool line = !CBKeret;
    if (!CheckNumbers({SEMagassag, SESzelesseg, SEX, SEY}, {line ? kThickness : kHeight, kWidth, kLeft, kTop}))
        return false;
    // Checked apart from the four others because a line has no such field. The check is made even
    // when the border box is not ticked.
    if (SEKeret && !CheckNumbers({SEKeret}, {kBorder}))
        return false;
    if (!ApplyContent())
        return false;
    ApplyGeometry();
    return true;
}

void TFormBlockTulaj::ApplyGeometry()
{
    m_block.top = SEY->Number();
    m_block.left = SEX->Number();
    m_block.height = SEMagassag->Number();
    m_block.width = SESzelesseg->Number();
}

// Gives the focus back to `field` after the warning, so the user lands on the text to correct.
// Empty text passes.
bool TFormBlockTulaj::TextTheFileCanHold(const QString& text, QWidget* field)
{
    if (!text.contains(u'<'))
        return true;
    Warn(QStringLiteral("A szöveg nem tartalmazhat kisebb jelet (<)."));
    field->setFocus();
    return false;
}

// Only for dialogs with a border row, since CBKeret is used here without a null test. The caption
// is stored as the hint too, so the two stay equal after each apply.
void TFormBlockTulaj::ApplyContentAndLook(const QString& caption, const QFont& font)
{
    m_block.caption = caption;
    m_block.hint = caption;
    m_block.font = FromQFont(font, m_block.font);
    m_block.borderWidth = BorderWidth(CBKeret, SEKeret);
    m_block.border = CBKeret->isChecked();
    // The picture dialog has no alignment list; its block keeps the alignment it came with.
    if (!CBIgazitas)
        return;
    switch (CBIgazitas->currentIndex()) {
    case 0: m_block.alignment = BlockAlignment::Left; break;
    case 1: m_block.alignment = BlockAlignment::Right; break;
    case 2: m_block.alignment = BlockAlignment::Center; break;
    default: break;
    }
}

void TFormBlockTulaj::BtnOKClick()
{
    if (ApplyToBlock())
        done(kBlockConfirmed);
}

// Cutting applies the fields first, so the clipboard gets what the dialog shows, not the values
// from when it opened. If a check fails, nothing is copied and the dialog stays open.
void TFormBlockTulaj::BtnKivagClick()
{
    if (!ApplyToBlock())
        return;
    m_context.clipboard.Copy(m_block);
    done(kBlockRemoved);
}

void TFormBlockTulaj::BtnMasolClick()
{
    if (!ApplyToBlock())
        return;
    m_context.clipboard.Copy(m_block);
    // ShowBlock may have disabled the button for an empty clipboard; after the copy there is
    // something to paste.
    BtnBeilleszt->setEnabled(true);
}

// Paste works directly on the block, and ShowBlock then refills the widgets from it, so numbers
// and text typed but not yet applied are replaced. ShowBlock is virtual, which brings the content
// widgets along.
void TFormBlockTulaj::BtnBeillesztClick()
{
    m_context.clipboard.Paste(m_block);
    ShowBlock();
}

// Fixed text.

TFormTXTTulaj::TFormTXTTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent)
    : TFormBlockTulaj(block, std::move(context), parent)
{
    setObjectName(QStringLiteral("FormTXTTulaj"));
    setWindowTitle(QStringLiteral("Fix szöveg"));
    MemoSzoveg = new QPlainTextEdit(this);
    MemoSzoveg->setObjectName(QStringLiteral("MemoSzoveg"));
    MemoSzoveg->setGeometry(10, 30, 360, 90);
    // Tab walks the dialog; Enter starts a new line.
    MemoSzoveg->setTabChangesFocus(true);
    BtnBetu = MakeButton(QStringLiteral("BtnBetu"), QStringLiteral("Betü"), QRect(380, 30, 90, 28));
    CBSorTordeles = new QCheckBox(QStringLiteral("Sor tördelés"), this);
    CBSorTordeles->setObjectName(QStringLiteral("CBSorTordeles"));
    CBSorTordeles->setGeometry(380, 66, 95, 20);
    m_firstField = MemoSzoveg;
    BuildFrame({.line = false, .alignment = true, .help = true, .deleteText = QStringLiteral("TXT elem törlése")}, 90);
    connect(BtnBetu, &QPushButton::clicked, this, Guarded([this] {
                // The memo's own font holds the choice until ApplyContent writes it to the block.
                // A context without a font chooser, or a chooser that returns false, leaves it
                // unchanged.
                QFont font = MemoSzoveg->font();
                if (m_context.chooseFont && m_context.chooseFont(font))
                    MemoSzoveg->setFont(font);
            }));
    ShowBlock();
    CBSorTordeles->setChecked(block.wordWrap);
}

void TFormTXTTulaj::ShowBlock()
{
    MemoSzoveg->setPlainText(CaptionToLines(m_block.caption));
    MemoSzoveg->setFont(ToQFont(m_block.font));
    TFormBlockTulaj::ShowBlock();
}

bool TFormTXTTulaj::ApplyContent()
{
    // Tests the text as typed, before LinesToCaption turns it into the stored form that
    // CaptionToLines reads back.
    if (!TextTheFileCanHold(MemoSzoveg->toPlainText(), MemoSzoveg))
        return false;
    ApplyContentAndLook(LinesToCaption(MemoSzoveg->toPlainText()), MemoSzoveg->font());
    m_block.wordWrap = CBSorTordeles->isChecked();
    return true;
}

// Data field.

TFormMezoTulaj::TFormMezoTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent)
    : TFormBlockTulaj(block, std::move(context), parent)
{
    setObjectName(QStringLiteral("FormMezoTulaj"));
    setWindowTitle(QStringLiteral("Adat mező"));
    MakeLabel(QStringLiteral("Adat azonosító:"), QRect(10, 33, 95, 18));
    CBAzonosito = new QComboBox(this);
    CBAzonosito->setObjectName(QStringLiteral("CBAzonosito"));
    CBAzonosito->setGeometry(110, 30, 260, 24);
    MakeLabel(QStringLiteral("Formátum:"), QRect(10, 65, 95, 18));
    EditFormatum = new QLineEdit(this);
    EditFormatum->setObjectName(QStringLiteral("EditFormatum"));
    EditFormatum->setMaxLength(kFormatLength);
    EditFormatum->setGeometry(110, 62, 260, 24);
    BtnBetu = MakeButton(QStringLiteral("BtnBetu"), QStringLiteral("Betü"), QRect(380, 60, 90, 28));
    m_firstField = CBAzonosito;
    BuildFrame({.line = false, .alignment = true, .help = true, .deleteText = QStringLiteral("Adat mező elem törlése")}, 60);
    connect(BtnBetu, &QPushButton::clicked, this, Guarded([this] {
                QFont font = EditFormatum->font();
                if (m_context.chooseFont && m_context.chooseFont(font))
                    EditFormatum->setFont(font);
            }));
    // The list must be filled before ShowBlock, which looks up the block's field in it.
    CBAzonosito->addItems(m_context.fieldList);
    ShowBlock();
}

void TFormMezoTulaj::ShowBlock()
{
    // The caption is the field name up to and including the first ], followed by the format.
    // "[AR]0.00" has its ] at 3, so left(4) gives "[AR]" and mid(4) gives "0.00". A name that is
    // not in the list leaves nothing selected; a caption without ] offers the first entry and an
    // empty format.
    const qsizetype close = m_block.caption.indexOf(u']');
    if (close >= 0) {
        CBAzonosito->setCurrentIndex(CBAzonosito->findText(m_block.caption.left(close + 1), Qt::MatchExactly));
        EditFormatum->setText(m_block.caption.mid(close + 1).left(kFormatLength));
    } else {
        CBAzonosito->setCurrentIndex(CBAzonosito->count() > 0 ? 0 : -1);
        EditFormatum->clear();
    }
    EditFormatum->setFont(ToQFont(m_block.font));
    TFormBlockTulaj::ShowBlock();
}

bool TFormMezoTulaj::ApplyContent()
{
    if (!TextTheFileCanHold(EditFormatum->text(), EditFormatum))
        return false;
    // Joins the two parts the way ShowBlock splits them, with nothing in between. With no entry
    // selected the caption is the format alone.
    const QString field = CBAzonosito->currentIndex() >= 0 ? CBAzonosito->currentText() : QString();
    ApplyContentAndLook(field + EditFormatum->text(), EditFormatum->font());
    return true;
}

// Picture.

TFormIMGTulaj::TFormIMGTulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent)
    : TFormBlockTulaj(block, std::move(context), parent)
{
    setObjectName(QStringLiteral("FormIMGTulaj"));
    setWindowTitle(QStringLiteral("Kép"));
    EditFajl = new QLineEdit(this);
    EditFajl->setObjectName(QStringLiteral("EditFajl"));
    EditFajl->setGeometry(10, 32, 360, 24);
    BtnTallozas = MakeButton(QStringLiteral("BtnTallozas"), QStringLiteral("tallózás"), QRect(380, 30, 90, 28));
    m_firstField = EditFajl;
    BuildFrame({.line = false, .alignment = false, .help = false, .deleteText = QStringLiteral("Kép elem törlése")}, 28);
    connect(BtnTallozas, &QPushButton::clicked, this, Guarded([this] {
                if (!m_context.chooseFile)
                    return;
                FileDialogRequest request;
                request.title = QStringLiteral("Kép fájl");
                request.filter = QStringLiteral("bmp fájlok (*.bmp)|*.bmp");
                request.defaultExtension = QStringLiteral("bmp");
                const QString current = EditFajl->text();
                // The file dialog starts in the folder of the present name: "C:/kep/logo.bmp"
                // gives "C:/kep/", and a bare "logo.bmp" gives "./". An empty result from the
                // chooser keeps the old name.
                if (!current.isEmpty())
                    request.initialFolder = QFileInfo(current).path() + u'/';
                const QString chosen = m_context.chooseFile(request);
                if (!chosen.isEmpty())
                    EditFajl->setText(chosen);
            }));
    ShowBlock();
}

void TFormIMGTulaj::ShowBlock()
{
    EditFajl->setText(m_block.caption);
    EditFajl->setFont(ToQFont(m_block.font));
    TFormBlockTulaj::ShowBlock();
}

bool TFormIMGTulaj::ApplyContent()
{
    // The template file holds the name between double quotes, with no
    // escape: a quote in it would end the name there and lose the rest of
    // the template on reading.
    if (EditFajl->text().contains(u'"')) {
        Warn(QStringLiteral("A kép fájl neve nem tartalmazhat idézőjelet (\")."));
        EditFajl->setFocus();
        return false;
    }
    ApplyContentAndLook(EditFajl->text(), EditFajl->font());
    return true;
}

// Line.

TFormLINETulaj::TFormLINETulaj(TemplateBlock& block, BlockDialogContext context, QWidget* parent)
    : TFormBlockTulaj(block, std::move(context), parent)
{
    setObjectName(QStringLiteral("FormLINETulaj"));
    setWindowTitle(QStringLiteral("Vonal"));
    BuildFrame({.line = true, .alignment = false, .help = true, .deleteText = QStringLiteral("Vonal elem törlése")}, 0);
    // Set after BuildFrame, unlike in the other dialogs, because a line has no content of its own
    // and its first field is the thickness that BuildFrame creates.
    m_firstField = SEMagassag;
    ShowBlock();
}

// The match is on the start of the name and is case-sensitive, so "TXT3" opens the text dialog and
// "txt3" none. Any other name gives a null pointer, which the caller has to test. The dialog edits
// the given block itself, so the block must stay alive as long as the dialog.
std::unique_ptr<TFormBlockTulaj> CreateBlockDialog(TemplateBlock& block, BlockDialogContext context, QWidget* parent)
{
    if (block.name.startsWith(u"LINE"))
        return std::make_unique<TFormLINETulaj>(block, std::move(context), parent);
    if (block.name.startsWith(u"MEZO"))
        return std::make_unique<TFormMezoTulaj>(block, std::move(context), parent);
    if (block.name.startsWith(u"IMG"))
        return std::make_unique<TFormIMGTulaj>(block, std::move(context), parent);
    if (block.name.startsWith(u"TXT"))
        return std::make_unique<TFormTXTTulaj>(block, std::move(context), parent);
    return nullptr;
}

} // namespace karvo
