/*
 * Edits the code-list files in one text dialog that is kept and reused between calls. EditCodeList
 * loads a file's lines into the editor, sets its caption, hints and alignment, and runs it. On
 * confirmation bbnOkClick tidies the text in place, and EditCodeList then saves what the box
 * holds.
 */
#include "cashbook/txtsetup.h"

#include "cashbook/codelists.h"
#include "foundation/formcontrols.h"
#include "cashbook/reportlayout.h"
#include "foundation/atmeretez.h"
#include "platform/formprops.h"
#include "platform/guard.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace karvo {

namespace {

constexpr int kHelpContext = 36000;

// The guarded pointer turns null when the main window deletes the editor as its child, so the next
// call creates a new one instead of using a dead one.
QPointer<TFormTXTSetup>& Editor()
{
    static QPointer<TFormTXTSetup> editor;
    return editor;
}

} // namespace

TFormTXTSetup::TFormTXTSetup(QWidget* parent) : TfrmSblDialog(parent)
{
    setObjectName(QStringLiteral("FormTXTSetup"));
    setWindowTitle(QStringLiteral("FormTXTSetup"));
    resize(420, 400);
    const QStringList fixed{QStringLiteral("- Egy sorba csak egy adatot irjon,"),
                            QStringLiteral("- Üres sorokat ne hagyjon"),
                            QStringLiteral("- Javasolt csak nagybetük és számok használata")};
    // The three fixed texts fill the first labels; value returns an empty string for indexes 3 to
    // 5, which SetHints fills later. The last label stands at 8 + 5 * 16 = 88.
    for (int i = 0; i < 6; ++i)
        Label[i] = PlaceLabel(this, QStringLiteral("Label%1").arg(i + 1), fixed.value(i), 12, 8 + i * 16, 396);
    Memo1 = PlaceComponent<QPlainTextEdit>(this, QStringLiteral("Memo1"), 12, 108, 396, 240);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setTabChangesFocus(true);
    // The columns of code and name line up as they stand in the file.
    Memo1->setFont(QFont(QStringLiteral("Courier New"), 9));
    bbnOk = PlaceButton(this, QStringLiteral("bbnOk"), QStringLiteral("&Rendben"), 92, 360, 110);
    bbnOk->setDefault(true);
    bbnMegse = PlaceButton(this, QStringLiteral("bbnMegse"), QStringLiteral("&Mégsem"), 218, 360, 110);
    SetCancelButton(bbnMegse, true);
    SetButtonModalResult(bbnMegse, mrCancel);
    SetHelpContext(bbnOk, kHelpContext);
    SetHelpContext(bbnMegse, kHelpContext);
    connect(bbnOk, &QPushButton::clicked, this, Guarded([this] { bbnOkClick(); }));
    setTabOrder(Memo1, bbnOk);
    setTabOrder(bbnOk, bbnMegse);
    FormCreate();
}

TFormTXTSetup::~TFormTXTSetup() = default;

// A list with fewer than three hints blanks the remaining labels, so none stay from the list
// edited before.
void TFormTXTSetup::SetHints(const QStringList& hints)
{
    for (int i = 0; i < 3; ++i)
        Label[3 + i]->setText(hints.value(i));
}

void TFormTXTSetup::SetLines(const QStringList& lines) { Memo1->setPlainText(lines.join(u'\n')); }

QStringList TFormTXTSetup::Lines() const
{
    const QString text = Memo1->toPlainText();
    // Splitting an empty text would give one empty line, so an empty box is returned as no lines.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TFormTXTSetup::showEvent(QShowEvent* event)
{
    TfrmSblDialog::showEvent(event);
    // The editor is reused, so each showing starts on this button and not where the focus was
    // last.
    bbnMegse->setFocus();
}

void TFormTXTSetup::bbnOkClick()
{
    // The tidied lines go back into the box because EditCodeList reads them from there after exec.
    SetLines(TidyCodeListLines(Lines(), Aligned));
    accept();
}

// The parent is the main window of the call that created the editor; a later call just centres it
// over its own.
TFormTXTSetup* PrepareCodeListEditor(QWidget* mainWindow)
{
    QPointer<TFormTXTSetup>& editor = Editor();
    if (!editor)
        editor = new TFormTXTSetup(mainWindow);
    editor->hide();
    CentreOver(editor, mainWindow);
    return editor;
}

bool EditCodeList(const CodeListFile& list, QWidget* mainWindow)
{
    TFormTXTSetup* editor = PrepareCodeListEditor(mainWindow);
    editor->setWindowTitle(list.caption);
    const QString path = CodeListPath(list.fileName);
    // Loaded before exec, so a failure leaves the editor unopened.
    editor->SetLines(LoadCodeList(path));
    editor->SetHints(list.hints);
    editor->Aligned = list.aligned;
    if (editor->exec() != QDialog::Accepted)
        return false;
    SaveCodeList(path, editor->Lines());
    return true;
}

} // namespace karvo
