#pragma once

#include "platform/dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace karvo {

// A column of a data-aware grid: the field it shows, its title (empty: the
// field's display label), its width in pixels (0: the view's default), for
// a number the float format it is shown with (empty: the field's own
// display text) and the widest text it must show on one line (the column is
// made wide enough for it in the grid's font; empty: none).
struct GridColumn {
    GridColumn(QString field, QString columnTitle, int columnWidth = 0, QString format = {}, QString widest = {})
        : fieldName(std::move(field)), title(std::move(columnTitle)), width(columnWidth),
          displayFormat(std::move(format)), widestText(std::move(widest))
    {
    }
    QString fieldName;
    QString title;
    int width = 0;
    QString displayFormat;
    QString widestText;
};

// The rows of a dataset for a QTableView. Rows are read through the dataset's
// grid access (ReadRecordAt): the cursor never moves and no scroll event
// fires; each row is read once and kept until the dataset changes it.
// Deleted records are not shown; while a record is edited or inserted, its
// row shows the values being typed.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);
    ~DataGridModel() override;

    void SetDataSource(DataSource* source);
    DataSource* dataSource() const;
    // Empty: every visible field, in field order.
    void SetColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& Columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Field* ColumnField(int column) const;
    // The record number (as RecNo counts) shown in a row; 0 for the row of a
    // record being inserted or no row.
    int RecNoOfRow(int row) const;
    // -1 when the record is deleted or out of range.
    int RowOfRecNo(int recNo) const;
    // The row of the dataset's cursor; -1 when there is none.
    int CurrentRow() const { return m_currentRow; }

signals:
    void CurrentRowChanged(int row);

private:
    class Link;
    friend class Link;
    struct Shape {
        bool active = false;
        int recordCount = 0;
        std::vector<int> deleted;
        bool inserting = false;
        int orderVersion = 0;
        std::vector<Field*> fields;
        bool operator==(const Shape&) const = default;
    };
    Shape ReadShape() const;
    void Rebuild();      // the dataset opened, closed or changed its rows
    void Follow();       // the cursor moved or the record was posted
    void RecordEdited(); // a value of the active record changed
    bool ShowsActiveRecord(int row) const;
    QStringList RowTexts(int row) const;

    std::unique_ptr<Link> m_link;
    std::vector<GridColumn> m_columns;
    Shape m_shape;
    int m_currentRow = -1;
    int m_currentRecNo = 0;
    mutable QHash<int, QStringList> m_rows; // by record number
    bool m_destroying = false;
    bool m_editing = false;
};

// The data-aware grid: follows the dataset's cursor, moves it when the user
// picks another row, and reports clicks on a column title.
class DBGrid : public QTableView {
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void SetDataSource(DataSource* source) { m_model.SetDataSource(source); }
    void SetColumns(std::vector<GridColumn> columns);
    DataGridModel& gridModel() { return m_model; }

    std::function<void(Field& field)> OnTitleClick;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowCurrentRow(int row);
    void ApplyWidths();
    // The width a column needs to show `text` on one line in a cell.
    int WidthForText(const QString& text) const;
    void AlignTopRow();

    DataGridModel m_model;
    bool m_following = false;
    bool m_rowToShow = false;
};

} // namespace karvo
