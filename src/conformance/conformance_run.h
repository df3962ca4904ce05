#pragma once
// One measurement of every installed access layer: the corpus stored in a
// database on a Firebird server, each adapter run (reading, and writing
// with the value bound as text and as the layer's number) under each client
// library it can load and with and without the Firebird 3 type
// compatibility, and every value compared with what the engine stored.

#include "conformance/adapters.h"
#include "conformance/corpus_table.h"
#include "conformance/matrix.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace conformance {

// The server the adapters attach to, and the database there.
struct ServerAccess {
    std::string host;
    int port = 0;
    std::string directory;  // the server's path of a directory it may create databases in
    std::string databaseFile;  // the file name of the corpus database in it
    // A name in the server's databases.conf with DataTypeCompatibility =
    // 3.0, and the file in `directory` it names (a database of its own: the
    // server applies an entry's settings to every attachment of its file);
    // empty when the server has none.
    std::string legacyTypesAlias, legacyTypesFile;
    std::string user, password;
    // A second login whose password is short enough for a layer that cuts
    // longer ones (passwordLimit); empty when the server has none.
    std::string shortUser, shortPassword;
};

// Columns and their values, measured instead of the generated corpus: each
// value's `column` is the name of one of `columns`, its `literal` the text
// stored and its `engineText` the engine's own text of what it stored.
struct Corpus {
    std::vector<MatrixColumn> columns;
    std::vector<CorpusValue> values;
};

struct RunOptions {
    // When set, the run stores exactly these columns and values, and the
    // matrix names the columns by their labels; otherwise it generates the
    // corpus (valuesPerColumn values of each of matrixColumns()).
    std::optional<Corpus> corpus;
    int valuesPerColumn = 300;
    std::uint64_t seed = 1;
    // How long an adapter may take for one value (a line of its output);
    // a run over a column takes at most this times the values, and more.
    std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
    // Adapter runs side by side. Each writes only rows of its own RUN_ID and
    // reads what no run changes, so they do not disturb one another.
    int jobs = 3;
    std::vector<std::string> layers;  // empty: every known one
    bool writes = true;
    // Rows that look each value up (`find`): bound as text and as the
    // layer's number in a WHERE clause, is its row found?
    bool finds = true;
    // What the engine computes of the columns, each read as a column of its
    // own. Unset: defaultOperations() of the generated corpus; the SUM of
    // each column of a given one.
    std::optional<std::vector<Operation>> operations;
    std::string date;  // as the outputs say it
    // What is being done, and how far along: called as a row starts, from
    // the thread that measures it, one call at a time.
    std::function<void(const std::string& step, int done, int total)> progress;
    // Asked between adapter runs, from any of the threads: true ends the
    // run with what was measured.
    std::function<bool()> cancelled;
    // Set from elsewhere (a signal, Cancel): the running adapters end at
    // once, and the matrix holds the rows finished before.
    const std::atomic<bool>* stop = nullptr;
};

// Creates the database (it must not exist yet), stores the corpus, runs
// the adapters and drops the database again, whatever the outcome. A
// missing, crashing or hanging layer is a row that says so.
Matrix runConformance(const ServerAccess& server, const Locations& where, const RunOptions& options);

}  // namespace conformance
