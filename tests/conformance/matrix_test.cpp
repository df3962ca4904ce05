// matrix.json is read by people and by the window: it says what its counts
// mean without the source, reads back as it was written, and a file of the
// first format (counts by position) still opens.

#include "conformance/adapters.h"
#include "conformance/matrix.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>
#include <sstream>

namespace {

using namespace conformance;

// Builds one row with a single N16 cell from six readings: two Exact and one each of Cut,
// WrongSignOfZero, BeyondDoubleRange and DoublePrintedShort, so the written counts hold exact 2
// and cut 1. It sets no columns, yet NamesItsClassesAndColumnTypes still expects every column of
// matrixColumns() in the written file.
Matrix measured()
{
    Matrix matrix;
    matrix.date = "2026-12-17T10:00:00Z";
    matrix.engineVersion = "Firebird 4.0.5";
    matrix.valuesPerColumn = 6;
    matrix.seed = 1;
    MatrixRow row;
    row.layer = "SOCI";
    row.client = "Firebird 4";
    row.mode = "write text";
    Cell cell;
    for (Outcome outcome : {Outcome::Exact, Outcome::Exact, Outcome::Cut, Outcome::WrongSignOfZero,
                            Outcome::BeyondDoubleRange, Outcome::DoublePrintedShort})
        cell.add(outcome);
    // Two misses, Cut listed first and BeyondDoubleRange second; ReadsBackWhatItWrote expects them
    // back in the other order, so the order they were added in does not survive the round trip.
    // The fourth text of each is what the program got.
    cell.misses
        = {{3, "1.00005", "1.0001", "1.0000", "string", Outcome::Cut, Reading::HandedAs::Text},
           {9, "1E+400", "1E+400", "Infinity", "double", Outcome::BeyondDoubleRange, Reading::HandedAs::Double}};
    cell.command = "soci_firebird write N16 text run1";
    row.cells["N16"] = cell;
    matrix.rows.push_back(row);
    return matrix;
}

// Goes through writeJson into a string so one output can be parsed by Qt's JSON classes or handed
// straight back to readJson.
std::string json(const Matrix& matrix)
{
    std::ostringstream out;
    writeJson(matrix, out);
    return out.str();
}

TEST(MatrixJson, NamesItsClassesAndColumnTypes)
{
    // Invalid JSON gives a null QJsonDocument whose object() is empty, so a broken file fails at
    // the size check below instead of reading past the end.
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(json(measured()))).object();
    const QJsonArray classes = document["classes"].toArray();
    // ASSERT rather than EXPECT: the loop below indexes classes[i] up to OutcomeCount and must not
    // run past a shorter array.
    ASSERT_EQ(classes.size(), OutcomeCount);
    std::set<QString> names;
    for (int i = 0; i < OutcomeCount; ++i) {
        const QJsonObject c = classes[i].toObject();
        // The i-th entry must be named after Outcome i, so the file lists its classes in the
        // enum's order, which the message calls best to worst.
        EXPECT_EQ(c["name"].toString().toStdString(), outcomeName(static_cast<Outcome>(i))) << "best to worst";
        EXPECT_FALSE(c["meaning"].toString().isEmpty()) << c["name"].toString().toStdString();
        names.insert(c["name"].toString());
    }
    // Maps each column name in the file to its "type"; the loop compares that with the storage of
    // matrixColumns(), not with its SQL type.
    std::map<QString, QString> columns;
    for (const QJsonValue& column : document["columns"].toArray())
        columns[column["name"].toString()] = column["type"].toString();
    for (const MatrixColumn& column : matrixColumns())
        EXPECT_EQ(columns[QString::fromStdString(column.name)].toStdString(), column.storage);

    // Counts are keyed by class name, not by position, and every key, like every example's
    // "class", must be a name declared above, so the file alone says what each number means.
    const QJsonObject cell = document["rows"][0]["cells"]["N16"].toObject();
    ASSERT_TRUE(columns.count("N16")) << "a cell's key is a named column";
    const QJsonObject counts = cell["counts"].toObject();
    for (auto count = counts.begin(); count != counts.end(); ++count)
        EXPECT_TRUE(names.count(count.key())) << count.key().toStdString() << " is no named class";
    // Worked from measured(): of its six readings one is Cut and two are Exact.
    EXPECT_EQ(counts["cut to fewer digits"].toInt(), 1);
    EXPECT_EQ(counts["exact"].toInt(), 2);
    for (const QJsonValue& example : cell["examples"].toArray())
        EXPECT_TRUE(names.count(example["class"].toString())) << example["class"].toString().toStdString();
}

TEST(MatrixJson, ReadsBackWhatItWrote)
{
    const Matrix written = measured();
    const Matrix read = readJson(json(written));
    ASSERT_EQ(read.rows.size(), 1u);
    const Cell& was = written.rows[0].cells.at("N16");
    const Cell& is = read.rows[0].cells.at("N16");
    for (int i = 0; i < OutcomeCount; ++i)
        EXPECT_EQ(is.counts[static_cast<size_t>(i)], was.counts[static_cast<size_t>(i)])
            << outcomeName(static_cast<Outcome>(i));
    ASSERT_EQ(is.misses.size(), 2u);
    // the worst first
    EXPECT_EQ(is.misses[0].outcome, Outcome::BeyondDoubleRange);
    EXPECT_EQ(is.misses[0].as, Reading::HandedAs::Double);
    EXPECT_EQ(is.misses[1].outcome, Outcome::Cut);
    EXPECT_EQ(is.misses[1].as, Reading::HandedAs::Text);
    EXPECT_EQ(is.misses[1].got, "1.0000");
    EXPECT_EQ(is.command, was.command);
}

// The first format stores counts as an array and each example's class as an index into the ten
// classes listed below; readJson maps each position to the Outcome of the same name.
TEST(MatrixJson, ReadsAFileOfTheFirstFormatByItsClassNames)
{
    // counts by position in the first ten classes: exact, nearest double,
    // off by one ulp, text cut short, wrong scale or low 64 bits, NULL or
    // placeholder, raw bytes, other value, error, crash or hang
    const Matrix matrix = readJson(R"({"date": "2026-12-16T17:25:20Z", "engine": "Firebird 4.0.5",
        "values_per_column": 300, "seed": "1", "rows": [{"layer": "SOCI", "client": "Firebird 4",
        "compatibility": "", "mode": "read", "cells": {"N16": {"counts": [107, 0, 115, 71, 0, 0, 0, 0, 1, 0],
        "examples": [{"id": 4, "value_in": "1.00005", "engine": "1.0001", "value_out": "1.0000",
        "type": "string", "class": 3}, {"id": 5, "class": 8}], "command": ""}}}]})");
    ASSERT_EQ(matrix.rows.size(), 1u);
    const Cell& cell = matrix.rows[0].cells.at("N16");
    // Traced through the old list: position 0 (exact) holds 107, position 2 (off by one ulp) 115,
    // position 3 (text cut short) 71 and position 8 (error) 1; every other position is 0.
    EXPECT_EQ(cell.exact(), 107);
    EXPECT_EQ(cell.counts[static_cast<size_t>(Outcome::OneUlpOff)], 115);
    EXPECT_EQ(cell.counts[static_cast<size_t>(Outcome::Cut)], 71);
    EXPECT_EQ(cell.counts[static_cast<size_t>(Outcome::Error)], 1);
    // total() adds every class: 107 + 115 + 71 + 1 = 294.
    EXPECT_EQ(cell.total(), 294);
    ASSERT_EQ(cell.misses.size(), 2u);
    // The example with class 3 becomes a Cut miss and the one with class 8, which carries only an
    // id, an Error miss, in the file's order.
    EXPECT_EQ(cell.misses[0].outcome, Outcome::Cut);
    EXPECT_EQ(cell.misses[1].outcome, Outcome::Error);
}

}  // namespace

// Columns of a user's database: the outputs call each by its label, and a
// matrix read back knows its own columns, not the generated corpus's.
TEST(MatrixColumns, OutputsNameTheMeasuredColumnsByLabel)
{
    // Gives the matrix the two columns of a user's database, each with name, SQL type, storage and
    // label, the four fields compared after the round trip.
    Matrix matrix = measured();
    matrix.columns = {{"N16", "NUMERIC(18,4)", "NUMERIC(18,4) (BIGINT)", "INVITEMS.PRICE NUMERIC(18,4)"},
                      {"C2", "DOUBLE PRECISION", "DOUBLE PRECISION", "SENSORS.READING DOUBLE PRECISION"}};
    std::ostringstream markdown;
    writeMarkdown(matrix, markdown);
    // The expected heading is the label followed by what the storage adds to the SQL type, "
    // (BIGINT)"; C2's storage equals its SQL type, so its heading is the label alone. C2 has no
    // cell in the row, yet it still gets a heading.
    EXPECT_NE(markdown.str().find("| INVITEMS.PRICE NUMERIC(18,4) (BIGINT) | SENSORS.READING DOUBLE PRECISION |"),
              std::string::npos)
        << markdown.str();
    // A corpus column that is not in matrix.columns must not show up anywhere in the Markdown.
    EXPECT_EQ(markdown.str().find("DECFLOAT(34)"), std::string::npos) << "a column that was not measured";

    const Matrix read = readJson(json(matrix));
    ASSERT_EQ(read.columns.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.columns[i].name, matrix.columns[i].name);
        EXPECT_EQ(read.columns[i].sqlType, matrix.columns[i].sqlType);
        EXPECT_EQ(read.columns[i].storage, matrix.columns[i].storage);
        EXPECT_EQ(read.columns[i].label, matrix.columns[i].label);
    }
    // columnsOf gives the file's own columns when the file has them, not the generated corpus's.
    EXPECT_EQ(columnsOf(read).size(), 2u);
}

TEST(MatrixColumns, AFileFromBeforeLabelsHasTheGeneratedCorpusColumns)
{
    // Two files written before labels existed. Names, labels and headings are compared with
    // matrixColumns() index by index, so the second case holds only while DF34, DF16, N25 and N16
    // are the corpus's first four columns in that order.
    const struct {
        const char* json;
        size_t columns;
        const char* why;
    } cases[] = {
        {R"j({"rows": []})j", matrixColumns().size(), "no columns at all: those of today's corpus"},
        {R"j({"columns": [{"name": "DF34", "type": "DECFLOAT(34)"}, {"name": "DF16", "type": "DECFLOAT(16)"},
             {"name": "N25", "type": "NUMERIC(25,15) (INT128)"}, {"name": "N16", "type": "NUMERIC(16,4) (BIGINT)"}],
             "rows": []})j",
         4, "the four columns it names, by name and storage only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // With no "columns" key the whole corpus list comes back; with a list of only name and
        // type, each label must equal the corpus column's and the heading must equal the old
        // "type" text, which is the corpus storage.
        const Matrix read = readJson(c.json);
        const auto& columns = columnsOf(read);
        ASSERT_EQ(columns.size(), c.columns);
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, matrixColumns()[i].name);
            EXPECT_EQ(columns[i].label, matrixColumns()[i].label);
            EXPECT_EQ(columnHeading(columns[i]), matrixColumns()[i].storage);
        }
    }
}
