#pragma once
// The conformance matrix: for each access layer as measured (its client
// library, the server's type compatibility, reading or writing) and each
// column type, how many values arrived exact and what became of the rest.

#include "conformance/adapters.h"
#include "conformance/outcome.h"

#include <array>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace conformance {

struct Miss {
    int id = 0;
    std::string literal, engine;  // the corpus value and the engine's text of it
    std::string got, type;  // what the program saw, and the layer's type for it
    Outcome outcome = Outcome::OtherValue;
    Reading::HandedAs as = Reading::HandedAs::Unknown;  // what the layer said it handed over
};

struct Cell {
    std::array<int, OutcomeCount> counts{};
    std::vector<Miss> misses;
    std::string command;  // how to repeat it by hand
    int total() const;
    int exact() const { return counts[0]; }
    // The most frequent class other than exact; Exact when there is none.
    Outcome mainMiss() const;
    void add(Outcome outcome) { ++counts[static_cast<int>(outcome)]; }
};

struct MatrixRow {
    std::string layer, language;
    std::string client;  // "Firebird 4", "Firebird 3 (Debian)"; empty for a layer that loads none
    std::string compatibility;  // "" or "3.0" (DataTypeCompatibility of the database)
    std::string mode;  // "read", "write text", "write native", "find text", "find native"
    std::string version, clientVersion;
    std::string unavailable;  // why the layer could not be measured (missing); empty when it was
    std::map<std::string, Cell> cells;  // by matrix column name
    double wallSeconds = 0, cpuSeconds = 0;
    std::string label() const;  // "Perl DBD::Firebird, Firebird 3 client, compatibility 3.0"
};

struct Matrix {
    std::string date, engineVersion;
    int valuesPerColumn = 0;
    std::uint64_t seed = 0;
    // The columns measured, in the order the outputs show them; empty for
    // those of the generated corpus (matrixColumns()).
    std::vector<MatrixColumn> columns;
    // What the engine computed of them ("SUM(NUMERIC(16,4))"), each read as
    // a column of its own: cells of the read rows.
    std::vector<MatrixColumn> operations;
    std::vector<MatrixRow> rows;
};

// The columns a matrix measured: its own, or the generated corpus's.
const std::vector<MatrixColumn>& columnsOf(const Matrix& matrix);
// A column as the outputs head it: its label, and the storage where the
// label does not say it ("NUMERIC(16,4) (BIGINT)").
std::string columnHeading(const MatrixColumn& column);

// A Markdown page: what was measured, what each layer does not keep (the
// smallest share kept first), a table per mode (layer × column:
// exact/total and the main miss) and one of the operations, the meaning of
// each class, and the commands that repeat a cell.
void writeMarkdown(const Matrix& matrix, std::ostream& out);
// Every miss, one JSON object a line.
void writeMisses(const Matrix& matrix, std::ostream& out);
// The whole matrix as one JSON document, for the window to read back. It
// names what it counts: "classes" (name and meaning, best to worst) and
// "columns" (name and type); a cell's counts are keyed by class name.
void writeJson(const Matrix& matrix, std::ostream& out);
// Reads what writeJson writes, and the first format too (counts as an array
// by the old class order, examples' classes as numbers): its classes are
// the old classifier's, taken by name ("text cut short", which held cut and
// rounded texts alike, as "cut to fewer digits"). A class name this program
// does not know is left out of the counts.
Matrix readJson(const std::string& json);

}  // namespace conformance
