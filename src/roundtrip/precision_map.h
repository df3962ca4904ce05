#pragma once
// Which column type keeps how many digits, over the magnitudes a user may
// have: probe values of many digits are typed into each numeric column's
// field, posted, read back and shown, exactly as the report does it for one
// value, and the digits that came through are counted. No Qt here: the
// window and numbench-report draw the same data.
//
// Every function takes the number settings it formats with, so that the map
// can be computed off the GUI thread while the window keeps changing the
// process-wide ones.

#include "db/connection.h"
#include "db/table_description.h"
#include "numeric/field_text.h"
#include "roundtrip/cell_analysis.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Query;
}

namespace roundtrip {

// One numeric column as it is probed: its declared type and what its field
// formats with (kind, currency, precision, masks).
struct MapColumn {
    std::string name;
    db::ColumnType type;  // as the table declares it
    numeric::NumericFieldFormat format;

    friend bool operator==(const MapColumn& a, const MapColumn& b);
};

// What the type promises, to be marked beside what the probes found.
struct ColumnLimits {
    bool throughDouble = false;  // the field carries a binary double: 15 to 17 digits
    int precision = 0;  // digits the engine keeps (DECFLOAT: 16 or 34)
    int scale = 0;  // decimals of an exact column
    std::string largest;  // an exact column's largest value, "999999999999.9999"
    double largestMagnitude = 0;  // log10 of it
};
ColumnLimits limitsOf(const db::ColumnType& type);

struct MapPoint {
    double magnitude = 0;  // log10 of the probe value
    std::string typed;  // the probe as typed, in the settings' notation
    bool refused = false;  // the field or the engine refused it
    int keptDigits = 0;  // leading digits of the probe the read-back value still has
    int shownDigits = 0;  // leading digits of the probe the display text still shows
    std::string reportLine;  // the round trip as numbench-report prints it, with its header
};

struct ColumnMap {
    MapColumn column;
    ColumnLimits limits;
    std::vector<MapPoint> points;  // in probe order: growing magnitude
};

struct PrecisionMap {
    std::vector<ColumnMap> columns;
};

// The probed range of magnitudes, as powers of ten, and the probes' length.
inline constexpr int MapLowestPower = -20;
inline constexpr int MapHighestPower = 40;
inline constexpr int ProbeDigits = 40;

// Five probes a decade from 10^-20 to 10^40 in '.' notation, each with
// ProbeDigits significant digits. After the first two digits only the digits
// 1 to 4 follow, so wherever a column rounds, it rounds down, and the digits
// counted as kept are the digits that really are.
const std::vector<std::string>& probeValues();

// The numeric columns of a table (DECFLOAT, DECIMAL, NUMERIC, DOUBLE,
// FLOAT), those `fields` has a field for in its order, then the table's
// others in the table's order, each with the formats of the field of the
// same name in `fields` (a query that need not be open) or, for a column
// that query has no field for, those of a new field of its kind.
std::vector<MapColumn> mapColumns(const db::TableDescription& table, const db::Query& fields);

// Called after each probe; returning false stops the work.
using MapProgress = std::function<bool(int done, int total)>;

// Probes the columns in a table of its own that it creates on `connection`
// (a scratch database: the probes' rows stay there). nullopt when progress
// asked to stop. Throws db::DatabaseError when the table cannot be made.
std::optional<PrecisionMap> probeColumns(db::Connection& connection, const std::vector<MapColumn>& columns,
                                         const numeric::FormatSettings& fs, const MapProgress& progress = {});

// The same in a scratch database of its own, built with the client library
// at `clientLibrary` and removed afterwards.
std::optional<PrecisionMap> computePrecisionMap(const std::string& clientLibrary, const std::vector<MapColumn>& columns,
                                                const numeric::FormatSettings& fs, const MapProgress& progress = {});

}  // namespace roundtrip
