#pragma once

#include "platform/dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include <functional>

namespace karvo {

// A control's link to one field of a data source. The field is looked up by
// name whenever it is needed, since default fields come and go with opening.
class FieldDataLink : public DataLink {
public:
    void SetFieldName(const QString& name);
    const QString& FieldName() const { return m_fieldName; }
    Field* field() const;
    bool Editing() const;
    // Puts the dataset into edit state when it is not; false when it cannot
    // be edited (closed, read-only, no such field).
    bool Edit();

    std::function<void()> OnDataChange;  // show the field's value again
    std::function<void()> OnUpdateData;  // write pending input to the field
    std::function<void()> OnStateChange; // browse, edit, insert, open, close

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RecordChanged(Field* field) override;
    void StateChanged() override;
    void UpdateData() override;

private:
    QString m_fieldName;
    bool m_enteringEdit = false;
};

enum class CharCase { Normal, Upper, Lower };

// An edit that feeds a string field's column takes the column's width (less
// `reserved` characters the caller puts in front) as its maximum length, so
// the operator meets the limit instead of a text cut unseen on storing. A
// missing field, or one of no known width, leaves the edit as it is. A column
// that keeps code page 1250 bytes also gets WarnAboutLettersOutsideCp1250.
void LimitToField(QLineEdit& edit, const Field* field, int reserved = 0);

// When the operator leaves the edit (or presses Enter) with letters in it
// that code page 1250 lacks ("ô", "õ", "û"), a box names them: they would be
// stored as "?". Installed once per edit.
void WarnAboutLettersOutsideCp1250(QLineEdit& edit);
// The box's text for a text with such letters ("" when it has none).
QString LettersOutsideCp1250Warning(const QString& text);

// The data-aware edit: shows the field through its edit mask (without one it
// takes the column's width as its maximum length), puts the
// dataset into edit state as the user types and writes the field when the
// input is finished or the record is posted. The mask is the system's
// "mask;save-literals;blank": with save-literals 0 the field gets the typed
// characters only. Without a mask it takes the field's width (LimitToField).
class DBEdit : public QLineEdit {
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void SetDataSource(DataSource* source) { m_link.SetDataSource(source); }
    void SetDataField(const QString& name);
    // Empty: the field's own edit mask.
    void SetEditMask(const QString& mask);
    void SetCharCase(CharCase charCase);
    Field* field() const { return m_link.field(); }
    // The text the field gets from what stands in the edit.
    QString StoredText() const;

private:
    QString ActiveMask() const;
    void ShowField();
    void ApplyMask();
    void Typed();
    void WriteField();

    FieldDataLink m_link;
    QString m_editMask;
    QString m_appliedMask;
    CharCase m_charCase = CharCase::Normal;
    bool m_pending = false;
    bool m_showing = false;
};

// The data-aware combo box: the field's text is the chosen or typed item. In
// a list-only box a value that is no item shows no selection.
class DBComboBox : public QComboBox {
public:
    explicit DBComboBox(QWidget* parent = nullptr);

    void SetDataSource(DataSource* source) { m_link.SetDataSource(source); }
    void SetDataField(const QString& name);
    void SetItems(const QStringList& items);
    // Typing allowed (true) or a choice from the list only (false, the default).
    void SetTypingAllowed(bool allowed);
    Field* field() const { return m_link.field(); }

private:
    void ShowField();
    void Chosen();
    void WriteField();

    FieldDataLink m_link;
    bool m_pending = false;
    bool m_showing = false;
};

// The data-aware check box: checked when the field's text is one of the
// ";"-separated checked values (ignoring case), unchecked for one of the
// unchecked values, greyed otherwise; a click writes the first value of the
// list it chooses.
class DBCheckBox : public QCheckBox {
public:
    explicit DBCheckBox(QWidget* parent = nullptr);

    void SetDataSource(DataSource* source) { m_link.SetDataSource(source); }
    void SetDataField(const QString& name);
    void SetValueChecked(const QString& values);
    void SetValueUnchecked(const QString& values);
    Field* field() const { return m_link.field(); }

protected:
    void nextCheckState() override;

private:
    void ShowField();

    FieldDataLink m_link;
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    bool m_showing = false;
};

} // namespace karvo
