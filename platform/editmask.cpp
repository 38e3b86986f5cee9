#include "platform/editmask.h"

#include <QStringList>

#include <vector>

namespace karvo {
namespace {

enum class CaseMode { Keep, Upper, Lower };

struct MaskPlace {
    bool literal = false;
    QChar character; // the literal, or the place's kind
    CaseMode caseMode = CaseMode::Keep;
};

bool IsPlaceCharacter(QChar c)
{
    return QStringView(u"LlAaCc09#").contains(c);
}

} // namespace

QString FormatMaskText(const QString& editMask, const QString& value)
{
    if (editMask.isEmpty())
        return value;
    // Split "mask;save-literals;blank": the last two parts are optional.
    QString mask = editMask;
    bool literalsSaved = true;
    const QStringList parts = editMask.split(u';');
    if (parts.size() >= 2) {
        const qsizetype cut = parts.size() >= 3 ? parts.size() - 2 : parts.size() - 1;
        mask = parts.mid(0, cut).join(u';');
        literalsSaved = parts.at(cut).trimmed() != u"0";
    }

    std::vector<MaskPlace> places;
    CaseMode caseMode = CaseMode::Keep;
    bool rightAlign = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'!') {
            rightAlign = true;
        } else if (c == u'<' && i + 1 < mask.size() && mask.at(i + 1) == u'>') {
            caseMode = CaseMode::Keep;
            ++i;
        } else if (c == u'>') {
            caseMode = CaseMode::Upper;
        } else if (c == u'<') {
            caseMode = CaseMode::Lower;
        } else if (c == u'\\' && i + 1 < mask.size()) {
            places.push_back({true, mask.at(++i), caseMode});
        } else if (IsPlaceCharacter(c)) {
            places.push_back({false, c, caseMode});
        } else if (c == u'/') {
            places.push_back({true, u'.', caseMode}); // the date separator
        } else {
            places.push_back({true, c, caseMode});
        }
    }

    // The characters that fill the places, in order.
    QString input;
    if (literalsSaved) {
        for (qsizetype i = 0; i < value.size() && i < qsizetype(places.size()); ++i)
            if (!places[size_t(i)].literal)
                input += value.at(i);
    } else {
        input = value;
    }
    qsizetype placeCount = 0;
    for (const MaskPlace& place : places)
        placeCount += place.literal ? 0 : 1;
    if (input.size() > placeCount)
        input.truncate(placeCount);
    if (rightAlign && input.size() < placeCount)
        input = QString(placeCount - input.size(), u' ') + input;

    QString result;
    qsizetype next = 0;
    for (const MaskPlace& place : places) {
        if (place.literal) {
            result += place.character;
            continue;
        }
        QChar c = next < input.size() ? input.at(next) : QChar(u' ');
        ++next;
        if (place.caseMode == CaseMode::Upper)
            c = c.toUpper();
        else if (place.caseMode == CaseMode::Lower)
            c = c.toLower();
        result += c;
    }
    return result;
}

} // namespace karvo
