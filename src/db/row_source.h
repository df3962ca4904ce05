#pragma once
// Where a query's rows come from, in the order shown: a cursor (the query)
// walks them by position and never knows how they are held. Each source
// owns its order, its pages, its reads and when it reads again.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Connection;
class Field;
class MessageLayout;
class Statement;
class Transaction;

// Judges one row buffer of the query's layout; fields read it with valueIn().
using RowTest = std::function<bool(const std::byte* row)>;

// Rows in one field's exact order (NULL first, last when descending; rows of
// equal value in the source's own order) and only those a test accepts.
struct RowArrangement {
    const Field* orderField = nullptr;
    bool descending = false;
    RowTest filter;
};

// After a re-read: the row `found` again, else the one now at the current
// row's place, else the last; -1 when there is none.
inline int rowAfterReread(int found, int current, size_t count)
{
    const int rows = static_cast<int>(count);
    if (found >= 0)
        return found;
    return rows == 0 ? -1 : current < 0 ? 0 : current < rows ? current : rows - 1;
}

class RowSource {
public:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    virtual ~RowSource() = default;

    // The source for `statement`'s rows (a prepared `sql`): read by key
    // where `keyColumns` is one integer column and the engine allows it,
    // else read whole.
    static std::unique_ptr<RowSource> open(const Connection& connection, const Transaction& transaction,
                                           Statement& statement, const std::string& sql, const MessageLayout& layout,
                                           size_t stride, const std::vector<int>& keyColumns);

    // Rows shown, counted so far.
    virtual size_t count() const = 0;
    // The row at `position` (below count()), read when it is not held. A
    // row gone from the table meanwhile reads as all NULL.
    virtual std::byte* row(size_t position) = 0;
    // Heap held by the rows and whatever locates them.
    virtual size_t bytesHeld() const = 0;

    // Whether rows after the last counted one are still to be counted, and
    // where: on another thread, asking for them more often than now and then
    // only costs this one.
    enum class Counting { Done, Here, Elsewhere };
    virtual Counting counting() const { return Counting::Done; }
    // Counts more until there are `upTo` rows, the rows run out or `deadline`
    // passes; new rows come after the last.
    virtual void countMore(size_t /*upTo*/, Deadline /*deadline*/) { }

    // Over every row. Each returns where the row shown at `current` is
    // afterwards (-1 when no row is current).
    virtual int arrange(const RowArrangement& arrangement, int current) = 0;
    struct Refreshed {
        int current = -1;
        bool sameRows = false;  // the same rows, only their values read again
    };
    virtual Refreshed refresh(int current) = 0;
    // The first row after `after` that `matches`, round to `after` itself;
    // -1 when there is none.
    virtual int find(const RowTest& matches, int after) = 0;

    // --- the user's own writes, once the table has them (or before, for a
    // row being inserted) ---
    // A row being inserted at `position`, all NULL until it is written.
    virtual void insertBlank(size_t position) = 0;
    virtual void remove(size_t position) = 0;
    // The row at `position` as the table holds it after a write.
    virtual void store(size_t position, const std::byte* row) = 0;
};

}  // namespace db
