/*
 * Wraps one prepared Firebird statement. The constructor prepares the text within a transaction
 * and keeps the engine's input and output layouts; execute runs it for at most one row. Rows are
 * read through a cursor, either drained at once by fetchAll or kept open in a Cursor. Both ways
 * share openCursor and closeCursor, which is why Cursor is a friend.
 */
#include "db/statement.h"

namespace db {

std::string selectFromRowsOf(const std::string& sql, const std::string& select, const std::string& tail)
{
    // the line breaks end a comment the query's own text may close with
    return "SELECT " + select + " FROM (\n" + sql + "\n) QUERY_ROWS" + tail;
}

namespace {
// Every prepare asks for SQL dialect 3.
constexpr unsigned Dialect = 3;
}

Statement::Statement(const Connection& connection, const Transaction& transaction, const std::string& sql)
    : connection_(connection),
      sql_(sql)
{
    ThrowingStatus status(connection.client());
    statement_
        = connection.attachment()->prepare(&status, transaction.handle(), static_cast<unsigned>(sql.size()),
                                           sql.c_str(), Dialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    // The destructor of a partly built object does not run, so when reading a layout fails the
    // prepared statement is released here before the exception goes on.
    try {
        input_ = MessageLayout(connection.client(), statement_->getInputMetadata(&status));
        output_ = MessageLayout(connection.client(), statement_->getOutputMetadata(&status));
    } catch (...) {
        statement_->release();
        throw;
    }
}

Statement::~Statement()
{
    if (statement_)
        statement_->release();
}

void Statement::execute(const Transaction& transaction, std::byte* in, std::byte* out, const MessageLayout* inLayout,
                        const MessageLayout* outLayout)
{
    ThrowingStatus status(connection_.client());
    // A caller may pass its own layouts for buffers shaped differently from the prepared ones. A
    // null buffer sends no metadata at all.
    const MessageLayout& inShape = inLayout ? *inLayout : input_;
    const MessageLayout& outShape = outLayout ? *outLayout : output_;
    statement_->execute(&status, transaction.handle(), in ? inShape.metadata() : nullptr, in,
                        out ? outShape.metadata() : nullptr, out);
}

std::uint64_t Statement::affectedRecords() const
{
    ThrowingStatus status(connection_.client());
    return statement_->getAffectedRecords(&status);
}

Firebird::IResultSet* Statement::openCursor(const Transaction& transaction, std::byte* in)
{
    ThrowingStatus status(connection_.client());
    return statement_->openCursor(&status, transaction.handle(), in ? input_.metadata() : nullptr, in,
                                  output_.metadata(), 0);
}

void Statement::closeCursor(Firebird::IResultSet* cursor)
{
    // If close fails, the cursor is released here so the handle is not kept, and the exception
    // still reaches the caller.
    try {
        ThrowingStatus status(connection_.client());
        cursor->close(&status);  // releases on success
    } catch (...) {
        cursor->release();
        throw;
    }
}

Cursor::Cursor(Statement& statement, const Transaction& transaction, std::byte* in)
    : statement_(statement),
      cursor_(statement.openCursor(transaction, in))
{
}

Cursor::~Cursor()
{
    try {
        statement_.closeCursor(cursor_);
    } catch (...) {
        // closeCursor released it; a cursor that cannot close has nothing left to give
    }
}

}  // namespace db
