/*
 * Keeps every row of a query in a RowStore and shows them through order_, a list of store places
 * that applyArrangement rebuilds by filtering and stably sorting on the saved arrangement. Every
 * position the public methods take or return indexes order_, not the store. readRows replaces the
 * store and then calls applyArrangement itself. refresh does that reread in its own read-only
 * transaction and finds the current row again by its key bytes.
 */
#include "db/whole_rows.h"

#include "db/field.h"
#include "db/field_order.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace db {

WholeRows::WholeRows(const Connection& connection, std::string sql, const MessageLayout& layout, size_t stride,
                     std::vector<int> keyColumns, const Transaction& transaction, Statement& statement)
    : connection_(connection),
      sql_(std::move(sql)),
      layout_(layout),
      stride_(stride),
      keyColumns_(std::move(keyColumns))
{
    readRows(transaction, statement);
}

void WholeRows::readRows(const Transaction& transaction, Statement& statement)
{
    // A different column count means the layout's offsets and stride no longer describe the
    // fetched message.
    if (statement.output().size() != layout_.size())
        throw DatabaseError("The query's columns changed while it was open");
    rows_ = RowStore();  // the old rows go before the new ones come: never two copies
    RowStore rows(stride_);
    // The engine writes a row field by field; into a buffer that stays in
    // the cache that is cheap, and one sequential copy moves it to the store.
    std::vector<std::byte> fetched(stride_);
    // Each fetched row is copied whole into a new slot and kept, so the store holds the rows in
    // the order the engine sent them.
    statement.fetchAll(transaction, nullptr, fetched.data(), [&](std::byte* row) {
        std::memcpy(rows.nextSlot(), row, stride_);
        rows.keepNext();
        return row;
    });
    rows_ = std::move(rows);
    applyArrangement();
}

void WholeRows::applyArrangement()
{
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    if (const RowTest& accepts = arrangement_.filter)
        std::erase_if(order, [&](size_t place) { return !accepts(rows_.row(place)); });
    // stable_sort keeps equal values in read order; descending swaps the operands instead of
    // reversing the result, so ties keep that order too.
    if (const Field* field = arrangement_.orderField)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const auto x = field->valueIn(rows_.row(a));
            const auto y = field->valueIn(rows_.row(b));
            return arrangement_.descending ? compareFieldValues(y, x) < 0 : compareFieldValues(x, y) < 0;
        });
    order_ = std::move(order);
}

int WholeRows::arrange(const RowArrangement& arrangement, int current)
{
    // The current row stays the current one wherever it goes: its place in
    // rows_ stays while no row is read.
    const size_t place = current >= 0 ? order_[static_cast<size_t>(current)] : SIZE_MAX;
    arrangement_ = arrangement;
    applyArrangement();
    const auto found = std::find(order_.begin(), order_.end(), place);
    // A current row the new filter hides, or a current of -1 (mapped to SIZE_MAX), is not found,
    // so the first row becomes current, or -1 when no row is shown.
    return found != order_.end() ? static_cast<int>(found - order_.begin()) : order_.empty() ? -1 : 0;
}

RowSource::Refreshed WholeRows::refresh(int current)
{
    // The key is taken before readRows replaces the rows.
    const auto key = keyAt(current);
    {
        Transaction transaction(connection_, Transaction::Mode::ReadOnly);
        Statement statement(connection_, transaction, sql_);
        readRows(transaction, statement);
        transaction.commit();
    }
    return {rowAfterReread(positionOf(key), current, count()), false};
}

int WholeRows::find(const RowTest& matches, int after)
{
    const int count = static_cast<int>(order_.size());
    if (count == 0)
        return -1;
    // Tests each row once, starting after `after` and wrapping, with `after` itself last: 5 rows
    // and after 3 give 4, 0, 1, 2, 3; after -1 starts at 0.
    after = std::clamp(after, -1, count - 1);
    for (int step = 1; step <= count; ++step)
        if (const int r = (after + step) % count; matches(row(static_cast<size_t>(r))))
            return r;
    return -1;
}

void WholeRows::insertBlank(size_t position)
{
    // The blank row is appended to the store whatever `position` is; only its entry in order_ puts
    // it at that position.
    std::byte* blank = rows_.insert(rows_.size());
    for (const auto& column : layout_.columns())
        ValueCodec::setNull(column, blank, true);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position), rows_.size() - 1);
}

// Only the place leaves order_; the row's bytes stay in rows_ until the next read.
void WholeRows::remove(size_t position) { order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position)); }

void WholeRows::store(size_t position, const std::byte* row) { std::memcpy(this->row(position), row, stride_); }

std::vector<std::byte> WholeRows::keyAt(int position)
{
    std::vector<std::byte> key;
    if (position < 0 || keyColumns_.empty())
        return key;
    const std::byte* buffer = row(static_cast<size_t>(position));
    for (int index : keyColumns_) {
        const ColumnInfo& column = layout_.columns()[static_cast<size_t>(index)];
        // A VARYING column is taken two bytes longer than its length, and every column at its full
        // width, so keys compare byte for byte.
        const unsigned bytes = column.length + (column.type == SQL_VARYING ? 2u : 0u);
        key.insert(key.end(), buffer + column.offset, buffer + column.offset + bytes);
    }
    return key;
}

int WholeRows::positionOf(const std::vector<std::byte>& key)
{
    if (key.empty())
        return -1;
    // The first shown row whose key bytes all match wins; a row the filter hides is never found.
    for (size_t r = 0; r < order_.size(); ++r) {
        const std::byte* buffer = row(r);
        size_t at = 0;
        bool same = true;
        for (int index : keyColumns_) {
            const ColumnInfo& column = layout_.columns()[static_cast<size_t>(index)];
            const unsigned bytes = column.length + (column.type == SQL_VARYING ? 2u : 0u);
            if (std::memcmp(buffer + column.offset, key.data() + at, bytes) != 0) {
                same = false;
                break;
            }
            at += bytes;
        }
        if (same)
            return static_cast<int>(r);
    }
    return -1;
}

}  // namespace db
