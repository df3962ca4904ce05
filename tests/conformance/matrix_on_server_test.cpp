// Every real adapter reads a small corpus from a server of its own, and its
// row of the matrix is what was measured on Debian 12 with these layers'
// versions: the main outcome of each column type. These layers are what
// they are; the test pins them so that a changed driver shows up here.

#include "conformance/conformance_run.h"
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/connection_target.h"
#include "db/database_creation.h"
#include "db/statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using O = conformance::Outcome;

struct Expected {
    const char* layer;
    const char* client;
    const char* compatibility;
    std::array<O, 4> main;  // DF34, DF16, N25, N16: the most frequent outcome, Exact when all are
};

// As measured on 2026-12-17 with 10 values a type, corpus seed 1. With the
// old types (DataTypeCompatibility = 3.0) the values beyond a double's or a
// 64-bit integer's range fail one by one and the rest are read: a DECFLOAT
// that fits a double comes as the nearest one, or as a text of it with
// fewer digits (isql, PHP).
const Expected Measured[] = {
    {"isql", "", "", {O::Exact, O::Exact, O::Exact, O::Exact}},
    {"isql", "", "3.0", {O::Rounded, O::Error, O::Error, O::Exact}},
    {"bench fields", "", "", {O::NearestDouble, O::BeyondDoubleRange, O::Exact, O::Exact}},
    {"bench fields", "", "3.0", {O::NearestDouble, O::Error, O::Error, O::Exact}},
    {"bench fields (display text)", "", "", {O::Rounded, O::BeyondDoubleRange, O::Exact, O::Exact}},
    {"bench fields (display text)", "", "3.0", {O::Rounded, O::Error, O::Error, O::Exact}},
    {"Qt 6 QIBASE", "Firebird 4", "", {O::Error, O::Error, O::Error, O::OneUlpOff}},
    {"Qt 6 QIBASE", "Firebird 4", "3.0", {O::NearestDouble, O::Error, O::Error, O::OneUlpOff}},
    {"Qt 6 QIBASE", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::OneUlpOff}},
    {"Qt 6 QIBASE", "Firebird 3 (Debian)", "3.0", {O::NearestDouble, O::Error, O::Error, O::OneUlpOff}},
    {"SOCI (double)", "Firebird 4", "", {O::Error, O::Error, O::Error, O::OneUlpOff}},
    {"SOCI (double)", "Firebird 4", "3.0", {O::NearestDouble, O::Error, O::Error, O::OneUlpOff}},
    {"SOCI (double)", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::OneUlpOff}},
    {"SOCI (double)", "Firebird 3 (Debian)", "3.0", {O::NearestDouble, O::Error, O::Error, O::OneUlpOff}},
    {"SOCI (string)", "Firebird 4", "", {O::Error, O::Error, O::Error, O::Exact}},
    {"SOCI (string)", "Firebird 4", "3.0", {O::Error, O::Error, O::Error, O::Exact}},
    {"SOCI (string)", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::Exact}},
    {"SOCI (string)", "Firebird 3 (Debian)", "3.0", {O::Error, O::Error, O::Error, O::Exact}},
    {"Perl DBD::Firebird",
     "Firebird 4",
     "",
     {O::NullOrPlaceholder, O::NullOrPlaceholder, O::NullOrPlaceholder, O::Exact}},
    {"Perl DBD::Firebird", "Firebird 4", "3.0", {O::NearestDouble, O::Error, O::Error, O::Exact}},
    {"Perl DBD::Firebird", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::Exact}},
    {"Perl DBD::Firebird", "Firebird 3 (Debian)", "3.0", {O::NearestDouble, O::Error, O::Error, O::Exact}},
    {"PHP PDO_Firebird",
     "Firebird 4",
     "",
     {O::NullOrPlaceholder, O::NullOrPlaceholder, O::WrongScaleOrLow64, O::Exact}},
    {"PHP PDO_Firebird", "Firebird 4", "3.0", {O::Rounded, O::Error, O::Error, O::Exact}},
    {"PHP PDO_Firebird", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::Exact}},
    {"PHP PDO_Firebird", "Firebird 3 (Debian)", "3.0", {O::Rounded, O::Error, O::Error, O::Exact}},
    {"node-firebird", "", "", {O::Error, O::Error, O::Exact, O::OneUlpOff}},
    {"node-firebird", "", "3.0", {O::NearestDouble, O::Error, O::Error, O::OneUlpOff}},
    {"node-firebird-driver-native", "Firebird 4", "", {O::Exact, O::Exact, O::Exact, O::OneUlpOff}},
    {"node-firebird-driver-native", "Firebird 4", "3.0", {O::NearestDouble, O::Error, O::NearestDouble, O::OneUlpOff}},
    {"node-firebird-driver-native", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::OneUlpOff}},
    {"node-firebird-driver-native",
     "Firebird 3 (Debian)",
     "3.0",
     {O::NearestDouble, O::Error, O::NearestDouble, O::OneUlpOff}},
    // SQLdb's TFMTBCDField is NULL for every INT128-backed value; its
    // TBCDField goes through a double into a Currency
    {"Free Pascal SQLdb", "Firebird 4", "", {O::Error, O::Error, O::NullOrPlaceholder, O::Rounded}},
    {"Free Pascal SQLdb", "Firebird 4", "3.0", {O::NearestDouble, O::Error, O::Error, O::Rounded}},
    {"Free Pascal SQLdb", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::Rounded}},
    {"Free Pascal SQLdb", "Firebird 3 (Debian)", "3.0", {O::NearestDouble, O::Error, O::Error, O::Rounded}},
    {"Qt 5 QIBASE", "Firebird 4", "", {O::Error, O::Error, O::Error, O::OneUlpOff}},
    {"Qt 5 QIBASE", "Firebird 4", "3.0", {O::NearestDouble, O::Error, O::Error, O::OneUlpOff}},
    {"Qt 5 QIBASE", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::OneUlpOff}},
    {"Qt 5 QIBASE", "Firebird 3 (Debian)", "3.0", {O::NearestDouble, O::Error, O::Error, O::OneUlpOff}},
    // OpenDBX prints a small negative NUMERIC as an empty text, a double as
    // printf's %f, and aborts on a NUMERIC(25,15) made BIGINT; what it hands
    // over of DECFLOAT and INT128 is its buffer as it found it (Unsteady)
    {"OpenDBX", "Firebird 4", "", {O::RawBytes, O::RawBytes, O::RawBytes, O::NullOrPlaceholder}},
    {"OpenDBX", "Firebird 4", "3.0", {O::Rounded, O::Error, O::CrashOrHang, O::NullOrPlaceholder}},
    {"OpenDBX", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::NullOrPlaceholder}},
    {"OpenDBX", "Firebird 3 (Debian)", "3.0", {O::Rounded, O::Error, O::CrashOrHang, O::NullOrPlaceholder}},
    // the package keeps 20 bytes of the server's 32-digit password: no login
    {"npm firebird", "Firebird 4", "", {O::Error, O::Error, O::Error, O::Error}},
    {"npm firebird", "Firebird 4", "3.0", {O::Error, O::Error, O::Error, O::Error}},
    {"npm firebird", "Firebird 3 (Debian)", "", {O::Error, O::Error, O::Error, O::Error}},
    {"npm firebird", "Firebird 3 (Debian)", "3.0", {O::Error, O::Error, O::Error, O::Error}},
};

// Cells whose values are whatever memory the layer hands over: their misses
// are raw bytes, or an empty text where the buffer held none. Never exact.
bool unsteady(const conformance::MatrixRow& row, const std::string& column)
{
    return row.layer == "OpenDBX" && row.client == "Firebird 4" && row.compatibility.empty()
        && (column == "DF34" || column == "DF16" || column == "N25");
}

conformance::ServerAccess testServer()
{
    const char* server = std::getenv("NUMBENCH_TEST_SERVER");
    if (!server || !*server)
        throw std::runtime_error("run under scripts/with-test-server.sh (ctest does)");
    const db::ServerLocation location = db::parseServerLocation(server, "NUMBENCH_TEST_SERVER");
    conformance::ServerAccess access;
    access.host = location.host;
    access.port = location.port;
    access.directory = location.path;
    access.databaseFile = "matrix-test.fdb";
    access.legacyTypesAlias = "MATRIX_TEST_FB3TYPES";
    access.legacyTypesFile = "matrix-test-fb3types.fdb";
    access.user = db::serverUser();
    access.password = db::databasePassword();
    return access;
}

conformance::Matrix measure(const conformance::RunOptions& options)
{
    return conformance::runConformance(
        testServer(),
        {NUMBENCH_DRIVERS_SOURCE, NUMBENCH_DRIVERS_BUILD, NUMBENCH_FIREBIRD_ROOT, NUMBENCH_DEBIAN_FB3_CLIENT}, options);
}

TEST(MatrixOnServer, EveryLayerReadsAsMeasured)
{
    conformance::RunOptions options;
    options.valuesPerColumn = 10;
    options.seed = 1;
    options.writes = false;
    options.finds = false;
    options.timeLimit = std::chrono::seconds(60);
    const conformance::Matrix matrix = measure(options);

    std::map<std::tuple<std::string, std::string, std::string>, const conformance::MatrixRow*> rows;
    for (const auto& row : matrix.rows)
        rows[{row.layer, row.client, row.compatibility}] = &row;
    EXPECT_EQ(rows.size(), std::size(Measured)) << "a layer came or went";
    for (const Expected& expected : Measured) {
        const auto found = rows.find({expected.layer, expected.client, expected.compatibility});
        ASSERT_NE(found, rows.end()) << expected.layer << ", " << expected.client << ", " << expected.compatibility;
        const conformance::MatrixRow& row = *found->second;
        EXPECT_TRUE(row.unavailable.empty()) << row.label() << ": " << row.unavailable;
        for (size_t c = 0; c < expected.main.size(); ++c) {
            const auto& column = conformance::matrixColumns()[c];
            const conformance::Cell& cell = row.cells.at(column.name);
            if (unsteady(row, column.name)) {
                EXPECT_EQ(cell.exact(), 0) << row.label() << ", " << column.storage;
                EXPECT_TRUE(cell.mainMiss() == O::RawBytes || cell.mainMiss() == O::NullOrPlaceholder)
                    << row.label() << ", " << column.storage << ": " << conformance::outcomeName(cell.mainMiss());
                continue;
            }
            EXPECT_EQ(conformance::outcomeName(cell.mainMiss()), conformance::outcomeName(expected.main[c]))
                << row.label() << ", " << column.storage << ": " << cell.exact() << "/" << cell.total() << " exact";
        }
    }
}

// Columns given as data, as a user's database gives them: the run stores
// exactly those, under their declared types, and every layer reads them by
// their names; the generated corpus's columns are not measured.
TEST(MatrixOnServer, MeasuresTheColumnsItIsGiven)
{
    conformance::RunOptions options;
    options.layers = {"isql", "bench fields"};
    options.writes = false;
    options.finds = false;
    options.operations = std::vector<conformance::Operation>{};
    conformance::Corpus corpus;
    // under names every adapter takes, other types than the generated corpus's
    corpus.columns = {{"N16", "NUMERIC(18,4)", "NUMERIC(18,4) (BIGINT)", "INVITEMS.PRICE NUMERIC(18,4)"},
                      {"DF34", "NUMERIC(4,1)", "NUMERIC(4,1) (SMALLINT)", "INVITEMS.QTY NUMERIC(4,1)"}};
    corpus.values = {
        {1, "N16", "99999999999999.9999", "99999999999999.9999"},
        {2, "N16", "-0.0001", "-0.0001"},
        {3, "N16", "0", "0.0000"},
        {4, "DF34", "999.9", "999.9"},
        {5, "DF34", "-12.5", "-12.5"},
    };
    options.corpus = corpus;
    const conformance::Matrix matrix = measure(options);

    ASSERT_EQ(matrix.columns.size(), 2u);
    EXPECT_EQ(matrix.columns[0].label, "INVITEMS.PRICE NUMERIC(18,4)");
    ASSERT_EQ(matrix.rows.size(), 4u) << "two layers, with and without the Firebird 3 types";
    for (const auto& row : matrix.rows) {
        SCOPED_TRACE(row.label());
        EXPECT_TRUE(row.unavailable.empty()) << row.unavailable;
        ASSERT_EQ(row.cells.size(), 2u) << "the given columns only";
        EXPECT_EQ(row.cells.at("N16").total(), 3);
        EXPECT_EQ(row.cells.at("DF34").total(), 2);
        // isql prints the engine's text; the bench's fields hold these exactly
        for (const auto& [name, cell] : row.cells)
            EXPECT_EQ(cell.exact(), cell.total()) << name << ": " << conformance::outcomeName(cell.mainMiss());
    }
}

// The adapters read an operation as a column of the corpus table: it must
// hand them the very descriptor the bare expression does, or the matrix
// would measure something no program's SUM gives. Firebird 4 sums a NUMERIC(16,4) in 128
// bits and keeps its average in 64; the product of two is 128-bit, scale -8.
TEST(CorpusOnServer, AnOperationsColumnIsDescribedAsTheBareExpression)
{
    const conformance::ServerAccess server = testServer();
    db::Connection connection;
    db::configureConnection(connection,
                            {server.host, server.port, server.directory + "/operations-test.fdb", server.user,
                             server.password, std::string(NUMBENCH_FIREBIRD_ROOT) + "/lib/libfbclient.so"});
    db::createDatabase(connection, {});
    struct Drop {
        db::Connection& connection;
        ~Drop() { connection.dropDatabase(); }
    } drop{connection};

    const std::vector<conformance::MatrixColumn> columns = {
        {"N16", "NUMERIC(16,4)", "NUMERIC(16,4) (BIGINT)", "NUMERIC(16,4)"},
        {"N9_2", "NUMERIC(9,2)", "NUMERIC(9,2) (INTEGER)", "NUMERIC(9,2)"},
        {"DBL", "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION"},
    };
    const std::vector<conformance::CorpusValue> values = {
        {1, "N16", "999999999999.9999", "999999999999.9999"},
        {2, "N16", "-0.0001", "-0.0001"},
        {3, "N16", "1.5", "1.5000"},
        {4, "N9_2", "21474836.47", "21474836.47"},
        {5, "DBL", "1.7976931348623157E308", "1.7976931348623157E+308"},
        {6, "DBL", "0.1", "0.1"},
    };
    using Kind = conformance::Operation::Kind;
    const conformance::StoredOperations stored = conformance::computeOperations(
        connection, columns, values,
        {{Kind::Sum, "N16"}, {Kind::Average, "N16"}, {Kind::Product, "N16"}, {Kind::Sum, "N9_2"}, {Kind::Sum, "DBL"}});
    std::vector<conformance::MatrixColumn> all = columns;
    all.insert(all.end(), stored.columns.begin(), stored.columns.end());
    std::vector<conformance::CorpusValue> allValues = values;
    for (auto value : stored.values) {
        value.literal = value.engineText;
        allValues.push_back(value);
    }
    conformance::storeCorpus(connection, all, allValues);

    const struct {
        const char* column;
        const char* bare;
        unsigned type;
        int scale;
        const char* label;
    } cases[] = {
        // the bare expressions over the values' own table
        {"SUM_N16", "SUM(N16) FROM CONFORMANCE_VALUES", SQL_INT128, -4, "SUM(NUMERIC(16,4))"},
        {"AVG_N16", "AVG(N16) FROM CONFORMANCE_VALUES", SQL_INT64, -4, "AVG(NUMERIC(16,4))"},
        {"PRODUCT_N16", "N16 * N16 FROM CONFORMANCE_VALUES", SQL_INT128, -8, "NUMERIC(16,4) × NUMERIC(16,4)"},
        {"SUM_N9_2", "SUM(N9_2) FROM CONFORMANCE_VALUES", SQL_INT64, -2, "SUM(NUMERIC(9,2))"},
        {"SUM_DBL", "SUM(DBL) FROM CONFORMANCE_VALUES", SQL_DOUBLE, 0, "SUM(DOUBLE PRECISION)"},
    };
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        db::Statement table(connection, transaction, std::string("SELECT ") + c.column + " FROM CONFORMANCE_VALUES");
        db::Statement bare(connection, transaction, std::string("SELECT ") + c.bare);
        const db::ColumnInfo& a = table.output().columns().at(0);
        const db::ColumnInfo& b = bare.output().columns().at(0);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.scale, c.scale);
        EXPECT_EQ(a.type, b.type) << "the stored column and the bare expression";
        EXPECT_EQ(a.scale, b.scale);
        EXPECT_EQ(a.subType, b.subType);
        EXPECT_EQ(a.length, b.length);
        const auto column = std::find_if(stored.columns.begin(), stored.columns.end(),
                                         [&](const auto& made) { return made.name == c.column; });
        ASSERT_NE(column, stored.columns.end());
        EXPECT_EQ(column->label, c.label);
    }
    transaction.commit();

    // the engine's own results: the product whose low 64 bits PHP shows, a
    // sum of a thousand largest values beyond 64 bits, and no row for the
    // thousand largest doubles, whose sum the engine refuses
    std::map<std::string, std::vector<std::string>> results;
    for (const auto& value : stored.values)
        results[value.column].push_back(value.engineText);
    ASSERT_FALSE(results["PRODUCT_N16"].empty());
    EXPECT_EQ(results["PRODUCT_N16"][0], "49909984720861.14938961");
    ASSERT_FALSE(results["SUM_N16"].empty());
    EXPECT_EQ(results["SUM_N16"][0], "999999999999999.9000") << "1000 × 999999999999.9999: beyond 64 bits";
    ASSERT_FALSE(results["AVG_N16"].empty());
    EXPECT_EQ(results["AVG_N16"][0], "999999999999.9999");
    EXPECT_EQ(results["SUM_DBL"], (std::vector<std::string>{"1.7976931348623157E+308"}))
        << "1000 × the largest double overflows and is left out; the largest and 0.1 is the largest";
}

// A layer whose native addon did not build is a row that says why, with the
// first error of its build log: not a row that is missing, nor one that
// fails every value as if the layer had been measured.
TEST(MatrixOnServer, ALayerWhoseAddonDidNotBuildSaysWhy)
{
    struct Case {
        const char* log;  // the build log's text; nullptr: no log at all
        std::string why;
    };
    const std::filesystem::path build
        = std::filesystem::temp_directory_path() / ("numbench-addon-test-" + std::to_string(getpid()));
    const Case cases[] = {
        {"gyp info it worked if it ends with ok\n  CXX(target) Release/obj.target/binding/src/fb-bindings.o\n"
         "  ../src/fb-bindings.cc:14:10: fatal error: ibase.h: No such file or directory\ngyp ERR! build error\n",
         "its native addon did not build: ../src/fb-bindings.cc:14:10: fatal error: ibase.h: No such file or "
         "directory"},
        {nullptr,
         "its native addon did not build: no build log at " + (build / "firebird-build.log").string()
             + "; scripts/setup-drivers.sh builds it"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(build);
        std::filesystem::create_directories(build / "node_modules" / "firebird");
        if (c.log)
            std::ofstream(build / "firebird-build.log") << c.log;
        conformance::RunOptions options;
        options.valuesPerColumn = 2;
        options.seed = 1;
        options.writes = false;
        options.finds = false;
        options.layers = {"npm firebird"};
        const conformance::Matrix matrix = conformance::runConformance(
            testServer(), {NUMBENCH_DRIVERS_SOURCE, build.string(), NUMBENCH_FIREBIRD_ROOT, NUMBENCH_DEBIAN_FB3_CLIENT},
            options);
        EXPECT_EQ(matrix.rows.size(), 4u) << "both clients, with and without the old types";
        for (const auto& row : matrix.rows)
            EXPECT_EQ(row.unavailable, c.why) << row.label();
    }
    std::filesystem::remove_all(build);
}

// The operations and the lookups of each layer, with Firebird 4's client and
// the server's own types, as measured on 2026-12-18 with 20 values a type,
// corpus seed 1: the main outcome of the engine's SUM, AVG and product of
// NUMERIC(16,4), and of finding a NUMERIC(16,4) row by its value.
struct ExpectedOperations {
    const char* layer;
    std::array<O, 3> operations;  // SUM_N16, AVG_N16, PRODUCT_N16
    std::array<O, 2> lookups;  // WHERE N16 = ? bound as text, as the language's number
};

const ExpectedOperations MeasuredOperations[] = {
    {"isql", {O::Exact, O::Exact, O::Exact}, {O::Exact, O::Exact}},
    {"bench fields", {O::Exact, O::Exact, O::Exact}, {O::Exact, O::Error}},
    {"bench fields (display text)", {O::Exact, O::Exact, O::Exact}, {O::Exact, O::Exact}},
    {"Qt 6 QIBASE", {O::Error, O::OneUlpOff, O::Error}, {O::NotFound, O::NotFound}},
    {"SOCI (double)", {O::Error, O::OneUlpOff, O::Error}, {O::Exact, O::NotFound}},
    {"SOCI (string)", {O::Error, O::Exact, O::Error}, {O::Exact, O::Exact}},
    {"Perl DBD::Firebird", {O::NullOrPlaceholder, O::Exact, O::NullOrPlaceholder}, {O::Exact, O::NotFound}},
    {"PHP PDO_Firebird", {O::WrongScaleOrLow64, O::Exact, O::WrongScaleOrLow64}, {O::Exact, O::NotFound}},
    {"node-firebird", {O::Exact, O::OneUlpOff, O::Exact}, {O::Exact, O::NotFound}},
    {"node-firebird-driver-native", {O::Exact, O::OneUlpOff, O::Exact}, {O::NotFound, O::NotFound}},
};

TEST(MatrixOnServer, EveryLayerComputesAndLooksUpAsMeasured)
{
    conformance::RunOptions options;
    options.valuesPerColumn = 20;
    options.seed = 1;
    options.writes = false;
    options.timeLimit = std::chrono::seconds(60);
    const conformance::Matrix matrix = measure(options);

    std::map<std::pair<std::string, std::string>, const conformance::MatrixRow*> rows;
    for (const auto& row : matrix.rows)
        if (row.compatibility.empty() && (row.client.empty() || row.client == "Firebird 4"))
            rows[{row.layer, row.mode}] = &row;
    const auto mainOf = [&](const std::string& layer, const std::string& mode, const std::string& column) {
        const auto found = rows.find({layer, mode});
        if (found == rows.end())
            return std::string("no row");
        EXPECT_TRUE(found->second->unavailable.empty()) << layer << ": " << found->second->unavailable;
        const auto cell = found->second->cells.find(column);
        return cell == found->second->cells.end() ? std::string("no cell")
                                                  : std::string(conformance::outcomeName(cell->second.mainMiss()));
    };
    for (const ExpectedOperations& expected : MeasuredOperations) {
        SCOPED_TRACE(expected.layer);
        const char* operations[] = {"SUM_N16", "AVG_N16", "PRODUCT_N16"};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(mainOf(expected.layer, "read", operations[i]), conformance::outcomeName(expected.operations[i]))
                << operations[i];
        // a second way of reading the same layer looks up as the first does
        if (std::string(expected.layer) == "bench fields (display text)"
            || std::string(expected.layer) == "SOCI (string)")
            continue;
        EXPECT_EQ(mainOf(expected.layer, "find text", "N16"), conformance::outcomeName(expected.lookups[0]));
        EXPECT_EQ(mainOf(expected.layer, "find native", "N16"), conformance::outcomeName(expected.lookups[1]));
    }

    // PHP hands over the low 64 bits of 7064699.9031 × 7064699.9031
    const auto php = rows.find({"PHP PDO_Firebird", "read"});
    ASSERT_NE(php, rows.end());
    const auto& misses = php->second->cells.at("PRODUCT_N16").misses;
    const auto square = std::find_if(misses.begin(), misses.end(),
                                     [](const auto& miss) { return miss.literal == "7064699.9031 × 7064699.9031"; });
    ASSERT_NE(square, misses.end());
    EXPECT_EQ(square->engine, "49909984720861.14938961");
    EXPECT_EQ(square->got, "-80691718891.73548975");
}

// Processes that keep every core busy for as long as they live.
class CpuBurners {
public:
    explicit CpuBurners(int count)
    {
        for (int i = 0; i < count; ++i) {
            char* argv[]
                = {const_cast<char*>("bash"), const_cast<char*>("-c"),
                   const_cast<char*>("end=$((SECONDS + 900)); while [ $SECONDS -lt $end ]; do :; done"), nullptr};
            pid_t pid = -1;
            if (posix_spawnp(&pid, "bash", nullptr, nullptr, argv, environ) == 0)
                pids_.push_back(pid);
        }
    }
    ~CpuBurners()
    {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    size_t size() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// The matrix says what a layer does to values, not how fast this machine
// was: with every core busy beside it, a small run sorts every value of
// every layer as on a quiet machine. The time limit is short enough that a
// limit over a whole column would cut the slow layers off under the load.
TEST(MatrixOnServer, ABusyMachineMeasuresTheSameMatrix)
{
    conformance::RunOptions options;
    options.valuesPerColumn = 8;
    options.seed = 3;
    options.finds = false;
    options.timeLimit = std::chrono::seconds(10);
    const conformance::Matrix quiet = measure(options);
    conformance::Matrix busy;
    {
        CpuBurners burners(4);
        ASSERT_EQ(burners.size(), 4u);
        busy = measure(options);
    }
    ASSERT_EQ(quiet.rows.size(), busy.rows.size());
    for (size_t r = 0; r < quiet.rows.size(); ++r) {
        const conformance::MatrixRow& a = quiet.rows[r];
        const conformance::MatrixRow& b = busy.rows[r];
        ASSERT_EQ(a.label() + a.mode, b.label() + b.mode) << "rows in the same order";
        EXPECT_EQ(a.unavailable, b.unavailable) << a.label();
        for (const auto& column : conformance::matrixColumns()) {
            const conformance::Cell& x = a.cells.at(column.name);
            const conformance::Cell& y = b.cells.at(column.name);
            if (unsteady(a, column.name) && a.mode == "read") {
                EXPECT_EQ(std::make_pair(x.exact(), x.total()), std::make_pair(y.exact(), y.total()))
                    << a.label() << ", " << column.storage;
                continue;
            }
            EXPECT_EQ(x.counts, y.counts)
                << a.label() << ", " << a.mode << ", " << column.storage << ": " << x.exact() << "/" << x.total()
                << " exact when quiet, " << y.exact() << "/" << y.total() << " when busy";
        }
    }
}

}  // namespace
