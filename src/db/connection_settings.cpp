#include "db/connection_settings.h"

#include <cstdlib>

namespace db {

namespace {
constexpr char Separator = '/';
}

std::string executableDirectory(std::string_view executablePath)
{
    const auto last = executablePath.find_last_of("/\\:");
    std::string directory(last == std::string_view::npos ? std::string_view{}
                                                         : executablePath.substr(0, last + 1));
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

std::string databasePassword()
{
    const char* value = std::getenv("ISC_PASSWORD");
    return value ? std::string(value) : std::string();
}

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

std::string createDatabaseLine(std::string_view databaseName, std::string_view user,
                               std::string_view password)
{
    return "CreateNewDatabase=CREATE DATABASE " + quotedSqlString(databaseName) + " USER "
           + quotedSqlString(user) + " PASSWORD " + quotedSqlString(password)
           + " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
}

}  // namespace db
