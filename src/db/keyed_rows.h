#pragma once
// The rows of a table with a one-column integer key, read as they are
// looked at: the source knows which key each shown row has (RowKeys) and
// reads a page of 64 rows by key when one is looked at; a few pages are
// kept (RowPages), so a table of any size costs the same few hundred
// kilobytes of rows.
//
// Opening counts the first few thousand rows; the rest are counted a slice
// at a time (countMore) while the window takes its events, or at once by
// whatever needs them all (last row, order, filter, find). In the key's own
// order the rest are counted on a thread of their own (BackgroundCount),
// keeping a key for every 64 rows, or none when the keys run without a gap.
// An order or a filter lists every key, in the order the engine gives (it
// compares DECFLOAT and 128-bit values exactly), a slice at a time on the
// window's thread.

#include "db/background_count.h"
#include "db/connection.h"
#include "db/message_layout.h"
#include "db/row_keys.h"
#include "db/row_source.h"
#include "db/row_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Statement;

class KeyedRows : public RowSource {
public:
    // The source for `sql`'s rows by the key in column `keyColumn` of
    // `layout`, its first rows counted; nullptr when the rows cannot be read
    // by key (the engine describes them otherwise when filtered by key).
    static std::unique_ptr<KeyedRows> open(const Connection& connection, const Transaction& transaction,
                                           std::string sql, const MessageLayout& layout, size_t stride, int keyColumn);
    ~KeyedRows() override;

    size_t count() const override { return keys_.count(); }
    std::byte* row(size_t position) override;
    size_t bytesHeld() const override { return pages_.bytesHeld() + keys_.bytesHeld(); }

    Counting counting() const override
    {
        return countsElsewhere() ? Counting::Elsewhere : keyRead_ ? Counting::Here : Counting::Done;
    }
    void countMore(size_t upTo, Deadline deadline) override;

    int arrange(const RowArrangement& arrangement, int current) override;
    Refreshed refresh(int current) override;
    int find(const RowTest& matches, int after) override;

    void insertBlank(size_t position) override;
    void remove(size_t position) override;
    void store(size_t position, const std::byte* row) override;

    // Up to this many rows are counted at once (a few milliseconds: far more
    // than a screenful, so the first rows shown never wait), and a refresh
    // counts every row again up to this many. Above it, a pass over every
    // key costs more than a keystroke may.
    static constexpr size_t CountedAtOnce = 5000;

private:
    struct KeyRead;

    bool countPending() const { return keyRead_ || background_ || restAfter_; }
    bool countsElsewhere() const { return background_ || restAfter_; }

    KeyedRows(const Connection& connection, std::string sql, const MessageLayout& layout, size_t stride, int keyColumn);
    std::string derivedSql(const std::string& select, const std::string& tail = {}) const;
    std::string keyName() const;
    std::string orderBySql() const;
    // Counts anew, at least `atLeast` rows at once.
    void countAnew(size_t atLeast);
    // Rows with keys above every key counted, counted after the last.
    void countNewRows();
    // Takes what the background count brought, waiting for it unless a
    // deadline is given, until there are `upTo` rows.
    void takeCounted(size_t upTo, Deadline deadline);
    void countRestElsewhere();
    // Every row passes by once, whole, and none is kept: the keys of those
    // `test` accepts, in the order shown.
    void passEveryRow(const std::string& orderBy, const std::function<void(const std::byte*)>& onRow) const;
    std::vector<std::int64_t> keysOfRowsWhere(const RowTest& test, const std::string& orderBy = {}) const;
    Statement& rangeStatement(std::unique_ptr<Statement>& slot, const std::string& select,
                              const Transaction& transaction) const;
    std::vector<std::int64_t> readKeyRange(std::int64_t from, std::int64_t to, size_t limit) const;
    RowKeys::ReadKeys keyReader() const;
    void loadPage(size_t first, size_t count, std::byte* page) const;
    void loadByKeys(const std::vector<std::int64_t>& keys, std::byte* rows) const;
    void loadRange(size_t anchoredPage, std::byte* rows) const;
    // The key of the row shown at `position`; NoKey for a pending insert or none.
    std::int64_t keyAt(int position);
    int positionOf(std::int64_t key, int otherwise) const;

    const Connection& connection_;
    std::string sql_;
    MessageLayout layout_;
    size_t stride_;
    size_t keyColumn_;
    RowArrangement arrangement_;
    RowKeys keys_;
    mutable RowPages pages_;
    std::unique_ptr<Statement> byKeys_;  // a page of listed rows: WHERE key IN (64 keys)
    mutable std::unique_ptr<Statement> byRange_;  // a page of anchored rows: its range of keys
    mutable std::unique_ptr<Statement> keysInRange_;  // the keys alone of an anchored page
    std::unique_ptr<KeyRead> keyRead_;  // the keys still coming, a slice at a time
    std::unique_ptr<BackgroundCount> background_;  // or on a thread of their own,
    std::optional<std::int64_t> restAfter_;  // started at the first ask after these keys
};

}  // namespace db
