#pragma once
// A developer's own database as the matrix's corpus: its numeric columns
// found in the system tables, a sample of each one's values read in their
// exact form, and the columns and values the run stores in its scratch
// database under the same declared types. The database itself is only
// looked at: attached so that the engine has no reason to write its data
// pages, read in read-only transactions.

#include "conformance/conformance_run.h"
#include "conformance/matrix.h"
#include "db/column_type.h"
#include "db/connection_target.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace conformance {

// "PATH" (opened by the embedded engine) or "HOST[/PORT]:PATH" (through
// that server, as `user`). Throws DatabaseError for a text that is
// neither.
db::ConnectionTarget userDatabaseTarget(const std::string& text, const std::string& clientLibrary,
                                        const std::string& user, const std::string& password);

// Points `connection` at the user's database, attached only to look.
void configureUserDatabase(db::Connection& connection, const db::ConnectionTarget& target);

struct UserColumn {
    std::string table, column;  // as the system tables name them
    db::ColumnType type;  // declared, through its domain
    bool computed = false;  // COMPUTED BY: read as any other, never stored by the user
    // "INVOICES.AMOUNT NUMERIC(18,4)"
    std::string label() const { return table + "." + column + " " + type.name(); }
};

// Every numeric column (the integer types, NUMERIC, DECIMAL, DECFLOAT,
// FLOAT, DOUBLE PRECISION) of `tables`, or of every user table when it is
// empty, in the tables' order and each table's column order. A name of
// `tables` is taken as the system tables spell it, else as the engine
// reads it unquoted (in capitals); one that names no table or view throws
// DatabaseError naming it.
std::vector<UserColumn> numericColumns(db::Connection& connection, const std::vector<std::string>& tables);

struct SampledValue {
    std::string literal;  // exact: the engine's text; a binary float: the shortest text that reads back to it
    std::string engineText;  // the engine's own text of the value
};

// Up to `limit` distinct values of `column` (NULL left out), smallest
// first: always its minimum, maximum, the value with the most digits, zero
// and the negative nearest zero when it has them (in that order, while
// `limit` allows), the rest spread evenly over the column in value order.
// The same database gives the same sample.
std::vector<SampledValue> sampleColumn(db::Connection& connection, const UserColumn& column, int limit);

// The matrix's corpus of the user's columns: each numeric column of
// `tables` (every user table when empty) a column of its own, C1, C2, ...
// under its declared type, labelled "TABLE.COLUMN TYPE", with its sample
// of up to `valuesPerColumn` values. A column without values is left out
// and named in `leftOut`.
Corpus userCorpus(db::Connection& connection, const std::vector<std::string>& tables, int valuesPerColumn,
                  std::vector<std::string>* leftOut = nullptr);

// The columns at risk before everything else: for each row of the matrix
// (a layer as measured, in a mode), the columns where not every value
// arrived exact, the worst first. Markdown, to go before the matrix.
void writeColumnsAtRisk(const Matrix& matrix, std::ostream& out);

// The matrix's columns reordered: those at risk in the most rows first,
// the others in their own order after them.
void orderColumnsByRisk(Matrix& matrix);

// The digits of a value's text that count for "most digits": its
// significant digits, trailing zeros of a fixed scale included.
int significantDigits(const std::string& text);

}  // namespace conformance
