#include "roundtrip/scratch_database.h"

#include "db/connection_settings.h"
#include "db/database_error.h"
#include "db/database_creation.h"
#include "db/script_processor.h"
#include "roundtrip/stop_signals.h"

#include <cstdlib>

namespace roundtrip {

ScratchDatabase::ScratchDatabase(const std::string& clientLibrary, const std::vector<std::string>& tableScript,
                                 const std::vector<std::string>& triggerScript, StopSignals* stop)
    : stop_(stop)
{
    const auto temporary = std::filesystem::temp_directory_path();
    std::string pattern = (temporary / "numbench-report-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw db::DatabaseError("Cannot make a temporary directory in " + temporary.string()
                                + " for the report's database");
    directory_ = pattern;
    try {
        connection_.setProtocol(std::string(db::DatabaseProtocol));
        connection_.setDatabase((directory_ / std::string(db::DatabaseName)).string());
        connection_.setUser(std::string(db::DatabaseUser));
        connection_.setPassword(db::databasePassword());
        connection_.setClientCodepage(std::string(db::DatabaseCharset));
        connection_.setLibraryLocation(clientLibrary);
        const auto throwIfStopped = [this] {
            if (stop_ && stop_->stopped())
                throw BuildStopped{};
        };
        if (stop_) {
            // the engine puts in handlers of its own when it loads, at the first attach
            connection_.setAfterAttach([stop] { stop->takeBack(); });
            stop_->setStopAction([this] { connection_.cancelOperation(); });
        }
        db::CreationOptions options;
        // thrown away afterwards: a crash may lose it, so no waiting for the disk
        options.forcedWrites = false;
        options.runScript = [&](db::ScriptProcessor& processor) {
            throwIfStopped();
            processor.execute();
        };
        db::createDatabase(connection_, {tableScript, triggerScript}, options);
        throwIfStopped();
    } catch (const db::DatabaseError&) {
        removeFiles();
        if (stop_ && stop_->stopped())
            throw BuildStopped{};  // the error is the cancelled statement
        throw;
    } catch (...) {
        removeFiles();
        throw;
    }
}

ScratchDatabase::~ScratchDatabase()
{
    removeFiles();
}

void ScratchDatabase::removeFiles() noexcept
{
    // no cancel may reach the attachment while it goes
    if (stop_)
        stop_->setStopAction({});
    connection_.setAfterAttach({});
    try {
        connection_.disconnect();
    } catch (...) {
        // the files go anyway
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

}  // namespace roundtrip
