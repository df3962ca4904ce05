#pragma once
// What a CREATE DATABASE statement asks for. The connection creates the
// file at its own Database path, so the file name in the statement is read
// but not used for the location.

#include <optional>
#include <string>
#include <string_view>

namespace db {

struct CreateDatabaseRequest {
    std::string fileName;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<int> pageSize;
    std::optional<std::string> defaultCharacterSet;
};

// Reads CREATE DATABASE 'file' [USER 'u'] [PASSWORD 'p'] [PAGE_SIZE [=] n]
// [DEFAULT CHARACTER SET cs], keywords in any case; throws DatabaseError
// on anything else.
CreateDatabaseRequest parseCreateDatabase(std::string_view statement);

}  // namespace db
