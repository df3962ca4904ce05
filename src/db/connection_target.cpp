/*
 * Builds connection targets and applies them to a Connection. databaseTarget sets host, port and
 * user only when a server is given, so without one the struct's defaults (empty host, port 0,
 * SYSDBA) select the embedded engine. configureConnection then copies every field onto the
 * connection.
 */
#include "db/connection_target.h"

#include "db/connection.h"

namespace db {

ConnectionTarget databaseTarget(std::string database, const std::optional<ServerLocation>& server,
                                std::string_view executablePath)
{
    ConnectionTarget target;
    if (server) {
        target.hostName = server->host;
        target.port = server->port;
        target.user = serverUser();
    }
    target.database = std::move(database);
    target.password = databasePassword();
    target.clientLibrary = clientLibraryPath(executablePath);
    return target;
}

ConnectionTarget benchDatabaseTarget(std::string_view executablePath)
{
    const std::optional<ServerLocation> server = serverLocation();
    // serverLocation() runs first, so a malformed NUMBENCH_SERVER throws before anything is built.
    // When it is set, the database is the path on the server; otherwise it is the file beside the
    // executable.
    return databaseTarget(server ? server->path : databasePath(executablePath), server, executablePath);
}

void configureConnection(Connection& connection, const ConnectionTarget& target)
{
    connection.properties().clear();
    connection.setProtocol(std::string(DatabaseProtocol));
    connection.setHostName(target.hostName);
    connection.setPort(target.port);
    connection.setDatabase(target.database);
    connection.setUser(target.user);
    connection.setPassword(target.password);
    connection.setClientCodepage(std::string(DatabaseCharset));
    connection.setLibraryLocation(target.clientLibrary);
}

}  // namespace db
