#include "foundation/sblnormal.h"

#include "foundation/atmeretez.h"
#include "foundation/kezstilus.h"
#include "platform/formevents.h"
#include "platform/formprops.h"

#include <QKeyEvent>
#include <QWindowStateChangeEvent>

namespace karvo {

TfrmSblNormal::TfrmSblNormal(QWidget* parent) : TfrmSblNormal(parent, KeyHook::Install) {}

TfrmSblNormal::TfrmSblNormal(QWidget* parent, KeyHook hook) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSblNormal"));
    resize(696, 480);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    if (hook == KeyHook::Install)
        formCreate();
}

TfrmSblNormal::~TfrmSblNormal()
{
    // The destroy handlers see the form whole.
    FormEvents::FireDestroy(this);
    // The controls are freed after the form's own parts and still signal
    // (a last focus out, a combo box's activation): no handler of the form
    // may answer them then.
    for (QObject* control : findChildren<QObject*>())
        control->disconnect(this);
}

void TfrmSblNormal::formCreate() { InstallKeyHook(this); }

void TfrmSblNormal::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        PressCancelButton(this); // no cancel button: Escape does not close the form
        event->accept();
        return;
    }
    // A button that has the keyboard takes Enter itself; from any other
    // control Enter goes to the default button.
    if (!PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}

void TfrmSblNormal::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    FollowMinimizedState(*this, *event);
}

void TfrmSblNormal::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The handler runs after the base has dealt with the resize; a form without registered events
    // is skipped.
    if (FormEvents* events = FormEvents::Find(this); events && events->onResize)
        events->onResize(this);
}

} // namespace karvo
