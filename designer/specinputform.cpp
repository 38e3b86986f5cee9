/*
 * Asks for one line of text in a small modal dialog. SpecInput places the form against the
 * designer window, runs it and turns its result into a string, while the form's event filter lets
 * the keyboard confirm from the edit field. The form lives on SpecInput's stack, so the text is
 * read before it is destroyed.
 */
#include "designer/specinputform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace karvo {

namespace {

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus); // no tab stop
    // Push buttons in a QDialog react to Enter by default; with that off, the Return key is left
    // to the event filter.
    button->setAutoDefault(false);
    return button;
}

// The designer window, which the prompt is placed against.
QWidget* DesignerWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"FormLaptervMain")
            return widget;
    }
    return nullptr;
}

} // namespace

TFormSpecInput::TFormSpecInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSpecInput"));
    setFixedSize(330, 110);

    LabelPrompt = new QLabel(this);
    LabelPrompt->setObjectName(QStringLiteral("LabelPrompt"));
    LabelPrompt->setTextFormat(Qt::PlainText);
    LabelPrompt->setGeometry(12, 10, 306, 18);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(12, 32, 306, 24);
    Edit1->installEventFilter(this);

    BtnOK = MakeButton(QStringLiteral("BtnOK"), QStringLiteral("&Rendben"), this);
    BtnOK->setGeometry(70, 70, 90, 28);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

    BtnMegsem = MakeButton(QStringLiteral("BtnMegsem"), QStringLiteral("&Mégsem"), this);
    BtnMegsem->setGeometry(170, 70, 90, 28);
    connect(BtnMegsem, &QPushButton::clicked, this, &TFormSpecInput::reject);
}

// QDialog handles Escape through reject() too, so that key ends with the same result as the cancel
// button.
void TFormSpecInput::reject()
{
    done(kResultIgnore);
}

// Returning true stops the event here. Accepting on the press of Return would close the dialog
// first and leave the release to whatever window gets the focus next.
bool TFormSpecInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true; // acts on its release
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F9) {
                accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString SpecInput(const QString& caption, const QString& prompt, const QString& defaultText)
{
    QWidget* mainWindow = DesignerWindow();
    TFormSpecInput form(mainWindow);
    form.setWindowTitle(caption);
    if (mainWindow)
        form.move(mainWindow->x() + 100, mainWindow->y() + 100);
    form.LabelPrompt->setText(prompt);
    form.Edit1->setText(defaultText);
    // OK with an empty field gives the same empty string as a cancel, so the caller cannot tell
    // the two apart.
    return form.exec() == QDialog::Accepted ? form.Edit1->text() : QString();
}

} // namespace karvo
