/*
 * Works out where the bench's database, client library and server come from: files next to the
 * program's own path, the password and user from ISC_PASSWORD and ISC_USER, and a server address
 * from the variable ServerVariable names. parseServerLocation reads host[/port]:path, with an IPv6
 * host in brackets. It refuses each malformed form with a DatabaseError that names the source,
 * shows the value with control characters escaped and gives an example. quotedSqlString and
 * createDatabaseLine build the CreateNewDatabase property line that Connection turns into a
 * created database.
 */
#include "db/connection_settings.h"

#include "db/database_error.h"

#include <cstdio>
#include <cstdlib>

namespace db {

namespace {
#ifdef _WIN32
constexpr char Separator = '\\';
// A drive letter's ':' and either slash end a directory on Windows.
constexpr std::string_view DirectorySeparators = "/\\:";
#else
constexpr char Separator = '/';
// On POSIX '\\' and ':' are ordinary file-name characters: a copy of the
// program named "numbench:old" still lives in the directory before its last '/'.
constexpr std::string_view DirectorySeparators = "/";
#endif

// Control characters are codes below 0x20 and DEL; the cast to unsigned char keeps bytes above
// 0x7f, which a signed char would make negative, from counting.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHostNameChar(char c) { return isLetter(c) || isDigit(c) || c == '-' || c == '.' || c == '_'; }

// The value as the message shows it: a control character would otherwise
// break the line of an error box or a log.
std::string printable(std::string_view value)
{
    std::string shown;
    for (char c : value) {
        if (isControl(c)) {
            char escaped[8];
            // Each control byte becomes four characters, so a newline shows as \x0A; eight bytes
            // hold those four plus the terminator.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Never returns, so each fail in parseServerLocation stops parsing at the first problem found.
[[noreturn]] void refuse(std::string_view source, std::string_view value, std::string_view reason)
{
    throw DatabaseError(std::string(source) + "=\"" + printable(value) + "\": " + std::string(reason)
                        + ". Expected host[/port]:path, for example dbhost/3050:/srv/firebird/TESTOFNUMBERS.FDB");
}

std::string environmentValue(const char* name)
{
    // An unset variable and an empty one both give an empty string, which callers treat as not
    // given.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}
}  // namespace

// Returns the directory part with its trailing separator; a bare file name gives just the platform
// separator. On POSIX "/opt/nb/numbench" gives "/opt/nb/" and "numbench" gives "/".
std::string executableDirectory(std::string_view executablePath)
{
    const auto last = executablePath.find_last_of(DirectorySeparators);
    std::string directory(last == std::string_view::npos ? std::string_view{} : executablePath.substr(0, last + 1));
    // On Windows a directory ending in ':', such as "C:" from "C:numbench", gets a separator
    // added.
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\'))
        directory += Separator;
    return directory;
}

std::string databasePath(std::string_view executablePath)
{
    return executableDirectory(executablePath) + std::string(DatabaseName);
}

std::string clientLibraryPath(std::string_view executablePath)
{
    return executableDirectory(executablePath) + "fb464/lib/libfbclient.so";
}

std::string databasePassword() { return environmentValue("ISC_PASSWORD"); }

// Writes the form parseServerLocation reads, leaving out /port when port is 0.
std::string ServerLocation::text() const
{
    std::string joined = host;
    if (port != 0)
        joined.append("/").append(std::to_string(port));
    return joined.append(":").append(path);
}

ServerLocation parseServerLocation(std::string_view value, std::string_view source)
{
    const auto fail = [&](std::string_view reason) { refuse(source, value, reason); };
    // Empty values, control characters and a leading or trailing space are refused before any
    // splitting.
    if (value.empty())
        fail("the value is empty");
    for (char c : value)
        if (isControl(c))
            fail("it holds a control character");
    if (value.front() == ' ' || value.back() == ' ')
        fail("it begins or ends with a space");

    ServerLocation location;
    std::size_t at = 0;
    // A bracketed host keeps its brackets and may hold only hex digits, ':' and '.', so its colons
    // are not taken for the path separator. "[::1]/3050:/db" gives host "[::1]", port 3050 and
    // path "/db".
    if (value.front() == '[') {
        const auto close = value.find(']');
        if (close == std::string_view::npos)
            fail("the IPv6 address has no closing ']'");
        const auto address = value.substr(1, close - 1);
        if (address.empty())
            fail("the IPv6 address in brackets is empty");
        for (char c : address)
            if (!isHexDigit(c) && c != ':' && c != '.')
                fail("the IPv6 address in brackets holds '" + std::string(1, c) + "'");
        location.host = std::string(value.substr(0, close + 1));
        at = close + 1;
        if (at < value.size() && value[at] != '/' && value[at] != ':')
            fail("after the IPv6 address in brackets comes '/port' or ':path'");
    } else {
        // The host ends at the first '/' or ':'; a position of 0 means nothing comes before it.
        at = value.find_first_of("/:");
        if (at == 0)
            fail("no server name comes first; for a database file on this machine leave " + std::string(source)
                 + " unset");
        if (at == std::string_view::npos)
            fail("there is no ':' between the server and the database path");
        location.host = std::string(value.substr(0, at));
        if (value.substr(at).starts_with("://"))
            fail("URL forms such as inet://host/path are not read; write host[/port]:path");
        for (char c : location.host)
            if (!isHostNameChar(c))
                fail("the server name holds '" + std::string(1, c) + "'");
        // A one-letter host followed by ':' and a slash is read as a drive: "C:\db\x.fdb" is
        // refused rather than sent to a server called C.
        if (location.host.size() == 1 && isLetter(location.host[0]) && value[at] == ':' && at + 1 < value.size()
            && (value[at + 1] == '\\' || value[at + 1] == '/'))
            fail("this is a drive path on this machine, not a server; for a local file leave " + std::string(source)
                 + " unset");
    }

    // The port is the digits between '/' and the next ':'. The running value is checked after each
    // digit, so a long digit string fails at the first step past 65535 and never overflows:
    // "h/70000:/d" fails at 70000, and "h/0:/d" fails at the zero check after the loop.
    if (at < value.size() && value[at] == '/') {
        const auto colon = value.find(':', at + 1);
        const auto port
            = value.substr(at + 1, colon == std::string_view::npos ? std::string_view::npos : colon - at - 1);
        if (port.empty())
            fail("the port after '/' is missing");
        long number = 0;
        for (char c : port) {
            if (!isDigit(c) || (number = number * 10 + (c - '0')) > 65535)
                fail("the port must be a number from 1 to 65535 (service names are not read)");
        }
        if (number == 0)
            fail("the port must be a number from 1 to 65535 (service names are not read)");
        location.port = static_cast<int>(number);
        // at becomes the colon's position, or npos when no colon follows, which the next check
        // refuses.
        at = colon;
    }
    if (at == std::string_view::npos || at >= value.size() || value[at] != ':')
        fail("there is no ':' between the server and the database path");
    // Everything after the separating colon is the path, colons included, so "h:C:\db.fdb" gives
    // host "h" and path "C:\db.fdb".
    location.path = std::string(value.substr(at + 1));
    if (location.path.empty())
        fail("the database path after ':' is missing");
    return location;
}

std::optional<ServerLocation> serverLocation()
{
    // An unset or empty variable means a local database; a set one has to parse, or the error goes
    // to the caller.
    const std::string value = environmentValue(std::string(ServerVariable).c_str());
    if (value.empty())
        return std::nullopt;
    return parseServerLocation(value, ServerVariable);
}

std::string serverUser()
{
    // An unset or empty ISC_USER falls back to DatabaseUser.
    const std::string user = environmentValue("ISC_USER");
    return user.empty() ? std::string(DatabaseUser) : user;
}

// Doubles each single quote and wraps the value in quotes: it's becomes 'it''s'.
std::string quotedSqlString(std::string_view value)
{
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '\'';
    for (char c : value) {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string createDatabaseLine(std::string_view databaseName, std::string_view user, std::string_view password)
{
    // The statement fixes an 8192-byte page and UTF8; Connection reads its user, password, page
    // size and character set from it when creating.
    return "CreateNewDatabase=CREATE DATABASE " + quotedSqlString(databaseName) + " USER " + quotedSqlString(user)
        + " PASSWORD " + quotedSqlString(password) + " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
}

}  // namespace db
