#pragma once
// Turns a pending row into the INSERT, UPDATE or DELETE of its table, by
// primary key and with bound parameters, each committed at once. An update
// is written only where the columns it changes still hold what they held
// when the edit began, and a delete only where the row is still as shown:
// another user's write in between is reported, never silently overwritten.

#include "db/connection.h"
#include "db/message_layout.h"
#include "db/pending_row.h"

#include <memory>
#include <string>
#include <vector>

namespace db {

class Statement;

class RowWriter {
public:
    // `sql` is the query the rows come from; `keyColumns` index the
    // table's primary key in `layout`.
    RowWriter(const Connection& connection, std::string sql, std::string table, const MessageLayout& layout,
              size_t stride, std::vector<int> keyColumns);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // The row as the table stored it (defaults and triggers applied).
    std::vector<std::byte> insert(const std::byte* row);
    struct Written {
        bool matched = true;  // false: the row was changed or deleted meanwhile
        std::vector<std::byte> stored;  // the row as stored; empty when nothing was to be written
    };
    Written update(const PendingRow& pending);
    // False when the row is no longer as `seen`.
    bool remove(const std::byte* seen);
    // The row of the table with the key `keySource` holds, read now; empty when gone.
    std::vector<std::byte> readStored(const std::byte* keySource) const;
    // "with INVITEMSID 12": the row named by its key.
    std::string rowName(const std::byte* row) const;

private:
    // The INSERT or UPDATE for one set of columns, prepared once while the
    // query is open: preparing cost more than running it.
    struct Prepared;
    Prepared& prepared(const Transaction& transaction, const std::string& sql,
                       const std::vector<ColumnInfo>& parameters);
    // "<key> = ? AND ..." over the primary key; its columns are added to `keys`.
    std::string keyPredicate(std::vector<ColumnInfo>& keys) const;
    // " AND <column> IS NOT DISTINCT FROM ?" for each column, whose values
    // are then bound from the row the user saw.
    static std::string unchangedSql(const std::vector<ColumnInfo>& columns);
    std::string allColumns() const;

    const Connection& connection_;
    std::string sql_;
    std::string table_;
    MessageLayout layout_;
    size_t stride_;
    std::vector<int> keyColumns_;
    std::vector<std::unique_ptr<Prepared>> prepared_;  // most recently used first
};

}  // namespace db
