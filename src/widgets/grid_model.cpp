#include "widgets/grid_model.h"

#include "widgets/column_fit.h"

#include "db/query.h"
#include "widgets/value_text.h"

#include <algorithm>

namespace widgets {

namespace {

// Reads typed text as a value of one kind of FieldValue: a kind without a
// reader here does not compile.
struct TextReader {
    const QString& text;
    QString trimmed;

    std::optional<db::FieldValue> operator()(std::monostate) const { return std::nullopt; }
    std::optional<db::FieldValue> operator()(std::int64_t) const
    {
        bool ok = false;
        const qlonglong v = trimmed.toLongLong(&ok);
        return ok ? std::optional<db::FieldValue>(std::int64_t(v)) : std::nullopt;
    }
    std::optional<db::FieldValue> operator()(double) const
    {
        auto d = decimalFromPlain(trimmed);
        if (!d)
            return std::nullopt;
        bool ok = false;
        const double v = QString::fromStdString(d->toString()).toDouble(&ok);
        return ok ? std::optional<db::FieldValue>(v) : std::nullopt;
    }
    std::optional<db::FieldValue> operator()(const numeric::Decimal&) const
    {
        auto d = decimalFromPlain(trimmed);
        return d ? std::optional<db::FieldValue>(*d) : std::nullopt;
    }
    std::optional<db::FieldValue> operator()(const std::string&) const { return db::FieldValue(text.toStdString()); }
    std::optional<db::FieldValue> operator()(const db::Date&) const
    {
        const auto parts = trimmed.split('-');
        if (parts.size() != 3)
            return std::nullopt;
        return db::FieldValue(db::Date{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()});
    }
};

}  // namespace

std::optional<db::FieldValue> valueFromText(const QString& text, const db::FieldValue& like)
{
    return std::visit(TextReader{text, text.trimmed()}, like);
}

// ---------------------------------------------------------------- DataGridModel

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) { }

void DataGridModel::setDataSource(DataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSource::dataEvent, this, &DataGridModel::onDataEvent);
        connect(source_, &DataSource::dataSetReplaced, this, &DataGridModel::reset);
    }
    reset();
}

db::Query* DataGridModel::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

void DataGridModel::setColumns(const QVector<GridColumn>& columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

db::Field* DataGridModel::field(int column) const
{
    db::Query* query = dataSet();
    if (!query || column < 0 || column >= columns_.size())
        return nullptr;
    return query->findField(columns_[column].fieldName.toStdString());
}

int DataGridModel::columnOf(const db::Field* field) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (field && columns_[c].fieldName.toStdString() == field->fieldName())
            return c;
    return -1;
}

db::FieldValue DataGridModel::value(int row, int column) const
{
    const db::Field* f = field(column);
    return f && f->bound() && row >= 0 && row < total_ ? f->valueAt(row) : db::FieldValue{};
}

void DataGridModel::setWindowRows(int rows)
{
    windowRows_ = std::max(2, rows);
    reset();
}

int DataGridModel::queryRow(int modelRow) const
{
    return modelRow >= 0 && modelRow < rowCount_ ? first_ + modelRow : -1;
}

int DataGridModel::modelRow(int queryRow) const
{
    const int row = queryRow - first_;
    return queryRow >= 0 && row >= 0 && row < rowCount_ ? row : -1;
}

int DataGridModel::clampedFirst(int first) const { return std::clamp(first, 0, std::max(0, total_ - rowCount_)); }

void DataGridModel::moveWindow(int first)
{
    first = clampedFirst(first);
    if (first == first_)
        return;
    // Rows only: the columns and their header stay as they are.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = index.row() + first_ - first;
        to << (row >= 0 && row < rowCount_ ? createIndex(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    const int moved = first - first_;
    first_ = first;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit windowMoved(moved);
    emit windowChanged();
}

void DataGridModel::showRow(int queryRow)
{
    if (queryRow >= 0 && queryRow < total_ && modelRow(queryRow) < 0)
        moveWindow(queryRow - rowCount_ / 2);
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return rowCount_;
}

int DataGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    const db::Field* f = field(index.column());
    const int row = queryRow(index.row());
    if (!f || !f->bound() || row < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(f->displayTextAt(row));
    case Qt::EditRole:
        // the edit text exists for the current row only, which is where editing happens
        if (row == dataSet()->currentRow())
            return QString::fromStdString(f->editText());
        return QString::fromStdString(f->displayTextAt(row));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (f->isNumber() ? Qt::AlignRight : Qt::AlignLeft));
    case FittedWidthRole:
        // a number's or a date's whole text is what the cell is for
        return f->isNumber() || f->dataType() == db::DataType::Date || f->dataType() == db::DataType::Time
            || f->dataType() == db::DataType::DateTime;
    case Qt::AccessibleTextRole:
        // a screen reader names the cell by its column and record, then its value
        return tr("%1, record %2: %3")
            .arg(columns_[index.column()].title)
            .arg(row + 1)
            .arg(QString::fromStdString(f->displayTextAt(row)));
    default: return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns_.size())
            return {};
        if (role == Qt::DisplayRole)
            return columns_[section].title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    db::Query* query = dataSet();
    if (!query || !query->active() || queryRow(section) != query->currentRow())
        return QString();
    switch (query->state()) {
    case db::DataSetState::Edit: return QStringLiteral("I");
    case db::DataSetState::Insert: return QStringLiteral("*");
    default: return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const db::Field* f = field(index.column());
    if (f && !f->readOnly() && !dataSet()->readOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    db::Query* query = dataSet();
    db::Field* f = field(index.column());
    if (role != Qt::EditRole || !f || !(flags(index) & Qt::ItemIsEditable)
        || queryRow(index.row()) != query->currentRow())
        return false;
    try {
        query->edit();
        f->setText(value.toString().toStdString());
    } catch (const std::exception& e) {
        emit refused(index, messageNamingField(f, e.what()));
        return false;
    }
    return true;
}

void DataGridModel::revert()
{
    if (db::Query* query = dataSet())
        query->cancel();
}

bool DataGridModel::canFetchMore(const QModelIndex& parent) const
{
    // the end of the window is the end of the rows counted so far only when it is the last window
    const db::Query* query = dataSet();
    return !parent.isValid() && query && query->active() && query->keysPending() && first_ + rowCount_ == total_;
}

void DataGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        dataSet()->readMoreKeys(db::Query::KeySlice);  // announced as RowsAppended
    } catch (const std::exception&) {
        // the query dropped the read; the rows counted so far stay, a refresh counts again
    }
}

void DataGridModel::reset()
{
    beginResetModel();
    db::Query* query = dataSet();
    total_ = query && query->active() ? query->recordCount() : 0;
    rowCount_ = std::min(total_, windowRows_);
    const int current = query ? query->currentRow() : -1;
    first_ = clampedFirst(current - rowCount_ / 2);
    endResetModel();
    indicatorRow_ = current;
    emit windowChanged();
    emit currentRowChanged();
}

void DataGridModel::insertQueryRow(int row)
{
    ++total_;
    if (row < first_) {
        ++first_;  // the window keeps showing the same rows
    } else if (row <= first_ + rowCount_) {
        const int at = row - first_;
        beginInsertRows({}, at, at);
        ++rowCount_;
        endInsertRows();
    }
}

void DataGridModel::removeQueryRow(int row)
{
    --total_;
    if (row < first_) {
        --first_;
    } else if (row < first_ + rowCount_) {
        const int at = row - first_;
        beginRemoveRows({}, at, at);
        --rowCount_;
        endRemoveRows();
    }
}

void DataGridModel::appendQueryRows(int total)
{
    // a window at the end of the rows grows with them up to its size
    const bool atEnd = first_ + rowCount_ == total_;
    total_ = total;
    const int rows = atEnd ? std::min(total_ - first_, std::max(rowCount_, windowRows_)) : rowCount_;
    if (rows > rowCount_) {
        beginInsertRows({}, rowCount_, rows - 1);
        rowCount_ = rows;
        endInsertRows();
    }
}

void DataGridModel::onRowsChanged(const db::RowChange& change)
{
    // Row by row where the query says what happened: a reset would make a
    // view forget its place and ask for every row's height again.
    using Kind = db::RowChange::Kind;
    db::Query* query = dataSet();
    const int rows = query->recordCount();
    const int last = columnCount() - 1;
    if (change.kind == Kind::Inserted && rows == total_ + 1) {
        insertQueryRow(change.row);
    } else if (change.kind == Kind::Removed && rows == total_ - 1) {
        removeQueryRow(change.row);
    } else if (change.kind == Kind::Changed && rows == total_) {
        if (const int row = modelRow(change.row); row >= 0 && last >= 0)
            emit dataChanged(index(row, 0), index(row, last));
    } else if (change.kind == Kind::Reread && rows == total_) {
        if (rowCount_ > 0 && last >= 0)
            emit dataChanged(index(0, 0), index(rowCount_ - 1, last));
    } else {
        reset();
        return;
    }
    showRow(query->currentRow());
    emit windowChanged();
    moveIndicator();
}

void DataGridModel::moveIndicator()
{
    const int old = modelRow(indicatorRow_);
    indicatorRow_ = dataSet()->currentRow();
    if (old >= 0)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (const int now = modelRow(indicatorRow_); now >= 0)
        emit headerDataChanged(Qt::Vertical, now, now);
    emit currentRowChanged();
}

void DataGridModel::onDataEvent(db::DataEvent event, const db::Field* changed, const db::RowChange& rows)
{
    db::Query* query = dataSet();
    const int current = query ? modelRow(query->currentRow()) : -1;
    switch (event) {
    case db::DataEvent::ActiveChanged: reset(); break;
    case db::DataEvent::DataSetChanged: onRowsChanged(rows); break;
    case db::DataEvent::RowsAppended:
        if (const int rows = query->recordCount(); rows > total_) {
            appendQueryRows(rows);
            emit windowChanged();
        }
        break;
    case db::DataEvent::RecordChanged:
        showRow(query->currentRow());
        moveIndicator();
        break;
    case db::DataEvent::StateChanged:
        if (current >= 0) {
            emit headerDataChanged(Qt::Vertical, current, current);
            // leaving edit state shows the stored row again
            emit dataChanged(index(current, 0), index(current, columnCount() - 1));
        }
        break;
    case db::DataEvent::FieldChanged:
        if (const int c = columnOf(changed); c >= 0 && current >= 0)
            emit dataChanged(index(current, c), index(current, c));
        break;
    case db::DataEvent::LayoutChanged:
        if (const int c = columnOf(changed); c >= 0 && rowCount() > 0)
            emit dataChanged(index(0, c), index(rowCount() - 1, c));
        break;
    case db::DataEvent::UpdateRecord: break;  // the grid's editor answers it through its own link
    }
}

// ---------------------------------------------------------------- GridFilter

void GridFilter::setQuickFilter(int column, const QString& text)
{
    if (text.isEmpty() || text == allValues())
        quick_.remove(column);
    else
        quick_[column] = text;
}

bool GridFilter::accepts(const std::byte* row, const FilterCondition& condition) const
{
    using Op = FilterCondition::Operator;
    const db::Field* f = grid_->field(condition.column);
    if (!f || !f->bound())
        return true;
    const db::FieldValue value = f->valueIn(row);
    const bool null = std::holds_alternative<std::monostate>(value);
    switch (condition.op) {
    case Op::Empty: return null;
    case Op::NotEmpty: return !null;
    case Op::Contains:
        return QString::fromStdString(f->displayTextIn(row)).contains(condition.text, Qt::CaseInsensitive);
    default: break;
    }
    if (null)
        return false;
    const auto wanted = valueFromText(condition.text, value);
    if (!wanted)
        return false;
    const auto order = compareFieldValues(value, *wanted);
    switch (condition.op) {
    case Op::Equal: return order == 0;
    case Op::NotEqual: return order != 0;
    case Op::Less: return order < 0;
    case Op::LessEqual: return order <= 0;
    case Op::Greater: return order > 0;
    case Op::GreaterEqual: return order >= 0;
    default: return true;
    }
}

bool GridFilter::accepts(const std::byte* row) const
{
    for (const auto& condition : conditions_)
        if (!accepts(row, condition))
            return false;
    for (auto it = quick_.begin(); it != quick_.end(); ++it) {
        using Op = FilterCondition::Operator;
        const Op op = it.value() == emptyValue() ? Op::Empty
            : it.value() == notEmptyValue()      ? Op::NotEmpty
                                                 : Op::Contains;
        if (!accepts(row, {it.key(), op, it.value()}))
            return false;
    }
    return true;
}

}  // namespace widgets
