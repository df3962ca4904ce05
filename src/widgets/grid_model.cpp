/*
 * Presents a query's rows to Qt views as a table model that holds only a RowWindow of them,
 * reading and formatting cells on request. Query data events arrive through onDataEvent and become
 * row inserts, removals, dataChanged or header repaints where the announced row count matches; any
 * mismatch falls back to a full reset. A FieldDataLink holds a cell editor's unwritten typing:
 * before a row is written the model emits typingWanted so the editor hands its text back through
 * setData. GridFilter judges raw row buffers against dialog conditions and quick-filter texts,
 * reading values through the model's fields and converting condition text with valueFromText.
 */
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
    // The raw text, used as it stands for strings, so leading and trailing spaces count there.
    const QString& text;
    // The trimmed copy that numbers and dates are read from.
    QString trimmed;

    // A null value has no kind to read the text as, so any text is unreadable.
    std::optional<db::FieldValue> operator()(std::monostate) const { return std::nullopt; }
    std::optional<db::FieldValue> operator()(std::int64_t) const
    {
        bool ok = false;
        // Fractions and out-of-range text fail toLongLong, so "12.5" gives nullopt rather than 12.
        const qlonglong v = trimmed.toLongLong(&ok);
        return ok ? std::optional<db::FieldValue>(std::int64_t(v)) : std::nullopt;
    }
    std::optional<db::FieldValue> operator()(double) const
    {
        // A double is accepted only when decimalFromPlain reads the text; the decimal's own string
        // is then parsed as a double.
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
    // Strings take the untrimmed text, so " a" and "a" stay different values when compared.
    std::optional<db::FieldValue> operator()(const std::string&) const { return db::FieldValue(text.toStdString()); }
    std::optional<db::FieldValue> operator()(const db::Date&) const
    {
        // Exactly two '-' separators are needed; any other count gives nullopt.
        const auto parts = trimmed.split('-');
        if (parts.size() != 3)
            return std::nullopt;
        // toInt gives 0 for a part that is not a number, so such a part becomes a zero component
        // instead of a failure.
        return db::FieldValue(db::Date{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()});
    }
};

}  // namespace

std::optional<db::FieldValue> valueFromText(const QString& text, const db::FieldValue& like)
{
    // The reader is chosen by the kind `like` holds; its value is never read.
    return std::visit(TextReader{text, text.trimmed()}, like);
}

// ---------------------------------------------------------------- DataGridModel

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The data source calls this before writing the row; the editor answers typingWanted with
    // setData, which ends the typing, so true means the text reached the field.
    typing_.setPendingWriter([this] {
        emit typingWanted(typingCell_);
        return !typing_.typing();
    });
    // Lets the model repaint the typing cell when an event ends the typing.
    connect(&typing_, &FieldDataLink::dataChanged, this, &DataGridModel::onTypingLinkChanged);
}

void DataGridModel::setDataSource(DataSource* source)
{
    // Drops every connection from the old source to this model, so its events stop arriving.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    // the typing hears of an event first: the cells the model then announces
    // as changed keep it only if the event left it
    typing_.setDataSource(source);
    if (source_) {
        connect(source_, &DataSource::dataEvent, this, &DataGridModel::onDataEvent);
        connect(source_, &DataSource::dataSetReplaced, this, &DataGridModel::reset);
    }
    // Rebuilds the window from the new source's row count and current row, or empties it when
    // there is no source.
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
    // Columns outside the list and a missing query both give a null field, which every caller
    // treats as an empty cell.
    if (!query || column < 0 || column >= columns_.size())
        return nullptr;
    return query->findField(columns_[column].fieldName.toStdString());
}

int DataGridModel::columnOf(const db::Field* field) const
{
    // The first column bound to the field's name wins; a null field gives -1.
    for (int c = 0; c < columns_.size(); ++c)
        if (field && columns_[c].fieldName.toStdString() == field->fieldName())
            return c;
    return -1;
}

db::FieldValue DataGridModel::value(int row, int column) const
{
    const db::Field* f = field(column);
    // The row is a query row checked against the window's announced total, not the query's current
    // recordCount.
    return f && f->bound() && row >= 0 && row < window_.total() ? f->valueAt(row) : db::FieldValue{};
}

void DataGridModel::setWindowRows(int rows)
{
    window_.setSize(rows);
    reset();
}

void DataGridModel::moveWindow(int first)
{
    // A clamped start that equals the current one emits nothing.
    first = window_.clampedFirst(first);
    if (first == window_.first())
        return;
    // Rows only: the columns and their header stay as they are.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index moves with its query row: with the first row going from 100 to 110,
    // model row 15 (query row 115) becomes row 5, and model row 3 (query row 103) becomes invalid.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = index.row() + window_.first() - first;
        to << (row >= 0 && row < window_.rows() ? createIndex(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    // Positive when the window moves down: moving from 100 to 110 emits windowMoved(10).
    const int moved = first - window_.first();
    // The window must change between the two layout signals, so views read the new rows only after
    // the persistent indexes are remapped.
    window_.moveTo(first);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit windowMoved(moved);
    emit windowChanged();
}

void DataGridModel::showRow(int queryRow) { moveWindow(window_.firstShowing(queryRow)); }

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return window_.rows();
}

int DataGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    const db::Field* f = field(index.column());
    // -1 for a model row outside the window gives an empty cell.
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
    case TypingRole: return typing_.typing() && index == typingCell_;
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
    // The vertical header shows text only on the query's current row; every other row gets an
    // empty string.
    if (role != Qt::DisplayRole)
        return {};
    db::Query* query = dataSet();
    if (!query || !query->active() || queryRow(section) != query->currentRow())
        return QString();
    switch (query->state()) {
    // The marker follows the query's state: "I" while editing, "*" while inserting, an arrow
    // otherwise.
    case db::DataSetState::Edit: return QStringLiteral("I");
    case db::DataSetState::Insert: return QStringLiteral("*");
    default: return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const db::Field* f = field(index.column());
    // Editable only when neither the field nor the query is read-only.
    if (f && !f->readOnly() && !dataSet()->readOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Giving up typing is accepted for any index, even an invalid one, and always succeeds.
    if (role == TypingRole && !value.toBool()) {
        typing_.stopTyping();
        return true;
    }
    db::Query* query = dataSet();
    db::Field* f = field(index.column());
    // Only the query's current row holds a record buffer, so writes to other rows are refused
    // without a message.
    if ((role != Qt::EditRole && role != TypingRole) || !f || !(flags(index) & Qt::ItemIsEditable)
        || queryRow(index.row()) != query->currentRow())
        return false;
    if (role == TypingRole)
        return startTyping(index);
    try {
        // edit() puts the row into edit before the text goes through the field's parser; an
        // exception from either becomes a refused signal naming the field.
        query->edit();
        f->setText(value.toString().toStdString());
    } catch (const std::exception& e) {
        emit refused(index, messageNamingField(f, e.what()));
        return false;
    }
    // Remembered so a later failure to write the row can name this field.
    lastEdited_ = f;
    // The text for the typing cell has now reached its field, so the typing ends.
    if (index == typingCell_)
        typing_.stopTyping();
    return true;
}

bool DataGridModel::startTyping(const QModelIndex& index)
{
    // Typing held for another cell is given up before this one starts.
    if (index != typingCell_)
        typing_.stopTyping();
    typingCell_ = index;
    typing_.setFieldName(columns_[index.column()].fieldName);
    // False when the link refuses; its message goes out through refused for this cell.
    return typing_.startTyping(nullptr, [&](const QString& message) { emit refused(index, message); });
}

QModelIndex DataGridModel::typingCell() const { return typing_.typing() ? QModelIndex(typingCell_) : QModelIndex(); }

void DataGridModel::onTypingLinkChanged(db::DataEvent cause)
{
    // Another row, the rows read again: the typing ends, and the cell shows
    // its field again to an editor still open on it.
    const bool typed = typing_.typing();
    if (typing_.redisplays(cause) && typed && typingCell_.isValid())
        emit dataChanged(typingCell_, typingCell_);
}

void DataGridModel::revert()
{
    // Without a query there is nothing to give back.
    if (db::Query* query = dataSet())
        query->cancel();
}

bool DataGridModel::canFetchMore(const QModelIndex& parent) const
{
    // the end of the window is the end of the rows counted so far only when it is the last window
    const db::Query* query = dataSet();
    // More keys are fetched only when the window shows the end of the rows counted so far and the
    // query still has keys pending.
    return !parent.isValid() && query && query->active() && query->keysPending() && window_.atEnd();
}

void DataGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        // The new rows reach the model through the RowsAppended event, not through this call.
        dataSet()->readMoreKeys(db::Query::KeySlice);  // announced as RowsAppended
    } catch (const std::exception&) {
        // the query dropped the read; the rows counted so far stay, a refresh counts again
    }
}

void DataGridModel::reset()
{
    beginResetModel();
    db::Query* query = dataSet();
    // The current row is read before the reset so the window can be placed to show it.
    const int current = query ? query->currentRow() : -1;
    window_.reset(query && query->active() ? query->recordCount() : 0, current);
    endResetModel();
    // Set after endResetModel, so the first header repaint after a reset starts from this row.
    indicatorRow_ = current;
    emit windowChanged();
    emit currentRowChanged();
}

void DataGridModel::insertQueryRow(int row)
{
    // insertAt gives the model row or -1 when the query row lies outside the window; only a row
    // inside grows the window.
    if (const int at = window_.insertAt(row); at >= 0) {
        beginInsertRows({}, at, at);
        window_.grow(1);
        endInsertRows();
    }
}

void DataGridModel::removeQueryRow(int row)
{
    if (const int at = window_.removeAt(row); at >= 0) {
        beginRemoveRows({}, at, at);
        window_.shrink();
        endRemoveRows();
    }
}

void DataGridModel::appendQueryRows(int total)
{
    // The window grows only when the appended total adds rows it can still hold.
    const int rows = window_.rowsAfterAppend(total);
    if (rows > window_.rows()) {
        beginInsertRows({}, window_.rows(), rows - 1);
        window_.grow(rows - window_.rows());
        endInsertRows();
    }
}

void DataGridModel::onRowsChanged(const db::RowChange& change)
{
    // Row by row where the query says what happened: a reset would make a
    // view forget its place and ask for every row's height again.
    using Kind = db::RowChange::Kind;
    db::Query* query = dataSet();
    // Each kind is trusted only when the query's count fits it: with 50 rows announced, an
    // insertion needs exactly 51 rows now; any other count resets the model.
    const int rows = query->recordCount();
    const int last = columnCount() - 1;
    const int total = window_.total();
    if (change.kind == Kind::Inserted && rows == total + 1) {
        insertQueryRow(change.row);
    } else if (change.kind == Kind::Removed && rows == total - 1) {
        removeQueryRow(change.row);
    } else if (change.kind == Kind::Changed && rows == total) {
        if (const int row = modelRow(change.row); row >= 0 && last >= 0)
            emit dataChanged(index(row, 0), index(row, last));
    } else if (change.kind == Kind::Reread && rows == total) {
        if (window_.rows() > 0 && last >= 0)
            emit dataChanged(index(0, 0), index(window_.rows() - 1, last));
    } else {
        reset();
        return;
    }
    // After an incremental change the current row is brought back into view and the header marker
    // moved.
    showRow(query->currentRow());
    emit windowChanged();
    moveIndicator();
}

void DataGridModel::moveIndicator()
{
    // The old model row is found before indicatorRow_ changes, so both rows repaint.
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
    // Computed before any case runs, as the current row's model row.
    const int current = query ? modelRow(query->currentRow()) : -1;
    switch (event) {
    case db::DataEvent::ActiveChanged: reset(); break;
    case db::DataEvent::DataSetChanged: onRowsChanged(rows); break;
    case db::DataEvent::RowsAppended:
        // Only a grown count appends rows and announces the window change.
        if (const int rows = query->recordCount(); rows > window_.total()) {
            appendQueryRows(rows);
            emit windowChanged();
        }
        break;
    case db::DataEvent::RecordChanged:
        // A move to another record scrolls the window if needed and moves the header marker.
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
        // A field change repaints only that field's cell on the current row.
        if (const int c = columnOf(changed); c >= 0 && current >= 0)
            emit dataChanged(index(current, c), index(current, c));
        break;
    case db::DataEvent::LayoutChanged:
        // A layout change of a field repaints its whole column in the window.
        if (const int c = columnOf(changed); c >= 0 && rowCount() > 0)
            emit dataChanged(index(0, c), index(rowCount() - 1, c));
        break;
    case db::DataEvent::UpdateRecord: break;  // the data source asks the typing link, which asks the editor
    }
}

// ---------------------------------------------------------------- GridFilter

void GridFilter::setQuickFilter(int column, const QString& text)
{
    // Both an empty text and the all-values entry remove the column's filter instead of storing
    // it.
    if (text.isEmpty() || text == allValues())
        quick_.remove(column);
    else
        quick_[column] = text;
}

bool GridFilter::accepts(const std::byte* row, const FilterCondition& condition) const
{
    using Op = FilterCondition::Operator;
    const db::Field* f = grid_->field(condition.column);
    // A condition on an unknown or unbound column lets every row through.
    if (!f || !f->bound())
        return true;
    const db::FieldValue value = f->valueIn(row);
    const bool null = std::holds_alternative<std::monostate>(value);
    switch (condition.op) {
    case Op::Empty: return null;
    case Op::NotEmpty: return !null;
    // Contains tests the displayed text case-insensitively, so it also works on numbers and dates.
    case Op::Contains:
        return QString::fromStdString(f->displayTextIn(row)).contains(condition.text, Qt::CaseInsensitive);
    default: break;
    }
    // A null value fails every comparison, including NotEqual.
    if (null)
        return false;
    // The condition's text is read as the row value's kind; text that does not read, such as "abc"
    // for an integer column, fails the row.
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
    // All conditions must hold; the first failing one ends the check.
    for (const auto& condition : conditions_)
        if (!accepts(row, condition))
            return false;
    for (auto it = quick_.begin(); it != quick_.end(); ++it) {
        using Op = FilterCondition::Operator;
        // The two marker texts pick Empty and NotEmpty; any other quick text is matched with
        // Contains on the displayed text.
        const Op op = it.value() == emptyValue() ? Op::Empty
            : it.value() == notEmptyValue()      ? Op::NotEmpty
                                                 : Op::Contains;
        if (!accepts(row, {it.key(), op, it.value()}))
            return false;
    }
    return true;
}

}  // namespace widgets
