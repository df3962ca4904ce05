#pragma once
// The values the adapters read: the conformance corpus (edge-biased values
// of each matrix column, converted by the engine itself) stored in a table
// of the database the adapters attach to, and what writing adapters left
// in the table of writes.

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

// `valuesPerColumn` values of each matrix column, each converted by the
// engine of the connected database (those it refuses are left out).
std::vector<CorpusValue> convertCorpus(db::Connection& connection, int valuesPerColumn, std::uint64_t seed);

// Creates CONFORMANCE_VALUES and CONFORMANCE_WRITES in the connected
// database, each with `columns` under their declared types (sqlType), and
// stores `values` in the first. A value's `column` is one of the columns'
// name; its literal is what the engine converts again as it stores it.
void storeCorpus(db::Connection& connection, const std::vector<MatrixColumn>& columns,
                 const std::vector<CorpusValue>& values);

// What a writing adapter's run left in `column`: the engine's text of each
// row by its ID; nullopt for NULL.
std::map<int, std::optional<std::string>> storedWrites(db::Connection& connection, const std::string& column,
                                                       const std::string& runId);

}  // namespace conformance
