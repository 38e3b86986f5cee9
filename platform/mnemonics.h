#pragma once

#include <QChar>
#include <QSet>
#include <QString>

class QWidget;

namespace karvo {

// The Alt letter a caption names, as Qt reads it: the character after its
// first single "&", upper-cased; a null character when it names none.
QChar MnemonicLetter(const QString& caption);

// The caption without its Alt letter ("&Vissza" -> "Vissza"; "&&" stays).
QString WithoutMnemonic(const QString& caption);

// The Alt letters the buttons, buddied labels and menu-bar items of `form`
// name, hidden and disabled ones included (they show in the form's other modes).
QSet<QChar> FormMnemonics(const QWidget* form);

} // namespace karvo
