#pragma once
// One prepared statement with the message layouts the engine gives it.

#include "db/connection.h"
#include "db/message_layout.h"

#include <cstdint>
#include <string>

namespace db {

// "SELECT <select> FROM (<sql>) QUERY_ROWS<tail>": a statement over another
// query's rows.
std::string selectFromRowsOf(const std::string& sql, const std::string& select, const std::string& tail = {});

class Statement {
public:
    Statement(const Connection& connection, const Transaction& transaction, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const MessageLayout& input() const { return input_; }
    const MessageLayout& output() const { return output_; }
    const std::string& sql() const { return sql_; }

    // Runs a statement that returns at most one row (or none); `in` and
    // `out` follow input() and output() unless other layouts are given.
    void execute(const Transaction& transaction, std::byte* in, std::byte* out = nullptr,
                 const MessageLayout* inLayout = nullptr, const MessageLayout* outLayout = nullptr);
    std::uint64_t affectedRecords() const;

    // Opens a cursor and hands each fetched row to `onRow`, which returns
    // the buffer to fetch the next row into.
    template <typename NextBuffer>
    void fetchAll(const Transaction& transaction, std::byte* in, std::byte* first, NextBuffer&& nextBuffer);

private:
    friend class Cursor;
    Firebird::IResultSet* openCursor(const Transaction& transaction, std::byte* in);
    void closeCursor(Firebird::IResultSet* cursor);

    const Connection& connection_;
    std::string sql_;
    Firebird::IStatement* statement_ = nullptr;
    MessageLayout input_, output_;
};

// A statement's cursor left open between fetches, for a caller that reads
// its rows a few at a time, at its own pace. Closed when it goes.
class Cursor {
public:
    Cursor(Statement& statement, const Transaction& transaction, std::byte* in = nullptr);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Fetches rows into `buffer`, handing each to `onRow`, until onRow
    // returns false or the rows run out; false when they ran out.
    template <typename OnRow> bool fetchWhile(std::byte* buffer, OnRow&& onRow);

private:
    Statement& statement_;
    Firebird::IResultSet* cursor_ = nullptr;
};

template <typename OnRow> bool Cursor::fetchWhile(std::byte* buffer, OnRow&& onRow)
{
    ThrowingStatus status(statement_.connection_.client());
    while (true) {
        if (cursor_->fetchNext(&status, buffer) != Firebird::IStatus::RESULT_OK)
            return false;
        if (!onRow(buffer))
            return true;
    }
}

template <typename NextBuffer>
void Statement::fetchAll(const Transaction& transaction, std::byte* in, std::byte* first, NextBuffer&& nextBuffer)
{
    Firebird::IResultSet* cursor = openCursor(transaction, in);
    try {
        // one status for the whole loop: a row costs one fetch and nothing else
        ThrowingStatus status(connection_.client());
        std::byte* buffer = first;
        while (cursor->fetchNext(&status, buffer) == Firebird::IStatus::RESULT_OK)
            buffer = nextBuffer(buffer);
    } catch (...) {
        cursor->release();
        throw;
    }
    closeCursor(cursor);
}

}  // namespace db
