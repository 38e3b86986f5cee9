#pragma once

#include <QList>

class QWidget;

namespace karvo {

// The routines that walk a form (busy state, scaling, colouring, translation)
// see the system's own controls only: the named child widgets our forms
// create, in creation order. Qt's internal children (viewports, a combo box's
// line edit, scroll bars, the MDI area's helpers) are left out; a scroll
// area's controls are those on its content widget, a main window's those on
// its central widget.
QList<QWidget*> OwnControls(QWidget* parent);

// The kind of a control by the nearest Qt class it derives from, so that our
// own subclasses count as what they are built on.
bool IsPanel(const QWidget* widget);     // a plain QFrame
bool IsScrollBox(const QWidget* widget); // QScrollArea
bool IsGroupBox(const QWidget* widget);  // QGroupBox
// A form: a window, or the form widget inside an MDI child window.
bool IsForm(const QWidget* widget);

} // namespace karvo

namespace karvo {

// A caption that the substitute fonts do not fit in its design width (a
// label, check box or radio button whose text would be clipped) gets the
// width it needs; its other edges stay where they are, so a right-aligned
// label grows to the left and a centred one to both sides. Nothing else moves.
// Word-wrapped labels and texts that fit are left alone.
void FitCaptionWidth(QWidget* control);
// The same for every control of the form (its own controls, nested), leaving
// out what the form keeps hidden.
void FitCaptionWidths(QWidget* form);

} // namespace karvo
