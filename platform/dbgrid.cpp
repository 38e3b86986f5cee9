/*
 * Shows a dataset as a read-only table whose current row and the dataset's active record follow
 * each other. Dataset events reach DataGridModel through its Link; Follow compares a fresh Shape
 * with the kept one, resets the model if they differ and reports the current row. Cell texts are
 * read on demand and kept by record number, not by row, since deleted records take up no row.
 * DBGrid turns CurrentRowChanged into a selection and a click into MoveBy, with m_following
 * keeping the first from setting off the second.
 */
#include "platform/dbgrid.h"

#include "platform/guard.h"
#include "platform/pascalfmt.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace karvo {
namespace {

// Rows kept at most; a long walk through a big table drops them all and
// starts again rather than holding the whole table twice.
constexpr int kRowsKept = 4096;

// The column's format applies to numbers that are not null; a null number goes through the field's
// own DisplayText instead of being formatted as a value. A column without a field gives an empty
// cell.
QString CellText(const Field* field, const QString& displayFormat)
{
    if (!field)
        return {};
    const bool number = field->DataType() == FieldType::Float || field->DataType() == FieldType::Integer;
    if (displayFormat.isEmpty() || !number || field->IsNull())
        return field->DisplayText();
    return FormatFloat(displayFormat, field->AsFloat());
}

} // namespace

// Opening or closing always rebuilds the model, while moves and state changes go through the
// cheaper Follow. A changed field value just repaints the current row.
class DataGridModel::Link : public DataLink {
public:
    explicit Link(DataGridModel& model) : m_model(model) {}

protected:
    void ActiveChanged() override { m_model.Rebuild(); }
    void DataSetChanged() override { m_model.Follow(); }
    void StateChanged() override { m_model.Follow(); }
    void RecordChanged(Field*) override { m_model.RecordEdited(); }

private:
    DataGridModel& m_model;
};

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this)) {}

DataGridModel::~DataGridModel()
{
    // Must be set before the link is detached: detaching notifies the link, and Rebuild and Follow
    // would otherwise reset the model and emit signals while it is being destroyed.
    m_destroying = true;
    m_link->SetDataSource(nullptr);
}

void DataGridModel::SetDataSource(DataSource* source)
{
    m_link->SetDataSource(source); // tells ActiveChanged
}

DataSource* DataGridModel::dataSource() const
{
    return m_link->dataSource();
}

void DataGridModel::SetColumns(std::vector<GridColumn> columns)
{
    m_columns = std::move(columns);
    Rebuild();
}

// Takes a snapshot of what decides the table's rows and columns. The other methods count from this
// snapshot rather than from the live dataset, so the view's row count changes only within a model
// reset. A closed dataset gives the default, inactive shape.
DataGridModel::Shape DataGridModel::ReadShape() const
{
    Shape shape;
    DataSet* set = m_link->dataSet();
    if (!set || !set->Active())
        return shape;
    shape.active = true;
    shape.recordCount = set->RecordCount();
    shape.deleted = set->DeletedRecords();
    shape.inserting = set->State() == DataSetState::Insert;
    shape.orderVersion = set->RowOrderVersion();
    if (m_columns.empty()) {
        for (int i = 0; i < set->FieldCount(); ++i)
            if (set->Fields(i).Visible())
                shape.fields.push_back(&set->Fields(i));
    } else {
        // An unknown name is kept as a null field, so that indexes into fields and m_columns
        // continue to match.
        for (const GridColumn& column : m_columns)
            shape.fields.push_back(set->FindField(column.fieldName));
    }
    return shape;
}

// Resets even when the shape is unchanged, because new column titles or formats alter the table
// without altering its shape.
void DataGridModel::Rebuild()
{
    if (m_destroying)
        return;
    beginResetModel();
    m_shape = ReadShape();
    m_rows.clear();
    endResetModel();
    // No real position equals -2, and -1 means no row, so Follow reports the row even if it comes
    // out the same as before; the reset has cleared the view's current index.
    m_currentRow = -2; // tell the view again
    Follow();
}

void DataGridModel::Follow()
{
    if (m_destroying)
        return;
    const Shape shape = ReadShape();
    // A changed record count, deletion list or row order can make a kept record number refer to
    // another row, so the kept texts go together with the old shape.
    if (!(shape == m_shape)) {
        beginResetModel();
        m_shape = shape;
        m_rows.clear();
        endResetModel();
        m_currentRow = -2;
    }
    DataSet* set = m_link->dataSet();
    int row = -1;
    int recNo = 0;
    if (set && set->Active()) {
        if (m_shape.inserting) {
            // A record being inserted is shown as the last row and has no record number yet, so
            // recNo stays 0.
            row = rowCount() - 1;
        } else if (!set->IsEmpty()) {
            recNo = set->RecNo();
            row = RowOfRecNo(recNo);
        }
    }
    // An edit just ended (posted or cancelled): the rows it touched are read
    // again; a plain move reads nothing.
    const bool editing = m_shape.inserting
                         || (set && set->Active() && set->State() == DataSetState::Edit);
    if (m_editing && !editing) {
        // Both the record now active and the one active before are dropped, since posting can end
        // with a move. When they are the same, the second remove finds nothing and no second
        // signal goes out; 0, left by an insert, is skipped.
        for (const int touched : {recNo, m_currentRecNo}) {
            const int touchedRow = RowOfRecNo(touched);
            if (touched > 0 && m_rows.remove(touched) && touchedRow >= 0)
                emit dataChanged(index(touchedRow, 0), index(touchedRow, columnCount() - 1));
        }
    }
    m_editing = editing;
    m_currentRecNo = recNo;
    if (row != m_currentRow) {
        m_currentRow = row;
        emit CurrentRowChanged(row);
    }
}

// While a record is edited its texts come from the live fields, so asking the view to repaint is
// enough and no kept row needs dropping.
void DataGridModel::RecordEdited()
{
    if (m_currentRow >= 0)
        emit dataChanged(index(m_currentRow, 0), index(m_currentRow, columnCount() - 1));
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_shape.active)
        return 0;
    // Six records, two of them deleted, give 4 rows, or 5 during an insert.
    return m_shape.recordCount - int(m_shape.deleted.size()) + (m_shape.inserting ? 1 : 0);
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shape.fields.size());
}

// Steps over each deleted number at or below the candidate, which relies on the list being in
// ascending order. With 6 records and 2 and 5 deleted, row 3 starts at 4, passes 2 to become 5,
// passes 5 and ends at 6. The extra row of an insert runs past the record count and gives 0.
int DataGridModel::RecNoOfRow(int row) const
{
    if (row < 0 || !m_shape.active)
        return 0;
    int recNo = row + 1;
    for (const int deleted : m_shape.deleted) {
        if (deleted > recNo)
            break;
        ++recNo;
    }
    return recNo <= m_shape.recordCount ? recNo : 0;
}

// The inverse of RecNoOfRow: subtracts the deleted records that come before. With 2 and 5 deleted,
// record 6 gives 6 - 1 - 2 = row 3. A deleted or out-of-range number gives -1.
int DataGridModel::RowOfRecNo(int recNo) const
{
    if (recNo < 1 || recNo > m_shape.recordCount
        || std::binary_search(m_shape.deleted.begin(), m_shape.deleted.end(), recNo))
        return -1;
    const auto before = std::lower_bound(m_shape.deleted.begin(), m_shape.deleted.end(), recNo);
    return recNo - 1 - int(before - m_shape.deleted.begin());
}

Field* DataGridModel::ColumnField(int column) const
{
    return column >= 0 && column < columnCount() ? m_shape.fields[size_t(column)] : nullptr;
}

// True while the current row has unsaved values that exist only in the dataset's fields.
bool DataGridModel::ShowsActiveRecord(int row) const
{
    const DataSet* set = m_link->dataSet();
    return set && row == m_currentRow
           && (set->State() == DataSetState::Edit || set->State() == DataSetState::Insert);
}

QStringList DataGridModel::RowTexts(int row) const
{
    // The fields hold one record at a time, so this must run either for the active record or
    // inside the callback of ReadRecordAt.
    auto readFields = [this] {
        QStringList texts;
        for (size_t i = 0; i < m_shape.fields.size(); ++i)
            texts << CellText(m_shape.fields[i], i < m_columns.size() ? m_columns[i].displayFormat : QString());
        return texts;
    };
    // Live values are returned without being kept; otherwise a cancelled edit could leave its
    // texts in m_rows.
    if (ShowsActiveRecord(row))
        return readFields();
    const int recNo = RecNoOfRow(row);
    if (recNo == 0)
        return {};
    if (const auto kept = m_rows.constFind(recNo); kept != m_rows.constEnd())
        return *kept;
    QStringList texts;
    DataSet* set = m_link->dataSet();
    if (!set)
        return {};
    try {
        // An exception must not escape into Qt's painting. The failed row is not kept, so the next
        // request tries to read it again.
        set->ReadRecordAt(recNo, [&] { texts = readFields(); });
    } catch (...) {
        return {}; // a row that cannot be read shows empty; the dataset reports its own errors
    }
    // Emptying everything costs a new read of the visible rows, but needs no record of which rows
    // were used last.
    if (m_rows.size() >= kRowsKept)
        m_rows.clear();
    m_rows.insert(recNo, texts);
    return texts;
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        // Fetches the texts of the whole row for one cell; the other cells of that row then find
        // them in m_rows, so a row is normally read once and not once per column.
        const QStringList texts = RowTexts(index.row());
        return index.column() < texts.size() ? texts.at(index.column()) : QString();
    }
    if (role == Qt::TextAlignmentRole) {
        const Field* field = ColumnField(index.column());
        const bool number = field && (field->DataType() == FieldType::Integer || field->DataType() == FieldType::Float);
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The column's own title comes first, then the field's label. A negative section turns into a
    // huge size_t and fails the bounds test.
    if (size_t(section) < m_columns.size() && !m_columns[size_t(section)].title.isEmpty())
        return m_columns[size_t(section)].title;
    const Field* field = ColumnField(section);
    return field ? field->DisplayLabel() : QVariant();
}

// ---- DBGrid ----

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Whole rows, as the system's grid scrolls: the top row is never cut
    // under the titles.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    horizontalHeader()->setSectionsClickable(true);
    connect(&m_model, &DataGridModel::CurrentRowChanged, this, [this](int row) { ShowCurrentRow(row); });
    // A reset can bring in new columns, so the configured widths are applied after each one.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { ApplyWidths(); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, Guarded([this](int section) {
                if (Field* field = m_model.ColumnField(section); field && OnTitleClick)
                    OnTitleClick(*field);
            }));
}

void DBGrid::SetColumns(std::vector<GridColumn> columns)
{
    m_model.SetColumns(std::move(columns));
    ApplyWidths();
}

// Takes the larger of the fixed width and the room for the widest text. A column with neither
// keeps its present width, as do the default columns used when none are configured.
void DBGrid::ApplyWidths()
{
    const std::vector<GridColumn>& columns = m_model.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        int width = columns[i].width;
        if (!columns[i].widestText.isEmpty())
            width = std::max(width, WidthForText(columns[i].widestText));
        if (width > 0)
            setColumnWidth(int(i), width);
    }
}

// If the style's margin is 2, margin is 3, and a text 100 pixels wide with grid lines shown needs
// 100 + 6 + 1 + 2 = 109.
int DBGrid::WidthForText(const QString& text) const
{
    // The cell's text margin on both sides and the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + (showGrid() ? 1 : 0) + 2;
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // Widths taken from widestText were measured in the old font.
    if (event->type() == QEvent::FontChange)
        ApplyWidths();
}

void DBGrid::ShowCurrentRow(int row)
{
    // A hidden grid (the voucher form's list while a voucher is typed) is
    // told the row when it is shown: scrolling a hidden view costs every store.
    if (!isVisible()) {
        // Just the need is noted, not the row: showEvent asks the model again, since the row may
        // have changed many times by then.
        m_rowToShow = true;
        return;
    }
    m_rowToShow = false;
    // Setting the current index calls currentChanged; without this flag the grid would take its
    // own update for a user's click and move the dataset.
    m_following = true;
    if (row < 0) {
        setCurrentIndex({});
    } else {
        // The column is kept, so moving through records does not throw the view back to the first
        // column.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        setCurrentIndex(m_model.index(row, column));
        scrollTo(m_model.index(row, column));
    }
    m_following = false;
}

void DBGrid::AlignTopRow()
{
    // Qt lines the last row up with the bottom when scrolled to the end, which
    // leaves the top row partly under the titles; the rows start at the top.
    QHeaderView* rows = verticalHeader();
    // With per-item scrolling the scroll bar's value is a row position and not a pixel offset, so
    // it can be looked up as a header section. An offset that already matches is left alone to
    // avoid a needless repaint.
    const int value = verticalScrollBar()->value();
    if (rows->count() == 0 || value >= rows->count() || rows->offset() == rows->sectionPosition(value))
        return;
    rows->setOffsetToSectionPosition(value);
    viewport()->update();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    AlignTopRow();
}

// A resize or a changed row count makes Qt compute the scroll range anew, which can shift the last
// page, so the top row is aligned here as well as after scrolling.
void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    AlignTopRow();
}

void DBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_rowToShow)
        ShowCurrentRow(m_model.CurrentRow());
}

// Turns a selection made by the user into a relative move: from row 3 to row 7 calls MoveBy(4).
// Changes made by ShowCurrentRow, and a row the model already has as current, stop at the first
// test.
void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid() || current.row() == m_model.CurrentRow())
        return;
    RunGuarded([&] {
        DataSet* set = m_model.dataSource() ? m_model.dataSource()->dataSet() : nullptr;
        if (set && set->Active() && m_model.CurrentRow() >= 0)
            set->MoveBy(current.row() - m_model.CurrentRow());
    });
    // A refused move (a record that cannot be posted) leaves the cursor where it was.
    if (current.row() != m_model.CurrentRow())
        ShowCurrentRow(m_model.CurrentRow());
}

} // namespace karvo
