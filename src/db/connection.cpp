/*
 * Opens and closes Firebird attachments through a loaded client library and runs statements in
 * short transactions of their own. connect builds a database parameter block from the connection's
 * fields and property list, then attaches or, when a CreateNewDatabase line is present, creates
 * the database using that statement's user, password, page size and character set. Registered
 * users are told of the closing before disconnect or dropDatabase gives up the attachment. another
 * copies the settings without that line, so a second connection never creates. Transaction starts
 * from attachment(), so the connection must be attached first, and it rolls back unless commit
 * ran.
 */
#include "db/connection.h"

#include "db/create_database_request.h"

#include <algorithm>
#include <utility>

#include <algorithm>
#include <cctype>

namespace db {

namespace {
constexpr std::string_view CreateProperty = "CreateNewDatabase";
// Dialect 3 is given both in the parameter block and to each immediate execute, so the two agree.
constexpr unsigned Dialect = 3;

// Strips spaces and tabs at both ends; an all-blank string yields empty because find_first_not_of
// then returns npos. For " UTF8\t", first is 1 and last is 4, giving "UTF8".
std::string trimmed(std::string s)
{
    const auto first = s.find_first_not_of(" \t");
    const auto last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}
}  // namespace

Connection::~Connection()
{
    // disconnect can throw a DatabaseError from detach or from a user's connectionClosing, and an
    // exception leaving a destructor would end the program.
    try {
        disconnect();
    } catch (...) {
        // nothing sensible to report while being destroyed
    }
}

void Connection::setClientCodepage(std::string value)
{
    clientCodepage_ = std::move(value);
    // The property line is written only when the listed value differs after trimming, so a "
    // codepage = UTF8 " line the user wrote stays untouched when the same value is set again.
    const auto listed = properties_.value("codepage");
    if (!listed || trimmed(*listed) != trimmed(clientCodepage_))
        properties_.setValue("codepage", clientCodepage_);
}

// Builds the engine's connection string: the bare path for a local file, else host, then /port
// when one is set, then :path. Host db1, port 3050 and path /srv/x.fdb give "db1/3050:/srv/x.fdb";
// port 0 leaves out the port part.
std::string Connection::serverPath() const
{
    if (hostName_.empty())
        return database_;
    std::string server = hostName_;
    if (port_ != 0)
        server.append("/").append(std::to_string(port_));
    return server.append(":").append(database_);
}

std::vector<unsigned char> Connection::parameterBlock(ThrowingStatus& status, bool creating,
                                                      const std::string& createStatement) const
{
    std::string user = user_, password = password_;
    std::optional<int> pageSize;
    std::optional<std::string> charset;
    // User and password in the CREATE DATABASE statement win over the connection's own; page size
    // and default character set come only from that statement, so an attach sends neither.
    if (creating) {
        const CreateDatabaseRequest request = parseCreateDatabase(createStatement);
        user = request.user.value_or(user);
        password = request.password.value_or(password);
        pageSize = request.pageSize;
        charset = request.defaultCharacterSet;
    }
    // A codepage line in the property list takes precedence over clientCodepage_, which is used
    // only when the list has no such line.
    const std::string codepage = trimmed(properties_.value("codepage").value_or(clientCodepage_));

    Firebird::IXpbBuilder* dpb = client_->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    std::vector<unsigned char> block;
    // The builder is a client-library object that has to be disposed on every path: the catch
    // disposes it before rethrowing a failure from any insert, and the normal path disposes it
    // after the bytes are copied into block.
    try {
        dpb->insertInt(&status, isc_dpb_sql_dialect, Dialect);
        if (!user.empty())
            dpb->insertString(&status, isc_dpb_user_name, user.c_str());
        if (!password.empty())
            dpb->insertString(&status, isc_dpb_password, password.c_str());
        if (!codepage.empty())
            dpb->insertString(&status, isc_dpb_lc_ctype, codepage.c_str());
        if (pageSize)
            dpb->insertInt(&status, isc_dpb_page_size, *pageSize);
        if (charset)
            dpb->insertString(&status, isc_dpb_set_db_charset, charset->c_str());
        // With forcedWrites_ unset nothing is sent and the database keeps its own setting; when it
        // is set, 1 or 0 is sent.
        if (forcedWrites_)
            dpb->insertInt(&status, isc_dpb_force_write, *forcedWrites_ ? 1 : 0);
        if (lookOnly_) {
            dpb->insertTag(&status, isc_dpb_no_garbage_collect);
            dpb->insertTag(&status, isc_dpb_no_db_triggers);
        }
        // The client would otherwise try its providers in turn: a file path
        // whose engine fails to load would go out to a server on this
        // machine's network port, with the user's name and password.
        std::string config = hostName_.empty() ? "Providers = Engine13" : "Providers = Remote";
        // Extra per-database lines follow the provider line in the same config string, one setting
        // per line.
        if (!databaseSettings_.empty())
            config += "\n" + databaseSettings_;
        dpb->insertString(&status, isc_dpb_config, config.c_str());
        const unsigned char* buffer = dpb->getBuffer(&status);
        // The bytes are copied out of the builder's buffer before the builder is disposed.
        block.assign(buffer, buffer + dpb->getBufferLength(&status));
    } catch (...) {
        dpb->dispose();
        throw;
    }
    dpb->dispose();
    return block;
}

void Connection::connect()
{
    // Calling connect while attached does nothing, so ensureConnected and setConnected(true) can
    // call it repeatedly.
    if (connected())
        return;
    if (protocol_ != "firebird")
        throw DatabaseError("Unknown protocol \"" + protocol_ + "\": only \"firebird\" is supported");
    if (libraryLocation_.empty())
        throw DatabaseError("No Firebird client library is set for the connection");
    if (database_.empty())
        throw DatabaseError("No database is set for the connection");
    // client_ is set before anything that needs it: the status object and the parameter block
    // builder both go through it.
    client_ = &ClientLibrary::load(libraryLocation_);

    // The mere presence of a CreateNewDatabase line chooses create over attach; its text is the
    // statement parsed for user, password, page size and character set.
    const auto createStatement = properties_.value(CreateProperty);
    ThrowingStatus status(*client_);
    const auto dpb = parameterBlock(status, createStatement.has_value(), createStatement.value_or(""));
    const std::string path = serverPath();
    auto* provider = client_->provider();
    attachment_ = createStatement
        ? provider->createDatabase(&status, path.c_str(), static_cast<unsigned>(dpb.size()), dpb.data())
        : provider->attachDatabase(&status, path.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    if (afterAttach_)
        afterAttach_();
}

void Connection::disconnect()
{
    // datasets may remove themselves while being told
    const auto users = users_;
    // Users are told even when the connection was never attached, because this runs before the
    // early return.
    for (ConnectionUser* user : users)
        user->connectionClosing();
    if (!attachment_)
        return;
    // attachment_ is cleared first, so the connection counts as closed even when detach fails, and
    // a second disconnect does not detach again.
    Firebird::IAttachment* attachment = std::exchange(attachment_, nullptr);
    try {
        ThrowingStatus status(*client_);
        attachment->detach(&status);  // releases the attachment on success
    } catch (const DatabaseError&) {
        // A failed detach has not released the interface, so it is released here and the error
        // still reaches the caller.
        attachment->release();
        throw;
    }
}

void Connection::dropDatabase()
{
    ensureConnected();
    const auto users = users_;
    for (ConnectionUser* user : users)
        user->connectionClosing();
    ThrowingStatus status(*client_);
    // attachment_ is cleared only after the drop returns, so when dropDatabase throws the
    // connection stays attached.
    attachment_->dropDatabase(&status);  // releases the attachment on success
    attachment_ = nullptr;
}

void Connection::addUser(ConnectionUser* user)
{
    // Adding the same user twice keeps one entry, so it is told of a closing once.
    if (std::find(users_.begin(), users_.end(), user) == users_.end())
        users_.push_back(user);
}

void Connection::removeUser(ConnectionUser* user)
{
    // Removes every entry for that user; an absent user leaves the list unchanged.
    users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

void Connection::ensureConnected()
{
    if (!connected())
        connect();
}

const ClientLibrary& Connection::client() const
{
    // client_ stays set after disconnect, so this throws only before the first connect.
    if (!client_)
        throw DatabaseError("The connection is not connected");
    return *client_;
}

Firebird::IAttachment* Connection::attachment() const
{
    if (!attachment_)
        throw DatabaseError("The connection is not connected");
    return attachment_;
}

void Connection::executeImmediate(const std::string& sql)
{
    ensureConnected();
    // If execute throws, the transaction's destructor rolls back; commit runs only after a
    // successful execute.
    Transaction transaction(*this);
    ThrowingStatus status(client());
    attachment()->execute(&status, transaction.handle(), static_cast<unsigned>(sql.size()), sql.c_str(), Dialect,
                          nullptr, nullptr, nullptr, nullptr);
    transaction.commit();
}

std::unique_ptr<Connection> Connection::another() const
{
    auto copy = std::make_unique<Connection>();
    copy->protocol_ = protocol_;
    copy->database_ = database_;
    copy->user_ = user_;
    copy->password_ = password_;
    copy->clientCodepage_ = clientCodepage_;
    copy->libraryLocation_ = libraryLocation_;
    copy->hostName_ = hostName_;
    copy->port_ = port_;
    copy->databaseSettings_ = databaseSettings_;
    copy->lookOnly_ = lookOnly_;
    copy->afterAttach_ = afterAttach_;
    // Every property line is copied except a CreateNewDatabase one, matched on the name before '='
    // with case and surrounding blanks ignored, so the copy attaches instead of creating again. A
    // line such as " createnewdatabase = ..." is left out as well.
    for (const std::string& line : properties_.lines()) {
        const std::string name = trimmed(line.substr(0, line.find('=')));
        if (!std::equal(name.begin(), name.end(), CreateProperty.begin(), CreateProperty.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            copy->properties_.add(line);
    }
    return copy;
}

void Connection::cancelOperation() noexcept
{
    // attachment_ is read once into a local, so the check and the cancel call use the same value.
    Firebird::IAttachment* attachment = attachment_;
    if (!attachment || !client_)
        return;
    try {
        ThrowingStatus status(*client_);
        attachment->cancelOperation(&status, fb_cancel_raise);
    } catch (...) {
        // nothing was running, or the statement ended meanwhile
    }
}

Transaction::Transaction(const Connection& connection, Mode mode) : connection_(connection)
{
    // The block asks for read-committed with record versions and waiting on lock conflicts; only
    // the read or write tag depends on mode.
    const unsigned char tpb[]
        = {isc_tpb_version3, static_cast<unsigned char>(mode == Mode::ReadOnly ? isc_tpb_read : isc_tpb_write),
           isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ThrowingStatus status(connection.client());
    handle_ = connection.attachment()->startTransaction(&status, sizeof tpb, tpb);
}

Transaction::~Transaction()
{
    // After a commit the handle is null and the destructor has nothing to do; otherwise it rolls
    // back, releases the handle itself when the rollback fails, and never throws.
    if (!handle_)
        return;
    try {
        ThrowingStatus status(connection_.client());
        handle_->rollback(&status);  // releases on success
    } catch (const DatabaseError&) {
        handle_->release();
    }
}

void Transaction::commit()
{
    ThrowingStatus status(connection_.client());
    handle_->commit(&status);  // releases on success; on failure the destructor rolls back
    handle_ = nullptr;
}

}  // namespace db
