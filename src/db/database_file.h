#pragma once
// What a failed attach to a database file on this machine means for the
// file, and how a file the engine cannot read is put out of the way without
// losing it.

#include "db/database_error.h"

#include <string>

namespace db {

enum class OpenFailure {
    Missing,  // no file at the path: creating one loses nothing
    NotADatabase,  // a file the engine cannot read as a database of its own
                   // (corrupt, empty, another on-disk version)
    Other,  // anything else: the client or engine, rights, a lock,
            // the login; the file itself may be perfectly good
};

// Classifies `error`, raised by attaching the database file at `path`.
OpenFailure classifyOpenFailure(const DatabaseError& error, const std::string& path);

// True when `error` says that another program holds the database, so that
// the engine refused to open or drop it.
bool isInUseElsewhere(const DatabaseError& error);

// Renames the file at `path` to "<path>.<yyyyMMdd-HHmmss>" beside it (with
// "-2", "-3"... when that name is taken; an existing file is never
// replaced) and returns the new path. Throws DatabaseError naming the file
// and the reason when the rename fails.
std::string moveAside(const std::string& path);

// The name a database at `path` is built under until it is complete: a
// creation cut short (the program killed, the machine off) leaves its file
// there, never a half-made one at `path`.
std::string unfinishedPath(const std::string& path);

// Gives the file at `from` the name `to`, which must be free: an existing
// file there is never replaced. Throws DatabaseError naming both and the
// reason when the rename fails.
void renameToFreeName(const std::string& from, const std::string& to);

}  // namespace db
