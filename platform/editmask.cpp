/*
 * Turns an edit mask into a list of positions, one per character place or literal, and a matching
 * Qt input mask. Switches such as ">" and "!" take no position, so an index into the line edit's
 * displayed text is also an index into the positions; the conversions rest on this. ParseEditMask
 * comes first, and its result is passed to the functions that move text between a QLineEdit and
 * its stored form, with or without literals. FormatMaskText does its own parsing and needs no
 * widget.
 */
#include "platform/editmask.h"

#include <QLineEdit>

namespace karvo {

namespace {

// The system's mask character and the Qt one with the same meaning.
QChar QtMaskCharacter(QChar c)
{
    // "0" and "9" trade places: here "0" is a required digit and "9" an optional one, in Qt the
    // reverse. A null result tells ParseEditMask that the character is a literal.
    switch (c.unicode()) {
    case u'0': return u'9';
    case u'9': return u'0';
    case u'#': return u'#';
    case u'L': return u'A';
    case u'l': return u'a';
    case u'A': return u'N';
    case u'a': return u'n';
    case u'C': return u'X';
    case u'c': return u'x';
    default: return {};
    }
}

// Splits "mask;save;blank" at the unescaped ";" characters.
QStringList SplitFields(const QString& mask)
{
    // Starts with one empty field, so fields[0] exists for any mask.
    QStringList fields{QString()};
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // The backslash stays with its character, because ParseEditMask still has to see the pair:
        // 00\;00;0;_ splits into 00\;00 then 0 then _.
        if (c == u'\\' && i + 1 < mask.size()) {
            fields.back() += c;
            fields.back() += mask[++i];
        } else if (c == u';' && fields.size() < 3) {
            fields.append(QString());
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool IsBlank(const EditMask& mask, QChar c)
{
    return c == mask.blank || c == u' ';
}

} // namespace

EditMask ParseEditMask(const QString& source)
{
    EditMask mask;
    mask.source = source;
    if (source.isEmpty())
        return mask;
    const QStringList fields = SplitFields(source);
    // Only "0" turns the literals off; any other text in the field, even an empty one, turns them
    // on.
    if (fields.size() > 1)
        mask.saveLiterals = fields[1].trimmed() != QStringLiteral("0");
    // Not trimmed, so a space can be chosen as the blank character.
    if (fields.size() > 2 && !fields[2].isEmpty())
        mask.blank = fields[2][0];

    const QString& body = fields[0];
    QString qt;
    EditMask::Case caseMode = EditMask::Case::Keep;
    // Each literal is escaped for Qt, which would otherwise take letters such as "A" or "N" for
    // character places.
    auto addLiteral = [&](QChar c) {
        mask.positions.push_back({true, c, caseMode});
        qt += u'\\';
        qt += c;
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\\') {
            if (i + 1 < body.size())
                addLiteral(body[++i]);
        } else if (c == u'!') {
            mask.leadingBlanks = true;
        } else if (c == u'<' && i + 1 < body.size() && body[i + 1] == u'>') {
            // "<>" is tested before a lone "<"; otherwise it would be read as lower case followed
            // by upper case. Qt's "!" ends case conversion, while "!" in the source mask means
            // right alignment.
            qt += u'!';
            caseMode = EditMask::Case::Keep;
            ++i;
        } else if (c == u'>' || c == u'<') {
            qt += c;
            caseMode = c == u'>' ? EditMask::Case::Upper : EditMask::Case::Lower;
        } else if (c == u'/') {
            addLiteral(u'.');
        } else if (c == u':') {
            addLiteral(u':');
        } else if (c == u'_') {
            addLiteral(u' ');
        } else if (const QChar q = QtMaskCharacter(c); !q.isNull()) {
            mask.positions.push_back({false, c, caseMode});
            qt += q;
        } else {
            addLiteral(c);
        }
    }
    if (mask.positions.empty())
        return mask;
    // Qt takes the character after ";" as the blank. With "_" as blank, the body !99/99/00 becomes
    // 00\.00\.99;_ and has eight positions.
    mask.qtInputMask = qt + u';' + mask.blank;
    return mask;
}

QString MaskedTextFromEditText(const EditMask& mask, const QString& editText)
{
    if (!mask.isMasked())
        return editText;
    // The typed characters without the literals; the missing ones at the
    // open end dropped, the others blanks.
    QString value;
    for (size_t i = 0; i < mask.positions.size(); ++i) {
        if (mask.positions[i].literal)
            continue;
        // An edit text shorter than the mask is read as if blanks followed it.
        const QChar c = qsizetype(i) < editText.size() ? editText[qsizetype(i)] : mask.blank;
        value += IsBlank(mask, c) ? QChar(u' ') : c;
    }
    // Blanks are trimmed at the end the value is not aligned to; those inside keep their place.
    // For 00/00;1;_ the edit text "1_.2_" gives the value "1 2", and with the literal put back "1
    // .2 ".
    if (mask.leadingBlanks) {
        qsizetype start = 0;
        while (start < value.size() && value[start] == u' ')
            ++start;
        value = value.mid(start);
    } else {
        qsizetype end = value.size();
        while (end > 0 && value[end - 1] == u' ')
            --end;
        value.truncate(end);
    }
    if (!mask.saveLiterals)
        return value;

    // Literals put back; the value fills the mask from the right with "!",
    // else from the left, blanks where it runs out.
    const auto count = mask.positions.size();
    QString text(qsizetype(count), u' ');
    if (mask.leadingBlanks) {
        qsizetype next = value.size() - 1;
        // `k-- > 0` tests before it decrements, so the unsigned index reaches 0 without wrapping
        // round.
        for (size_t k = count; k-- > 0;) {
            const auto& p = mask.positions[k];
            if (p.literal)
                text[qsizetype(k)] = p.character;
            else if (next >= 0)
                text[qsizetype(k)] = value[next--];
        }
    } else {
        qsizetype next = 0;
        for (size_t k = 0; k < count; ++k) {
            const auto& p = mask.positions[k];
            if (p.literal)
                text[qsizetype(k)] = p.character;
            else if (next < value.size())
                text[qsizetype(k)] = value[next++];
        }
    }
    return text;
}

QString EditTextFromMaskedText(const EditMask& mask, const QString& text)
{
    if (!mask.isMasked())
        return text;
    const auto count = mask.positions.size();
    // The result has one character per position whatever the length of `text`; SetMaskedText
    // relies on that for its indexing.
    QString edit(qsizetype(count), mask.blank);
    auto put = [&](size_t k, QChar c) { edit[qsizetype(k)] = c == u' ' ? mask.blank : c; };
    if (mask.saveLiterals) {
        // The text holds the literals: one character a position.
        for (size_t k = 0; k < count; ++k) {
            const auto& p = mask.positions[k];
            // Literals come from the mask, so a stored text with another character at that
            // position still shows the right one.
            if (p.literal)
                edit[qsizetype(k)] = p.character;
            else if (qsizetype(k) < text.size())
                put(k, text[qsizetype(k)]);
        }
        return edit;
    }
    for (size_t k = 0; k < count; ++k) {
        if (mask.positions[k].literal)
            edit[qsizetype(k)] = mask.positions[k].character;
    }
    if (mask.leadingBlanks) {
        qsizetype next = text.size() - 1;
        // Filling from the right drops what doesn't fit at the front: "1234" in !000;0;_ shows
        // "234". Without "!" it would show "123".
        for (size_t k = count; k-- > 0 && next >= 0;) {
            if (!mask.positions[k].literal)
                put(k, text[next--]);
        }
    } else {
        qsizetype next = 0;
        for (size_t k = 0; k < count && next < text.size(); ++k) {
            if (!mask.positions[k].literal)
                put(k, text[next++]);
        }
    }
    return edit;
}

void ApplyEditMask(QLineEdit& edit, const EditMask& mask)
{
    edit.setInputMask(mask.qtInputMask);
}

QString MaskedText(const QLineEdit& edit, const EditMask& mask)
{
    // With an input mask, text() leaves out the blanks, which would shift the positions;
    // displayText() has a character for each.
    return MaskedTextFromEditText(mask, edit.displayText());
}

void SetMaskedText(QLineEdit& edit, const EditMask& mask, const QString& text)
{
    if (!mask.isMasked()) {
        edit.setText(text);
        return;
    }
    // Qt's setText closes up the gaps; typing each character at its own
    // position keeps the blanks where the text has them.
    const QString editText = EditTextFromMaskedText(mask, text);
    // Typing it again would only repeat what the edit shows (each typed
    // character lays the text out anew).
    if (edit.displayText() == editText) {
        edit.setCursorPosition(0);
        return;
    }
    edit.clear();
    for (qsizetype i = 0; i < editText.size(); ++i) {
        if (mask.positions[size_t(i)].literal || editText[i] == mask.blank)
            continue;
        // Set anew for each character, since skipped blanks and literals leave the cursor
        // elsewhere.
        edit.setCursorPosition(int(i));
        edit.insert(QString(editText[i]));
    }
    edit.setCursorPosition(0);
}

QString FormatMaskText(const QString& editMask, const QString& value)
{
    const EditMask mask = ParseEditMask(editMask);
    if (!mask.isMasked())
        return value;
    // The characters that fill the places, in order.
    QString input;
    // A value stored with literals has one character per position; those at literal positions are
    // dropped here and put back from the mask below.
    if (mask.saveLiterals) {
        for (size_t i = 0; i < mask.positions.size() && qsizetype(i) < value.size(); ++i) {
            if (!mask.positions[i].literal)
                input += value[qsizetype(i)];
        }
    } else {
        input = value;
    }
    qsizetype places = 0;
    for (const EditMask::Position& position : mask.positions)
        places += position.literal ? 0 : 1;
    input.truncate(places);
    // Padding in front aligns to the right: "1234" in !000-000;0;_ has 6 places, becomes "  1234"
    // and shows as "  1-234".
    if (mask.leadingBlanks && input.size() < places)
        input.prepend(QString(places - input.size(), u' '));

    QString result;
    qsizetype next = 0;
    for (const EditMask::Position& position : mask.positions) {
        if (position.literal) {
            result += position.character;
            continue;
        }
        QChar c = next < input.size() ? input[next] : QChar(u' ');
        ++next;
        // No QLineEdit is involved here, so the case is applied by hand: "abCD" through >LL<ll;0;_
        // gives "ABcd". Literals keep their case.
        if (position.caseMode == EditMask::Case::Upper)
            c = c.toUpper();
        else if (position.caseMode == EditMask::Case::Lower)
            c = c.toLower();
        result += c;
    }
    return result;
}

} // namespace karvo
