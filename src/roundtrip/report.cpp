/*
 * Runs typed values through the numeric columns of the INVITEMS query, writes the resulting rows
 * as text, CSV or Markdown, and parses the expectations that rows are checked against. RoundTrips
 * owns a State that holds the query, the chosen fields, the stored-value reader and one reusable
 * row per column. Each run call feeds one value through runRowTrip and hands back those rows,
 * which the next call overwrites. While the State lives, its FormatSettingsInForce member keeps
 * the report's format settings as the process-wide ones. ReportWriter writes the header when it is
 * constructed and then one line per add, keeping only column widths.
 */
#include "roundtrip/report.h"

#include "db/invitems_fields.h"
#include "numeric/format_settings.h"
#include "roundtrip/csv_field.h"
#include "roundtrip/row_trip.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace roundtrip {

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    // Taking each char as unsigned char keeps bytes above 127 non-negative, as std::toupper
    // requires.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::toupper(c); });
    return result;
}

// The process-wide settings are what the fields parse and format with: they
// hold the report's for as long as it runs.
class FormatSettingsInForce {
public:
    // saved_ copies the settings in force before the body replaces them, so the destructor can put
    // them back.
    explicit FormatSettingsInForce(const numeric::FormatSettings& settings) : saved_(numeric::defaultFormatSettings())
    {
        numeric::defaultFormatSettings() = settings;
    }
    ~FormatSettingsInForce() { numeric::defaultFormatSettings() = saved_; }

private:
    numeric::FormatSettings saved_;
};

}  // namespace

// ---------------------------------------------------------------- the round trips

struct RoundTrips::State {
    // inForce is declared first, so it is built before and destroyed after the query and fields:
    // the report's settings hold while they are set up and torn down.
    explicit State(const numeric::FormatSettings& settings) : inForce(settings), fs(settings) { }

    FormatSettingsInForce inForce;
    numeric::FormatSettings fs;
    db::Query query{"ZQueryInvItems"};
    int valuesSinceOpen = 0;
    db::InvItemsFields fields{};
    // The chosen fields in settings.columns order: index c matches columns[c], rows[c] and the
    // c-th stored text.
    std::vector<db::NumericField*> fields_;
    std::vector<ReportColumn> columns;
    std::optional<StoredValues> stored;
    std::vector<ReportRow> rows;
    // beginRow pre-increments, so keys start at 1; every appended row gets a new key, the
    // column-by-column retries included.
    std::int64_t nextId = 0;

    void beginRow()
    {
        query.append();
        fields.INVITEMSID->setAsInt64(++nextId);
    }
};

RoundTrips::RoundTrips(db::Connection& connection, const ReportSettings& settings)
    : state_(std::make_unique<State>(settings.formatSettings))
{
    State& s = *state_;
    s.query.setConnection(&connection);
    s.query.setSql(db::InvItemsSql);
    s.fields = db::addInvItemsFields(s.query);
    for (const std::string& name : settings.columns) {
        // The lookup uses the upper-cased name, so "qty" and "QTY" find the same field; a missing
        // or non-numeric field throws.
        db::Field* field = s.query.findField(upper(name));
        db::NumericField* numericField = field ? field->numeric() : nullptr;
        if (!numericField)
            throw std::invalid_argument("\"" + name + "\" is not one of the numeric columns of INVITEMS");
        // Masks are looked up by the field's own name, not the name as given; a column without an
        // entry gets empty edit and display formats.
        const auto masks = settings.masks.find(field->fieldName());
        numericField->setEditFormat(masks == settings.masks.end() ? "" : masks->second.editFormat);
        numericField->setDisplayFormat(masks == settings.masks.end() ? "" : masks->second.displayFormat);
        s.fields_.push_back(numericField);
    }
    s.query.open();
    std::vector<std::string> names;
    for (db::NumericField* field : s.fields_) {
        names.push_back(field->fieldName());
        s.columns.push_back({field->fieldName(), s.query.tableDescription().type(field->fieldName())});
    }
    // Built after open, with the names in column order, so its texts index like fields_.
    s.stored.emplace(s.query, names);
    // The rows are sized once and their column and type names never change; runRowTrip resets
    // everything else for each value.
    s.rows.resize(s.columns.size());
    for (size_t c = 0; c < s.columns.size(); ++c) {
        s.rows[c].column = s.columns[c].name;
        s.rows[c].typeName = s.columns[c].type.name();
    }
}

RoundTrips::~RoundTrips() = default;

const std::vector<ReportColumn>& RoundTrips::columns() const { return state_->columns; }

const std::vector<ReportRow>& RoundTrips::run(const std::string& value)
{
    State& s = *state_;
    // the query holds the rows inserted since it opened; opening again reads
    // only the rows it shows, so it lets the others go
    constexpr int ValuesPerOpen = 1000;
    // Call 1000 keeps the query open (1000 > 1000 is false); call 1001 closes and reopens it and
    // counts itself as the first of the new batch.
    if (++s.valuesSinceOpen > ValuesPerOpen) {
        s.query.close();
        s.query.open();
        s.valuesSinceOpen = 1;
    }
    // The beginRow lambda captures the state by reference; the RowTrip itself lives only for this
    // call.
    runRowTrip(RowTrip{s.query, s.fields_, *s.stored, [&s] { s.beginRow(); }}, value, s.rows, s.fs);
    return s.rows;
}

std::vector<ReportRow> runRoundTrips(db::Connection& connection, const ReportSettings& settings)
{
    RoundTrips trips(connection, settings);
    std::vector<ReportRow> rows;
    // run overwrites its rows on the next call, so each value's rows are copied out before the
    // next value runs.
    for (const std::string& value : settings.values)
        for (const ReportRow& row : trips.run(value))
            rows.push_back(row);
    return rows;
}

// ---------------------------------------------------------------- output

namespace {

// The order must match cells(): the writer widens indices 1 and 2 for names and types, and 3 to 5
// for values.
const char* const Headers[] = {"typed",     "column",  "type", "field value", "stored",
                               "read back", "display", "edit", "verdict",     "first difference"};

std::vector<std::string> cells(const ReportRow& row)
{
    return {row.typed,           row.column,           row.typeName,      row.fieldValue,     row.cell.stored,
            row.cell.fieldValue, row.cell.displayText, row.cell.editText, describe(row.trip), row.marked};
}

// Characters, not bytes: separators such as U+202F take one column.
size_t width(std::string_view text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a three-byte
    // character counts 1.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Exact values come with all their decimals: precision, sign and point.
// A DECFLOAT is read into a double, whose shortest text is at most
// "-2.2250738585072014E-308". Unknown types add nothing.
size_t widestValue(const db::ColumnType& type)
{
    if (type.isDecFloat())
        return 24;
    if (!type.isNumericOrDecimal())
        return 0;
    // A digit limit of 18 gives 20: eighteen digits plus sign and point.
    return static_cast<size_t>(type.digitLimit()) + 2;
}

std::string markdownField(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // A bare '|' would split the cell, and a backslash would escape what follows it; a newline
        // becomes a space so the table row stays one line.
        if (c == '|' || c == '\\')
            escaped += '\\';
        escaped += c == '\n' ? ' ' : c;
    }
    return escaped;
}

}  // namespace

ReportWriter::ReportWriter(OutputFormat format, std::ostream& out, const std::vector<ReportColumn>& columns)
    : format_(format),
      out_(out)
{
    // Only the text form aligns columns; CSV and Markdown leave widths_ empty.
    if (format_ == OutputFormat::Text) {
        for (const char* header : Headers)
            widths_.push_back(width(header));
        for (const ReportColumn& column : columns) {
            widths_[1] = std::max(widths_[1], width(column.name));
            widths_[2] = std::max(widths_[2], width(column.type.name()));
            // field value, stored, read back: as wide as the column's values can be
            for (size_t i = 3; i <= 5; ++i)
                widths_[i] = std::max(widths_[i], widestValue(column.type));
        }
    }
    // Written at construction, so a report with no rows still has its header.
    write({std::begin(Headers), std::end(Headers)});
}

void ReportWriter::add(const ReportRow& row) { write(cells(row)); }

void ReportWriter::write(const std::vector<std::string>& line)
{
    switch (format_) {
    case OutputFormat::Csv:
        for (size_t i = 0; i < line.size(); ++i)
            out_ << (i ? "," : "") << csvField(line[i]);
        out_ << "\r\n";  // RFC 4180
        return;
    case OutputFormat::Markdown:
        for (const std::string& cell : line)
            out_ << "| " << markdownField(cell) << " ";
        out_ << "|\n";
        // headerWritten_ starts false, so the separator follows only the first line, which is the
        // constructor's header.
        if (!headerWritten_) {
            for (size_t i = 0; i < line.size(); ++i)
                out_ << "|---";
            out_ << "|\n";
            headerWritten_ = true;
        }
        return;
    case OutputFormat::Text: {
        const auto emit = [&](const auto& cells) {
            std::string text;
            for (size_t i = 0; i < cells.size(); ++i) {
                // A wider cell widens its column from this line on; lines already written stay as
                // they were.
                widths_[i] = std::max(widths_[i], width(cells[i]));
                text += cells[i];
                // The last cell gets no padding. Other cells are padded to their width plus two
                // spaces: width 6 and "ab" give 6 spaces.
                if (i + 1 < cells.size())
                    text.append(widths_[i] - width(cells[i]) + 2, ' ');
            }
            out_ << text << "\n";
        };
        emit(line);
        if (!headerWritten_) {
            std::vector<std::string> rule;
            // The rule uses the widths after the header line, so each dash run matches its header
            // column.
            for (size_t w : widths_)
                rule.push_back(std::string(w, '-'));
            emit(rule);
            headerWritten_ = true;
        }
        return;
    }
    }
}

void ReportWriter::finish() { out_.flush(); }

std::string formatReport(const std::vector<ReportRow>& rows, OutputFormat format)
{
    std::ostringstream out;
    // No columns are passed, so text widths start from the headers alone and grow with the cells.
    ReportWriter writer(format, out);
    for (const ReportRow& row : rows)
        writer.add(row);
    writer.finish();
    return out.str();
}

// ---------------------------------------------------------------- expectations

std::optional<Expectation> Expectation::parse(std::string_view text)
{
    // The last dash splits the text: "numeric-exact" gives group NUMERIC and level EXACT. A
    // leading dash (empty group) or a level other than exact or rounded gives nullopt.
    const auto dash = text.rfind('-');
    if (dash == std::string_view::npos || dash == 0)
        return std::nullopt;
    Expectation expectation;
    expectation.text = std::string(text);
    expectation.group = upper(text.substr(0, dash));
    const std::string level = upper(text.substr(dash + 1));
    if (level == "EXACT")
        expectation.roundingAllowed = false;
    else if (level == "ROUNDED")
        expectation.roundingAllowed = true;
    else
        return std::nullopt;
    return expectation;
}

bool Expectation::appliesTo(const ReportColumn& column) const
{
    using Kind = db::ColumnType::Kind;
    // Group words are tried before column names, so a column named ALL, NUMERIC, DECIMAL, EXACT or
    // DECFLOAT is matched as that group.
    if (group == "ALL")
        return true;
    if (group == "NUMERIC")
        return column.type.kind() == Kind::Numeric;
    if (group == "DECIMAL")
        return column.type.kind() == Kind::Decimal;
    if (group == "EXACT")
        return column.type.isNumericOrDecimal();
    if (group == "DECFLOAT")
        return column.type.isDecFloat();
    return group == column.name;
}

bool Expectation::holdsFor(const ReportRow& row) const
{
    // A value kept exactly always passes; a rounded one passes only under the rounded level, and
    // any other verdict fails.
    return row.trip.keepsValue() || (roundingAllowed && row.trip.kind == Verdict::Kind::Rounded);
}

}  // namespace roundtrip
