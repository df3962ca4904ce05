#pragma once
// The grid's view of a query: a window of the query's rows (see RowWindow),
// cells read and formatted only when the view asks for them, and the filter
// the grid's dialogs and quick-filter row hand to the query.

#ifndef Q_MOC_RUN  // moc cannot read <concepts>
#include "db/field.h"
#include "db/field_order.h"
#endif
#include "widgets/data_source.h"
#include "widgets/row_window.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QVector>

#ifndef Q_MOC_RUN
#include <compare>
#endif

namespace widgets {

struct GridColumn {
    QString title;
    QString fieldName;
    int designWidth = 64;  // pixels at 144 pixels per inch
};

struct FilterCondition {
    enum class Operator { Contains, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Empty, NotEmpty };
    int column = 0;
    Operator op = Operator::Contains;
    QString text;
};

using db::compareFieldValues;
// The typed text as a value of the same kind as `like`; nullopt if it does not read as one.
std::optional<db::FieldValue> valueFromText(const QString& text, const db::FieldValue& like);

class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Whether the cell holds the user's typing that has not reached its
    // field yet. setData with true begins it on the current row (the row
    // goes into edit; a refusal is told by `refused`), with false gives up
    // whatever typing the model holds. A text written with setData ends it.
    static constexpr int TypingRole = Qt::UserRole + 41;

    explicit DataGridModel(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    db::Query* dataSet() const;
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    db::Field* field(int column) const;
    int columnOf(const db::Field* field) const;

    // The value of a query row (not a model row).
    db::FieldValue value(int row, int column) const;

    // The most rows the window holds (see RowWindow::setSize); it is laid out again.
    void setWindowRows(int rows);
    // Which query rows the model holds.
    const RowWindow& window() const { return window_; }
    // Between model and query rows; -1 outside the window.
    int queryRow(int modelRow) const { return window_.queryRow(modelRow); }
    int modelRow(int queryRow) const { return window_.modelRow(queryRow); }
    // The window's rows start at `first` (clamped); their count stays, so a
    // view keeps its current cell, selection and editor on rows that stay
    // in the window, and drops those whose rows left it.
    void moveWindow(int first);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The text through the field's parser, on the query's current row only
    // (the row with a record buffer); the row stays in edit. False when the
    // field or the query refuses it, which `refused` tells why.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Gives back the stored values of the row in edit (a new row goes).
    void revert() override;
    // The cell holding typing (see TypingRole); invalid without any.
    QModelIndex typingCell() const;
    // The field the last text written went to: a later failure to write the
    // row names it.
    const db::Field* lastEditedField() const { return lastEdited_; }
    // A view scrolled to the end of the rows counted so far asks for more
    // at once, rather than waiting for the next slice between events.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The query moved to another row (or its rows were read again).
    void currentRowChanged();
    // The window moved, or the query announced more or fewer rows.
    void windowChanged();
    // Model row r now shows what model row r + rows showed.
    void windowMoved(int rows);
    // Why setData did not take a value, naming the field.
    void refused(const QModelIndex& index, const QString& message);
    // The row is about to be written: whoever holds the typing of `index`
    // hands it over now with setData. Connected directly, TypingRole tells
    // right after whether the field took it.
    void typingWanted(const QModelIndex& index);

private:
    void onDataEvent(db::DataEvent event, const db::Field* field, const db::RowChange& rows);
    bool startTyping(const QModelIndex& index);
    void onTypingLinkChanged(db::DataEvent cause);
    void onRowsChanged(const db::RowChange& change);
    void reset();
    void insertQueryRow(int row);
    void removeQueryRow(int row);
    void appendQueryRows(int total);
    // Moves the window, if the row is outside it, to have the row at its middle.
    void showRow(int queryRow);
    // Repaints the row header where the current row was and where it is now.
    void moveIndicator();

    QPointer<DataSource> source_;
    QVector<GridColumn> columns_;
    RowWindow window_;  // as last announced to the views
    int indicatorRow_ = -1;  // a query row
    // The typing of a cell editor: the data source asks for it before the
    // row is written, and events that move or read the row again end it.
    FieldDataLink typing_;
    QPersistentModelIndex typingCell_;
    const db::Field* lastEdited_ = nullptr;
};

// The filter dialog's conditions and the quick-filter row's texts, judged
// on a row buffer of the grid's query, so the query can ask it of every row
// without the grid holding them.
class GridFilter {
    Q_DECLARE_TR_FUNCTIONS(GridFilter)
public:
    explicit GridFilter(const DataGridModel* grid) : grid_(grid) { }

    void setConditions(const QVector<FilterCondition>& conditions) { conditions_ = conditions; }
    const QVector<FilterCondition>& conditions() const { return conditions_; }
    // Per column; empty or the all-values entry shows every row.
    void setQuickFilter(int column, const QString& text);
    void clearQuickFilter() { quick_.clear(); }
    QString quickFilter(int column) const { return quick_.value(column); }
    bool hasQuickFilter() const { return !quick_.isEmpty(); }
    bool empty() const { return conditions_.isEmpty() && quick_.isEmpty(); }

    bool accepts(const std::byte* row) const;

    static QString allValues() { return tr("(All values)"); }
    static QString emptyValue() { return tr("(Empty)"); }
    static QString notEmptyValue() { return tr("(Not empty)"); }

private:
    bool accepts(const std::byte* row, const FilterCondition& condition) const;

    const DataGridModel* grid_;
    QVector<FilterCondition> conditions_;
    QMap<int, QString> quick_;
};

}  // namespace widgets
