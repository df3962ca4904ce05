#include "roundtrip/report.h"

#include "db/connection_settings.h"
#include "db/field_formats.h"
#include "db/invitems_fields.h"
#include "db/script_processor.h"
#include "numeric/format_settings.h"
#include "roundtrip/csv_field.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace roundtrip {

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::toupper(c); });
    return result;
}

// The process-wide settings are what the fields parse and format with: they
// hold the report's for as long as it runs.
class FormatSettingsInForce {
public:
    explicit FormatSettingsInForce(const numeric::FormatSettings& settings) : saved_(numeric::defaultFormatSettings())
    {
        numeric::defaultFormatSettings() = settings;
    }
    ~FormatSettingsInForce() { numeric::defaultFormatSettings() = saved_; }

private:
    numeric::FormatSettings saved_;
};

struct Column {
    db::NumericField* field;
    std::string typeName;
};

void finishRow(ReportRow& row, const db::Field& field, std::string stored, const numeric::FormatSettings& fs)
{
    row.cell = analyseCell(field, row.typeName, std::move(stored), fs);
    row.trip = judge(readShown(row.typed, fs), readPlain(row.cell.fieldValue), columnRounding(field));
    if (row.trip.firstDifference)
        row.marked = markPlace(row.typed, *row.trip.firstDifference, fs);
}

}  // namespace

const std::vector<std::string>& windowColumns()
{
    static const std::vector<std::string> columns = {"ITEMTEST1",    "ITEMTEST2",    "ITEMDECIMAL8",
                                                     "ITEMDECIMAL4", "ITEMNUMERIC8", "ITEMNUMERIC4"};
    return columns;
}

const std::map<std::string, Masks>& windowMasks()
{
    // kept equal to the format boxes' texts in app/forms/form1.ui
    static const std::map<std::string, Masks> masks = {
        {"ITEMTEST1", {"0.00", "#,##0.00"}},
        {"ITEMTEST2", {"####0.00##", "#,##0.00"}},
        {"ITEMDECIMAL8", {"####0.000", "###0.000"}},
        {"ITEMDECIMAL4", {"####0.0000", "#,##0.0000"}},
        {"ITEMNUMERIC8", {"####0.0000000000", "###0.00###"}},
        {"ITEMNUMERIC4", {"####0.#####", "#,##0.##"}},
    };
    return masks;
}

// ---------------------------------------------------------------- the round trips

struct RoundTrips::State {
    explicit State(const numeric::FormatSettings& settings) : inForce(settings), fs(settings) {}

    FormatSettingsInForce inForce;
    numeric::FormatSettings fs;
    db::Query query{"ZQueryInvItems"};
    db::InvItemsFields fields{};
    std::vector<db::NumericField*> fields_;
    std::vector<ReportColumn> columns;
    std::optional<StoredValues> stored;
    std::vector<ReportRow> rows;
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
        db::Field* field = s.query.findField(upper(name));
        if (!field || db::numericFormatsOf(*field).kind == numeric::FieldKind::None)
            throw std::invalid_argument("\"" + name + "\" is not one of the numeric columns of INVITEMS");
        auto* numericField = static_cast<db::NumericField*>(field);
        const auto masks = settings.masks.find(field->fieldName());
        numericField->setEditFormat(masks == settings.masks.end() ? "" : masks->second.editFormat);
        numericField->setDisplayFormat(masks == settings.masks.end() ? "" : masks->second.displayFormat);
        s.fields_.push_back(numericField);
    }
    s.query.open();
    const TableShape shape = TableShape::load(connection, TableShape::tableOf(s.query));
    std::vector<std::string> names;
    for (db::NumericField* field : s.fields_) {
        names.push_back(field->fieldName());
        const auto type = shape.typeNames.find(field->fieldName());
        s.columns.push_back({field->fieldName(), type == shape.typeNames.end() ? std::string() : type->second});
    }
    s.stored.emplace(s.query, shape, names);
    s.rows.resize(s.columns.size());
}

RoundTrips::~RoundTrips() = default;

const std::vector<ReportColumn>& RoundTrips::columns() const
{
    return state_->columns;
}

const std::vector<ReportRow>& RoundTrips::run(const std::string& value)
{
    State& s = *state_;
    // the rows are reused: their texts keep their buffers from value to value
    s.beginRow();
    const Reading typed = readShown(value, s.fs);
    std::vector<bool> given(s.columns.size(), false);
    for (size_t c = 0; c < s.columns.size(); ++c) {
        ReportRow& row = s.rows[c];
        row.typed = value;
        row.column = s.columns[c].name;
        row.typeName = s.columns[c].typeName;
        row.fieldValue.clear();
        row.cell = CellAnalysis{};
        row.trip = Verdict{};
        row.marked.clear();
        try {
            s.fields_[c]->setText(value);
            row.fieldValue = valueText(s.fields_[c]->value());
            row.parse = judge(typed, readPlain(row.fieldValue), columnRounding(*s.fields_[c]));
            given[c] = true;
        } catch (const std::exception& error) {
            row.parse = refused(error.what());
            row.trip = row.parse;
        }
    }
    std::optional<std::vector<std::string>> texts;
    try {
        s.query.post();
        texts = s.stored->readCurrent();
    } catch (const std::exception&) {
        s.query.cancel();
    }
    if (texts) {
        for (size_t c = 0; c < s.columns.size(); ++c)
            if (given[c])
                finishRow(s.rows[c], *s.fields_[c], (*texts)[c], s.fs);
        return s.rows;
    }
    // the engine refused the row: find out which column it refuses
    for (size_t c = 0; c < s.columns.size(); ++c) {
        if (!given[c])
            continue;
        ReportRow& row = s.rows[c];
        try {
            s.beginRow();
            s.fields_[c]->setText(value);
            s.query.post();
            const auto single = s.stored->readCurrent();
            finishRow(row, *s.fields_[c], single ? (*single)[c] : std::string(), s.fs);
        } catch (const std::exception& error) {
            s.query.cancel();
            row.trip = refused(error.what());
        }
    }
    return s.rows;
}

std::vector<ReportRow> runRoundTrips(db::Connection& connection, const ReportSettings& settings)
{
    RoundTrips trips(connection, settings);
    std::vector<ReportRow> rows;
    for (const std::string& value : settings.values)
        for (const ReportRow& row : trips.run(value))
            rows.push_back(row);
    return rows;
}

// ---------------------------------------------------------------- the scratch database

ScratchDatabase::ScratchDatabase(const std::string& clientLibrary, const std::vector<std::string>& tableScript,
                                 const std::vector<std::string>& triggerScript)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "numbench-report-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw db::DatabaseError("Cannot make a temporary directory in "
                                + std::filesystem::temp_directory_path().string() + " for the report's database");
    directory_ = pattern;
    try {
        connection_.setProtocol(std::string(db::DatabaseProtocol));
        connection_.setDatabase((directory_ / std::string(db::DatabaseName)).string());
        connection_.setUser(std::string(db::DatabaseUser));
        connection_.setPassword(db::databasePassword());
        connection_.setClientCodepage(std::string(db::DatabaseCharset));
        connection_.setLibraryLocation(clientLibrary);
        connection_.properties().add(
            db::createDatabaseLine(db::DatabaseName, db::DatabaseUser, db::databasePassword()));
        connection_.connect();
        connection_.disconnect();
        connection_.properties().clear();
        connection_.setClientCodepage(std::string(db::DatabaseCharset));
        db::ScriptProcessor processor;
        processor.setConnection(&connection_);
        processor.setScript(tableScript);
        processor.execute();
        processor.setDelimiterType(db::DelimiterType::EmptyLine);
        processor.setScript(triggerScript);
        processor.execute();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        throw;
    }
}

ScratchDatabase::~ScratchDatabase()
{
    try {
        connection_.disconnect();
    } catch (...) {
        // the files go anyway
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

// ---------------------------------------------------------------- output

namespace {

const char* const Headers[] = {"typed",   "column", "type",    "field value", "stored",
                               "read back", "display", "edit", "verdict",     "first difference"};

std::vector<std::string> cells(const ReportRow& row)
{
    return {row.typed,        row.column,        row.typeName,     row.fieldValue,    row.cell.stored,
            row.cell.fieldValue, row.cell.displayText, row.cell.editText, describe(row.trip), row.marked};
}

// Characters, not bytes: separators such as U+202F take one column.
size_t width(std::string_view text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string markdownField(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '|' || c == '\\')
            escaped += '\\';
        escaped += c == '\n' ? ' ' : c;
    }
    return escaped;
}

}  // namespace

ReportWriter::ReportWriter(OutputFormat format, std::ostream& out) : format_(format), out_(out)
{
    write({std::begin(Headers), std::end(Headers)});
}

void ReportWriter::add(const ReportRow& row)
{
    write(cells(row));
}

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
        if (!headerWritten_) {
            for (size_t i = 0; i < line.size(); ++i)
                out_ << "|---";
            out_ << "|\n";
            headerWritten_ = true;
        }
        return;
    case OutputFormat::Text: {
        widths_.resize(line.size(), 0);
        std::string packed;
        for (size_t i = 0; i < line.size(); ++i) {
            widths_[i] = std::max(widths_[i], width(line[i]));
            packed += line[i];
            packed += '\0';
        }
        packed_.push_back(std::move(packed));
        return;
    }
    }
}

void ReportWriter::finish()
{
    if (format_ != OutputFormat::Text)
        return;
    const auto emit = [&](const std::vector<std::string_view>& line) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size())
                text.append(widths_[i] - width(line[i]) + 2, ' ');
        }
        out_ << text << "\n";
    };
    const auto unpack = [](const std::string& packed) {
        std::vector<std::string_view> line;
        for (size_t from = 0, end; (end = packed.find('\0', from)) != std::string::npos; from = end + 1)
            line.push_back(std::string_view(packed).substr(from, end - from));
        return line;
    };
    for (size_t r = 0; r < packed_.size(); ++r) {
        emit(unpack(packed_[r]));
        if (r == 0) {
            std::vector<std::string> rule;
            for (size_t w : widths_)
                rule.push_back(std::string(w, '-'));
            emit({rule.begin(), rule.end()});
        }
    }
    packed_.clear();
}

std::string formatReport(const std::vector<ReportRow>& rows, OutputFormat format)
{
    std::ostringstream out;
    ReportWriter writer(format, out);
    for (const ReportRow& row : rows)
        writer.add(row);
    writer.finish();
    return out.str();
}

// ---------------------------------------------------------------- expectations

std::optional<Expectation> Expectation::parse(std::string_view text)
{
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
    const auto typeIs = [&](const char* prefix) { return column.typeName.starts_with(prefix); };
    if (group == "ALL")
        return true;
    if (group == "NUMERIC")
        return typeIs("NUMERIC");
    if (group == "DECIMAL")
        return typeIs("DECIMAL");
    if (group == "EXACT")
        return typeIs("NUMERIC") || typeIs("DECIMAL");
    if (group == "DECFLOAT")
        return typeIs("DECFLOAT");
    return group == column.name;
}

bool Expectation::holdsFor(const ReportRow& row) const
{
    return row.trip.keepsValue() || (roundingAllowed && row.trip.kind == Verdict::Kind::Rounded);
}

}  // namespace roundtrip
