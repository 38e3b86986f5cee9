/*
 * Binds Qt's edit, combo box and check box to a dataset field through a FieldDataLink whose
 * callbacks the control fills in. Dataset events lead to ShowField, which displays the field again
 * and, in edit and combo box, drops unsaved input. Input travels the other way: the link must
 * first get the dataset into edit state, then the text is marked pending and WriteField stores it;
 * the check box writes straight away. Two flags stop echoes: m_enteringEdit in the link while edit
 * state begins, and m_showing while an edit or combo box is itself causing the change.
 */
#include "platform/dbcontrols.h"

#include "platform/codec1250.h"
#include "platform/dialogs.h"
#include "platform/editmask.h"
#include "platform/guard.h"

#include <QStringList>
#include <QValidator>

#include <algorithm>
#include <vector>

namespace karvo {
namespace {

// Strips spaces from the end but leaves leading ones and other white space: "  a  " becomes "  a".
QString TrimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

// Rejects nothing: QLineEdit hands its text over by reference, so rewriting it here changes the
// case of typed and pasted letters before they are shown.
class CaseValidator : public QValidator {
public:
    CaseValidator(CharCase charCase, QObject* parent) : QValidator(parent), m_case(charCase) {}
    State validate(QString& input, int&) const override
    {
        input = m_case == CharCase::Upper ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    CharCase m_case;
};

// Entries are compared whole and untrimmed: with "Y;Yes", "yes" matches but "Ye" does not. An
// empty list splits into one empty entry and therefore matches an empty value.
bool MatchesOneOf(const QString& value, const QString& list)
{
    for (const QString& entry : list.split(u';'))
        if (entry.compare(value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first entry is the one a click stores: "Y;Yes" gives "Y", and a list without a semicolon is
// returned whole.
QString FirstOf(const QString& list)
{
    return list.section(u';', 0, 0);
}

} // namespace

// ---- FieldDataLink ----

void FieldDataLink::SetFieldName(const QString& name)
{
    m_fieldName = name;
    ActiveChanged();
}

// Null for a closed dataset, an unset name or an unknown field, so callers test the result and do
// not keep it across a close.
Field* FieldDataLink::field() const
{
    DataSet* set = dataSet();
    return set && set->Active() && !m_fieldName.isEmpty() ? set->FindField(m_fieldName) : nullptr;
}

bool FieldDataLink::Editing() const
{
    const DataSet* set = dataSet();
    return set && (set->State() == DataSetState::Edit || set->State() == DataSetState::Insert);
}

bool FieldDataLink::Edit()
{
    // The field is checked before the state, so a missing field gives false even while the dataset
    // is already being edited.
    DataSet* set = dataSet();
    if (!set || !field())
        return false;
    if (Editing())
        return true;
    if (!set->CanModify())
        return false;
    // Entering edit state re-reads the record; what the user just typed or
    // chose must not be replaced by the stored value.
    m_enteringEdit = true;
    // The destructor clears the flag even if Edit() throws; left set, it would keep the control
    // from showing later records.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_enteringEdit};
    set->Edit();
    return Editing();
}

// State goes first, so a DBEdit has settled whether it is read-only before the value appears. This
// ignores m_enteringEdit, because opening, closing or a new field name must always be shown.
void FieldDataLink::ActiveChanged()
{
    if (OnStateChange)
        OnStateChange();
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::DataSetChanged()
{
    if (OnDataChange && !m_enteringEdit)
        OnDataChange();
}

// A null field stands for the whole record; otherwise a change to some other field is ignored.
void FieldDataLink::RecordChanged(Field* changed)
{
    if (OnDataChange && !m_enteringEdit && (!changed || changed == field()))
        OnDataChange();
}

void FieldDataLink::StateChanged()
{
    if (OnStateChange)
        OnStateChange();
}

void FieldDataLink::UpdateData()
{
    if (OnUpdateData)
        OnUpdateData();
}

void LimitToField(QLineEdit& edit, const Field* field, int reserved)
{
    if (!field || field->DataType() != FieldType::String || field->Size() <= 0)
        return;
    // A column of 30 with 3 reserved allows 27 characters; reserving more than the size gives 0,
    // which lets nothing be typed.
    edit.setMaxLength(std::max(0, field->Size() - reserved));
    if (field->Cp1250Only())
        WarnAboutLettersOutsideCp1250(edit);
}

QString LettersOutsideCp1250Warning(const QString& text)
{
    const QString outside = CharactersOutsideCp1250(text);
    if (outside.isEmpty())
        return {};
    QStringList letters;
    // Going through code points keeps a character made of two UTF-16 units together as one listed
    // letter.
    for (const char32_t codePoint : outside.toUcs4())
        letters << QString::fromUcs4(&codePoint, 1);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the operator's own
    // text is left alone.
    return QStringLiteral("A(z) „%1” szövegben a következő betűket a cég adatbázisa nem tudja tárolni: %2. "
                          "Tároláskor „?” kerül a helyükre, ezért javítsa ki őket (például ő, ű)!")
        .arg(text, letters.join(QStringLiteral(", ")));
}

void WarnAboutLettersOutsideCp1250(QLineEdit& edit)
{
    // DBEdit calls LimitToField every time it shows an unmasked field; without this mark each call
    // would add another connection and another box.
    static const char* const kWatched = "karvoCp1250Watched";
    if (edit.property(kWatched).toBool())
        return;
    edit.setProperty(kWatched, true);
    QLineEdit* watched = &edit;
    QObject::connect(&edit, &QLineEdit::editingFinished, &edit, Guarded([watched] {
        const QString warning = LettersOutsideCp1250Warning(watched->text());
        if (!warning.isEmpty())
            ShowMessageBox({QStringLiteral("FIGYELEM!"), warning, DialogIcon::Warning, OkButton, OkButton});
    }));
}

// ---- DBEdit ----

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    m_link.OnDataChange = [this] { ShowField(); };
    m_link.OnUpdateData = [this] { WriteField(); };
    m_link.OnStateChange = [this] {
        DataSet* set = m_link.dataSet();
        setReadOnly(!m_link.field() || !set || !set->CanModify());
    };
    // textEdited fires for the user's changes and not for setText, so showing a record does not
    // count as typing.
    connect(this, &QLineEdit::textEdited, this, Guarded([this] { Typed(); }));
    connect(this, &QLineEdit::editingFinished, this, Guarded([this] { WriteField(); }));
    setReadOnly(true);
}

void DBEdit::SetDataField(const QString& name)
{
    m_link.SetFieldName(name);
}

void DBEdit::SetEditMask(const QString& mask)
{
    m_editMask = mask;
    ShowField();
}

void DBEdit::SetCharCase(CharCase charCase)
{
    m_charCase = charCase;
    setValidator(charCase == CharCase::Normal ? nullptr : new CaseValidator(charCase, this));
    ShowField();
}

// The mask set on the control wins over the field's own; empty means that neither exists.
QString DBEdit::ActiveMask() const
{
    if (!m_editMask.isEmpty())
        return m_editMask;
    const Field* f = m_link.field();
    return f ? f->EditMask() : QString();
}

void DBEdit::ApplyMask()
{
    if (ActiveMask().isEmpty())
        LimitToField(*this, m_link.field());
    const QString mask = ActiveMask();
    if (mask == m_appliedMask)
        return;
    // Remembering the raw mask avoids setting the same input mask for every record. Qt ties the
    // maximum length to the input mask, which is why ShowField applies the column's limit again
    // after this.
    m_appliedMask = mask;
    setInputMask(mask.isEmpty() ? QString() : ParseEditMask(mask).qtInputMask);
}

// Replaces whatever stands in the edit, pending input included. While WriteField stores a value,
// m_showing makes this return at once, so the field's notification does not reformat the text
// under the cursor.
void DBEdit::ShowField()
{
    if (m_showing)
        return;
    m_showing = true;
    ApplyMask();
    const Field* f = m_link.field();
    if (m_appliedMask.isEmpty())
        LimitToField(*this, f);
    QString text = f ? f->Text() : QString();
    // A forced case shows in the stored values as well as in what is typed.
    if (m_charCase == CharCase::Upper)
        text = text.toUpper();
    else if (m_charCase == CharCase::Lower)
        text = text.toLower();
    if (!m_appliedMask.isEmpty()) {
        const EditMask layout = ParseEditMask(m_appliedMask);
        text = FormatMaskText(m_appliedMask, text);
        // Empty places hold the mask's blank, so Qt keeps every character where it stands.
        for (qsizetype i = 0; i < text.size() && i < qsizetype(layout.positions.size()); ++i)
            if (!layout.positions[size_t(i)].literal && text.at(i) == u' ')
                text[i] = layout.blank;
    }
    setText(text);
    setModified(false);
    m_pending = false;
    m_showing = false;
}

// Walks the shown text and the mask's positions side by side. With blank "_" and a literal "-",
// "12-3_" is stored as "12-3", or as "123" when literals are not saved. Gaps inside remain as
// spaces, and a mask with nothing typed gives an empty text rather than its bare literals.
QString DBEdit::StoredText() const
{
    if (m_appliedMask.isEmpty())
        return text();
    const EditMask layout = ParseEditMask(m_appliedMask);
    // text() would leave out the blanks and shift later characters away from their mask positions;
    // displayText() keeps them in place.
    const QString shown = displayText();
    QString stored;
    bool anyTyped = false;
    for (qsizetype i = 0; i < shown.size() && i < qsizetype(layout.positions.size()); ++i) {
        const bool literal = layout.positions[size_t(i)].literal;
        QChar c = shown.at(i);
        if (!literal && c == layout.blank)
            c = u' ';
        if (!literal && c != u' ')
            anyTyped = true;
        if (!literal || layout.saveLiterals)
            stored += c;
    }
    return anyTyped ? TrimRight(stored) : QString();
}

void DBEdit::Typed()
{
    if (m_showing)
        return;
    if (!m_link.Edit()) {
        ShowField(); // the record cannot be changed now
        return;
    }
    m_pending = true;
}

// Does nothing unless the user typed something and the dataset is still in edit or insert state,
// so leaving an untouched edit does not modify the record.
void DBEdit::WriteField()
{
    if (!m_pending || !m_link.Editing())
        return;
    Field* f = m_link.field();
    if (!f)
        return;
    m_pending = false;
    const QString value = StoredText();
    m_showing = true; // the field tells us of the change; what is typed stays as it is
    // Releases m_showing even when SetAsString throws; otherwise the edit would stop following the
    // dataset.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_showing};
    f->SetAsString(value);
}

// ---- DBComboBox ----

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent)
{
    m_link.OnDataChange = [this] { ShowField(); };
    m_link.OnUpdateData = [this] { WriteField(); };
    connect(this, &QComboBox::activated, this, Guarded([this] { Chosen(); }));
}

void DBComboBox::SetDataField(const QString& name)
{
    m_link.SetFieldName(name);
}

void DBComboBox::SetItems(const QStringList& items)
{
    // Refilling the list moves the current index; the field's value is selected again once all
    // items are there.
    m_showing = true;
    clear();
    addItems(items);
    m_showing = false;
    ShowField();
}

void DBComboBox::SetTypingAllowed(bool allowed)
{
    // The line edit exists only while the box is editable, so this must come before the connect;
    // turning typing off deletes it along with its connection.
    setEditable(allowed);
    if (allowed)
        connect(lineEdit(), &QLineEdit::textEdited, this, Guarded([this] {
                    if (m_showing)
                        return;
                    // Typing merely marks the text as pending. It reaches the field when an item
                    // is activated or the dataset asks for unsaved input.
                    if (m_link.Edit())
                        m_pending = true;
                    else
                        ShowField();
                }));
    ShowField();
}

void DBComboBox::ShowField()
{
    if (m_showing)
        return;
    m_showing = true;
    const Field* f = m_link.field();
    const QString value = f ? f->Text() : QString();
    // A value missing from the list, or differing in case, gives index -1. Changing the index also
    // changes an editable box's text, so setEditText has to follow it.
    setCurrentIndex(findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (isEditable())
        setEditText(value);
    m_pending = false;
    m_showing = false;
}

// A choice is stored at once, unlike typed text. If the dataset refuses the edit, the box goes
// back to the field's value.
void DBComboBox::Chosen()
{
    if (m_showing)
        return;
    if (!m_link.Edit()) {
        ShowField();
        return;
    }
    m_pending = true;
    WriteField();
}

void DBComboBox::WriteField()
{
    if (!m_pending || !m_link.Editing())
        return;
    Field* f = m_link.field();
    if (!f)
        return;
    m_pending = false;
    const QString value = isEditable() ? currentText() : (currentIndex() >= 0 ? itemText(currentIndex()) : QString());
    m_showing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_showing};
    f->SetAsString(value);
}

// ---- DBCheckBox ----

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setTristate(true); // greyed for a value that is neither
    m_link.OnDataChange = [this] { ShowField(); };
}

void DBCheckBox::SetDataField(const QString& name)
{
    m_link.SetFieldName(name);
}

void DBCheckBox::SetValueChecked(const QString& values)
{
    m_valueChecked = values;
    ShowField();
}

void DBCheckBox::SetValueUnchecked(const QString& values)
{
    m_valueUnchecked = values;
    ShowField();
}

// Without a field the box is unchecked, not greyed. The checked list is tried first, so a value
// found in both lists shows as checked.
void DBCheckBox::ShowField()
{
    if (m_showing)
        return;
    const Field* f = m_link.field();
    Qt::CheckState state = Qt::Unchecked;
    if (f) {
        const QString value = f->Text();
        state = MatchesOneOf(value, m_valueChecked)     ? Qt::Checked
              : MatchesOneOf(value, m_valueUnchecked) ? Qt::Unchecked
                                                        : Qt::PartiallyChecked;
    }
    setCheckState(state);
}

// Replaces Qt's own cycle through three states: checked leads to unchecked, while unchecked and
// greyed both lead to checked. The box is then set from the field, so a refused or failed edit
// leaves it showing the stored value.
void DBCheckBox::nextCheckState()
{
    RunGuarded([this] {
        if (!m_link.Edit())
            return;
        const bool check = checkState() != Qt::Checked;
        m_link.field()->SetAsString(FirstOf(check ? m_valueChecked : m_valueUnchecked));
    });
    ShowField();
}

} // namespace karvo
