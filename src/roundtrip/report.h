#pragma once
// The round-trip report: values typed into the window's numeric fields,
// posted, read back, and judged, without a screen. numbench-report
// (tools/report) reads its command line and drives these pieces.

#include "db/column_type.h"
#include "roundtrip/cell_analysis.h"
#include "roundtrip/scratch_database.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace roundtrip {

struct Masks {
    std::string editFormat, displayFormat;
    friend bool operator==(const Masks&, const Masks&) = default;
};

// The six columns that have format boxes in the window, in its order, and
// the texts those boxes start with, read from the form when the build is
// configured.
const std::vector<std::string>& windowColumns();
const std::map<std::string, Masks>& windowMasks();

// The window's two default pane scripts, one pane line per element.
std::vector<std::string> defaultTableScript();
std::vector<std::string> defaultTriggerScript();

struct ReportRow {
    std::string typed;
    std::string column;
    std::string typeName;
    std::string fieldValue;  // what the field holds after parsing the typed text
    Verdict parse;  // typed -> field value
    CellAnalysis cell;  // after the post: stored, read back (cell.fieldValue), display, edit
    Verdict trip;  // typed -> read back: the report's verdict
    std::string marked;  // the typed text with the first differing digit in brackets
};

struct ReportColumn {
    std::string name;
    db::ColumnType type;
};

struct ReportSettings {
    std::vector<std::string> values;
    std::vector<std::string> columns = windowColumns();
    std::map<std::string, Masks> masks = windowMasks();  // columns not named here get no masks
    numeric::FormatSettings formatSettings;  // for typed and shown texts
};

// Writes values through columns of the window's query on a database that
// holds its table: one new row per value, each column's field given the
// typed text, one post, then the stored values read back by key. A value a
// field refuses leaves that column NULL; a row the engine refuses is posted
// again column by column to find the column at fault. Only one value's
// rows are kept at a time, and the query lets go of the rows it inserted
// every little while, so the memory does not grow with the values.
class RoundTrips {
public:
    // Opens the query. Throws std::invalid_argument for a column that is no
    // numeric field of the query, db::DatabaseError when the query cannot
    // be opened on the database.
    RoundTrips(db::Connection& connection, const ReportSettings& settings);
    ~RoundTrips();
    RoundTrips(const RoundTrips&) = delete;
    RoundTrips& operator=(const RoundTrips&) = delete;

    const std::vector<ReportColumn>& columns() const;
    // One row per column, in column order, valid until the next call.
    const std::vector<ReportRow>& run(const std::string& value);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every value's rows, in value and column order.
std::vector<ReportRow> runRoundTrips(db::Connection& connection, const ReportSettings& settings);

enum class OutputFormat { Text, Csv, Markdown };

// Writes each row as it comes, in every format, and keeps none. The text
// table's columns are as wide as the widest cell so far (at least the
// header, and the names and types of the columns given): a wider cell
// widens its column from its own line on.
class ReportWriter {
public:
    ReportWriter(OutputFormat format, std::ostream& out, const std::vector<ReportColumn>& columns = {});
    void add(const ReportRow& row);
    // Flushes what was written.
    void finish();

private:
    void write(const std::vector<std::string>& cells);

    OutputFormat format_;
    std::ostream& out_;
    std::vector<size_t> widths_;
    bool headerWritten_ = false;
};

std::string formatReport(const std::vector<ReportRow>& rows, OutputFormat format);

// "numeric-exact": GROUP-LEVEL, the group one of numeric, decimal, exact
// (both), decfloat, all, or a column name; the level exact (every value
// read back as typed) or rounded (at most rounded to the column's scale).
struct Expectation {
    std::string text;
    std::string group;
    bool roundingAllowed = false;
    static std::optional<Expectation> parse(std::string_view text);
    bool appliesTo(const ReportColumn& column) const;
    bool holdsFor(const ReportRow& row) const;
};

}  // namespace roundtrip
