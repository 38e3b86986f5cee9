#pragma once

#include "platform/errors.h"
#include "platform/fields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace karvo {

class DataSet;
class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class GetMode { Current, Next, Prior };
enum class GetResult { Ok, Bof, Eof, Error };
enum class BookmarkFlag : char { Current = 0, Bof = 1, Eof = 2, Inserted = 3 };
// What an error handler of Edit or Delete asks for: raise the error, stop
// quietly, or try again.
enum class DataAction { Fail, Abort, Retry };

using Bookmark = QByteArray;
using DataSetEvent = std::function<void(DataSet&)>;
using DataSetErrorEvent = std::function<void(DataSet&, const KarvoError&, DataAction&)>;

// What a dataset tells its data sources and their links.
enum class DataEventKind {
    ActiveChange,   // opened or closed
    DataSetChange,  // moved, re-read, posted, cancelled
    RecordChange,   // the active record changed (edit started, a field set)
    StateChange,    // browse, edit, insert
    UpdateData,     // before a post: links write their pending input
};

// A data-aware control's connection to a data source.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void SetDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    DataSet* dataSet() const;
    bool Active() const;

protected:
    friend class DataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void RecordChanged(Field* field) { (void)field; }
    virtual void StateChanged() {}
    virtual void UpdateData() {}

private:
    void Notify(DataEventKind kind, Field* field);
    DataSource* m_source = nullptr;
};

// Connects links to a dataset; the dataset can be detached (nullptr) and
// attached again, and the links follow.
class DataSource {
public:
    explicit DataSource(DataSet* dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    DataSet* dataSet() const { return m_dataSet; }
    void SetDataSet(DataSet* dataSet);
    DataSetState State() const;

private:
    friend class DataSet;
    friend class DataLink;
    void Notify(DataEventKind kind, Field* field);
    DataSet* m_dataSet = nullptr;
    std::vector<DataLink*> m_links;
};

// The dataset framework: states, a cursor over records, fields and events.
// A descendant supplies records through the protected virtuals (the record
// buffer operations) and closes itself in its destructor.
class DataSet {
public:
    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // State.
    DataSetState State() const { return m_state; }
    bool Active() const { return m_state != DataSetState::Inactive; }
    void SetActive(bool active);
    void Open();
    void Close();

    // Navigation. Every move fires BeforeScroll and AfterScroll, also when
    // the cursor is already at the end it moves towards.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return !m_hasRecord; }
    int RecNo(); // 0 while closed or empty
    virtual void SetRecNo(int recNo) { (void)recNo; }
    int RecordCount(); // 0 while closed
    Bookmark GetBookmark();
    void GotoBookmark(const Bookmark& bookmark); // "A rekord nem található" when it is gone

    // Editing. A new record always goes after the last one.
    bool CanModify() { return GetCanModify(); }
    bool Modified() const { return m_modified; }
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Cancels a record being inserted or edited; nothing else happens.
    void CancelPending()
    {
        if (m_state == DataSetState::Insert || m_state == DataSetState::Edit)
            Cancel();
    }

    // Fields, looked up by name ignoring case.
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& Fields(int index) const { return *m_fields.at(index); }
    Field* FindField(const QString& name) const;
    Field& FieldByName(const QString& name) const;
    const std::vector<FieldDef>& FieldDefs() const { return m_fieldDefs; }
    bool DefaultFields() const { return m_defaultFields; }
    // Declares a persistent field (only while the dataset is closed).
    template <class T>
    T* AddField(const QString& name, int size = 0)
    {
        auto field = std::unique_ptr<T>(new T(*this, name, size));
        T* result = field.get();
        AdoptPersistentField(std::move(field));
        return result;
    }

    // For grids: reads record `recNo` (as RecNo counts) into a buffer of its
    // own and runs `read`, during which the fields show that record. The
    // cursor does not move and no event fires. False when there is no such
    // record (or it is deleted).
    bool ReadRecordAt(int recNo, const std::function<void()>& read);
    // For grids: the record numbers (as RecNo counts, ascending) that are
    // deleted and so hidden, without reading any record.
    std::vector<int> DeletedRecords() { return Active() ? GetDeletedRecords() : std::vector<int>{}; }

    // Grows whenever records change places (an order kept after a post).
    int RowOrderVersion() const { return m_rowOrderVersion; }
    // The texts of the current record's fields, strings without trailing
    // blanks (as the server gives them back): a record compared across a
    // reread.
    QStringList RecordTexts() const;

    // Hands an error of a data-aware control to the dataset's handler.
    void HandleException(std::exception_ptr error) { InternalHandleException(error); }

    DataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    DataSetEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    DataSetEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    DataSetEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    DataSetErrorEvent OnDeleteError, OnEditError;

protected:
    // Record buffer operations: the extension points of the framework.
    virtual bool GetCanModify() { return false; }
    virtual int GetRecordCount() = 0;
    virtual int GetRecNo() = 0;
    virtual char* AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(char*& buffer) = 0;
    virtual Bookmark GetBookmarkData(const char* buffer) = 0;
    virtual void SetBookmarkData(char* buffer, const Bookmark& bookmark) = 0;
    virtual BookmarkFlag GetBookmarkFlag(const char* buffer) = 0;
    virtual void SetBookmarkFlag(char* buffer, BookmarkFlag flag) = 0;
    virtual GetResult GetRecord(char* buffer, GetMode mode, bool doCheck) = 0;
    virtual int GetRecordSize() = 0;
    virtual void InternalAddRecord(const char* buffer, bool append) { (void)buffer; (void)append; }
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalGotoBookmark(const Bookmark& bookmark) = 0;
    virtual void InternalSetToRecord(const char* buffer) = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual void InternalInitRecord(char* buffer) = 0;
    virtual void InternalEdit() {}
    virtual void InternalCancel() {}
    virtual void InternalPost() {}
    virtual void InternalDelete() {}
    virtual void InternalHandleException(std::exception_ptr error);
    virtual bool IsCursorOpen() = 0;
    virtual bool GetFieldData(const Field& field, void* target) = 0;
    virtual void SetFieldData(Field& field, const void* source) = 0;
    // The grid's way in (see ReadRecordAt); false when there is no such record.
    virtual bool GetRecordAt(int recNo, char* buffer) { (void)recNo; (void)buffer; return false; }
    virtual std::vector<int> GetDeletedRecords() { return {}; }

    // Helpers for descendants.
    char* ActiveBuffer() const { return m_peeking ? m_peekBuffer : m_activeBuffer; }
    // Re-reads the record at the cursor the descendant placed; when it is
    // gone, the next record, else the one before it.
    void Resync();
    // A move the descendant makes: pending edits are posted, BeforeScroll,
    // `place` sets the cursor, the record there is read, AfterScroll.
    void MoveCursor(const std::function<void()>& place);
    void DataEvent(DataEventKind kind, Field* field = nullptr);
    void SetModified(bool modified) { m_modified = modified; }
    void NoteRowsMoved() { ++m_rowOrderVersion; }
    void ClearFieldDefs() { m_fieldDefs.clear(); }
    void AddFieldDef(const FieldDef& def) { m_fieldDefs.push_back(def); }
    void CreateDefaultFields();
    void DestroyDefaultFields();
    // Binds every field to the definition of the same name (ignoring case);
    // raises DatabaseError for a field the result lacks or of another type.
    void BindFields();
    void UnbindFields();
    // Closing from a destructor: no event fires (their handlers may be gone).
    void CloseWhileDestroying();

private:
    friend class Field;
    friend class DataSource;
    bool ReadFieldData(const Field& field, void* target);
    void WriteFieldData(Field& field, const void* source);
    void AdoptPersistentField(std::unique_ptr<Field> field);
    void Fire(const DataSetEvent& event)
    {
        if (event && !m_destroying)
            event(*this);
    }
    void CheckActive() const;
    void CheckBrowseMode();
    void CheckCanModify();
    bool CheckOperation(const std::function<void()>& operation, const DataSetErrorEvent& onError);
    void SyncCursor();
    void FetchAtCursor();
    void SetState(DataSetState state);
    void FreeBuffers();
    bool Fetch(GetMode mode);
    void SwapScratch() { std::swap(m_activeBuffer, m_scratchBuffer); }

    DataSetState m_state = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<FieldDef> m_fieldDefs;
    std::vector<DataSource*> m_sources;
    bool m_defaultFields = false;
    char* m_activeBuffer = nullptr;
    char* m_scratchBuffer = nullptr;
    char* m_savedBuffer = nullptr; // the record before Append, for Cancel
    char* m_peekBuffer = nullptr;
    bool m_peeking = false;
    bool m_hasRecord = false;
    bool m_savedHasRecord = false;
    bool m_bof = true;
    bool m_eof = true;
    bool m_savedBof = true;
    bool m_savedEof = true;
    bool m_modified = false;
    bool m_destroying = false;
    int m_rowOrderVersion = 0;
};

} // namespace karvo
