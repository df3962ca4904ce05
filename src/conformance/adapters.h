#pragma once
// The access layers the matrix measures and how each one's adapter is
// started (drivers/README.md says what an adapter is given and prints).

#include <string>
#include <vector>

namespace db {
class ColumnType;
}

namespace conformance {

// Where the adapters and what they load are found.
struct Locations {
    std::string driversSource;  // drivers/ of the source tree: the script adapters
    std::string driversBuild;  // drivers/ of the build: the C++ adapters and node_modules
    std::string firebirdRoot;  // the Firebird 4 runtime: its client library and isql
    std::string debianClient;  // Debian's Firebird 3 client library
};

struct Adapter {
    std::string layer;  // "Perl DBD::Firebird"
    std::string language;  // "Perl"
    // The program and its first arguments: a script adapter's interpreter and
    // its file, then any options that choose how the layer is read
    // ("--into=string"), each one word starting with "--".
    std::vector<std::string> command;
    // Whether it loads a Firebird client library (and so is measured with
    // Firebird 4's and with Debian's Firebird 3 one); otherwise it speaks
    // the wire protocol itself or is Firebird 4's own.
    bool loadsClient = false;
    // Whether it has write rows: a second way of reading the same layer
    // writes as the first does.
    bool writes = true;
    // A native addon the layer's package builds, under driversBuild, and the
    // log of that build beside it: when the addon is missing, the matrix's
    // row says why with the build's first error.
    std::string addon{};
    std::string addonLog{};
    // The most bytes of a password the layer passes on; 0: no limit. A layer
    // with a limit logs in with the server's short login, so that it is
    // measured rather than refused at the door.
    std::size_t passwordLimit = 0;
};

std::vector<Adapter> knownAdapters(const Locations& where);

// A column of the matrix: a column of the corpus table, of the generated
// corpus or copied from a user's database.
struct MatrixColumn {
    std::string name;  // "N16": identifier of CONFORMANCE_VALUES
    std::string sqlType;  // declared type, "NUMERIC(16,4)"
    std::string storage;  // "NUMERIC(16,4) (BIGINT)"
    // what the matrix calls it: "NUMERIC(16,4)", or "INVITEMS.PRICE
    // NUMERIC(18,4)" for a user's column
    std::string label;
};
// A column of `type` as the engine-type table names it; the label is the
// type's name unless one is given.
MatrixColumn matrixColumn(const std::string& name, const db::ColumnType& type, const std::string& label = {});
// The columns of the generated corpus.
const std::vector<MatrixColumn>& matrixColumns();

}  // namespace conformance
