/*
 * Measures, for each numeric column, how many leading digits of a long probe value survive being
 * typed into its field, posted and read back. probeColumns creates one probe table holding every
 * column, then for each value of probeValues types it in the settings' notation into all fields at
 * once through runRowTrip and turns each column's report row into a map point. limitsOf supplies
 * what the declared type promises, mapColumns picks the columns and their fields' formats, and
 * computePrecisionMap runs it all in a scratch database. Row keys come from one counter running
 * across all probes.
 */
#include "roundtrip/precision_map.h"

#include "db/connection_settings.h"
#include "db/query.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "roundtrip/report.h"
#include "roundtrip/row_trip.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <tuple>

namespace roundtrip {

namespace {

const char* const ProbeTablePrefix = "PRECISION_PROBES_";
const char* const ProbeKey = "PROBEID";

// DECFLOAT, DOUBLE PRECISION, FLOAT and what is declared with digits and
// decimals: the columns whose digits a user may wonder about.
bool isMapped(const db::ColumnType& type)
{
    return type.isNumericOrDecimal() || type.fieldType() == db::DataType::Float;
}

// The formats a field made for the column by the data layer starts with:
// its class's kind and precision, the column's decimals.
numeric::NumericFieldFormat newFieldFormat(const db::ColumnType& type)
{
    // Without a field class the kind and precision keep the format's defaults; the column's scale
    // becomes the size.
    numeric::NumericFieldFormat format;
    if (const db::FieldClass* fields = type.fieldClass()) {
        format.kind = fields->kind;
        format.precision = fields->defaultPrecision;
    }
    format.size = type.scale();
    return format;
}

// How many leading digits of `probe` the text still has.
int digitsKept(const ExactNumber& probe, const Reading& result)
{
    // A refused, unreadable or non-finite result keeps no digits.
    if (result.state != Reading::State::Number || !result.number.isFinite())
        return 0;
    if (result.number == probe)
        return probe.highestPlace() - probe.lowestPlace() + 1;
    const auto place = firstDifferingPlace(probe, result.number);
    // Digits above the first differing place are kept: leading digit at place 0 and first
    // difference at place -3 give 3 digits; a difference at or above the leading digit keeps none.
    return place ? std::max(0, probe.highestPlace() - *place) : 0;
}

std::string inNotationOf(std::string plain, const numeric::FormatSettings& fs)
{
    // Only the first '.' is replaced, which covers the probes: one point at most and no grouping.
    if (const auto point = plain.find('.'); point != std::string::npos)
        plain.replace(point, 1, fs.decimalSeparator);
    return plain;
}

// The probe table and a query on it whose fields format as the columns say.
struct ProbeTable {
    ProbeTable(db::Connection& connection, const std::vector<MapColumn>& columns)
    {
        // a table of its own each time: a database may be probed again
        static std::atomic<int> tables = 0;
        // The counter gives each table built in this process a new name, numbered from 1.
        name = ProbeTablePrefix + std::to_string(++tables);
        std::string sql = "CREATE TABLE " + name + " (" + ProbeKey + " BIGINT NOT NULL PRIMARY KEY";
        for (const MapColumn& column : columns)
            sql += ", " + db::quotedIdentifier(column.name, true) + " " + column.type.name();
        connection.ensureConnected();
        connection.executeImmediate(sql + ")");
        query.setConnection(&connection);
        query.setSql("SELECT * FROM " + name);
        // The fields exist only once the query is open, so they and their formats are looked up
        // after this.
        query.open();
        key = static_cast<db::LargeintField*>(&query.fieldByName(ProbeKey));
        for (const MapColumn& column : columns) {
            db::NumericField* field = query.fieldByName(column.name).numeric();
            if (!field)
                throw db::DatabaseError("The column " + column.name + " of type " + column.type.name()
                                        + " has no numeric field");
            // Each field takes the column's currency, precision and masks, so typing and display
            // go through the same formats as the user's field.
            field->setCurrency(column.format.currency);
            field->setPrecision(column.format.precision);
            field->setEditFormat(column.format.editFormat);
            field->setDisplayFormat(column.format.displayFormat);
            fields.push_back(field);
        }
        std::vector<std::string> names;
        for (const MapColumn& column : columns)
            names.push_back(column.name);
        stored.emplace(query, names);
    }

    std::string name;
    db::Query query{"PrecisionProbes"};
    db::LargeintField* key = nullptr;
    std::vector<db::NumericField*> fields;
    std::optional<StoredValues> stored;
};

// One probe through every column at once: typed into each field, one post,
// the stored values read back; a row the engine refuses is tried again
// column by column to find the column at fault.
std::vector<ReportRow> roundTrip(ProbeTable& table, const std::vector<MapColumn>& columns, const std::string& typed,
                                 std::int64_t& nextId, const numeric::FormatSettings& fs)
{
    // nextId is by reference, so keys keep rising over all probes; the first row gets key 1.
    const auto beginRow = [&] {
        table.query.append();
        table.key->setAsInt64(++nextId);
    };
    std::vector<ReportRow> rows(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        rows[c].column = columns[c].name;
        rows[c].typeName = columns[c].type.name();
    }
    runRowTrip(RowTrip{table.query, table.fields, *table.stored, beginRow}, typed, rows, fs);
    return rows;
}

}  // namespace

bool operator==(const MapColumn& a, const MapColumn& b)
{
    // Two columns are equal when their names, types and these format members all match.
    const auto key = [](const MapColumn& c) {
        return std::tie(c.name, c.type, c.format.kind, c.format.currency, c.format.precision, c.format.size,
                        c.format.editFormat, c.format.displayFormat);
    };
    return key(a) == key(b);
}

ColumnLimits limitsOf(const db::ColumnType& type)
{
    ColumnLimits limits;
    // An exact column's largest value is all nines: precision 5 and scale 2 give 999.99, log10
    // just under 3; with scale equal to precision the integer part is 0.
    if (type.isNumericOrDecimal()) {
        limits.precision = type.digitLimit();
        limits.scale = type.scale();
        const int integerDigits = limits.precision - limits.scale;
        limits.largest = (integerDigits > 0 ? std::string(static_cast<size_t>(integerDigits), '9') : "0")
            + (limits.scale > 0 ? "." + std::string(static_cast<size_t>(limits.scale), '9') : "");
        limits.largestMagnitude = std::log10(std::stod(limits.largest));
        return limits;
    }
    // Every other type, DECFLOAT included, is marked as passing through a double; scale and
    // largest stay unset.
    limits.throughDouble = true;
    // a binary float's field holds a double, which tells 17 digits apart
    limits.precision = type.isDecFloat() ? type.digitLimit() : 17;
    return limits;
}

const std::vector<std::string>& probeValues()
{
    static const std::vector<std::string> probes = [] {
        std::vector<std::string> values;
        // five steps a decade, as the E6 series nearly has them
        const char* const leads[] = {"10", "16", "25", "40", "63"};
        // 60 decades of five probes, from 10^-20 up to 10^39, plus only the lead 10 at 10^40, make
        // 301 probes in growing order.
        for (int power = MapLowestPower; power <= MapHighestPower; ++power)
            for (const char* lead : leads) {
                if (power == MapHighestPower && lead != leads[0])
                    break;
                std::string digits = lead;
                // After the two lead digits the fill cycles 1, 2, 3, 4 up to ProbeDigits digits:
                // 16 becomes 1612341234 and so on.
                for (int i = 0; static_cast<int>(digits.size()) < ProbeDigits; ++i)
                    digits += static_cast<char>('1' + i % 4);
                std::string text;
                // The point goes after power + 1 digits: power 2 gives 161.234…, power -2 gives
                // 0.0161…, and from power 39 on zeros are appended instead, so power 40 has 41
                // digits.
                if (power < 0) {
                    text = "0." + std::string(static_cast<size_t>(-power - 1), '0') + digits;
                } else if (power + 1 >= ProbeDigits) {
                    text = digits + std::string(static_cast<size_t>(power + 1 - ProbeDigits), '0');
                } else {
                    text = digits.substr(0, static_cast<size_t>(power + 1)) + "."
                        + digits.substr(static_cast<size_t>(power + 1));
                }
                values.push_back(text);
            }
        return values;
    }();
    return probes;
}

std::vector<MapColumn> mapColumns(const db::TableDescription& table, const db::Query& fields)
{
    std::vector<MapColumn> columns;
    // A column is added once, at its first appearance, and only if its type is mapped.
    const auto add = [&](const std::string& name, const db::NumericField* field) {
        const db::ColumnType type = table.type(name);
        if (!isMapped(type))
            return;
        for (const MapColumn& column : columns)
            if (column.name == name)
                return;
        columns.push_back({name, type, field ? field->format() : newFieldFormat(type)});
    };
    // the order the user sees them in, then the table's others
    for (int i = 0; i < fields.fieldCount(); ++i)
        if (const db::NumericField* field = fields.field(i).numeric())
            add(field->fieldName(), field);
    for (const db::ColumnDescription& column : table.columns)
        add(column.name, nullptr);
    return columns;
}

std::optional<PrecisionMap> probeColumns(db::Connection& connection, const std::vector<MapColumn>& columns,
                                         const numeric::FormatSettings& fs, const MapProgress& progress)
{
    PrecisionMap map;
    for (const MapColumn& column : columns)
        map.columns.push_back({column, limitsOf(column.type), {}});
    if (columns.empty())
        return map;
    ProbeTable table(connection, columns);
    const auto& probes = probeValues();
    std::int64_t nextId = 0;
    for (size_t p = 0; p < probes.size(); ++p) {
        const std::string typed = inNotationOf(probes[p], fs);
        const ExactNumber probe = *ExactNumber::parse(probes[p]);
        const double magnitude = std::log10(std::stod(probes[p]));
        const auto rows = roundTrip(table, columns, typed, nextId, fs);
        for (size_t c = 0; c < rows.size(); ++c) {
            const ReportRow& row = rows[c];
            MapPoint point;
            point.magnitude = magnitude;
            point.typed = typed;
            point.refused = row.trip.kind == Verdict::Kind::Refused;
            if (!point.refused) {
                // keptDigits compares the probe with the stored field value, shownDigits with the
                // display text read in the settings' notation; a refused row leaves both at 0.
                point.keptDigits = digitsKept(probe, readPlain(row.cell.fieldValue));
                point.shownDigits = digitsKept(probe, readShown(row.cell.displayText, fs));
            }
            point.reportLine = formatReport({row}, OutputFormat::Text);
            map.columns[c].points.push_back(std::move(point));
        }
        // A stop discards the partial map, though the rows posted so far stay in the table.
        if (progress && !progress(static_cast<int>(p + 1), static_cast<int>(probes.size())))
            return std::nullopt;
    }
    return map;
}

std::optional<PrecisionMap> computePrecisionMap(const std::string& clientLibrary, const std::vector<MapColumn>& columns,
                                                const numeric::FormatSettings& fs, const MapProgress& progress)
{
    ScratchDatabase database(clientLibrary, {}, {});
    return probeColumns(database.connection(), columns, fs, progress);
}

}  // namespace roundtrip
