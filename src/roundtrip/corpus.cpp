/*
 * Builds and writes the conformance corpus. corpusColumns lists the column types. For each type, a
 * CorpusConverter prepares one statement under one read-only transaction; the statement casts a
 * bound string to that type and back to text. convert turns each EdgeValue into a CorpusEntry: the
 * engine's text or its error, the nearest double's shortest and hexadecimal texts, and the
 * coefficient and exponent split out by coefficientAndExponent. CorpusWriter writes each entry as
 * it arrives, as a CSV record after a header line or as one JSON object a line.
 */
#include "roundtrip/corpus.h"

#include "db/statement.h"
#include "db/value_codec.h"
#include "numeric/field_text.h"
#include "roundtrip/csv_field.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace roundtrip {

namespace {

// Longer texts are no value of any column: a double's exact expansion, the
// longest a caller might give, has fewer than 1100 characters.
constexpr int LiteralLimit = 1200;

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The CSV header. Its order must match the cells CorpusWriter::add writes, and the JSON keys use
// the same names.
const char* const Headers[] = {"column_type", "literal",     "edge",     "engine_text", "double",
                               "double_hex",  "coefficient", "exponent", "engine_error"};

}  // namespace

const std::vector<CorpusColumn>& corpusColumns()
{
    // the numeric types of the bench's table, DECIMAL and NUMERIC alike,
    // each under the name its type gives itself
    const auto named = [](const db::ColumnType& type) { return CorpusColumn{type.name(), type}; };
    using db::ColumnType;
    // A function-local static, built on the first call; the returned reference stays valid for the
    // program's life.
    static const std::vector<CorpusColumn> columns = {
        named(ColumnType::decFloat(34)),    named(ColumnType::decFloat(16)),   named(ColumnType::numeric(25, 15)),
        named(ColumnType::decimal(22, 12)), named(ColumnType::numeric(16, 4)), named(ColumnType::decimal(16, 4)),
    };
    return columns;
}

// Reads an optional sign, digits with at most one point, then an optional E exponent; the digits
// after the point are taken off the exponent. For example, "-12.3450E2" has digits 123450 with 4
// after the point, giving "-123450" and 2 - 4 = -2. A text with no leading digits, such as "NaN",
// gives nullopt, and so does any character other than E after the digits.
std::optional<std::pair<std::string, int>> coefficientAndExponent(std::string_view text)
{
    std::string coefficient;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (text.front() == '-')
            coefficient = "-";
        text.remove_prefix(1);
    }
    std::string digits;
    int fraction = 0;
    bool point = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            // Counts only digits after the point, so "1.20" gives a count of 2 and, later, 120
            // with exponent -2.
            fraction += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.empty())
        return std::nullopt;
    int exponent = 0;
    if (i < text.size()) {
        if (text[i] != 'E' && text[i] != 'e')
            return std::nullopt;
        std::string_view power = text.substr(i + 1);
        if (power.starts_with('+'))
            power.remove_prefix(1);
        // from_chars takes no leading plus, hence the strip above. The exponent must use every
        // remaining character, so "1E5x" or a bare "1E" gives nullopt.
        const auto [end, ec] = std::from_chars(power.data(), power.data() + power.size(), exponent);
        if (ec != std::errc() || end != power.data() + power.size())
            return std::nullopt;
    }
    // Leading zeros go and an all-zero coefficient becomes "0", while trailing zeros stay.
    const auto first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    if (digits == "0" && coefficient == "-")
        coefficient = "-0";  // DECFLOAT keeps the sign of zero
    else
        coefficient += digits;
    return std::make_pair(coefficient, exponent - fraction);
}

// NaN and the infinities get words. Finite values go through to_chars in hex form on their
// magnitude, with the sign put before "0x": 12 gives "0x1.8p+3" and -0.0 gives "-0x0p+0".
std::string hexDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::hex);
    (void)ec;
    return std::string(std::signbit(value) ? "-0x" : "0x") + std::string(buffer, end);
}

CorpusFormat corpusFormatOf(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    // The comparison is case-sensitive, so ".JSONL" gives CSV.
    return extension == ".jsonl" || extension == ".ndjson" || extension == ".json" ? CorpusFormat::JsonLines
                                                                                   : CorpusFormat::Csv;
}

// ---------------------------------------------------------------- converting

struct CorpusConverter::State {
    // Members are built in declaration order, so the transaction exists before the statement is
    // prepared in it. It stays open for the converter's life, and all values of one type run in
    // it. The string is cast first to a long VARCHAR, then to the column type, where the engine
    // rounds and checks the range, and then back to VARCHAR(64) for its text.
    State(db::Connection& connection, const CorpusColumn& column)
        : column(column),
          transaction(connection, db::Transaction::Mode::ReadOnly),
          // the value is a bound string; the type is ours: the engine's own cast does the rest
          statement(connection, transaction,
                    "SELECT CAST(CAST(CAST(? AS VARCHAR(" + std::to_string(LiteralLimit) + ")) AS " + column.sqlType
                        + ") AS VARCHAR(64)) FROM RDB$DATABASE"),
          in(statement.input().size()),
          out(statement.output().size())
    {
    }

    // A reference: the CorpusColumn must outlive the converter; buildCorpus passes elements of the
    // static list.
    const CorpusColumn& column;
    db::Transaction transaction;
    db::Statement statement;
    std::vector<std::byte> in, out;
};

// The comma expression connects before State prepares its statement in the constructor.
CorpusConverter::CorpusConverter(db::Connection& connection, const CorpusColumn& column)
    : state_(std::make_unique<State>((connection.ensureConnected(), connection), column))
{
}

CorpusConverter::~CorpusConverter() = default;

CorpusEntry CorpusConverter::convert(const EdgeValue& value)
{
    State& s = *state_;
    CorpusEntry entry;
    entry.columnType = s.column.sqlType;
    entry.type = s.column.type;
    entry.literal = value.text;
    entry.edge = value.edge;
    // at() throws if the statement does not have a parameter or a result column.
    const db::ColumnInfo& parameter = s.statement.input().columns().at(0);
    const db::ColumnInfo& result = s.statement.output().columns().at(0);
    // Any exception from writing, executing or reading, the engine's refusal included, becomes
    // engineError. The entry is returned at once, with empty engine text, double texts and parts.
    try {
        db::ValueCodec::writeString(parameter, s.in.data(), value.text);
        s.statement.execute(s.transaction, s.in.data(), s.out.data());
        entry.engineText = db::ValueCodec::readString(result, s.out.data());
    } catch (const std::exception& error) {
        entry.engineError = error.what();
        return entry;
    }
    // A text nearestDouble cannot read becomes NaN, so hex then shows "NaN".
    const double nearest = numeric::nearestDouble(entry.engineText).value_or(std::nan(""));
    entry.shortest = numeric::shortestRoundTrip(nearest);
    entry.hex = hexDouble(nearest);
    // Specials have no parts: coefficient stays empty and exponent unset.
    if (const auto parts = coefficientAndExponent(entry.engineText)) {
        entry.coefficient = parts->first;
        entry.exponent = parts->second;
    }
    return entry;
}

// ---------------------------------------------------------------- writing

CorpusWriter::CorpusWriter(CorpusFormat format, std::ostream& out) : format_(format), out_(out)
{
    // Only CSV has a header line; JSON Lines starts with the first entry.
    if (format_ != CorpusFormat::Csv)
        return;
    for (size_t i = 0; i < std::size(Headers); ++i)
        out_ << (i ? "," : "") << Headers[i];
    out_ << "\r\n";
}

void CorpusWriter::add(const CorpusEntry& e)
{
    // An unset exponent becomes an empty cell in CSV and null in JSON.
    const std::string exponent = e.exponent ? std::to_string(*e.exponent) : std::string();
    const std::string edge(edgeClassName(e.edge));
    if (format_ == CorpusFormat::Csv) {
        const std::string cells[]
            = {e.columnType, e.literal, edge, e.engineText, e.shortest, e.hex, e.coefficient, exponent, e.engineError};
        for (size_t i = 0; i < std::size(cells); ++i)
            out_ << (i ? "," : "") << csvField(cells[i]);
        out_ << "\r\n";  // RFC 4180
        return;
    }
    // JSON: a refused value has null where the engine gave nothing
    const auto text = [](const std::string& value) { return value.empty() ? std::string("null") : jsonString(value); };
    // Empty texts become null, so a refused value has null for engine_text, double, double_hex and
    // coefficient, and an accepted one has a null engine_error. column_type, literal and edge are
    // always strings, even when empty.
    out_ << "{\"column_type\":" << jsonString(e.columnType) << ",\"literal\":" << jsonString(e.literal)
         << ",\"edge\":" << jsonString(edge) << ",\"engine_text\":" << text(e.engineText)
         << ",\"double\":" << text(e.shortest) << ",\"double_hex\":" << text(e.hex)
         << ",\"coefficient\":" << text(e.coefficient) << ",\"exponent\":" << (exponent.empty() ? "null" : exponent)
         << ",\"engine_error\":" << text(e.engineError) << "}\n";
}

}  // namespace roundtrip
