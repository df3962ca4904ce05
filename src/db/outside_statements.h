#pragma once
// Statements that reach beyond the database they run in: they make or
// name files of their own (shadows, secondary and difference files,
// external tables, other databases), load code from outside (UDF and
// blob-filter libraries, external routines), run SQL text that cannot be
// read beforehand, or write the engine's security database. A database
// that has to stay inside one directory refuses them before they run:
// the engine's own settings cannot keep every one of them in, and most of
// them do their harm only when they run.

#include "db/script_splitter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct OutsideReach {
    std::string statement;  // the words that say what the statement is: "CREATE SHADOW"
    std::string reaches;  // what it reaches, for the user: "makes a shadow file"
    size_t offset = 0;  // where its code starts (after any leading comment)
};

// What the statement reaches outside its database, or nothing when it stays
// inside. Comments and quoted text are read as the engine reads them: a
// word in them does not count. A synonym the engine reads as a keyword
// counts as that keyword (ALTER SCHEMA is ALTER DATABASE).
std::optional<OutsideReach> outsideReach(std::string_view statement);

struct OutsideStatement {
    int line = 0;  // of the script, where the statement's code starts
    std::string text;  // that line's code, from the statement's start
    OutsideReach reach;
};

// Every statement of the script, split as `type` splits it, that reaches
// outside.
std::vector<OutsideStatement> outsideStatements(std::string_view script, DelimiterType type);

}  // namespace db
