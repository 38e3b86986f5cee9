#pragma once

#include <QChar>
#include <QString>

#include <vector>

class QLineEdit;

namespace karvo {

// An edit mask in the system's syntax, "mask;save literals;blank", e.g.
// "!9999/99/99;1;_", translated for a QLineEdit.
//
// Mask characters: 0 digit, 9 optional digit, # optional digit or sign,
// L letter, l optional letter, A letter or digit, a optional letter or digit,
// C any character, c optional any character; "/" is the date separator ".",
// ":" the time separator ":", "_" a blank, "\" makes the next character a
// literal, every other character is a literal. ">" upper-cases what follows,
// "<" lower-cases it, "<>" ends the conversion. "!" anywhere puts the missing
// characters in front of the text instead of behind it.
struct EditMask {
    enum class Case { Keep, Upper, Lower };
    struct Position {
        bool literal = false;
        QChar character; // the literal, or the system's mask character
        Case caseMode = Case::Keep; // ">" / "<" in force at this place
    };

    QString source;              // the mask as the system wrote it
    QString qtInputMask;         // for QLineEdit::setInputMask (empty: no mask)
    std::vector<Position> positions;
    bool saveLiterals = true;    // ";1" (the default) or ";0"
    QChar blank = u'_';
    bool leadingBlanks = false;  // "!"

    bool isMasked() const { return !positions.empty(); }
};

EditMask ParseEditMask(const QString& mask);

// Shows a stored text through an edit mask (display masks of fields): the
// places take the text's characters in order (with literals saved, the text
// holds them in place), literals are put in, ">"/"<" change the case, "!"
// aligns a short text to the right; missing characters show as blanks.
QString FormatMaskText(const QString& editMask, const QString& value);

// The system's text of a masked edit from the edit text (one character a mask
// position, the blank character where nothing was typed): missing characters
// become blanks, literals are kept when the mask saves them.
QString MaskedTextFromEditText(const EditMask& mask, const QString& editText);
// The edit text (one character a mask position) that shows the system's text.
QString EditTextFromMaskedText(const EditMask& mask, const QString& text);

// The mask put on a line edit, and the system's text read from and written to it.
void ApplyEditMask(QLineEdit& edit, const EditMask& mask);
QString MaskedText(const QLineEdit& edit, const EditMask& mask);
void SetMaskedText(QLineEdit& edit, const EditMask& mask, const QString& text);

} // namespace karvo
