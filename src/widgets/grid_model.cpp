#include "widgets/grid_model.h"

#include "db/query.h"
#include "widgets/value_text.h"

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
    return f && f->bound() ? f->valueAt(row) : db::FieldValue{};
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
    if (!f || !f->bound())
        return {};
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(f->displayTextAt(index.row()));
    case Qt::EditRole:
        // the edit text exists for the current row only, which is where editing happens
        if (index.row() == dataSet()->currentRow())
            return QString::fromStdString(f->editText());
        return QString::fromStdString(f->displayTextAt(index.row()));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (f->isNumber() ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::AccessibleTextRole:
        // a screen reader names the cell by its column and record, then its value
        return tr("%1, record %2: %3")
            .arg(columns_[index.column()].title)
            .arg(index.row() + 1)
            .arg(QString::fromStdString(f->displayTextAt(index.row())));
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
    if (!query || !query->active() || section != query->currentRow())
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
    if (role != Qt::EditRole || !f || !(flags(index) & Qt::ItemIsEditable) || index.row() != query->currentRow())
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
    const db::Query* query = dataSet();
    return !parent.isValid() && query && query->active() && query->keysPending();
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
    rowCount_ = query && query->active() ? query->recordCount() : 0;
    endResetModel();
    indicatorRow_ = query ? query->currentRow() : -1;
    emit currentRowChanged();
}

void DataGridModel::onRowsChanged()
{
    // Row by row where the query says what happened: a reset would make a
    // view forget its place and ask for every row's height again.
    using Kind = db::Query::RowChange::Kind;
    db::Query* query = dataSet();
    const auto change = query->lastRowChange();
    const int rows = query->recordCount();
    const int last = columnCount() - 1;
    if (change.kind == Kind::Inserted && rows == rowCount_ + 1) {
        beginInsertRows({}, change.row, change.row);
        rowCount_ = rows;
        endInsertRows();
    } else if (change.kind == Kind::Removed && rows == rowCount_ - 1) {
        beginRemoveRows({}, change.row, change.row);
        rowCount_ = rows;
        endRemoveRows();
    } else if (change.kind == Kind::Changed && rows == rowCount_) {
        if (change.row >= 0 && last >= 0)
            emit dataChanged(index(change.row, 0), index(change.row, last));
    } else if (change.kind == Kind::Reread && rows == rowCount_) {
        if (rows > 0 && last >= 0)
            emit dataChanged(index(0, 0), index(rows - 1, last));
    } else {
        reset();
        return;
    }
    const int old = indicatorRow_;
    indicatorRow_ = query->currentRow();
    if (old >= 0 && old < rowCount_)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (indicatorRow_ >= 0 && indicatorRow_ < rowCount_)
        emit headerDataChanged(Qt::Vertical, indicatorRow_, indicatorRow_);
    emit currentRowChanged();
}

void DataGridModel::onDataEvent(db::DataEvent event, const db::Field* changed)
{
    db::Query* query = dataSet();
    switch (event) {
    case db::DataEvent::ActiveChanged: reset(); break;
    case db::DataEvent::DataSetChanged: onRowsChanged(); break;
    case db::DataEvent::RowsAppended:
        if (const int rows = query->recordCount(); rows > rowCount_) {
            beginInsertRows({}, rowCount_, rows - 1);
            rowCount_ = rows;
            endInsertRows();
        }
        break;
    case db::DataEvent::RecordChanged: {
        const int old = indicatorRow_;
        indicatorRow_ = query->currentRow();
        if (old >= 0 && old < rowCount())
            emit headerDataChanged(Qt::Vertical, old, old);
        if (indicatorRow_ >= 0)
            emit headerDataChanged(Qt::Vertical, indicatorRow_, indicatorRow_);
        emit currentRowChanged();
        break;
    }
    case db::DataEvent::StateChanged:
        if (query->currentRow() >= 0) {
            emit headerDataChanged(Qt::Vertical, query->currentRow(), query->currentRow());
            // leaving edit state shows the stored row again
            emit dataChanged(index(query->currentRow(), 0), index(query->currentRow(), columnCount() - 1));
        }
        break;
    case db::DataEvent::FieldChanged:
        if (const int c = columnOf(changed); c >= 0 && query->currentRow() >= 0)
            emit dataChanged(index(query->currentRow(), c), index(query->currentRow(), c));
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
