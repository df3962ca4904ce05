/*
 * Turns a measured Matrix (rows of a layer in one mode, each holding per-column cells of outcome
 * counts, example misses and a command) into three outputs, and reads the JSON one back.
 * writeMarkdown builds a report whose sections come in a fixed order: a per-layer at-risk summary
 * from atRiskOf, one table per mode, the operations table, layers not measured, what each class
 * means, and commands to repeat lossy cells. writeMisses emits every miss as one JSON object per
 * line, while writeJson keeps only a few examples per cell. columnsOf falls back to
 * matrixColumns() when a matrix carries no columns, so the writers and readers agree on one column
 * list. readJson accepts cell counts both as an array indexed by FirstFormatClasses and as an
 * object keyed by class name.
 */
#include "conformance/matrix.h"

#include "conformance/adapters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <ostream>

namespace conformance {

namespace {

// str gives an empty string for a JSON value that is missing or not a string, since
// QJsonValue::toString returns an empty QString then; readJson relies on this for absent fields.
QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string str(const QJsonValue& value) { return value.toString().toStdString(); }

// JSON string syntax for the Lines file, without a library round trip per line.
std::string quoted(const std::string& text)
{
    // Only the quote, the backslash and control bytes are escaped; bytes of 0x80 and up pass
    // through as they are, so UTF-8 text stays UTF-8 in the output.
    std::string out = "\"";
    for (unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
                out += escaped;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out + "\"";
}

// A row with an unavailable reason reads "not measured" whatever its cells hold; a missing or
// empty cell reads as a dash. Otherwise the text is exact/total, with the name of mainMiss added
// when something was lost, e.g. 7 exact of 10 with most of the rest cut gives "7/10, " followed by
// the Cut class's name.
std::string cellText(const MatrixRow& row, const Cell* cell)
{
    if (!row.unavailable.empty())
        return "not measured";
    if (!cell || cell->total() == 0)
        return "–";
    std::string text = std::to_string(cell->exact()) + "/" + std::to_string(cell->total());
    if (cell->exact() != cell->total())
        text += ", " + std::string(outcomeName(cell->mainMiss()));
    return text;
}

// A layer's cells that lost values, by the name the outputs give them.
struct AtRisk {
    // Built by atRiskOf from row.label(), so rows of one layer in different modes share one entry.
    std::string layer;
    // The Cell pointers point into the Matrix's rows, so an AtRisk is only usable while that
    // matrix lives unchanged.
    std::vector<std::pair<std::string, const Cell*>> cells;
};

// Kept in the JSON for the window's hover: the worst classes first.
constexpr size_t ExamplesKept = 5;

// The classes of the first format, by their place in its counts.
constexpr Outcome FirstFormatClasses[] = {
    Outcome::Exact,
    Outcome::NearestDouble,
    Outcome::OneUlpOff,
    Outcome::Cut,  // "text cut short": cut and rounded texts alike
    Outcome::WrongScaleOrLow64,
    Outcome::NullOrPlaceholder,
    Outcome::RawBytes,
    Outcome::OtherValue,
    Outcome::Error,
    Outcome::CrashOrHang,
};

// A string is looked up by class name. A number is taken as an index into FirstFormatClasses;
// toInt(-1) returns -1 for a fractional double, so fractional and out-of-range numbers, like any
// other JSON type, give nullopt.
std::optional<Outcome> classOf(const QJsonValue& value)
{
    if (value.isString())
        return outcomeNamed(value.toString().toStdString());
    if (value.isDouble()) {
        const int index = value.toInt(-1);
        if (index >= 0 && index < static_cast<int>(std::size(FirstFormatClasses)))
            return FirstFormatClasses[index];
    }
    return std::nullopt;
}

Reading::HandedAs handedAsNamed(const std::string& name)
{
    // Only these four kinds are matched; any other name, the empty one included, gives Unknown.
    for (const auto as : {Reading::HandedAs::Double, Reading::HandedAs::Decimal, Reading::HandedAs::ScaledInteger,
                          Reading::HandedAs::Text})
        if (name == handedAsName(as))
            return as;
    return Reading::HandedAs::Unknown;
}

QString className(Outcome outcome) { return qs(std::string(outcomeName(outcome))); }

}  // namespace

const std::vector<MatrixColumn>& columnsOf(const Matrix& matrix)
{
    return matrix.columns.empty() ? matrixColumns() : matrix.columns;
}

std::string columnHeading(const MatrixColumn& column)
{
    // When storage starts with sqlType and is longer, the rest of storage is appended to the
    // label, e.g. label "money", sqlType "NUMERIC" and storage "NUMERIC(16,4)" give "money(16,4)";
    // otherwise the label, or sqlType if it has none, stands alone.
    const std::string& label = column.label.empty() ? column.sqlType : column.label;
    if (!column.sqlType.empty() && column.storage.size() > column.sqlType.size()
        && column.storage.compare(0, column.sqlType.size(), column.sqlType) == 0)
        return label + column.storage.substr(column.sqlType.size());
    return label;
}

int Cell::total() const { return std::accumulate(counts.begin(), counts.end(), 0); }

// The class at index 0 is never chosen; among the others the largest count wins, and a tie goes to
// the lower index because of the strict comparison. With no count beyond index 0 the result is
// Exact.
Outcome Cell::mainMiss() const
{
    int main = -1;
    for (int i = 1; i < OutcomeCount; ++i)
        if (counts[static_cast<size_t>(i)] > 0
            && (main < 0 || counts[static_cast<size_t>(i)] > counts[static_cast<size_t>(main)]))
            main = i;
    return main < 0 ? Outcome::Exact : static_cast<Outcome>(main);
}

std::string MatrixRow::label() const
{
    // e.g. layer "L" with client "C" and no compatibility gives "L, C client".
    std::string text = layer;
    if (!client.empty())
        text += ", " + client + " client";
    if (!compatibility.empty())
        text += ", DataTypeCompatibility " + compatibility;
    return text;
}

namespace {

std::string modeHeading(const std::string& mode)
{
    // "write text" becomes "Writing, the value bound as text"; 6 and 5 are the lengths of the
    // "write " and "find " prefixes that are cut off.
    if (mode == "read")
        return "Reading";
    if (mode.rfind("write ", 0) == 0)
        return "Writing, the value bound as " + mode.substr(6);
    if (mode.rfind("find ", 0) == 0)
        return "Finding a row by its value (`WHERE column = ?`), the value bound as " + mode.substr(5);
    return mode;
}

std::string cellName(const Matrix& matrix, const std::string& mode, const std::string& key)
{
    // Operation names are checked first, and an operation's label is returned as it is, whatever
    // the mode.
    for (const MatrixColumn& operation : matrix.operations)
        if (operation.name == key)
            return operation.label;
    // A key that names no column stays as it is; for a column the label is used, or sqlType when
    // the label is empty.
    std::string label = key;
    for (const MatrixColumn& column : columnsOf(matrix))
        if (column.name == key)
            label = column.label.empty() ? column.sqlType : column.label;
    if (mode.rfind("find ", 0) == 0)
        return "WHERE " + label + " = ? (" + mode.substr(5) + ")";
    if (mode.rfind("write ", 0) == 0)
        return label + " written as " + mode.substr(6);
    return label;
}

std::vector<AtRisk> atRiskOf(const Matrix& matrix)
{
    // Rows with an unavailable reason are left out. A layer whose cells all kept every value still
    // gets an entry, with no cells, which writeMarkdown prints as "every value kept"; entries keep
    // the order in which their layers first appear.
    std::vector<AtRisk> layers;
    for (const MatrixRow& row : matrix.rows) {
        if (!row.unavailable.empty())
            continue;
        auto layer
            = std::find_if(layers.begin(), layers.end(), [&](const AtRisk& l) { return l.layer == row.label(); });
        if (layer == layers.end())
            layer = layers.insert(layers.end(), AtRisk{row.label(), {}});
        // A cell counts as at risk only if it read something and not all of it exactly; empty
        // cells are not listed.
        for (const auto& [key, cell] : row.cells)
            if (cell.total() > 0 && cell.exact() != cell.total())
                layer->cells.push_back({cellName(matrix, row.mode, key), &cell});
    }
    for (AtRisk& layer : layers)
        std::stable_sort(layer.cells.begin(), layer.cells.end(), [](const auto& a, const auto& b) {
            // the smallest share kept first; of equal shares the worse class
            const long left = static_cast<long>(a.second->exact()) * b.second->total();
            const long right = static_cast<long>(b.second->exact()) * a.second->total();
            // Equal shares put the greater Outcome value first; stable_sort keeps the row order
            // for full ties.
            return left != right ? left < right : a.second->mainMiss() > b.second->mainMiss();
        });
    return layers;
}

}  // namespace

void writeMarkdown(const Matrix& matrix, std::ostream& out)
{
    out << "# Which access layer keeps your digits\n\n"
        << "Measured " << matrix.date << " against " << matrix.engineVersion << ", " << matrix.valuesPerColumn
        << " values per column type (corpus seed " << matrix.seed << "). Each cell: values that reached the program "
        << "exact / values read, and what became of most of the rest.\n";
    // Built before the tables so that the at-risk summary comes right after the heading.
    const std::vector<AtRisk> atRisk = atRiskOf(matrix);
    if (!atRisk.empty()) {
        out << "\n## At risk, per layer\n\nWhat each layer does not keep, the smallest share kept first.\n\n";
        for (const AtRisk& layer : atRisk) {
            out << "- **" << layer.layer << "**: ";
            if (layer.cells.empty())
                out << "every value kept";
            for (size_t i = 0; i < layer.cells.size(); ++i)
                out << (i ? "; " : "") << layer.cells[i].first << " " << cellText(MatrixRow{}, layer.cells[i].second);
            out << "\n";
        }
    }
    const auto table
        = [&](const std::string& mode, const std::string& heading, const std::vector<MatrixColumn>& columns) {
              bool any = false;
              for (const MatrixRow& row : matrix.rows)
                  any = any || row.mode == mode;
              if (!any || columns.empty())
                  return;
              out << "\n## " << heading << "\n\n| layer | version |";
              for (const MatrixColumn& column : columns)
                  out << " " << columnHeading(column) << " |";
              out << "\n|---|---|";
              for (size_t i = 0; i < columns.size(); ++i)
                  out << "---|";
              out << "\n";
              for (const MatrixRow& row : matrix.rows) {
                  if (row.mode != mode)
                      continue;
                  out << "| " << row.label() << " | " << (row.version.empty() ? "?" : row.version);
                  if (!row.clientVersion.empty())
                      out << " (client " << row.clientVersion << ")";
                  out << " |";
                  for (const MatrixColumn& column : columns) {
                      const auto found = row.cells.find(column.name);
                      // A column that a row has no cell for shows a dash through cellText's null
                      // case.
                      out << " " << cellText(row, found == row.cells.end() ? nullptr : &found->second) << " |";
                  }
                  out << "\n";
              }
          };
    // The order here sets the order of the sections: reading, the two writes, operations, then the
    // two finds.
    for (const std::string mode : {"read", "write text", "write native"})
        table(mode, modeHeading(mode), columnsOf(matrix));
    // Operations are read results, so this table takes the "read" rows again with the operation
    // columns in place of the corpus columns.
    table("read", "Operations: what the engine computed, read", matrix.operations);
    for (const std::string mode : {"find text", "find native"})
        table(mode, modeHeading(mode), columnsOf(matrix));
    std::vector<std::string> notMeasured;
    for (const MatrixRow& row : matrix.rows)
        if (!row.unavailable.empty()) {
            // A layer that is unavailable has such a row in every mode, so identical lines are
            // printed once; the key uses row.layer, not label(), so clients and compatibilities of
            // one layer share a line when their reasons match.
            const std::string line = "- " + row.layer + ": " + row.unavailable;
            if (std::find(notMeasured.begin(), notMeasured.end(), line) == notMeasured.end())
                notMeasured.push_back(line);
        }
    if (!notMeasured.empty()) {
        out << "\n## Not measured\n\n";
        for (const std::string& line : notMeasured)
            out << line << "\n";
    }
    out << "\n## What the classes mean\n\n"
        << "Best to worst. The class follows what the layer says it hands over. A double is judged as a double: "
           "the one nearest to the engine's value, a neighbour of it, or one printed short; its text is taken as the "
           "shortest that reads back to it. A decimal or a text is held to every digit it shows, trailing zeros "
           "included: the engine's value rounded (half away from zero) at its last digit, or cut there toward zero "
           "where only cutting explains it, or another number. An adapter that does not say what it hands over is held "
           "like a text, and a double's shortest text is recognised only where no cut or rounding fits. A write is "
           "judged by what the engine stored of what was bound, against what the engine makes of the program's "
           "literal. A binary float (DOUBLE PRECISION, FLOAT) is judged as the binary value the engine holds, "
           "whatever the digits of its text: the engine's own text of a double keeps 16 digits and names another. "
           "An operation's reference is the engine's own result, as its own text. A lookup is judged by whether "
           "the value's own row came back (NaN, equal to nothing, is not looked up).\n\n";
    for (int i = 0; i < OutcomeCount; ++i)
        out << "- **" << outcomeName(static_cast<Outcome>(i)) << "**: " << outcomeMeaning(static_cast<Outcome>(i))
            << "\n";
    out << "\n## Repeating a cell\n\nA cell is one run of its layer's adapter. `numbench-conformance --layer "
           "NAME` measures one layer again; within a server of the runner's (scripts/with-test-server.sh) the "
           "adapter runs by hand as below, the password coming from ISC_PASSWORD:\n\n```sh\n";
    for (const MatrixRow& row : matrix.rows)
        for (const auto& [name, cell] : row.cells)
            if (!cell.command.empty() && cell.exact() != cell.total()) {
                out << "# " << row.label() << ", " << cellName(matrix, row.mode, name) << "\n" << cell.command << "\n";
                break;  // one a row: the rest differ by the column only
            }
    out << "```\n";
}

void writeMisses(const Matrix& matrix, std::ostream& out)
{
    // Every miss of every cell is written, one JSON object per line; empty client or compatibility
    // fields are written as empty strings.
    for (const MatrixRow& row : matrix.rows)
        for (const auto& [column, cell] : row.cells)
            for (const Miss& miss : cell.misses)
                out << "{\"layer\": " << quoted(row.layer) << ", \"client\": " << quoted(row.client)
                    << ", \"compatibility\": " << quoted(row.compatibility) << ", \"mode\": " << quoted(row.mode)
                    << ", \"column\": " << quoted(column) << ", \"id\": " << miss.id
                    << ", \"value_in\": " << quoted(miss.literal) << ", \"engine\": " << quoted(miss.engine)
                    << ", \"value_out\": " << quoted(miss.got) << ", \"type\": " << quoted(miss.type)
                    << ", \"as\": " << quoted(std::string(handedAsName(miss.as)))
                    << ", \"class\": " << quoted(std::string(outcomeName(miss.outcome))) << "}\n";
}

void writeJson(const Matrix& matrix, std::ostream& out)
{
    QJsonArray rows;
    for (const MatrixRow& row : matrix.rows) {
        QJsonObject cells;
        for (const auto& [column, cell] : row.cells) {
            QJsonObject counts;
            // Counts are written keyed by class name, the form readJson's object branch reads
            // back; each class is written, zero counts included.
            for (int i = 0; i < OutcomeCount; ++i)
                counts[className(static_cast<Outcome>(i))] = cell.counts[static_cast<size_t>(i)];
            std::vector<Miss> worst = cell.misses;
            // Misses are sorted by descending Outcome value and the first ExamplesKept are kept;
            // stable_sort keeps the original order within a class.
            std::stable_sort(worst.begin(), worst.end(),
                             [](const Miss& a, const Miss& b) { return a.outcome > b.outcome; });
            QJsonArray examples;
            for (size_t i = 0; i < std::min(worst.size(), ExamplesKept); ++i)
                examples.append(QJsonObject{{"id", worst[i].id},
                                            {"value_in", qs(worst[i].literal)},
                                            {"engine", qs(worst[i].engine)},
                                            {"value_out", qs(worst[i].got)},
                                            {"type", qs(worst[i].type)},
                                            {"as", qs(std::string(handedAsName(worst[i].as)))},
                                            {"class", className(worst[i].outcome)}});
            cells[qs(column)] = QJsonObject{{"counts", counts}, {"examples", examples}, {"command", qs(cell.command)}};
        }
        rows.append(QJsonObject{{"layer", qs(row.layer)},
                                {"language", qs(row.language)},
                                {"client", qs(row.client)},
                                {"compatibility", qs(row.compatibility)},
                                {"mode", qs(row.mode)},
                                {"version", qs(row.version)},
                                {"client_version", qs(row.clientVersion)},
                                {"unavailable", qs(row.unavailable)},
                                {"wall_seconds", row.wallSeconds},
                                {"cpu_seconds", row.cpuSeconds},
                                {"cells", cells}});
    }
    QJsonArray classes;
    for (int i = 0; i < OutcomeCount; ++i)
        classes.append(QJsonObject{{"name", className(static_cast<Outcome>(i))},
                                   {"meaning", qs(std::string(outcomeMeaning(static_cast<Outcome>(i))))}});
    QJsonArray columns;
    for (const MatrixColumn& column : columnsOf(matrix))
        columns.append(QJsonObject{{"name", qs(column.name)},
                                   {"type", qs(column.storage)},
                                   {"sql_type", qs(column.sqlType)},
                                   {"label", qs(column.label)}});
    QJsonArray operations;
    for (const MatrixColumn& operation : matrix.operations)
        operations.append(QJsonObject{{"name", qs(operation.name)},
                                      {"type", qs(operation.storage)},
                                      {"sql_type", qs(operation.sqlType)},
                                      {"label", qs(operation.label)}});
    const QJsonObject document{{"date", qs(matrix.date)},
                               {"engine", qs(matrix.engineVersion)},
                               {"values_per_column", matrix.valuesPerColumn},
                               {"seed", QString::number(matrix.seed)},
                               {"classes", classes},
                               {"columns", columns},
                               {"operations", operations},
                               {"rows", rows}};
    out << QJsonDocument(document).toJson().toStdString();
}

Matrix readJson(const std::string& json)
{
    // Text that does not parse gives an empty object, so the result is a Matrix with empty fields
    // and no rows rather than an error.
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    Matrix matrix;
    matrix.date = str(document["date"]);
    matrix.engineVersion = str(document["engine"]);
    matrix.valuesPerColumn = document["values_per_column"].toInt();
    matrix.seed = document["seed"].toString().toULongLong();
    for (const QJsonValue& value : document["columns"].toArray()) {
        const QJsonObject object = value.toObject();
        // The fields go in the order name, sqlType, storage, label, matching the keys writeJson
        // gives them.
        MatrixColumn column{str(object["name"]), str(object["sql_type"]), str(object["type"]), str(object["label"])};
        // a file from before columns had labels: the generated corpus's own
        const auto known = std::find_if(matrixColumns().begin(), matrixColumns().end(),
                                        [&](const MatrixColumn& c) { return c.name == column.name; });
        // A label-less column whose name the generated corpus knows is replaced by that whole
        // column, its types included; one still without a label takes its storage type as the
        // label.
        if (column.label.empty() && known != matrixColumns().end())
            column = *known;
        if (column.label.empty())
            column.label = column.storage;
        matrix.columns.push_back(std::move(column));
    }
    for (const QJsonValue& value : document["operations"].toArray()) {
        const QJsonObject object = value.toObject();
        matrix.operations.push_back(
            {str(object["name"]), str(object["sql_type"]), str(object["type"]), str(object["label"])});
    }
    for (const QJsonValue& value : document["rows"].toArray()) {
        const QJsonObject object = value.toObject();
        MatrixRow row;
        row.layer = str(object["layer"]);
        row.language = str(object["language"]);
        row.client = str(object["client"]);
        row.compatibility = str(object["compatibility"]);
        row.mode = str(object["mode"]);
        row.version = str(object["version"]);
        row.clientVersion = str(object["client_version"]);
        row.unavailable = str(object["unavailable"]);
        row.wallSeconds = object["wall_seconds"].toDouble();
        row.cpuSeconds = object["cpu_seconds"].toDouble();
        const QJsonObject cells = object["cells"].toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonObject c = it.value().toObject();
            Cell cell;
            // In the array form, position i names the class FirstFormatClasses[i], found by
            // passing i to classOf as a number; positions beyond that table are ignored.
            if (c["counts"].isArray()) {
                const QJsonArray counts = c["counts"].toArray();
                for (qsizetype i = 0; i < counts.size(); ++i)
                    if (const auto outcome = classOf(QJsonValue(static_cast<int>(i))))
                        cell.counts[static_cast<size_t>(*outcome)] += counts[i].toInt();
            } else {
                // In the object form, counts under names that outcomeNamed does not know are
                // dropped, and classes not listed stay at zero.
                const QJsonObject counts = c["counts"].toObject();
                for (auto count = counts.begin(); count != counts.end(); ++count)
                    if (const auto outcome = outcomeNamed(count.key().toStdString()))
                        cell.counts[static_cast<size_t>(*outcome)] = count.value().toInt();
            }
            for (const QJsonValue& e : c["examples"].toArray()) {
                const QJsonObject example = e.toObject();
                // An example whose class cannot be read is skipped, so the cell's examples may be
                // fewer than the file's.
                const auto outcome = classOf(example["class"]);
                if (!outcome)
                    continue;
                Miss miss;
                miss.id = example["id"].toInt();
                miss.literal = str(example["value_in"]);
                miss.engine = str(example["engine"]);
                miss.got = str(example["value_out"]);
                miss.type = str(example["type"]);
                miss.outcome = *outcome;
                // An "as" value that is missing or unknown becomes Unknown.
                miss.as = handedAsNamed(str(example["as"]));
                cell.misses.push_back(std::move(miss));
            }
            cell.command = str(c["command"]);
            row.cells[it.key().toStdString()] = std::move(cell);
        }
        matrix.rows.push_back(std::move(row));
    }
    return matrix;
}

}  // namespace conformance
