#pragma once
// A generator of the database, numbering new rows.

#include "db/connection.h"

#include <cstdint>
#include <string>

namespace db {

class Sequence {
public:
    Connection* connection() const { return connection_; }
    void setConnection(Connection* connection) { connection_ = connection; }
    const std::string& sequenceName() const { return sequenceName_; }
    void setSequenceName(std::string name) { sequenceName_ = std::move(name); }

    // The generator's next value; connects first when needed.
    std::int64_t nextValue();

private:
    Connection* connection_ = nullptr;
    std::string sequenceName_;
};

// An identifier as Firebird reads it: in double quotes with inner quotes
// doubled; an unquoted name is upper-cased as the engine would.
std::string quotedIdentifier(std::string_view name, bool alreadyExact = false);

}  // namespace db
