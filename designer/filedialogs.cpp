#include "designer/filedialogs.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QFontDatabase>
#include <QLineEdit>

#include <cmath>

namespace karvo {

namespace {

// The font as the dialog can show it: the dialog lists installed families
// only, so a template's family name is replaced by the family it resolves to
// (through the font substitutions), and a pixel size by its points.
QFont DialogFont(const QFont& font)
{
    QFont shown = font;
    shown.setFamilies({});
    shown.setFamily(QFontInfo(font).family());
    if (font.pointSize() <= 0 && font.pixelSize() > 0)
        shown.setPointSize(static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0)));
    // The dialog picks its style by name and takes the first style it has
    // when the name is not one of them ("Normal" against "Regular"). An
    // oblique style slants like an italic one (QFont::italic() says so), so
    // "Bold Oblique" is no upright bold.
    const QString family = shown.family();
    for (const QString& style : QFontDatabase::styles(family)) {
        const bool slanted = QFontDatabase::font(family, style, 10).style() != QFont::StyleNormal;
        if (QFontDatabase::bold(family, style) == font.bold() && slanted == font.italic()) {
            shown.setStyleName(style);
            break;
        }
    }
    return shown;
}

bool SameChoice(const QFont& a, const QFont& b)
{
    return a.family() == b.family() && a.pointSize() == b.pointSize() && a.bold() == b.bold()
        && a.italic() == b.italic() && a.underline() == b.underline() && a.strikeOut() == b.strikeOut();
}

// The family box shows the name the template asks for while the list stands
// on the family that is drawn for it.
void ShowRequestedFamily(QFontDialog& dialog, const QString& shownFamily, const QString& requested)
{
    if (requested.isEmpty() || requested == shownFamily)
        return;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (edit->isReadOnly() && edit->text() == shownFamily) {
            edit->setText(requested);
            return;
        }
    }
}

} // namespace

QString RunFileDialog(const FileDialogRequest& request)
{
    QString chosen;
    return ChooseFileName(request, chosen) ? chosen : QString();
}

bool RunFontDialog(QFont& font, QWidget* parent)
{
    const QFont shown = DialogFont(font);
    QFontDialog dialog(parent);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(shown);
    ShowRequestedFamily(dialog, shown.family(), font.family());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    // Confirmed as it opened: the font stays exactly as it was.
    if (!SameChoice(chosen, shown))
        font = chosen;
    return true;
}

} // namespace karvo
