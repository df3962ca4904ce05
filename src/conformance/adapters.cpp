#include "conformance/adapters.h"

namespace conformance {

std::vector<Adapter> knownAdapters(const Locations& where)
{
    const std::string source = where.driversSource + "/";
    const std::string build = where.driversBuild + "/";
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
    };
}

const std::vector<MatrixColumn>& matrixColumns()
{
    static const std::vector<MatrixColumn> columns = {
        {"DF34", "DECFLOAT(34)", "DECFLOAT(34)", "DECFLOAT(34)"},
        {"DF16", "DECFLOAT(16)", "DECFLOAT(16)", "DECFLOAT(16)"},
        {"N25", "NUMERIC(25,15)", "NUMERIC(25,15) (INT128)", "NUMERIC(25,15)"},
        {"N16", "NUMERIC(16,4)", "NUMERIC(16,4) (BIGINT)", "NUMERIC(16,4)"},
        // the types of real schemas: counts, money, wide amounts, measurements
        {"N4_1", "NUMERIC(4,1)", "NUMERIC(4,1) (SMALLINT)", "NUMERIC(4,1)"},
        {"N9_2", "NUMERIC(9,2)", "NUMERIC(9,2) (INTEGER)", "NUMERIC(9,2)"},
        {"N18_4", "NUMERIC(18,4)", "NUMERIC(18,4) (BIGINT)", "NUMERIC(18,4)"},
        {"N38_10", "NUMERIC(38,10)", "NUMERIC(38,10) (INT128)", "NUMERIC(38,10)"},
        {"DBL", "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {"FLT", "FLOAT", "FLOAT", "FLOAT"},
    };
    return columns;
}

}  // namespace conformance
