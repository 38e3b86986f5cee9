#include "designer/templatemodel.h"

#include "platform/errors.h"

#include <QFontInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace karvo {

namespace {

constexpr int kPixelsPerInch = 96;

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Multiplies before dividing, so only the final result is truncated: 41 from zoom 3 to 2 gives 2 *
// 41 / 3 = 27. oldZoom must not be 0.
int Rescale(int value, int newZoom, int oldZoom)
{
    return newZoom * value / oldZoom; // truncated toward zero
}

} // namespace

BlockKind KindOfBlock(const QString& name)
{
    if (name.startsWith(u"TXT"))
        return BlockKind::Text;
    if (name.startsWith(u"MEZO"))
        return BlockKind::DataField;
    if (name.startsWith(u"IMG"))
        return BlockKind::Picture;
    if (name.startsWith(u"LINE"))
        return BlockKind::Line;
    return BlockKind::Unknown;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    // Adding half the divisor before the truncating division rounds to the nearest: 8 points
    // become (8 * 96 + 36) / 72 = 11 pixels. Working on magnitudes makes negative values round the
    // same way.
    const long long magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

int TemplateFont::Size() const
{
    return -MulDiv(height, 72, kPixelsPerInch);
}

void TemplateFont::SetSize(int points)
{
    height = -MulDiv(points, kPixelsPerInch, 72);
}

bool IsValidComponentName(const QString& name)
{
    // The empty test comes first because name[0] needs a character. Only ASCII letters count, so
    // accented ones are refused.
    if (name.isEmpty() || !(IsAsciiLetter(name[0]) || name[0] == u'_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

QString CaptionToLines(const QString& caption)
{
    QString text = caption;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QString LinesToCaption(const QString& text)
{
    QString caption;
    for (const QString& line : text.split(u'\n'))
        caption += line + QStringLiteral("\r\n");
    return caption;
}

bool IsReservedTemplateName(const QString& name)
{
    return name.compare(kFieldListId, Qt::CaseInsensitive) == 0;
}

TemplateModel::TemplateModel() : FieldList(StartingFieldList()) {}

QStringList TemplateModel::StartingFieldList()
{
    return {QStringLiteral("[M1]"), QStringLiteral("[M2]"), QStringLiteral("[M3]")};
}

void TemplateModel::SetZoom(int newZoom)
{
    newZoom = std::clamp(newZoom, kMinZoom, kMaxZoom);
    for (TemplateSection& section : Sections) {
        section.height = Rescale(section.height, newZoom, Zoom);
        section.width = Rescale(section.width, newZoom, Zoom);
        for (TemplateBlock& block : section.blocks) {
            block.height = Rescale(block.height, newZoom, Zoom);
            block.width = Rescale(block.width, newZoom, Zoom);
            block.top = Rescale(block.top, newZoom, Zoom);
            block.left = Rescale(block.left, newZoom, Zoom);
            block.font.height = Rescale(block.font.height, newZoom, Zoom);
        }
    }
    // Section tops are not rescaled above; they follow from the new heights.
    Restack();
    // Zoom is the divisor in the Rescale calls above, so it changes last.
    Zoom = newZoom;
}

void TemplateModel::Restack(int firstTop)
{
    int top = firstTop;
    for (TemplateSection& section : Sections) {
        section.top = top;
        top += section.height;
    }
}

void TemplateModel::SortSectionsByTop()
{
    std::stable_sort(Sections.begin(), Sections.end(),
                     [](const TemplateSection& a, const TemplateSection& b) { return a.top < b.top; });
}

void TemplateModel::SetOrientation(bool portrait)
{
    Portrait = portrait;
    for (TemplateSection& section : Sections) {
        section.left = 0;
        section.width = (portrait ? kPortraitWidth : kLandscapeWidth) * Zoom;
    }
}

bool TemplateModel::RemoveBlock(const QString& name)
{
    for (TemplateSection& section : Sections) {
        auto found = std::find_if(section.blocks.begin(), section.blocks.end(),
                                  [&](const TemplateBlock& b) { return b.name == name; });
        if (found != section.blocks.end()) {
            // The erase shifts the rest of the row and invalidates its iterators, so the search
            // stops here.
            section.blocks.erase(found);
            return true;
        }
    }
    return false;
}

bool TemplateModel::DeleteSection(int slot)
{
    if (SectionCount() < 2 || slot < 0 || slot >= SectionCount())
        return false;
    // Read before the erase, as the sections below move up by it: with heights 100, 60 and 40 from
    // top 2, deleting slot 1 takes the last top from 162 to 102.
    const int height = Sections[slot].height;
    for (int later = slot + 1; later < SectionCount(); ++later)
        Sections[later].top -= height;
    Sections.erase(Sections.begin() + slot);
    return true;
}

bool TemplateModel::InsertSection(int slot, const QString& name)
{
    if (slot < 0 || slot > SectionCount() || SectionCount() >= kMaxSections)
        return false;
    CheckSectionName(name, nullptr);
    if (name.isEmpty())
        return false;
    constexpr int kNewHeight = 100;
    TemplateSection section;
    section.name = name;
    section.hint = name;
    section.width = 645;
    section.height = kNewHeight;
    if (slot < SectionCount()) {
        section.top = Sections[slot].top;
        section.left = Sections[slot].left;
    } else if (!Sections.empty()) {
        section.top = Sections.back().top + Sections.back().height;
        section.left = Sections.back().left;
    } else {
        section.top = 2;
        section.left = 0;
    }
    for (int later = slot; later < SectionCount(); ++later)
        Sections[later].top += kNewHeight;
    Sections.insert(Sections.begin() + slot, std::move(section));
    return true;
}

bool TemplateModel::MoveSection(int slot, int toSlot)
{
    if (slot < 0 || slot >= SectionCount() || toSlot < 0 || toSlot >= SectionCount() || slot == toSlot)
        return false;
    const int upper = std::min(slot, toSlot);
    const int lower = std::max(slot, toSlot);
    // Neighbours of heights 100 and 60 from top 2 end as 60 at 2 and 100 at 62; their sum is
    // unchanged, so the sections below stay put.
    const int top = Sections[upper].top;
    std::swap(Sections[upper], Sections[lower]);
    Sections[upper].top = top;
    Sections[lower].top = top + Sections[upper].height;
    return true;
}

// The owner is recognised by address, so it must point to the element inside Sections or its row,
// not to a copy. ReservedNames grant no such exemption.
bool TemplateModel::IsNameTaken(const QString& name, const void* owner) const
{
    const auto same = [&](const QString& other) {
        return !other.isEmpty() && other.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (std::any_of(ReservedNames.begin(), ReservedNames.end(), same))
        return true;
    for (const TemplateSection& section : Sections) {
        if (&section != owner && same(section.name))
            return true;
        for (const TemplateBlock& block : section.blocks) {
            if (&block != owner && same(block.name))
                return true;
        }
    }
    return false;
}

void TemplateModel::CheckComponentName(const QString& name, const void* owner) const
{
    if (name.isEmpty())
        return;
    if (!IsValidComponentName(name))
        throw KarvoError(QStringLiteral("'%1' nem érvényes komponensnév").arg(name));
    if (IsNameTaken(name, owner) || IsReservedTemplateName(name))
        throw KarvoError(QStringLiteral("Már létezik '%1' nevű komponens").arg(name));
}

void TemplateModel::CheckSectionName(const QString& name, const void* owner) const
{
    CheckComponentName(name, owner);
    static const QRegularExpression readBlockName(QStringLiteral("^(TXT|MEZO|IMG|LINE)_[0-9]+_[0-9]+$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (readBlockName.match(name).hasMatch())
        throw KarvoError(QStringLiteral("A(z) '%1' név blokkok neve, fejezet nem kaphatja meg").arg(name));
}

void TBlockClipboard::Copy(const TemplateBlock& block)
{
    // Paste never writes the name back, but IsEmpty reads it: copying a nameless block leaves the
    // clipboard empty.
    m_block.name = block.name;
    m_block.caption = block.caption;
    m_block.height = block.height;
    m_block.width = block.width;
    m_block.font = block.font;
    m_block.border = block.border;
    m_block.borderWidth = block.borderWidth;
    m_block.alignment = block.alignment;
    m_block.helpContext = block.helpContext;
}

void TBlockClipboard::Paste(TemplateBlock& block) const
{
    block.caption = m_block.caption;
    block.height = m_block.height;
    block.width = m_block.width;
    block.font = m_block.font;
    block.border = m_block.border;
    block.borderWidth = m_block.borderWidth;
    block.alignment = m_block.alignment;
    block.helpContext = m_block.helpContext;
}

QFont ToQFont(const TemplateFont& font)
{
    QFont result(font.name);
    // Qt needs a positive pixel size, so the sign is dropped; a height of 0 leaves Qt's default
    // size.
    if (font.height != 0)
        result.setPixelSize(std::abs(font.height));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

TemplateFont FromQFont(const QFont& font, const TemplateFont& previous)
{
    // An unchanged choice returns previous whole, so its height is not rounded through points.
    if (font == ToQFont(previous))
        return previous;
    TemplateFont result;
    const QString resolvedPrevious = QFontInfo(ToQFont(previous)).family();
    result.name = font.family().compare(resolvedPrevious, Qt::CaseInsensitive) == 0 ? previous.name : font.family();
    // pointSize() is -1 for a font sized in pixels, so the pixel size is tried next and the old
    // height is the last resort.
    if (font.pointSize() > 0)
        result.SetSize(font.pointSize());
    else if (font.pixelSize() > 0)
        result.height = -font.pixelSize();
    else
        result.height = previous.height;
    result.bold = font.bold();
    result.italic = font.italic();
    result.underline = font.underline();
    result.strikeOut = font.strikeOut();
    return result;
}

} // namespace karvo
