/*
 * Adds keyboard shortcuts to an existing form by replacing its shortcut and destroy handlers with
 * ones that also call the former handlers. InstallKeyHook creates the hook on the heap, and it
 * deletes itself when the form's destroy handler fires. PressDefaultButton does the work for F9
 * and Page Down and can be called alone.
 */
#include "foundation/kezstilus.h"

#include "foundation/formprepsettings.h"
#include "platform/formprops.h"

#include <QPushButton>
#include <QWidget>

namespace karvo {

bool PressDefaultButton(QWidget* form)
{
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        // findChildren searches all levels, so buttons that belong to another form nested in this
        // one are left out.
        if (FormOf(button) != form || !button->isDefault() || !button->isVisible() || !button->isEnabled())
            continue;
        // The click runs the button's own handler; the modal result reaches
        // the form even when there is no handler.
        const int result = ButtonModalResult(button);
        button->click();
        if (result != mrNone)
            SetFormModalResult(form, result);
        return true;
    }
    return false;
}

TkezStilus::TkezStilus(QWidget* form) : m_form(form)
{
    FormEvents* events = FormEvents::Of(form);
    m_previousShortCut = events->onShortCut;
    m_previousDestroy = events->onDestroy;
    events->onShortCut = [this](FormKey& key) { ShortCut(key); };
    events->onDestroy = [this](QWidget* sender) { Destroy(sender); };
}

void TkezStilus::ShortCut(FormKey& key)
{
    if (key.key == Qt::Key_F9 || key.key == Qt::Key_PageDown) {
        PressDefaultButton(m_form);
        key.handled = true;
    } else if ((key.key == Qt::Key_Return || key.key == Qt::Key_Enter) &&
               static_cast<unsigned char>(CurrentFormPrepSettings().crTab) == 1) {
        // The key is rewritten before the former handler runs, so that handler sees Tab.
        key.key = Qt::Key_Tab;
    }
    if (m_previousShortCut)
        m_previousShortCut(key);
}

void TkezStilus::Destroy(QWidget* sender)
{
    const FormEvents::FormHandler previousDestroy = m_previousDestroy;
    if (previousDestroy)
        previousDestroy(sender);
    if (FormEvents* events = FormEvents::Find(m_form)) {
        events->onShortCut = m_previousShortCut;
        events->onDestroy = previousDestroy;
    }
    // Must stay last, and requires an object made with new.
    delete this;
}

TkezStilus* InstallKeyHook(QWidget* form)
{
    ReloadStyleSettings();
    return new TkezStilus(form);
}

} // namespace karvo
