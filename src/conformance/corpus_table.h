#pragma once
// The values the adapters read: the conformance corpus (edge-biased values
// of each matrix column, converted by the engine itself) stored in a table
// of the database the adapters attach to, what the engine computes of them
// (sums, averages, products), and what writing adapters left in the table
// of writes.

#include "conformance/adapters.h"
#include "roundtrip/edge_values.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace conformance {

struct CorpusValue {
    int id = 0;
    std::string column;  // "DF34"
    std::string literal;  // the text the engine converted
    std::string engineText;  // what the engine stored, as its own text
    roundtrip::EdgeClass edge = roundtrip::EdgeClass::Ordinary;
};

// `valuesPerColumn` values of each of matrixColumns(), each converted by
// the engine of the connected database (those it refuses are left out).
// An exact column's text is the engine's own; a binary float's is the
// shortest text of the very value the engine made, since the engine's own
// text of a double keeps 16 digits and so names another one.
std::vector<CorpusValue> convertCorpus(db::Connection& connection, int valuesPerColumn, std::uint64_t seed);

// The bits of a binary float type ("DOUBLE PRECISION": 64, "FLOAT": 32);
// 0 for an exact type. Its values are judged as the same binary value.
int binaryBits(const std::string& sqlType);

// What the engine computes of a column, read by the adapters as one more
// column of CONFORMANCE_VALUES: its result stored under the very type the
// engine describes the bare expression with, so that each adapter gets the
// descriptor a program's own SUM gets (SUM of NUMERIC(16,4): INT128 scale
// -4; AVG: BIGINT scale -4; the product of two: INT128 scale -8).
struct Operation {
    enum class Kind { Sum, Average, Product };
    Kind kind = Kind::Sum;
    std::string of;  // the name of the column it computes from
};
// SUM and AVG of the money and count columns, the sum of a double, and the
// product of two NUMERIC(16,4): those of the generated corpus's columns.
std::vector<Operation> defaultOperations(const std::vector<MatrixColumn>& columns);
// "SUM_N16", "AVG_N16", "PRODUCT_N16": the column of CONFORMANCE_VALUES.
std::string operationName(const Operation& operation);
// "SUM(NUMERIC(16,4))", "NUMERIC(16,4) × NUMERIC(16,4)".
std::string operationLabel(const Operation& operation, const MatrixColumn& of);

// The operations as computed: each a column described as the engine
// describes the bare expression, and its rows with the engine's own result.
struct StoredOperations {
    std::vector<MatrixColumn> columns;
    std::vector<CorpusValue> values;
};

// Creates CONFORMANCE_VALUES and CONFORMANCE_WRITES in the connected
// database, each with `columns` under their declared types (sqlType), and
// stores `values` in the first. A value's `column` is one of the columns'
// name; its literal is what the engine converts again as it stores it.
void storeCorpus(db::Connection& connection, const std::vector<MatrixColumn>& columns,
                 const std::vector<CorpusValue>& values);

// Has the engine compute the operations over `values` (in tables of their
// own: CONFORMANCE_TERMS, CONFORMANCE_FACTORS), one row at a time, each row
// an ID of its own after the values'. Rows of sums go over a few of the
// column's values, every eighth starting with a thousand of its largest
// (beyond 64 bits); products over pairs of them, 7064699.9031 × 7064699.9031
// first. A row whose result the engine refuses (an overflow) is left out.
// The columns and values it gives are stored with storeCorpus like any
// other: a table, whose rows every layer can locate by their key, where a
// view has none.
StoredOperations computeOperations(db::Connection& connection, const std::vector<MatrixColumn>& columns,
                                   const std::vector<CorpusValue>& values, const std::vector<Operation>& operations);

// What a writing adapter's run left in `column`: the engine's text of each
// row by its ID (a binary float's shortest text); nullopt for NULL.
std::map<int, std::optional<std::string>> storedWrites(db::Connection& connection, const std::string& column,
                                                       const std::string& runId);

}  // namespace conformance
