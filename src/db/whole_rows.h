#pragma once
// Every row of a query read at once into memory, in the engine's own
// message format: for a SELECT whose rows cannot be read by a one-column
// integer key. Order, filter and find are applied here, exactly; a refresh
// reads every row again.

#include "db/connection.h"
#include "db/message_layout.h"
#include "db/row_source.h"
#include "db/row_store.h"

#include <string>
#include <vector>

namespace db {

class Statement;

class WholeRows : public RowSource {
public:
    // Reads every row `statement` (a prepared `sql`) gives; `keyColumns`
    // locate a row again after a refresh (none: it keeps its place).
    WholeRows(const Connection& connection, std::string sql, const MessageLayout& layout, size_t stride,
              std::vector<int> keyColumns, const Transaction& transaction, Statement& statement);

    size_t count() const override { return order_.size(); }
    std::byte* row(size_t position) override { return rows_.row(order_[position]); }
    size_t bytesHeld() const override { return rows_.bytesHeld() + order_.capacity() * sizeof(size_t); }

    int arrange(const RowArrangement& arrangement, int current) override;
    Refreshed refresh(int current) override;
    int find(const RowTest& matches, int after) override;

    void insertBlank(size_t position) override;
    void remove(size_t position) override;
    void store(size_t position, const std::byte* row) override;

private:
    void readRows(const Transaction& transaction, Statement& statement);
    void applyArrangement();
    // The bytes of the key columns of the row at `position`; empty without a key.
    std::vector<std::byte> keyAt(int position);
    int positionOf(const std::vector<std::byte>& key);

    const Connection& connection_;
    std::string sql_;
    MessageLayout layout_;
    size_t stride_;
    std::vector<int> keyColumns_;
    RowArrangement arrangement_;
    RowStore rows_;
    std::vector<size_t> order_;  // the rows shown, in order: their places in rows_
};

}  // namespace db
