#pragma once

#include "platform/pascaldate.h"

#include <QString>

#include <cstdint>

namespace karvo {

class DataSet;

enum class FieldType { Unknown, String, Integer, Float, Date, Time, DateTime };

// Bytes a field takes in a record buffer. Strings hold UTF-16 code units with
// room for `size` characters outside the basic plane and a terminating zero;
// integers 8 bytes (64 bits); floats, dates and times 8 (a TDateTime).
int FieldDataSize(FieldType type, int size);

// A column of the dataset's result: 1-based position, name, type and size
// (characters for strings).
struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    int fieldNo = 0;
    bool cp1250Only = false; // text kept as code page 1250 bytes
};

// Decimals of currency amounts in the run time's formats (2 at start).
int CurrencyDecimals();
void SetCurrencyDecimals(int decimals);

// One field of a dataset: reads and writes the active record through the
// dataset. Persistent fields are declared in code before opening and bound to
// the result's column of the same name (ignoring case) when it opens; default
// fields are made from the result when a dataset has no persistent fields.
class Field {
public:
    virtual ~Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const QString& FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int FieldNo() const { return m_fieldNo; } // 0 while not bound
    int DataSize() const { return m_dataSize; }
    // A text column that keeps code page 1250 bytes: characters that code
    // page lacks are stored as "?".
    bool Cp1250Only() const { return m_cp1250Only; }
    DataSet& Owner() const { return m_dataSet; }

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // The display mask: string fields show their text through it.
    const QString& EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask) { m_editMask = mask; }

    bool IsNull() const;
    QString AsString() const { return GetAsString(); }
    double AsFloat() const { return GetAsFloat(); }
    std::int64_t AsInteger() const { return GetAsInteger(); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    QString Text() const { return GetText(false); }
    QString DisplayText() const { return GetText(true); }

    // Writing needs the dataset in edit or insert state.
    void SetAsString(const QString& value) { SetAsStringImpl(value); }
    void SetAsFloat(double value) { SetAsFloatImpl(value); }
    void SetAsInteger(std::int64_t value) { SetAsIntegerImpl(value); }
    void SetAsDateTime(TDateTime value) { SetAsDateTimeImpl(value); }
    void SetText(const QString& text) { SetAsStringImpl(text); }
    void Clear() { SetData(nullptr); }

protected:
    Field(DataSet& dataSet, const QString& name, FieldType type, int size);

    // The field's bytes of the active record; false when it has no value.
    bool GetData(void* target) const;
    void SetData(const void* source);

    virtual QString GetAsString() const = 0;
    virtual double GetAsFloat() const;
    virtual std::int64_t GetAsInteger() const;
    virtual TDateTime GetAsDateTime() const;
    virtual QString GetText(bool display) const { (void)display; return GetAsString(); }
    virtual void SetAsStringImpl(const QString& value) = 0;
    virtual void SetAsFloatImpl(double value);
    virtual void SetAsIntegerImpl(std::int64_t value);
    virtual void SetAsDateTimeImpl(TDateTime value);

    [[noreturn]] void RaiseAccessError(const char* typeName) const;

private:
    friend class DataSet;
    DataSet& m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_fieldNo = 0;
    int m_dataSize = 0;
    bool m_cp1250Only = false;
    QString m_displayLabel;
    QString m_editMask;
    bool m_visible = true;
};

class StringField : public Field {
public:
    StringField(DataSet& dataSet, const QString& name, int size);

protected:
    QString GetAsString() const override;
    QString GetText(bool display) const override;
    double GetAsFloat() const override;
    std::int64_t GetAsInteger() const override;
    TDateTime GetAsDateTime() const override;
    void SetAsStringImpl(const QString& value) override;
    void SetAsFloatImpl(double value) override;
    void SetAsIntegerImpl(std::int64_t value) override;
};

class IntegerField : public Field {
public:
    IntegerField(DataSet& dataSet, const QString& name, int size = 0);

protected:
    QString GetAsString() const override;
    double GetAsFloat() const override;
    std::int64_t GetAsInteger() const override;
    void SetAsStringImpl(const QString& value) override;
    void SetAsFloatImpl(double value) override;
    void SetAsIntegerImpl(std::int64_t value) override;
};

class FloatField : public Field {
public:
    FloatField(DataSet& dataSet, const QString& name, int size = 0);
    // Amounts: shown with the currency format, edited with the currency decimals.
    bool Currency() const { return m_currency; }
    void SetCurrency(bool currency) { m_currency = currency; }

protected:
    QString GetAsString() const override;
    QString GetText(bool display) const override;
    double GetAsFloat() const override;
    std::int64_t GetAsInteger() const override;
    void SetAsStringImpl(const QString& value) override;
    void SetAsFloatImpl(double value) override;
    void SetAsIntegerImpl(std::int64_t value) override;

private:
    bool m_currency = false;
};

// Date, time and date-time fields hold a TDateTime; 0 is the empty value and
// a date or date-time shows it as the empty text.
class DateTimeField : public Field {
public:
    DateTimeField(DataSet& dataSet, const QString& name, int size = 0);

protected:
    DateTimeField(DataSet& dataSet, const QString& name, FieldType type);
    QString GetAsString() const override;
    double GetAsFloat() const override;
    TDateTime GetAsDateTime() const override;
    void SetAsStringImpl(const QString& value) override;
    void SetAsFloatImpl(double value) override;
    void SetAsDateTimeImpl(TDateTime value) override;
};

class DateField : public DateTimeField {
public:
    DateField(DataSet& dataSet, const QString& name, int size = 0);
};

class TimeField : public DateTimeField {
public:
    TimeField(DataSet& dataSet, const QString& name, int size = 0);
};

} // namespace karvo
