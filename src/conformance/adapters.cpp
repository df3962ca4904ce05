/*
 * Lists the access layers the conformance matrix runs, each with an adapter command built from the
 * source or build drivers directory. Also lists the fixed columns of the generated corpus, each
 * resolved through the engine-type table and built once.
 */
#include "conformance/adapters.h"

#include "db/column_type.h"

namespace conformance {

std::vector<Adapter> knownAdapters(const Locations& where)
{
    const std::string source = where.driversSource + "/";
    const std::string build = where.driversBuild + "/";
    // Fields follow Adapter's order: layer, language, command, loadsClient, then writes, addon,
    // addonLog and passwordLimit where given. An entry that omits writes keeps its default of
    // true, and only the "npm firebird" entry names an addon, its log and a password limit of 20
    // bytes.
    return {
        {"isql", "SQL", {"bash", source + "isql.sh"}, false},
        // what a program gets from the fields, and what the grid shows of them
        {"bench fields", "C++", {build + "conformance_bench_fields"}, false},
        {"bench fields (display text)", "C++", {build + "conformance_bench_fields", "--display-text"}, false, false},
        {"Qt 6 QIBASE", "C++", {build + "conformance_qt_qibase"}, true},
        // the two ways a SOCI program reads a number
        {"SOCI (double)", "C++", {build + "conformance_soci_firebird", "--into=double"}, true},
        {"SOCI (string)", "C++", {build + "conformance_soci_firebird", "--into=string"}, true, false},
        {"Perl DBD::Firebird", "Perl", {"perl", source + "dbd_firebird.pl"}, true},
        {"PHP PDO_Firebird", "PHP", {"php", source + "pdo_firebird.php"}, true},
        {"node-firebird", "JavaScript", {"node", source + "node_firebird.js"}, false},
        {"node-firebird-driver-native", "JavaScript", {"node", source + "node_firebird_driver_native.js"}, true},
        {"Free Pascal SQLdb", "Pascal", {build + "conformance_sqldb_firebird"}, true},
        {"Qt 5 QIBASE", "C++", {build + "conformance_qt5_qibase"}, true},
        {"OpenDBX", "C", {build + "conformance_opendbx_firebird"}, true},
        {"npm firebird",
         "JavaScript",
         {"node", source + "npm_firebird.js"},
         true,
         true,
         "node_modules/firebird/build/Release/binding.node",
         "firebird-build.log",
         20},
    };
}

MatrixColumn matrixColumn(const std::string& name, const db::ColumnType& type, const std::string& label)
{
    // An empty label falls back to the declared type name, so a generated column is labelled
    // "NUMERIC(16,4)" while a user's column can carry its table and column name.
    return {name, type.name(), type.nameWithStorage(), label.empty() ? type.name() : label};
}

const std::vector<MatrixColumn>& matrixColumns()
{
    // The vector is built on the first call and then shared by every later call; value() assumes
    // ofName knows each type name below.
    static const std::vector<MatrixColumn> columns = [] {
        const auto column = [](const char* name, std::string_view type) {
            return matrixColumn(name, db::ColumnType::ofName(type).value());
        };
        return std::vector<MatrixColumn>{
            column("DF34", "DECFLOAT(34)"),
            column("DF16", "DECFLOAT(16)"),
            column("N25", "NUMERIC(25,15)"),
            column("N16", "NUMERIC(16,4)"),
            // the types of real schemas: counts, money, wide amounts, measurements
            column("N4_1", "NUMERIC(4,1)"),
            column("N9_2", "NUMERIC(9,2)"),
            column("N18_4", "NUMERIC(18,4)"),
            column("N38_10", "NUMERIC(38,10)"),
            column("DBL", "DOUBLE PRECISION"),
            column("FLT", "FLOAT"),
        };
    }();
    return columns;
}

}  // namespace conformance
