/*
 * Everything here rests on one search for the marker: the letter is the character after it,
 * stripping removes that one "&", and a form's set is the letters of its captions.
 */
#include "platform/mnemonics.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenuBar>
#include <QWidget>

namespace karvo {

namespace {

// Where the "&" that marks the Alt letter stands, or -1.
qsizetype MarkerAt(const QString& caption)
{
    // Stepping by two passes over "&&" as a pair: in "A&&B&C" the search goes from 1 to 4 and
    // names C. A trailing "&" ends the loop.
    for (qsizetype at = caption.indexOf(u'&'); at >= 0 && at + 1 < caption.size(); at = caption.indexOf(u'&', at + 2)) {
        if (caption[at + 1] != u'&' && caption[at + 1].isPrint())
            return at;
    }
    return -1;
}

} // namespace

QChar MnemonicLetter(const QString& caption)
{
    const qsizetype at = MarkerAt(caption);
    return at < 0 ? QChar() : caption[at + 1].toUpper();
}

QString WithoutMnemonic(const QString& caption)
{
    QString text = caption;
    const qsizetype at = MarkerAt(text);
    if (at >= 0)
        text.remove(at, 1);
    return text;
}

QSet<QChar> FormMnemonics(const QWidget* form)
{
    QSet<QChar> letters;
    auto add = [&letters](const QString& caption) {
        if (const QChar letter = MnemonicLetter(caption); !letter.isNull())
            letters.insert(letter);
    };
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
        add(button->text());
    // Without a buddy a label's "&" is plain text to Qt and takes no Alt letter.
    for (const QLabel* label : form->findChildren<QLabel*>())
        if (label->buddy())
            add(label->text());
    // A work form's own menu bar (the partner list's takeover) is in the same window.
    for (const QMenuBar* bar : form->findChildren<QMenuBar*>())
        for (const QAction* item : bar->actions())
            add(item->text());
    return letters;
}

} // namespace karvo
