#pragma once

#include "platform/formevents.h"

class QWidget;

namespace karvo {

// The keyboard hook of a form: F9 and Page Down press the form's default
// button, Enter moves to the next control when CR_TAB is 1. It chains in
// front of the form's shortcut and destroy handlers and puts them back when
// the form is destroyed.
class TkezStilus {
public:
    explicit TkezStilus(QWidget* form);
    TkezStilus(const TkezStilus&) = delete;
    TkezStilus& operator=(const TkezStilus&) = delete;

    QWidget* Form() const { return m_form; }

private:
    void ShortCut(FormKey& key);
    void Destroy(QWidget* sender);

    QWidget* m_form;
    FormEvents::ShortCutHandler m_previousShortCut;
    FormEvents::FormHandler m_previousDestroy;
};

// Re-reads the style settings, then hooks the form. The hook lives until the
// form is destroyed.
TkezStilus* InstallKeyHook(QWidget* form);

// Presses the first visible, enabled default button placed on the form (its
// click, then its modal result to the form). False when there is none.
bool PressDefaultButton(QWidget* form);

} // namespace karvo
