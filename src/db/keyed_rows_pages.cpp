/*
 * Fills pages of shown rows with the engine's rows. loadPage asks the key list where each position
 * stands: rows with a key of their own are read together through the prepared IN statement
 * (loadByKeys), and anchored rows are read as a whole key range in key order (loadRange) and
 * picked by their offset in it. readKeyRange reads a range's keys alone, and keyReader hands it on
 * in RowKeys' form. Each read opens and commits its own read-only transaction.
 */
#include "db/keyed_rows.h"

#include "db/sequence.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

// The rows themselves, a page at a time, read by their keys.

namespace db {

namespace {

// A row read as all NULL: gone from the table since it was counted.
void clearRows(const MessageLayout& layout, size_t stride, std::byte* rows, size_t count)
{
    for (size_t r = 0; r < count; ++r)
        for (const auto& column : layout.columns())
            ValueCodec::setNull(column, rows + r * stride, true);
}

}  // namespace

Statement& KeyedRows::rangeStatement(std::unique_ptr<Statement>& slot, const std::string& select,
                                     const Transaction& transaction) const
{
    // prepared at the first page of a key order with gaps: keys without
    // one never need it
    if (!slot) {
        // A filled slot is returned as it is and `select` is then ignored, so each slot must
        // always be asked with the same select list; the three parameters are, in order, the
        // lowest key, the highest key and the row limit.
        const std::string key = keyName();
        slot = std::make_unique<Statement>(connection_, transaction,
                                           derivedSql(select,
                                                      " WHERE " + key + " >= CAST(? AS BIGINT) AND " + key
                                                          + " <= CAST(? AS BIGINT) ORDER BY " + key + " ROWS ?"));
    }
    return *slot;
}

std::vector<std::int64_t> KeyedRows::readKeyRange(std::int64_t from, std::int64_t to, size_t limit) const
{
    std::vector<std::int64_t> keys;
    Transaction transaction(connection_, Transaction::Mode::ReadOnly);
    Statement& keysInRange = rangeStatement(keysInRange_, keyName(), transaction);
    const auto& params = keysInRange.input().columns();
    std::vector<std::byte> in(keysInRange.input().size());
    ValueCodec::setInt64(params[0], in.data(), from);
    ValueCodec::setInt64(params[1], in.data(), to);
    ValueCodec::setInt64(params[2], in.data(), static_cast<std::int64_t>(limit));
    const ColumnInfo& out = keysInRange.output().columns().front();
    std::vector<std::byte> fetched(keysInRange.output().size());
    // The callback returns where the next row is fetched; handing back the same buffer reuses one
    // row's space for every key.
    keysInRange.fetchAll(transaction, in.data(), fetched.data(), [&](std::byte* row) {
        keys.push_back(ValueCodec::readInt64(out, row));
        return row;
    });
    transaction.commit();
    return keys;
}

RowKeys::ReadKeys KeyedRows::keyReader() const
{
    // The function captures this, so it must not be called once this object is gone.
    return [this](std::int64_t from, std::int64_t to, size_t limit) { return readKeyRange(from, to, limit); };
}

void KeyedRows::loadByKeys(const std::vector<std::int64_t>& keys, std::byte* rows) const
{
    // Every parameter of the IN statement needs a key, so unused slots and NoKey entries repeat
    // the first real key, which adds no row: for keys {NoKey, 7, 9} the parameters read 7, 7, 9,
    // 7, 7 and so on. With no real key nothing is asked and the rows stay as the caller left them.
    std::int64_t filler = NoKey;
    for (const std::int64_t key : keys)
        if (key != NoKey) {
            filler = key;
            break;
        }
    if (filler == NoKey)
        return;
    const auto& params = byKeys_->input().columns();
    std::vector<std::byte> in(byKeys_->input().size());
    for (size_t i = 0; i < params.size(); ++i)
        ValueCodec::setInt64(params[i], in.data(), i < keys.size() && keys[i] != NoKey ? keys[i] : filler);
    const ColumnInfo& keyColumn = layout_.columns()[keyColumn_];
    Transaction transaction(connection_, Transaction::Mode::ReadOnly);
    std::vector<std::byte> fetched(stride_);
    byKeys_->fetchAll(transaction, in.data(), fetched.data(), [&](std::byte* row) {
        const std::int64_t key = ValueCodec::readInt64(keyColumn, row);
        // A fetched row is copied to every position asking for its key; a key the engine no longer
        // returns leaves its position untouched.
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                std::memcpy(rows + i * stride_, row, stride_);
        return row;
    });
    transaction.commit();
}

void KeyedRows::loadRange(size_t anchoredPage, std::byte* rows) const
{
    const RowKeys::Range range = keys_.range(anchoredPage);
    Transaction transaction(connection_, Transaction::Mode::ReadOnly);
    Statement& byRange = rangeStatement(byRange_, "*", transaction);
    const auto& params = byRange.input().columns();
    std::vector<std::byte> in(byRange.input().size());
    ValueCodec::setInt64(params[0], in.data(), range.from);
    ValueCodec::setInt64(params[1], in.data(), range.to);
    ValueCodec::setInt64(params[2], in.data(), static_cast<std::int64_t>(range.rows));
    size_t fetched = 0;
    // Rows go straight into `rows`, one slot further each time; a range now holding fewer rows
    // than counted leaves the later slots as the caller cleared them.
    byRange.fetchAll(transaction, in.data(), rows, [&](std::byte* row) {
        // a row added inside the range meanwhile pushes the last one out
        return ++fetched < range.rows ? row + stride_ : row;
    });
    transaction.commit();
}

void KeyedRows::loadPage(size_t first, size_t count, std::byte* page) const
{
    // Cleared first so that any position left unfilled, a deleted row or a pending insert without
    // a key, reads as all NULL.
    clearRows(layout_, stride_, page, count);
    const size_t end = std::min(first + count, keys_.count());
    if (end <= first)
        return;
    // Listed rows are read by their keys in one statement; anchored ones a
    // page of the key order at a time (one, or two where a listed page
    // shifted the positions).
    std::vector<std::int64_t> listed(end - first, NoKey);
    bool anyListed = false;
    std::vector<std::byte> anchored;
    size_t anchoredPage = SIZE_MAX;
    for (size_t p = first; p < end; ++p) {
        const RowKeys::Place where = keys_.place(p);
        if (where.listed || where.key != NoKey) {
            listed[p - first] = where.key;
            anyListed = true;
            continue;
        }
        // The last anchored page read is kept, so consecutive positions on one page cost one range
        // read.
        if (where.page != anchoredPage) {
            anchored.assign(RowKeys::PageRows * stride_, std::byte{0});
            clearRows(layout_, stride_, anchored.data(), RowKeys::PageRows);
            loadRange(where.page, anchored.data());
            anchoredPage = where.page;
        }
        std::memcpy(page + (p - first) * stride_, anchored.data() + where.offset * stride_, stride_);
    }
    if (!anyListed)
        return;
    std::vector<std::byte> byKey(listed.size() * stride_);
    clearRows(layout_, stride_, byKey.data(), listed.size());
    loadByKeys(listed, byKey.data());
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i] != NoKey)
            std::memcpy(page + i * stride_, byKey.data() + i * stride_, stride_);
}

}  // namespace db
