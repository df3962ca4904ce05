#pragma once
// Where the test database and the Firebird client live, and the one
// secret the connection needs. Everything beside the program is found
// through the executable's directory, never through the working directory.

#include <optional>
#include <string>
#include <string_view>

namespace db {

inline constexpr std::string_view DatabaseName = "TESTOFNUMBERS.FDB";
inline constexpr std::string_view DatabaseProtocol = "firebird";
inline constexpr std::string_view DatabaseUser = "SYSDBA";
inline constexpr std::string_view DatabaseCharset = "UTF8";

// The directory part of an executable path, up to and including its last
// separator, with the platform's separator appended when it does not already
// end in one. Separators are '/', '\\' and ':' on Windows but only '/' on
// POSIX, where the other two are ordinary file-name characters. A path
// without a separator gives the bare separator.
std::string executableDirectory(std::string_view executablePath);

// executableDirectory + DatabaseName
std::string databasePath(std::string_view executablePath);

// executableDirectory + "fb464/lib/libfbclient.so": the client library of
// the runtime laid out beside the program.
std::string clientLibraryPath(std::string_view executablePath);

// The database password has no built-in value: it comes from ISC_PASSWORD,
// Firebird's own convention, and is empty when that is unset (the embedded
// engine needs none). Never log or show it.
std::string databasePassword();

// The optional shared server. Unset (or empty), the embedded engine opens
// the file beside the executable; set, it names a Firebird server and the
// database there: "host[/port]:path", as Firebird writes a remote database.
inline constexpr std::string_view ServerVariable = "NUMBENCH_SERVER";

struct ServerLocation {
    std::string host;  // a name, an IPv4 address, or an IPv6 address in brackets
    int port = 0;  // 0: the server's own port (3050 unless it was changed)
    std::string path;  // a path on the server, or an alias the server knows

    // host[/port]:path again, for messages
    std::string text() const;
    friend bool operator==(const ServerLocation&, const ServerLocation&) = default;
};

// Reads "host[/port]:path" strictly: a value Firebird would read some other
// way (a local path, a URL, a service name for the port, stray spaces) is
// refused rather than guessed at. Throws DatabaseError naming `source` (the
// variable the value came from), the value and what is wrong with it.
ServerLocation parseServerLocation(std::string_view value, std::string_view source = ServerVariable);

// NUMBENCH_SERVER, read; nothing when it is unset or empty.
std::optional<ServerLocation> serverLocation();

// The user for a server: ISC_USER, Firebird's own convention, or SYSDBA
// when that is unset or empty.
std::string serverUser();

// Encloses a value in single quotes, doubling every quote inside it.
std::string quotedSqlString(std::string_view value);

// The property line that asks the next connect to create the database:
// CreateNewDatabase=CREATE DATABASE '<name>' USER '<user>' PASSWORD '<pw>'
//   PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8
std::string createDatabaseLine(std::string_view databaseName, std::string_view user, std::string_view password);

}  // namespace db
