#pragma once
// One typed value through every numeric field of a row at once, as the grid
// would take it: typed into each field, one post, the engine's stored texts
// read back by key, each column judged. The report and the precision map
// both run their values through here.

#include "roundtrip/cell_analysis.h"
#include "roundtrip/report.h"

#include <functional>
#include <string>
#include <vector>

namespace db {
class NumericField;
class Query;
}  // namespace db

namespace roundtrip {

struct RowTrip {
    db::Query& query;
    const std::vector<db::NumericField*>& fields;  // one per row of the result
    StoredValues& stored;
    std::function<void()> beginRow;  // a fresh row in the query, with its key
};

// Fills `rows` (one per field, their column and type names already set) for
// `typed`. A row the engine refuses is tried again column by column, to find
// the column at fault.
void runRowTrip(const RowTrip& trip, const std::string& typed, std::vector<ReportRow>& rows,
                const numeric::FormatSettings& fs);

}  // namespace roundtrip
