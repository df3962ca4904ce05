#pragma once
// One connection to a Firebird database, addressed by a local file path
// (embedded engine) or, with a host name, through a server. Auto-commit:
// every statement runs in a read-committed transaction of its own.

#include "db/client_library.h"
#include "db/property_list.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Connection;

// Datasets and other users of a connection learn here that it is closing.
class ConnectionUser {
public:
    virtual void connectionClosing() = 0;

protected:
    ~ConnectionUser() = default;
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& protocol() const { return protocol_; }
    void setProtocol(std::string value) { protocol_ = std::move(value); }
    const std::string& database() const { return database_; }
    void setDatabase(std::string value) { database_ = std::move(value); }
    const std::string& user() const { return user_; }
    void setUser(std::string value) { user_ = std::move(value); }
    // Held only to be handed to the engine; never logged.
    void setPassword(std::string value) { password_ = std::move(value); }
    const std::string& password() const { return password_; }
    const std::string& clientCodepage() const { return clientCodepage_; }
    // Also keeps a "codepage=" line with the new value in the property list.
    void setClientCodepage(std::string value);
    const std::string& libraryLocation() const { return libraryLocation_; }
    void setLibraryLocation(std::string value) { libraryLocation_ = std::move(value); }
    const std::string& hostName() const { return hostName_; }
    void setHostName(std::string value) { hostName_ = std::move(value); }
    int port() const { return port_; }
    void setPort(int value) { port_ = value; }
    PropertyList& properties() { return properties_; }
    // Whether the engine writes each page through to the disk before it goes
    // on; unset, the database keeps what it has (a new one: on). Given at the
    // next connect, where it also changes the database's own setting.
    void setForcedWrites(bool value) { forcedWrites_ = value; }
    const PropertyList& properties() const { return properties_; }
    // Lines of firebird.conf's form ("ExternalFileAccess = None") for the
    // database this connection opens first: the engine keeps a database's
    // settings from its first attachment on, and takes only the settings
    // firebird.conf marks per-database this way, ignoring the rest.
    void setDatabaseSettings(std::string lines) { databaseSettings_ = std::move(lines); }
    const std::string& databaseSettings() const { return databaseSettings_; }
    // For a database the bench only looks at: the attachment gives the
    // engine no reason of its own to write data pages (no garbage
    // collection or sweep, no database triggers). Given at the next connect.
    void setLookOnly(bool value) { lookOnly_ = value; }

    bool connected() const { return attachment_ != nullptr; }
    void setConnected(bool value) { value ? connect() : disconnect(); }
    // Attaches to Database; with a "CreateNewDatabase" property line it
    // creates the database there instead, as that statement asks.
    void connect();
    // Closes every dataset of the connection, then detaches.
    void disconnect();
    // Deletes the database the connection names, through the engine that
    // holds it (so it works for a database on a server as well): attaches
    // when closed, closes every dataset, drops, and leaves the connection
    // closed. On failure (another attachment still uses it) the connection
    // stays attached and the database stays.
    void dropDatabase();

    // Runs after every successful attach or create. The embedded engine
    // sets process-wide state (its signal handlers) when it loads; a
    // program that wants its own back takes them here.
    void setAfterAttach(std::function<void()> hook) { afterAttach_ = std::move(hook); }

    // --- for the layer's own datasets, sequences and script processor ---
    void addUser(ConnectionUser* user);
    void removeUser(ConnectionUser* user);
    // Connects first when closed, as opening a dataset does.
    void ensureConnected();
    const ClientLibrary& client() const;
    Firebird::IAttachment* attachment() const;
    // Runs one statement with no parameters and commits it.
    void executeImmediate(const std::string& sql);
    // A connection to the same database with the same settings, not yet
    // attached: for work on a thread of its own (an attachment serves one
    // statement at a time). It never creates the database.
    std::unique_ptr<Connection> another() const;
    // Stops the statement running on this connection from another thread:
    // it fails with the engine's "operation was cancelled". Does nothing
    // when nothing runs or the connection is closed; never throws.
    void cancelOperation() noexcept;

private:
    std::string serverPath() const;
    std::vector<unsigned char> parameterBlock(ThrowingStatus& status, bool creating,
                                              const std::string& createStatement) const;

    std::string protocol_, database_, user_, password_, clientCodepage_, libraryLocation_;
    std::string hostName_;
    int port_ = 0;
    std::optional<bool> forcedWrites_;
    bool lookOnly_ = false;
    std::string databaseSettings_;
    PropertyList properties_;
    const ClientLibrary* client_ = nullptr;
    Firebird::IAttachment* attachment_ = nullptr;
    std::vector<ConnectionUser*> users_;
    std::function<void()> afterAttach_;
};

// A read-committed transaction that rolls back unless committed.
class Transaction {
public:
    enum class Mode { ReadWrite, ReadOnly };
    explicit Transaction(const Connection& connection, Mode mode = Mode::ReadWrite);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Firebird::ITransaction* handle() const { return handle_; }
    void commit();

private:
    const Connection& connection_;
    Firebird::ITransaction* handle_ = nullptr;
};

}  // namespace db
