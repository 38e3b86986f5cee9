/*
 * Translates a form from a text file named after it and fills that file as it goes: a text found
 * under its key goes onto the control, and a missing one is copied from the control into the file.
 * TranslateForm handles the window title, then TranslateChildren and TranslateControl call each
 * other down the control tree. The rules set g_learned when they add a key, and TranslateForm
 * saves the file only then. Keys are built from object names, so controls sharing a name within a
 * form also share an entry.
 */
#include "foundation/tobbnyelv.h"

#include "foundation/bigini.h"
#include "foundation/formprepsettings.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/formprops.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QAbstractSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace karvo {

namespace {

const QString kSection = QStringLiteral("Translation");
// The default handed to ReadString to detect an absent key; a stored text of exactly "@" therefore
// counts as absent too.
const QString kMissing = QStringLiteral("@");

bool g_learned = false;

// The file of one form being translated, with the three rules.
class FormTexts {
public:
    explicit FormTexts(const QString& fileName) : m_ini(fileName) {}

    template <class Get, class Set>
    void TextRule(const QString& key, Get get, Set set)
    {
        const QString value = m_ini.ReadString(kSection, key, kMissing);
        // Anything but the marker is a translation, an empty string included, which blanks the
        // text. `get` is called only when the key is absent.
        if (value != kMissing) {
            set(value);
        } else {
            m_ini.WriteString(kSection, key, get());
            g_learned = true;
        }
    }

    template <class Get, class Set>
    void ItemsRule(const QString& key, Get get, Set set)
    {
        const QString value = m_ini.ReadString(kSection, key, kMissing);
        if (value != kMissing) {
            // Every part ends with ";"; text after the last one is ignored.
            QStringList items = value.split(u';');
            // "A;B;" splits into "A", "B" and an empty part, which goes; "A;B" yields only "A". An
            // empty value splits into one empty part and so gives an empty list.
            items.removeLast();
            set(items);
        } else {
            QString joined;
            for (const QString& item : get())
                joined += item + u';';
            m_ini.WriteString(kSection, key, joined.left(TBigIniFile::kMaxShortString));
            g_learned = true;
        }
    }

    void Update() { m_ini.UpdateFile(); }

private:
    TBigIniFile m_ini;
};

QList<QRadioButton*> RadioButtons(QWidget* group)
{
    QList<QRadioButton*> buttons;
    for (QWidget* child : OwnControls(group))
        if (auto* radio = qobject_cast<QRadioButton*>(child))
            buttons << radio;
    return buttons;
}

QStringList RadioItems(QWidget* group)
{
    QStringList items;
    for (QRadioButton* radio : RadioButtons(group))
        items << radio->text();
    return items;
}

// A radio group builds its buttons from its items: one button per item, in
// the place and size of the buttons it had.
void SetRadioItems(QWidget* group, const QStringList& items)
{
    QList<QRadioButton*> buttons = RadioButtons(group);
    // Surplus buttons go from the end, so the remaining ones keep their positions and object
    // names.
    while (buttons.size() > items.size())
        delete buttons.takeLast();
    QRect step(8, 16, qMax(group->width() - 16, 20), 20);
    if (!buttons.isEmpty())
        step = buttons.last()->geometry();
    // The pitch is the distance between the first two buttons. With buttons at y = 20 and 44 it is
    // 24, so a third lands at 68 and a fourth at 92. A single button gives its height instead.
    const int pitch = buttons.size() >= 2 ? buttons[1]->y() - buttons[0]->y() : step.height();
    const qsizetype existing = buttons.size();
    for (qsizetype i = existing; i < items.size(); ++i) {
        auto* radio = new QRadioButton(group);
        radio->setObjectName(group->objectName() + QString::number(i));
        radio->setGeometry(step.translated(0, pitch * int(i - existing + 1)));
        // A child added to a group already on screen stays hidden until it is shown.
        radio->show();
        buttons << radio;
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        buttons[i]->setText(items[i]);
}

void CaptionRule(FormTexts& texts, const QString& key, QWidget* control)
{
    // Labels and buttons keep their caption in text(), group boxes in title(); a control of
    // another class is left alone.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        texts.TextRule(key, [&] { return label->text(); }, [&](const QString& v) { label->setText(v); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        texts.TextRule(key, [&] { return button->text(); }, [&](const QString& v) { button->setText(v); });
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        texts.TextRule(key, [&] { return group->title(); }, [&](const QString& v) { group->setTitle(v); });
    }
}

void HintRule(FormTexts& texts, const QString& key, QWidget* control)
{
    texts.TextRule(key, [&] { return control->toolTip(); },
                   [&](const QString& v) { control->setToolTip(v); });
}

void TranslateControl(FormTexts& texts, QWidget* control);

void TranslateChildren(FormTexts& texts, QWidget* parent)
{
    // Pages are reached by index because the direct children of a QTabWidget are its internal
    // stack and tab bar.
    if (auto* pages = qobject_cast<QTabWidget*>(parent)) {
        for (int i = 0; i < pages->count(); ++i)
            TranslateControl(texts, pages->widget(i));
        return;
    }
    for (QWidget* child : OwnControls(parent))
        TranslateControl(texts, child);
}

void TranslateControl(FormTexts& texts, QWidget* control)
{
    const QString name = control->objectName();
    const QString caption = name + QStringLiteral(".caption");
    const QString hint = name + QStringLiteral(".hint");
    const QString items = name + QStringLiteral(".items");
    const ControlKind kind = KindOf(control);
    // The class is checked as well as the kind, since the caption rule reaches a group's title
    // only through QGroupBox.
    const bool radioGroup = kind == ControlKind::RadioGroup && qobject_cast<QGroupBox*>(control);

    // The order of the tests matters. A QToolButton is also a QAbstractButton, so the tool bar
    // case must come before the general button case, and a radio group must come before the plain
    // QGroupBox case or its items would be missed.
    if (qobject_cast<QLabel*>(control)) {
        if (kind != ControlKind::Image)
            CaptionRule(texts, caption, control);
    } else if (auto* tool = qobject_cast<QToolButton*>(control);
               tool && qobject_cast<QToolBar*>(control->parentWidget())) {
        HintRule(texts, hint, control); // a tool bar's button has a hint only
    } else if (radioGroup) {
        CaptionRule(texts, caption, control);
        HintRule(texts, hint, control);
        texts.ItemsRule(items, [&] { return RadioItems(control); },
                        [&](const QStringList& v) { SetRadioItems(control, v); });
    } else if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QGroupBox*>(control)) {
        CaptionRule(texts, caption, control);
        HintRule(texts, hint, control);
    } else if (IsPanel(control) && kind != ControlKind::Bevel) {
        HintRule(texts, hint, control);
    } else if (kind == ControlKind::UpDown || qobject_cast<QAbstractSpinBox*>(control)) {
        HintRule(texts, hint, control);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        HintRule(texts, hint, control);
        texts.ItemsRule(
            items,
            [&] {
                QStringList list;
                for (int i = 0; i < combo->count(); ++i)
                    list << combo->itemText(i);
                return list;
            },
            [&](const QStringList& v) {
                // Replacing the items drops the current choice and any item data, so a choice made
                // before translation is lost.
                combo->clear();
                combo->addItems(v);
            });
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        HintRule(texts, hint, control);
        texts.ItemsRule(
            items,
            [&] {
                QStringList values;
                for (int i = 0; i < list->count(); ++i)
                    values << list->item(i)->text();
                return values;
            },
            [&](const QStringList& v) {
                // As with the combo box, the old items are deleted, and pointers to them become
                // invalid.
                list->clear();
                list->addItems(v);
            });
    }
    // The radio buttons of a radio group come from its items; only the
    // designer's variant descends into them as well.
    if (!radioGroup || IsDesigner())
        TranslateChildren(texts, control);
}

} // namespace

bool TranslationLearned() { return g_learned; }

void TranslateForm(QWidget* form)
{
    const FormPrepSettings& settings = CurrentFormPrepSettings();
    if (!settings.translate)
        return;
    // Reset for each form, so TranslationLearned reports on the last form translated; with
    // translation switched off the earlier answer stays.
    g_learned = false;
    const QString formName = form->objectName();
    QString fileName = formName + QStringLiteral(".lng");
    if (!settings.languageFolder.isEmpty()) {
        QString folder = settings.languageFolder;
        // One trailing separator of either kind is cut, because a "/" is added when the file name
        // is joined on. Without a language folder the bare file name is used.
        if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
            folder.chop(1);
        folder = ResolvePath(folder);
        if (!QDir(folder).exists() && !QDir().mkpath(folder))
            throw InOutError(5, QStringLiteral("A mappa nem hozható létre: %1").arg(folder));
        fileName = folder + u'/' + fileName;
    }
    FormTexts texts(fileName);
    // The title has its own rule because the walk below starts at the form's children and does not
    // visit the form itself.
    texts.TextRule(formName + QStringLiteral(".caption"), [&] { return form->windowTitle(); },
                   [&](const QString& v) { form->setWindowTitle(v); });
    TranslateChildren(texts, form);
    if (g_learned)
        texts.Update();
}

} // namespace karvo
