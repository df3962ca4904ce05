#include "db/keyed_rows.h"

#include "db/field.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace db {

// The cursor over the keys still coming, left open while the window takes
// its events between slices of it.
struct KeyedRows::KeyRead {
    KeyRead(const Connection& connection, const std::string& sql, std::optional<std::int64_t> after = {})
        : transaction(connection, Transaction::Mode::ReadOnly),
          statement(connection, transaction, sql),
          in(statement.input().size()),
          fetched(statement.output().size())
    {
        if (after)
            ValueCodec::setInt64(statement.input().columns().front(), in.data(), *after);
        cursor = std::make_unique<Cursor>(statement, transaction, in.data());
    }
    // Counts until there are `count` rows (anchored: and the last page is
    // full), or `deadline` passes; true when the keys ran out.
    bool read(RowKeys& keys, size_t count, Deadline deadline)
    {
        const auto enough = [&] { return keys.count() >= count && (!keys.anchored() || keys.lastPageFull()); };
        if (enough())
            return false;
        const ColumnInfo& out = statement.output().columns().front();
        size_t sinceClock = 0;
        return !cursor->fetchWhile(fetched.data(), [&](std::byte* row) {
            keys.add(ValueCodec::readInt64(out, row));
            if (enough())
                return false;
            // the clock costs more than a key: look at it now and then
            return !deadline || ++sinceClock % 256 != 0 || std::chrono::steady_clock::now() < *deadline;
        });
    }
    Transaction transaction;
    Statement statement;
    std::vector<std::byte> in;
    std::vector<std::byte> fetched;
    std::unique_ptr<Cursor> cursor;
};

KeyedRows::KeyedRows(const Connection& connection, std::string sql, const MessageLayout& layout, size_t stride,
                     int keyColumn)
    : connection_(connection),
      sql_(std::move(sql)),
      layout_(layout),
      stride_(stride),
      keyColumn_(static_cast<size_t>(keyColumn)),
      pages_(stride)
{
}

KeyedRows::~KeyedRows() = default;

std::unique_ptr<KeyedRows> KeyedRows::open(const Connection& connection, const Transaction& transaction,
                                           std::string sql, const MessageLayout& layout, size_t stride, int keyColumn)
{
    std::unique_ptr<KeyedRows> rows(new KeyedRows(connection, std::move(sql), layout, stride, keyColumn));
    const std::string key = rows->keyName();
    std::string marks;
    for (size_t i = 0; i < RowPages::PageRows; ++i)
        marks += i ? ", ?" : "?";
    rows->byKeys_ = std::make_unique<Statement>(connection, transaction,
                                                rows->derivedSql("*", " WHERE " + key + " IN (" + marks + ")"));
    if (rows->byKeys_->output().size() != layout.size())
        return nullptr;
    rows->countAnew(CountedAtOnce);
    return rows;
}

std::string KeyedRows::derivedSql(const std::string& select, const std::string& tail) const
{
    return selectFromRowsOf(sql_, select, tail);
}

std::string KeyedRows::keyName() const { return quotedIdentifier(layout_.columns()[keyColumn_].name, true); }

std::string KeyedRows::orderBySql() const
{
    std::string order = " ORDER BY ";
    if (arrangement_.orderField)
        order += quotedIdentifier(arrangement_.orderField->column().name, true)
            + (arrangement_.descending ? " DESC NULLS LAST, " : " ASC NULLS FIRST, ");
    return order + keyName();
}

// ---------------------------------------------------------------- counting

void KeyedRows::countAnew(size_t atLeast)
{
    // A count in flight saw the rows as they were when it began: its keys
    // must not be mixed with these.
    keyRead_.reset();
    background_.reset();
    restAfter_.reset();
    pages_.forget();
    if (arrangement_.filter) {
        // every row passes by once, whole
        keys_.list(keysOfRowsWhere(arrangement_.filter, orderBySql()));
        keys_.shrinkToFit();
        return;
    }
    if (arrangement_.orderField) {
        keys_.list({});
        keyRead_ = std::make_unique<KeyRead>(connection_, derivedSql(keyName(), orderBySql()));
        countMore(atLeast, {});
        return;
    }
    // The first rows here and now, as far as a page's end; the rest on a
    // thread of their own.
    keys_.anchor();
    KeyRead first(connection_, derivedSql(keyName(), orderBySql()));
    if (first.read(keys_, std::min(atLeast, CountedAtOnce), {})) {
        // keys without a gap are known without their anchors, and a row
        // gone meanwhile is known by its key
        const size_t rows = keys_.count();
        if (rows > 0
            && static_cast<std::uint64_t>(keys_.lastAdded()) - static_cast<std::uint64_t>(keys_.anchorAt(0))
                == rows - 1)
            keys_.dense(keys_.anchorAt(0), rows);
        keys_.shrinkToFit();
        return;
    }
    restAfter_ = keys_.lastAdded();  // counted once the window has shown these
    countMore(atLeast, {});
}

void KeyedRows::countRestElsewhere()
{
    const std::string key = keyName();
    background_ = std::make_unique<BackgroundCount>(
        connection_,
        BackgroundCount::Query{
            derivedSql("COUNT(*)"),
            derivedSql("FIRST 1 " + key, " WHERE " + key + " < CAST(? AS BIGINT) OR " + key + " > CAST(? AS BIGINT)"),
            derivedSql(key, " WHERE " + key + " > CAST(? AS BIGINT) ORDER BY " + key)},
        keys_.anchorAt(0), *restAfter_);
    restAfter_.reset();
}

void KeyedRows::countMore(size_t upTo, Deadline deadline)
{
    if (restAfter_ && (deadline || count() < upTo))
        countRestElsewhere();
    const size_t before = count();
    try {
        if (keyRead_ && keyRead_->read(keys_, upTo, deadline)) {
            keyRead_.reset();
            keys_.shrinkToFit();
        }
        if (background_)
            takeCounted(upTo, deadline);
    } catch (...) {
        keyRead_.reset();  // the rows counted so far stay; a refresh counts again
        background_.reset();
        throw;
    }
    if (count() != before)
        pages_.forgetFrom(before);  // a page held over the old end shows those rows empty
}

void KeyedRows::takeCounted(size_t upTo, Deadline deadline)
{
    for (;;) {
        const bool wait = !deadline && count() < upTo;
        BackgroundCount::Progress progress = background_->take(std::chrono::milliseconds(wait ? 100 : 0));
        if (progress.dense)
            keys_.dense(keys_.anchorAt(0), *progress.dense);
        for (const std::int64_t anchor : progress.anchors)
            keys_.addAnchor(anchor);
        if (progress.lastPageRows)
            keys_.setLastPageRows(*progress.lastPageRows);
        if (progress.done) {
            background_.reset();
            keys_.shrinkToFit();
            return;
        }
        if (!wait)
            return;
    }
}

void KeyedRows::countNewRows()
{
    // In the key's own order, rows added since are those after the largest key.
    const RowKeys::ReadKeys read = keyReader();
    const std::int64_t largest = keys_.largest(read);
    if (largest == NoKey) {
        countAnew(CountedAtOnce);
        return;
    }
    keys_.closeLastPage(read);
    const std::string key = keyName();
    KeyRead added(connection_, derivedSql(key, " WHERE " + key + " > CAST(? AS BIGINT) ORDER BY " + key), largest);
    added.read(keys_, SIZE_MAX, {});
    pages_.forget();
}

void KeyedRows::passEveryRow(const std::string& orderBy, const std::function<void(const std::byte*)>& onRow) const
{
    Transaction transaction(connection_, Transaction::Mode::ReadOnly);
    {
        Statement statement(connection_, transaction, derivedSql("*", orderBy));
        if (statement.output().size() != layout_.size())
            throw DatabaseError("The query's columns changed while it was open");
        std::vector<std::byte> fetched(stride_);
        statement.fetchAll(transaction, nullptr, fetched.data(), [&](std::byte* row) {
            onRow(row);
            return row;
        });
    }
    transaction.commit();
}

std::vector<std::int64_t> KeyedRows::keysOfRowsWhere(const RowTest& test, const std::string& orderBy) const
{
    const ColumnInfo& keyColumn = layout_.columns()[keyColumn_];
    std::vector<std::int64_t> keys;
    passEveryRow(orderBy, [&](const std::byte* row) {
        if (test(row))
            keys.push_back(ValueCodec::readInt64(keyColumn, row));
    });
    return keys;
}

std::byte* KeyedRows::row(size_t position)
{
    return pages_.row(position, [this](size_t first, size_t count, std::byte* page) { loadPage(first, count, page); });
}

std::int64_t KeyedRows::keyAt(int position)
{
    if (position < 0 || static_cast<size_t>(position) >= count())
        return NoKey;
    if (const auto known = keys_.knownKey(static_cast<size_t>(position)))
        return *known;
    const ColumnInfo& keyColumn = layout_.columns()[keyColumn_];
    const std::byte* shown = row(static_cast<size_t>(position));
    return ValueCodec::isNull(keyColumn, shown) ? NoKey : ValueCodec::readInt64(keyColumn, shown);
}

int KeyedRows::positionOf(std::int64_t key, int otherwise) const
{
    if (const auto found = keys_.find(key, keyReader()))
        return static_cast<int>(*found);
    return otherwise;
}

// ---------------------------------------------------------------- over every row

int KeyedRows::arrange(const RowArrangement& arrangement, int current)
{
    // The current row stays the current one wherever it goes: it is known by its key.
    const std::int64_t key = keyAt(current);
    arrangement_ = arrangement;
    countAnew(SIZE_MAX);
    return positionOf(key, count() == 0 ? -1 : 0);
}

RowSource::Refreshed KeyedRows::refresh(int current)
{
    const std::int64_t key = keyAt(current);
    const size_t oldCount = count();
    if (countPending()) {
        // Still counting: start again from the rows as they are now, as far
        // as the current row at once, so it keeps its place; no further, or
        // the window would wait for a count that may take as long as the table.
        countAnew(std::max(CountedAtOnce, static_cast<size_t>(current + 1)));
    } else if (oldCount <= CountedAtOnce) {
        // every key again: rows added or removed anywhere, and a changed
        // value may move a row or let it through the filter
        countAnew(CountedAtOnce);
    } else if (!arrangement_.orderField && !arrangement_.filter) {
        // A big table in its key's order: the rows shown are read again when
        // next looked at, and rows added since come after the largest key;
        // counting every row again would cost a pass over the table.
        countNewRows();
    } else {
        pages_.forget();  // ordered or filtered anew only when asked to
    }
    return {rowAfterReread(positionOf(key, -1), current, count()), count() == oldCount};
}

// ---------------------------------------------------------------- the user's writes

void KeyedRows::insertBlank(size_t position)
{
    // a page changed lists its keys: the page must be whole first
    countMore(position + 2 * RowKeys::PageRows, {});
    keys_.insert(position, NoKey, keyReader());
    pages_.forget();  // the rows after it moved
}

void KeyedRows::remove(size_t position)
{
    countMore(position + 2 * RowKeys::PageRows, {});
    keys_.erase(position, keyAt(static_cast<int>(position)), keyReader());
    pages_.forget();
}

void KeyedRows::store(size_t position, const std::byte* row)
{
    // a row keeps its key unless the user changed it; only then does its page list its keys
    const std::int64_t key = ValueCodec::readInt64(layout_.columns()[keyColumn_], row);
    if (keys_.knownKey(position) || keyAt(static_cast<int>(position)) != key)
        keys_.setKey(position, key, keyReader());
    if (std::byte* held = pages_.heldRow(position))
        std::memcpy(held, row, stride_);
}

}  // namespace db
