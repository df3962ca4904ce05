// Every real adapter reads a small corpus from a server of its own, and its
// row of the matrix is what was measured on Debian 12 with these layers'
// versions: the main outcome of each column type. These layers are what
// they are; the test pins them so that a changed driver shows up here.

#include "conformance/conformance_run.h"
#include "db/connection_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <tuple>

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
};

TEST(MatrixOnServer, EveryLayerReadsAsMeasured)
{
    const char* server = std::getenv("NUMBENCH_TEST_SERVER");
    ASSERT_TRUE(server && *server) << "run under scripts/with-test-server.sh (ctest does)";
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
    conformance::RunOptions options;
    options.valuesPerColumn = 10;
    options.seed = 1;
    options.writes = false;
    options.timeLimit = std::chrono::seconds(60);
    const conformance::Matrix matrix = conformance::runConformance(
        access, {NUMBENCH_DRIVERS_SOURCE, NUMBENCH_DRIVERS_BUILD, NUMBENCH_FIREBIRD_ROOT, NUMBENCH_DEBIAN_FB3_CLIENT},
        options);

    std::map<std::tuple<std::string, std::string, std::string>, const conformance::MatrixRow*> rows;
    for (const auto& row : matrix.rows)
        rows[{row.layer, row.client, row.compatibility}] = &row;
    EXPECT_EQ(rows.size(), std::size(Measured)) << "a layer came or went";
    for (const Expected& expected : Measured) {
        const auto found = rows.find({expected.layer, expected.client, expected.compatibility});
        ASSERT_NE(found, rows.end()) << expected.layer << ", " << expected.client << ", " << expected.compatibility;
        const conformance::MatrixRow& row = *found->second;
        EXPECT_TRUE(row.unavailable.empty()) << row.label() << ": " << row.unavailable;
        for (size_t c = 0; c < conformance::matrixColumns().size(); ++c) {
            const auto& column = conformance::matrixColumns()[c];
            const conformance::Cell& cell = row.cells.at(column.name);
            EXPECT_EQ(conformance::outcomeName(cell.mainMiss()), conformance::outcomeName(expected.main[c]))
                << row.label() << ", " << column.storage << ": " << cell.exact() << "/" << cell.total() << " exact";
        }
    }
}

}  // namespace
