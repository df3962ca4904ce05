#pragma once
// A conformance corpus for anyone's Firebird access layer: edge-biased
// values of each numeric column type, each converted by the engine itself,
// with what a driver should make of the result: the engine's text, the
// correctly rounded double (shortest text and hexadecimal), the decimal
// coefficient and exponent, and the edge the value was chosen for.

#include "db/connection.h"
#include "roundtrip/edge_values.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace roundtrip {

struct CorpusEntry {
    std::string columnType;  // "DECFLOAT(34)", "NUMERIC(25,15)", "DECIMAL(16,4)"
    std::string literal;  // the text given to the engine
    EdgeClass edge = EdgeClass::Ordinary;
    std::string engineText;  // the engine's text of the stored value; empty when refused
    std::string engineError;  // the engine's message when it refuses the value
    std::string shortest;  // the correctly rounded double's shortest text
    std::string hex;  // the same double in C's hexadecimal notation, "0x1.8p+3"
    std::string coefficient;  // the decimal value as coefficient × 10^exponent: "-1234500"
    std::optional<int> exponent;  // none for NaN and the infinities
    db::ColumnType type;  // the type column_type names: match entries by it, not by the text
};

// The column types of the bench's table, each with its SQL type text
// (type.name() for the types the engine types' table knows).
struct CorpusColumn {
    std::string sqlType;
    db::ColumnType type;
};
const std::vector<CorpusColumn>& corpusColumns();

// The decimal coefficient and exponent a number text shows, trailing zeros
// kept (DECFLOAT keeps them: 1.20 is 120 × 10^-2); nullopt for a special.
std::optional<std::pair<std::string, int>> coefficientAndExponent(std::string_view engineText);
// "0x1.8p+3", "-0x0p+0", "NaN", "-Infinity".
std::string hexDouble(double value);

// Converts `valuesPerColumn` values of every column type through the engine
// of `connection` (a string the engine casts to the type: its own rounding
// and range checks), with one statement a type and values from
// EdgeValues(type, seed). Calls `onEntry` for each value as it comes; it
// returns false to stop there.
template <typename OnEntry>
void buildCorpus(db::Connection& connection, int valuesPerColumn, std::uint64_t seed, OnEntry&& onEntry);

enum class CorpusFormat { Csv, JsonLines };
// JSON Lines for a name ending in .jsonl, .ndjson or .json; CSV otherwise.
CorpusFormat corpusFormatOf(const std::filesystem::path& file);

// Writes entries as they come: CSV with a header line, or one JSON object a line.
class CorpusWriter {
public:
    CorpusWriter(CorpusFormat format, std::ostream& out);
    void add(const CorpusEntry& entry);

private:
    CorpusFormat format_;
    std::ostream& out_;
};

// What buildCorpus does for one type; exposed for the template above.
class CorpusConverter {
public:
    CorpusConverter(db::Connection& connection, const CorpusColumn& column);
    ~CorpusConverter();
    CorpusConverter(const CorpusConverter&) = delete;
    CorpusConverter& operator=(const CorpusConverter&) = delete;
    CorpusEntry convert(const EdgeValue& value);

private:
    struct State;
    std::unique_ptr<State> state_;
};

template <typename OnEntry>
void buildCorpus(db::Connection& connection, int valuesPerColumn, std::uint64_t seed, OnEntry&& onEntry)
{
    for (const CorpusColumn& column : corpusColumns()) {
        CorpusConverter converter(connection, column);
        EdgeValues values(column.type, seed);
        for (int i = 0; i < valuesPerColumn; ++i)
            if (!onEntry(converter.convert(values.next())))
                return;
    }
}

}  // namespace roundtrip
