#pragma once
// The grid's view of a query: one model row per fetched row, cells formatted
// only when the view asks for them, and a sorting and filtering layer that
// compares the fields' exact values.

#ifndef Q_MOC_RUN  // moc cannot read <concepts>
#include "db/field.h"
#endif
#include "widgets/data_source.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>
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

// NULL before every value; values of one kind in their natural order
// (decimals exactly, strings by their bytes).
std::partial_ordering compareFieldValues(const db::FieldValue& a, const db::FieldValue& b);
// The typed text as a value of the same kind as `like`; nullopt if it does not read as one.
std::optional<db::FieldValue> valueFromText(const QString& text, const db::FieldValue& like);

class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    db::Query* dataSet() const;
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    db::Field* field(int column) const;
    int columnOf(const db::Field* field) const;

    db::FieldValue value(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The query moved to another row (or its rows were read again).
    void currentRowChanged();
    // The query opened (column -1: every column) or a column's format
    // changed: the texts shown have other widths.
    void shownTextChanged(int column);

private:
    void onDataEvent(db::DataEvent event, const db::Field* field);
    void reset();

    QPointer<DataSource> source_;
    QVector<GridColumn> columns_;
    int indicatorRow_ = -1;
};

class GridProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridProxyModel(QObject* parent = nullptr);

    void setConditions(const QVector<FilterCondition>& conditions);
    const QVector<FilterCondition>& conditions() const { return conditions_; }
    // Per column; empty or the all-values entry shows every row.
    void setQuickFilter(int column, const QString& text);
    void clearQuickFilter();
    QString quickFilter(int column) const { return quick_.value(column); }

    static QString allValues() { return tr("(All values)"); }
    static QString emptyValue() { return tr("(Empty)"); }
    static QString notEmptyValue() { return tr("(Not empty)"); }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    DataGridModel* grid() const;
    bool accepts(int row, const FilterCondition& condition) const;

    QVector<FilterCondition> conditions_;
    QMap<int, QString> quick_;
};

}  // namespace widgets
