/*
 * Runs the cursor and the edit states of a dataset and passes its events through the attached
 * sources to their links. A move first settles a pending edit, then has the descendant place its
 * cursor, reads the record into the scratch buffer and swaps that in as the active one. Editing
 * changes the active buffer until Post stores it or Cancel brings back the earlier record. The
 * descendant's cursor and the active buffer are separate, so operations that depend on the
 * position align the cursor with the buffer first. The record buffers exist only between Open and
 * Close.
 */
#include "platform/dataset.h"

#include "platform/guard.h"

#include <algorithm>
#include <cstring>

namespace karvo {

// ---- DataLink / DataSource ----

DataLink::~DataLink()
{
    // Takes the link out of the source's list so that no later event reaches a dead object. A
    // derived part is already gone here, so the empty base version of ActiveChanged is the one
    // that runs.
    SetDataSource(nullptr);
}

void DataLink::SetDataSource(DataSource* source)
{
    if (source == m_source)
        return;
    if (m_source)
        std::erase(m_source->m_links, this);
    m_source = source;
    if (m_source)
        m_source->m_links.push_back(this);
    ActiveChanged();
}

DataSet* DataLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

bool DataLink::Active() const
{
    const DataSet* set = dataSet();
    return set && set->Active();
}

void DataLink::Notify(DataEventKind kind, Field* field)
{
    switch (kind) {
    case DataEventKind::ActiveChange: ActiveChanged(); break;
    case DataEventKind::DataSetChange: DataSetChanged(); break;
    case DataEventKind::RecordChange: RecordChanged(field); break;
    case DataEventKind::StateChange: StateChanged(); break;
    case DataEventKind::UpdateData: UpdateData(); break;
    }
}

DataSource::DataSource(DataSet* dataSet)
{
    SetDataSet(dataSet);
}

DataSource::~DataSource()
{
    // The links hear ActiveChange while they are still attached and find no dataset. Their back
    // pointers are cleared only after that, so a link that outlives the source does not try to
    // remove itself from a destroyed list.
    SetDataSet(nullptr);
    for (DataLink* link : std::vector<DataLink*>(m_links))
        link->m_source = nullptr;
}

void DataSource::SetDataSet(DataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        std::erase(m_dataSet->m_sources, this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    // Sent after both sides are updated, so a link that asks for its dataset in response gets the
    // new one, or null after a detach.
    Notify(DataEventKind::ActiveChange, nullptr);
}

DataSetState DataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : DataSetState::Inactive;
}

void DataSource::Notify(DataEventKind kind, Field* field)
{
    // A link may detach itself while it is told.
    for (DataLink* link : std::vector<DataLink*>(m_links))
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->Notify(kind, field);
}

// ---- DataSet ----

DataSet::DataSet() = default;

DataSet::~DataSet()
{
    // Descendants close themselves (the buffer operations are theirs).
    for (DataSource* source : std::vector<DataSource*>(m_sources))
        source->SetDataSet(nullptr);
}

void DataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void DataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen);
    InternalOpen();
    // InternalOpen stands before the try block: if it throws, InternalClose is not called. A
    // failure from here on, in allocating a buffer or reading the first record, closes the
    // descendant, frees what was allocated and leaves the dataset inactive before the error goes
    // on.
    try {
        m_activeBuffer = AllocRecordBuffer();
        m_scratchBuffer = AllocRecordBuffer();
        m_savedBuffer = AllocRecordBuffer();
        m_peekBuffer = AllocRecordBuffer();
        m_state = DataSetState::Browse;
        m_modified = false;
        InternalFirst();
        m_hasRecord = GetRecord(m_activeBuffer, GetMode::Next, false) == GetResult::Ok;
        // An opened dataset stands at its beginning. Without records both ends are true, so a loop
        // that runs until Eof does not start.
        m_bof = true;
        m_eof = !m_hasRecord;
    } catch (...) {
        m_state = DataSetState::Inactive;
        m_hasRecord = false;
        InternalClose();
        FreeBuffers();
        throw;
    }
    DataEvent(DataEventKind::ActiveChange);
    Fire(AfterOpen);
    if (!IsEmpty())
        Fire(AfterScroll);
}

void DataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose);
    m_state = DataSetState::Inactive; // a pending edit is dropped
    m_hasRecord = false;
    m_bof = m_eof = true;
    InternalClose();
    FreeBuffers();
    DataEvent(DataEventKind::ActiveChange);
    Fire(AfterClose);
}

// Meant for the descendant's destructor, where its InternalClose and FreeRecordBuffer can still be
// called; in the base destructor they are pure virtual. The flag silences the event handlers only:
// the links are still told of the closing, because DataEvent does not look at it.
void DataSet::CloseWhileDestroying()
{
    m_destroying = true;
    Close();
}

void DataSet::FreeBuffers()
{
    // Null entries are skipped because a failed Open may have allocated only some of the buffers.
    for (char** buffer : {&m_activeBuffer, &m_scratchBuffer, &m_savedBuffer, &m_peekBuffer})
        if (*buffer)
            FreeRecordBuffer(*buffer);
    m_activeBuffer = m_scratchBuffer = m_savedBuffer = m_peekBuffer = nullptr;
}

void DataSet::CheckActive() const
{
    if (!Active())
        throw DatabaseError(QStringLiteral("Az adathalmaz nincs megnyitva"));
}

void DataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        // Controls hand over their pending input first, since that may be what marks the record as
        // modified. Only then is it decided whether to store it or drop it. If Post throws, the
        // caller's move or append does not take place and the edit stays open.
        DataEvent(DataEventKind::UpdateData);
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void DataSet::CheckCanModify()
{
    if (!GetCanModify())
        throw DatabaseError(QStringLiteral("Az adathalmaz csak olvasható"));
}

// Runs the operation until it succeeds or the handler gives up. The action is reset to Fail on
// each round, so without a handler, or with one that leaves it alone, the error is raised again.
// Retry goes round the loop; Abort returns false and the caller stops without an error. Exceptions
// other than KarvoError pass straight through.
bool DataSet::CheckOperation(const std::function<void()>& operation,
                             const DataSetErrorEvent& onError)
{
    for (;;) {
        try {
            operation();
            return true;
        } catch (const KarvoError& error) {
            DataAction action = DataAction::Fail;
            if (onError)
                onError(*this, error, action);
            if (action == DataAction::Fail)
                throw;
            if (action == DataAction::Abort)
                return false;
        }
    }
}

void DataSet::SyncCursor()
{
    // With no current record the active buffer names no position, so the cursor stays where it is.
    if (m_hasRecord)
        InternalSetToRecord(m_activeBuffer);
}

void DataSet::SetState(DataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    DataEvent(DataEventKind::StateChange);
}

void DataSet::DataEvent(DataEventKind kind, Field* field)
{
    for (DataSource* source : std::vector<DataSource*>(m_sources))
        source->Notify(kind, field);
}

// Reads into the scratch buffer and swaps only on success. A failed read therefore leaves the
// active record and m_hasRecord as they were, which MoveBy and GotoBookmark rely on to stay on the
// old record.
bool DataSet::Fetch(GetMode mode)
{
    if (GetRecord(m_scratchBuffer, mode, false) != GetResult::Ok)
        return false;
    SwapScratch();
    m_hasRecord = true;
    return true;
}

void DataSet::First()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    InternalFirst();
    m_hasRecord = Fetch(GetMode::Next);
    m_bof = true;
    m_eof = !m_hasRecord;
    DataEvent(DataEventKind::DataSetChange);
    Fire(AfterScroll);
}

void DataSet::Last()
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    InternalLast();
    // Read with Prior because InternalLast is to leave the cursor behind the last record, as
    // InternalFirst leaves it before the first one for Next.
    m_hasRecord = Fetch(GetMode::Prior);
    m_eof = true;
    m_bof = !m_hasRecord;
    DataEvent(DataEventKind::DataSetChange);
    Fire(AfterScroll);
}

int DataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    int moved = 0;
    // Goes one record at a time and stops at the end. With two records after the current one,
    // MoveBy(5) fetches both, fails on the third try, sets m_eof and returns 2; the last record
    // stays active. Reaching the last record alone does not set m_eof, only the failed step beyond
    // it does.
    while (distance > 0 && !m_eof) {
        SyncCursor();
        if (m_hasRecord && Fetch(GetMode::Next)) {
            m_bof = false;
            ++moved;
            --distance;
        } else {
            m_eof = true;
        }
    }
    while (distance < 0 && !m_bof) {
        SyncCursor();
        if (m_hasRecord && Fetch(GetMode::Prior)) {
            m_eof = false;
            ++moved;
            ++distance;
        } else {
            m_bof = true;
        }
    }
    if (moved)
        DataEvent(DataEventKind::DataSetChange);
    Fire(AfterScroll);
    return moved;
}

int DataSet::RecNo()
{
    if (!Active())
        return 0;
    // A record being inserted has no stored position yet, so the cursor cannot be set from its
    // buffer.
    if (m_state != DataSetState::Insert)
        SyncCursor();
    return GetRecNo();
}

int DataSet::RecordCount()
{
    if (!Active())
        return 0;
    return GetRecordCount();
}

Bookmark DataSet::GetBookmark()
{
    if (!Active() || !m_hasRecord)
        return {};
    return GetBookmarkData(m_activeBuffer);
}

void DataSet::GotoBookmark(const Bookmark& bookmark)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    InternalGotoBookmark(bookmark);
    if (bookmark.isEmpty() || !Fetch(GetMode::Current)) {
        // The failed fetch kept the active record, so the cursor is put back on it before the
        // error is raised.
        SyncCursor();
        throw DatabaseError(QStringLiteral("A rekord nem található"));
    }
    m_bof = m_eof = false;
    DataEvent(DataEventKind::DataSetChange);
    Fire(AfterScroll);
}

// The order of the tries decides which record becomes current. If the last of five records was
// deleted, Current and Next fail and Prior gives the fourth. Both end flags are set only when
// nothing could be read.
void DataSet::FetchAtCursor()
{
    if (!Fetch(GetMode::Current) && !Fetch(GetMode::Next) && !Fetch(GetMode::Prior))
        m_hasRecord = false;
    m_bof = !m_hasRecord;
    m_eof = !m_hasRecord;
}

void DataSet::Resync()
{
    FetchAtCursor();
    DataEvent(DataEventKind::DataSetChange);
}

void DataSet::MoveCursor(const std::function<void()>& place)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    place();
    Resync();
    Fire(AfterScroll);
}

void DataSet::Append()
{
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    // The current record is set aside by swapping pointers, with its flags, and the new record is
    // built in the other buffer. Cancel swaps them back. m_hasRecord is not changed here, so it
    // stays false while the first record of an empty dataset is being entered.
    std::swap(m_savedBuffer, m_activeBuffer);
    m_savedHasRecord = m_hasRecord;
    m_savedBof = m_bof;
    m_savedEof = m_eof;
    InternalLast();
    InternalInitRecord(m_activeBuffer);
    SetBookmarkFlag(m_activeBuffer, BookmarkFlag::Eof);
    m_bof = false;
    m_eof = true;
    m_modified = false;
    SetState(DataSetState::Insert);
    DataEvent(DataEventKind::DataSetChange);
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void DataSet::Edit()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    CheckActive();
    if (!m_hasRecord) {
        Append();
        return;
    }
    CheckCanModify();
    Fire(BeforeEdit);
    SyncCursor();
    if (!CheckOperation([this] { InternalEdit(); }, OnEditError))
        return;
    m_modified = false;
    SetState(DataSetState::Edit);
    DataEvent(DataEventKind::RecordChange);
    Fire(AfterEdit);
}

void DataSet::Post()
{
    CheckActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    DataEvent(DataEventKind::UpdateData);
    Fire(BeforePost);
    const bool inserting = m_state == DataSetState::Insert;
    if (inserting)
        InternalLast(); // the new record goes after the last one
    else
        SyncCursor();
    // A failure leaves the record in its edit or insert state. Otherwise the
    // descendant leaves its cursor on the stored record, wherever its order
    // (or a reread) put it, and that record becomes the current one.
    InternalPost();
    m_modified = false;
    // Read before the state changes: whoever hears of it reads the cursor.
    FetchAtCursor();
    SetState(DataSetState::Browse);
    DataEvent(DataEventKind::DataSetChange);
    Fire(AfterPost);
}

void DataSet::Cancel()
{
    CheckActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    Fire(BeforeCancel);
    // Remembered now because SetState below replaces the state that tells an insert from an edit.
    const bool inserting = m_state == DataSetState::Insert;
    InternalCancel();
    m_modified = false;
    SetState(DataSetState::Browse);
    if (inserting) {
        std::swap(m_savedBuffer, m_activeBuffer);
        m_hasRecord = m_savedHasRecord;
        m_bof = m_savedBof;
        m_eof = m_savedEof;
        SyncCursor();
        DataEvent(DataEventKind::DataSetChange);
    } else {
        // Rereads the stored record, which discards the changes made in the active buffer.
        SyncCursor();
        Resync();
    }
    Fire(AfterCancel);
    if (inserting)
        Fire(AfterScroll);
}

void DataSet::Delete()
{
    CheckActive();
    // The new record was not stored, so dropping it is all there is to delete.
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (!m_hasRecord)
        throw DatabaseError(QStringLiteral("Az adathalmaz üres, nincs mit törölni"));
    CheckCanModify();
    if (m_state == DataSetState::Edit) {
        // The row is deleted as it is stored, not as it was being edited.
        m_modified = false;
        SetState(DataSetState::Browse);
        SyncCursor();
        Resync();
    }
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    SyncCursor();
    if (!CheckOperation([this] { InternalDelete(); }, OnDeleteError))
        return;
    // The buffer still holds the deleted record. The cursor goes back to its place and Resync
    // looks for a neighbour from there.
    SyncCursor();
    Resync();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

bool DataSet::ReadRecordAt(int recNo, const std::function<void()>& read)
{
    if (!Active() || !GetRecordAt(recNo, m_peekBuffer))
        return false;
    // Clears the flag even when `read` throws; otherwise the fields would go on showing the peeked
    // record instead of the active one.
    struct PeekScope {
        bool& flag;
        explicit PeekScope(bool& f) : flag(f) { flag = true; }
        ~PeekScope() { flag = false; }
    } scope(m_peeking);
    read();
    return true;
}

QStringList DataSet::RecordTexts() const
{
    QStringList texts;
    for (const auto& field : m_fields) {
        QString text = field->Text();
        if (field->DataType() == FieldType::String) {
            // Only spaces at the end are cut: "AB" followed by two spaces goes from length 4 to 2,
            // and a text of spaces alone becomes empty.
            qsizetype end = text.size();
            while (end > 0 && text.at(end - 1) == u' ')
                --end;
            text.truncate(end);
        }
        texts << text;
    }
    return texts;
}

void DataSet::InternalHandleException(std::exception_ptr error)
{
    ShowDefaultError(ExceptionText(error));
}

// ---- fields ----

Field* DataSet::FindField(const QString& name) const
{
    // Names of another length never match: the comparison folds the case
    // of each character on its own.
    for (const auto& field : m_fields)
        if (field->FieldName().size() == name.size() && field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) const
{
    if (Field* field = FindField(name))
        return *field;
    throw DatabaseError(QStringLiteral("Nincs ilyen mező: %1").arg(name));
}

void DataSet::AdoptPersistentField(std::unique_ptr<Field> field)
{
    if (Active())
        throw DatabaseError(QStringLiteral("Mezőt csak zárt adathalmazhoz lehet felvenni"));
    // Default fields give way to the first persistent one, so the two kinds do not mix in the
    // list.
    if (m_defaultFields) {
        m_fields.clear();
        m_defaultFields = false;
    }
    m_fields.push_back(std::move(field));
}

void DataSet::CreateDefaultFields()
{
    if (!m_fields.empty() && !m_defaultFields)
        return; // persistent fields
    m_fields.clear();
    for (const FieldDef& def : m_fieldDefs) {
        std::unique_ptr<Field> field;
        switch (def.type) {
        case FieldType::String: field = std::make_unique<StringField>(*this, def.name, def.size); break;
        case FieldType::Integer: field = std::make_unique<IntegerField>(*this, def.name); break;
        case FieldType::Float: field = std::make_unique<FloatField>(*this, def.name); break;
        case FieldType::Date: field = std::make_unique<DateField>(*this, def.name); break;
        case FieldType::Time: field = std::make_unique<TimeField>(*this, def.name); break;
        case FieldType::DateTime: field = std::make_unique<DateTimeField>(*this, def.name); break;
        // Continues the loop over the definitions, so a column of unknown type gets no field and
        // no null pointer enters the list.
        case FieldType::Unknown: continue;
        }
        m_fields.push_back(std::move(field));
    }
    m_defaultFields = true;
}

void DataSet::DestroyDefaultFields()
{
    if (m_defaultFields) {
        m_fields.clear();
        m_defaultFields = false;
    }
}

void DataSet::BindFields()
{
    for (const auto& field : m_fields) {
        const auto def = std::find_if(m_fieldDefs.begin(), m_fieldDefs.end(), [&](const FieldDef& d) {
            return d.name.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
        });
        if (def == m_fieldDefs.end())
            throw DatabaseError(QStringLiteral("Nincs ilyen mező: %1").arg(field->FieldName()));
        if (def->type != field->DataType())
            throw DatabaseError(QStringLiteral("A(z) %1 mező típusa eltér az adatbázisétól")
                                    .arg(field->FieldName()));
        field->m_fieldNo = def->fieldNo;
        field->m_cp1250Only = def->cp1250Only;
        field->m_dataSize = FieldDataSize(def->type, def->size);
        // A size given when the field was declared is kept; zero or less takes the size of the
        // definition.
        if (field->m_size <= 0)
            field->m_size = def->size;
    }
}

void DataSet::UnbindFields()
{
    for (const auto& field : m_fields) {
        field->m_fieldNo = 0;
        field->m_dataSize = 0;
    }
}

bool DataSet::ReadFieldData(const Field& field, void* target)
{
    // Edit and Insert count as having a record because m_hasRecord may be false during an insert.
    // Without a record, or for an unbound field, the target is zeroed and false is returned.
    const bool hasRecord = m_peeking || m_hasRecord || m_state == DataSetState::Edit
                           || m_state == DataSetState::Insert;
    if (!Active() || !hasRecord || field.FieldNo() == 0) {
        if (target)
            std::memset(target, 0, field.DataSize());
        return false;
    }
    return GetFieldData(field, target);
}

void DataSet::WriteFieldData(Field& field, const void* source)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DatabaseError(QStringLiteral("Az adathalmaz nincs szerkesztés vagy felvétel állapotban"));
    SetFieldData(field, source);
}

} // namespace karvo
