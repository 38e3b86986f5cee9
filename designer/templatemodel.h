#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

namespace karvo {

// Limits of the designer's template page.
// The section list may add an 11th section; a template file yields as many,
// so a saved template reads back whole.
inline constexpr int kMaxSections = 11;
inline constexpr int kMaxBlocks = 120;      // blocks in one section
inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 4;
inline constexpr int kPortraitWidth = 700;
inline constexpr int kLandscapeWidth = 1000;

// The section ID under which a template file keeps its field list; a section
// of that name would be read back as the list.
inline const QString kFieldListId = QStringLiteral("MEZOK");
// Names the template file gives a meaning of its own, which no section or
// block may take (compared ignoring case, like component names).
bool IsReservedTemplateName(const QString& name);

enum class BlockAlignment { Left, Right, Center };
enum class BlockKind { Unknown, Text, DataField, Picture, Line };

// The kind is told by the name's prefix: TXT, MEZO, IMG or LINE.
BlockKind KindOfBlock(const QString& name);

// Windows MulDiv: a * b / c rounded to the nearest, halves away from zero.
int MulDiv(int a, int b, int c);

// A font as the designer keeps it: the height in pixels (negative: the
// character height) is what zooming scales; the point size follows from it
// at 96 pixels an inch.
struct TemplateFont {
    QString name = QStringLiteral("MS Sans Serif");
    int height = -11; // 8 points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    int Size() const;
    void SetSize(int points);
};

struct TemplateBlock {
    QString name;    // kind prefix first
    QString caption; // text, data-field text, picture file, empty for a line
    QString hint;
    bool wordWrap = false;   // the block's ShowHint
    int helpContext = 0;     // a minimum space, carried but without effect
    int left = 0;
    int top = 0;
    int width = 185;
    int height = 41;
    TemplateFont font;
    BlockAlignment alignment = BlockAlignment::Center;
    bool border = false;
    int borderWidth = 0;
    bool selected = false;
    bool wordwrapPanel = false; // read from a file: shown by a TWordwrapPanel
};

struct TemplateSection {
    QString name; // the section's ID
    QString hint; // the ID it was made with
    int minSpace = 0; // the panel's help context: millimetres
    int left = 0;
    int top = 0;
    int width = 185;
    int height = 41;
    bool border = false;
    int borderWidth = 0;
    TemplateFont font;
    std::vector<TemplateBlock> blocks; // the section's block row
};

// The template the designer window holds: sections in page order (the index
// is the section's slot and Tag), each with its block row, the field list,
// the zoom and the orientation. Geometry is in pixels at the current zoom.
class TemplateModel {
public:
    TemplateModel();

    std::vector<TemplateSection> Sections;
    QStringList FieldList;
    int Zoom = 1;
    bool Portrait = true; // "A4 álló" checked, else "A4 fekvő"
    // Component names of the window itself, which no section or block may take.
    QStringList ReservedNames;

    int SectionCount() const { return static_cast<int>(Sections.size()); }
    static QStringList StartingFieldList();

    // Empties sections and blocks; the field list and zoom stay.
    void ClearSections() { Sections.clear(); }

    // Rescales sections and blocks from Zoom to `newZoom` (1 to 4; integer
    // arithmetic, truncated) and restacks from top 2. Left edges of
    // sections are not scaled.
    void SetZoom(int newZoom);
    // Slot 0 at `firstTop`, every further section right below the previous.
    void Restack(int firstTop = 2);
    // Stable: sections with equal tops keep their order.
    void SortSectionsByTop();
    // Every section to left 0 and the page's width, shown at the current
    // zoom so that it is the page's width at zoom 1.
    void SetOrientation(bool portrait);
    // Takes the first block of that name (case-sensitive) out of its row;
    // false when no row holds one.
    bool RemoveBlock(const QString& name);

    // The section list's edits. Each keeps slots and tops stacked as they
    // were and gives false, changing nothing, where the list refuses:
    // deleting the only section, an 11th insertion, a move past an end.
    bool DeleteSection(int slot);
    // A new empty section of width 645 and height 100 in `slot`; a name that
    // is not a free component name throws KarvoError before anything changes.
    bool InsertSection(int slot, const QString& name);
    bool MoveSection(int slot, int toSlot);

    // Component names are identifiers, unique in the window ignoring case
    // and none of the template file's reserved names; the owner of the name
    // being checked does not count against it. Throws KarvoError with the
    // component-name error.
    void CheckComponentName(const QString& name, const void* owner) const;
    // A name the user gives a section: a component name, and none of the
    // names the template reader gives to blocks (TXT_0_0 ...), which would
    // stop the saved template's load at that block.
    void CheckSectionName(const QString& name, const void* owner) const;
    bool IsNameTaken(const QString& name, const void* owner) const;
};

// The one-block clipboard; empty while its name is empty.
class TBlockClipboard {
public:
    bool IsEmpty() const { return m_block.name.isEmpty(); }
    void Clear() { m_block = TemplateBlock(); }
    void Copy(const TemplateBlock& block);
    // The stored content and look; the target keeps its name, position and hint.
    void Paste(TemplateBlock& block) const;

private:
    TemplateBlock m_block;
};

bool IsValidComponentName(const QString& name);

// A text block's caption as its lines show it (the text box, the block on
// screen), and back: every line followed by CR LF.
QString CaptionToLines(const QString& caption);
QString LinesToCaption(const QString& text);

// The font a block or section is shown with.
QFont ToQFont(const TemplateFont& font);
// The template font for a font chosen in a font dialog. When the chosen
// family is what `previous` already resolves to, the requested name stays
// (a template names the font it asked for, not its stand-in).
TemplateFont FromQFont(const QFont& font, const TemplateFont& previous);

} // namespace karvo
