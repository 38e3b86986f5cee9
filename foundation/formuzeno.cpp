/*
 * Shows a short text or a Yes/No question in a modal window that stays on top, and hands the
 * answer back to the caller. ShowMessageForm and AskYesNo each build a form on the stack, fill it,
 * choose its visible buttons and pass it with a MessageBoxRequest to RunForm, which gives
 * AnswerBox a callback that runs the dialog. The visible buttons steer both the focus and the
 * keys, so they are set before RunForm. The key handlers act on release and share m_keySeen, so a
 * release counts only after a fresh press in this window.
 */
#include "foundation/formuzeno.h"

#include "foundation/atmeretez.h"
#include "foundation/formprepsettings.h"
#include "platform/desktopprograms.h"
#include "platform/dialogs.h"
#include "platform/exitservice.h"
#include "platform/formprops.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QWindowStateChangeEvent>

namespace karvo {

namespace {

// Top 88 and height 30 are the same for the whole row, so callers give only left and width. The
// row fills the form: BtnYes ends at 192 + 75 = 267 and BtnNo starts at 272, while BtnSugo ends at
// 512 + 75 = 587, the form's width.
QPushButton* MakeButton(QWidget* form, const char* name, const QString& caption, int left, int width)
{
    auto* button = new QPushButton(caption, form);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 88, width, 30);
    SetBitButtonKind(button, BitButtonKind::Custom);
    return button;
}

} // namespace

TFormUzeno::TFormUzeno(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormUzeno"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(587, 118);
    SetAutoSize(this, true);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSize(8);
    bold.setBold(true);
    setFont(bold);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 0, 585, 81);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::ClickFocus); // no tab stop
    QFont memoFont(QStringLiteral("MS Sans Serif"));
    memoFont.setPixelSize(13);
    memoFont.setBold(true);
    Memo1->setFont(memoFont);
    QTextOption centred(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->document()->setDefaultTextOption(centred);

    BtnOK = MakeButton(this, "BtnOK", QStringLiteral("ENTER (Szóköz) &Bezárás"), 0, 185);
    SetButtonModalResult(BtnOK, mrOk);
    BtnYes = MakeButton(this, "BtnYes", QStringLiteral("&Igen"), 192, 75);
    SetButtonModalResult(BtnYes, mrYes);
    BtnYes->hide();
    BtnNo = MakeButton(this, "BtnNo", QStringLiteral("&Nem"), 272, 75);
    SetButtonModalResult(BtnNo, mrNo);
    BtnNo->setDefault(true);
    BtnNo->hide();
    BtnClose = MakeButton(this, "BtnClose", QStringLiteral("&KIlépés a programból"), 352, 153);
    BtnClose->setFocusPolicy(Qt::ClickFocus);
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    BtnSugo = MakeButton(this, "BtnSugo", QStringLiteral("&Súgó"), 512, 75);
    SetBitButtonKind(BtnSugo, BitButtonKind::Help);

    FormEvents* events = FormEvents::Of(this);
    events->keyPreview = true;
    events->onKeyDown = [this](QWidget*, FormKey& key) { FormKeyDown(key); };
    events->onKeyUp = [this](QWidget*, FormKey& key) { FormKeyUp(key); };

    const FormPrepSettings& settings = CurrentFormPrepSettings();
    SetupForm(this, settings.errorBack, settings.errorText);
    m_keySeen = false;
}

// Fires the destroy handlers while the child widgets still exist; the base class destructor
// deletes those later.
TFormUzeno::~TFormUzeno() { FormEvents::FireDestroy(this); }

void TFormUzeno::SetLines(const QStringList& lines)
{
    Memo1->setPlainText(lines.join(u'\n'));
}

void TFormUzeno::FormActivate()
{
    // Runs on each activation, not just the first. Without the reset, the release of a key pressed
    // before another window took over could still count here.
    m_keySeen = false;
    SetHelpContext(this, 1);
    // isHidden asks for the button's own hidden state, so the choice does not depend on whether
    // the window is already on screen.
    if (!BtnOK->isHidden())
        Memo1->setFocus();
    else if (!BtnNo->isHidden())
        BtnNo->setFocus();
}

void TFormUzeno::FormKeyDown(FormKey& key)
{
    // A key held down before the window appeared repeats; only a fresh press counts.
    if (!key.autoRepeat)
        m_keySeen = true;
}

void TFormUzeno::FormKeyUp(FormKey& key)
{
    if (!m_keySeen || key.autoRepeat)
        return;
    switch (key.key) {
    // F9 works in a question too, where it means No: mrOk is not mrYes, so ButtonOfResult returns
    // NoAnswerButton.
    case Qt::Key_F9:
        SetFormModalResult(this, mrOk);
        break;
    case Qt::Key_F10:
        StartCalculator();
        break;
    case Qt::Key_F11:
        StartCalendar();
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a question BtnOK is hidden, so Space and Enter are left to the button that has the
        // focus.
        if (!BtnOK->isHidden())
            SetFormModalResult(this, mrOk);
        break;
    default:
        break;
    }
}

void TFormUzeno::BtnCloseClick()
{
    // Opens a second TFormUzeno on top of this one. That one hides its own BtnClose, so the
    // question cannot be asked from within itself.
    if (AskYesNo(QString(), QStringLiteral("Ki akar lépni a programból?"), QString(), QString()))
        RequestTerminate();
}

bool TFormUzeno::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFormUzeno::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    FollowMinimizedState(*this, *event);
}

void TFormUzeno::closeEvent(QCloseEvent* event)
{
    m_keySeen = false;
    QDialog::closeEvent(event);
}

namespace {

// The lines as one text for the dialog seam, without the empty lines that
// only pad the form.
QString SeamText(QStringList lines)
{
    // Only the ends are trimmed; an empty line between two texts stays. The exit question passes
    // an empty line, its text and another empty line, and comes out as the text alone.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// A question closed any other way than by Yes is answered No; a message is
// closed, whichever way.
DialogButton ButtonOfResult(int result, const MessageBoxRequest& request)
{
    if (result == mrYes)
        return YesButton;
    return (request.buttons & NoAnswerButton) ? NoAnswerButton : OkButton;
}

// Shows the form centred over the main window, unless the dialog seam
// answers for it.
DialogButton RunForm(TFormUzeno& form, const MessageBoxRequest& request)
{
    return AnswerBox(request, [&form, &request] {
        CentreOverMainForm(&form);
        return ButtonOfResult(form.exec(), request);
    });
}

} // namespace

void ShowMessageForm(const QString& line1, const QString& line2)
{
    TFormUzeno form(QApplication::activeWindow());
    form.setWindowTitle(QStringLiteral("Üzenet"));
    form.SetLines({line1, line2});
    form.BtnClose->setVisible(CurrentFormPrepSettings().errorMsgHalt == QLatin1String("I"));
    RunForm(form, {form.windowTitle(), SeamText({line1, line2}), DialogIcon::None, OkButton, OkButton});
}

bool AskYesNo(const QString& line1, const QString& line2, const QString& line3, const QString& caption)
{
    TFormUzeno form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.SetLines({line1, line2, line3});
    form.BtnYes->show();
    form.BtnNo->show();
    // With BtnOK hidden, FormActivate puts the focus on BtnNo, so a hasty Enter or Space does not
    // answer Yes.
    form.BtnOK->hide();
    form.BtnClose->hide();
    const MessageBoxRequest request{caption, SeamText({line1, line2, line3}), DialogIcon::Question,
                                    YesButton | NoAnswerButton, NoAnswerButton};
    return RunForm(form, request) == YesButton;
}

} // namespace karvo
