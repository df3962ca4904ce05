#pragma once
// The Firebird client, loaded at run time from the path the connection
// names, and the plumbing every engine call shares.

#include "db/database_error.h"

#include <firebird/Interface.h>

#include <string>

namespace db {

class ClientLibrary {
public:
    // Loads (once per path, for the life of the process: the client cannot
    // be unloaded safely) the library at `path`. Throws DatabaseError naming
    // the path when it is missing or is no Firebird client.
    static ClientLibrary& load(const std::string& path);

    Firebird::IMaster* master() const { return master_; }
    Firebird::IUtil* util() const { return util_; }
    Firebird::IProvider* provider() const { return provider_; }
    const std::string& path() const { return path_; }

private:
    ClientLibrary(std::string path, Firebird::IMaster* master);
    std::string path_;
    Firebird::IMaster* master_;
    Firebird::IUtil* util_;
    Firebird::IProvider* provider_;
};

// A status that throws DatabaseError with the engine's formatted message
// as soon as a call reports an error.
class ThrowingStatus : public Firebird::BaseStatusWrapper<ThrowingStatus> {
public:
    explicit ThrowingStatus(const ClientLibrary& client);
    ~ThrowingStatus();
    ThrowingStatus(const ThrowingStatus&) = delete;
    ThrowingStatus& operator=(const ThrowingStatus&) = delete;

    static void checkException(ThrowingStatus* status);

private:
    Firebird::IUtil* util_;
};

}  // namespace db
