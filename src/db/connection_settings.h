#pragma once
// Where the test database and the Firebird client live, and the one
// secret the connection needs. Everything beside the program is found
// through the executable's directory, never through the working directory.

#include <string>
#include <string_view>

namespace db {

inline constexpr std::string_view DatabaseName = "TESTOFNUMBERS.FDB";
inline constexpr std::string_view DatabaseProtocol = "firebird";
inline constexpr std::string_view DatabaseUser = "SYSDBA";
inline constexpr std::string_view DatabaseCharset = "UTF8";

// The directory part of an executable path, up to and including its last
// separator ('/', '\\' or ':'), with the platform's separator appended when
// it does not already end in one. A path without a separator gives the
// bare separator, as the original rule did.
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

// Encloses a value in single quotes, doubling every quote inside it.
std::string quotedSqlString(std::string_view value);

// The property line that asks the next connect to create the database:
// CreateNewDatabase=CREATE DATABASE '<name>' USER '<user>' PASSWORD '<pw>'
//   PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8
std::string createDatabaseLine(std::string_view databaseName, std::string_view user,
                               std::string_view password);

}  // namespace db
