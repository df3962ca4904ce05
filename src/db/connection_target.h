#pragma once
// Where a connection goes and as whom, set in one place: the window's
// database, the tests' databases, the report's scratch database and the
// conformance runner's server databases all connect the same way (the
// Firebird protocol, UTF8, the client library of a runtime laid out on disk).

#include "db/connection_settings.h"

#include <optional>
#include <string>
#include <string_view>

namespace db {

class Connection;

struct ConnectionTarget {
    std::string hostName;  // empty: the embedded engine opens `database` itself
    int port = 0;  // 0: the server's own port
    std::string database;  // a file here, or a path (or alias) on the server
    std::string user = std::string(DatabaseUser);
    std::string password;  // never logged or shown
    std::string clientLibrary;
};

// `database` on `server` (its host and port, logged in as serverUser()), or
// here through the embedded engine as SYSDBA when there is none; the
// password from ISC_PASSWORD and the client beside `executablePath`.
ConnectionTarget databaseTarget(std::string database, const std::optional<ServerLocation>& server,
                                std::string_view executablePath);

// The bench's own database: the one NUMBENCH_SERVER names, or the file
// beside the executable. Reads the setting (and throws on a malformed one)
// before anything is changed.
ConnectionTarget benchDatabaseTarget(std::string_view executablePath);

// Points the connection at `target` from an empty property list: nothing a
// previous set-up left (a create-database line) goes along.
void configureConnection(Connection& connection, const ConnectionTarget& target);

}  // namespace db
