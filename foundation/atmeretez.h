#pragma once

#include "platform/dialogs.h"

#include <QString>

#include <cstdint>

class QWidget;

class QEvent;

namespace karvo {

// Form preparation, run from every form's constructor once its controls
// exist: scaling to the screen and the configured factors, colouring, the
// window's stored position and size on this machine (saved again when the
// form is destroyed), help on F1 and help buttons, and translation. The
// designer's variant is selected by the program profile.

// Colours the form and its controls with the pair given (stored colours).
void SetupForm(QWidget* form, std::uint32_t background, std::uint32_t text);
// The same preparation keeping the form's own colours.
void SetupFormOwnColours(QWidget* form);

// Scales `control` and, containers first, its controls from the last to the
// first; colours them when the colour switch is on.
void ScaleControl(QWidget* control, std::uint32_t background, std::uint32_t text);
// The factor positions and sizes are multiplied by.
double ScreenScaleFactor();

// The stored position and size ("<machine folder><program>_<form>.WXY").
void RestorePlacement(QWidget* form);
void SavePlacement(QWidget* form);
QString GeometryFileName(const QWidget* form);

// Help by context in a help file (see the help stand-in), and by context in
// the help file of the most recently prepared form.
void ShowHelpTopic(const QString& helpFile, int context);
void ShowHelpContext(int context);
// The HTML help file found at preparation ("" until found).
QString ProgramHelpFile();

// The form and every windowed control on it whose help context is 0 get
// `context`; so do the top-level items of its menus.
void SetHelpContextAll(QWidget* form, int context);
// `menu` is a QMenuBar or a QMenu.
void SetMenuHelpContext(QWidget* menu, int context);

// Minimise and restore of all the program's forms together.
void MinimizeAllForms();
void RestoreAllForms();
// A form minimised by the user takes the program's other windows with it, and
// brings them back when it is restored: call from the form's changeEvent.
void FollowMinimizedState(const QWidget& form, const QEvent& event);
// The main window, the last form of the minimise record (default: the
// longest inactive top-level window).
void SetMainForm(QWidget* form);
// Centres a dialog over the main window (halves truncated), as the system
// places its dialogs; our code does it, there may be no window manager. A
// dialog with no main window to centre over keeps its place.
// (CentreOver, the rule itself, is the platform's: boxes follow it too.)
void CentreOverMainForm(QWidget* dialog);

// The register of prepared forms, by name.
bool IsFormRegistered(const QString& formName);
int RegisteredFormCount();

} // namespace karvo
