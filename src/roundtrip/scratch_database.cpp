#include "roundtrip/scratch_database.h"

#include "db/connection_settings.h"
#include "db/database_error.h"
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
        // thrown away afterwards: a crash may lose it, so no waiting for the disk
        connection_.setForcedWrites(false);
        connection_.properties().add(
            db::createDatabaseLine(db::DatabaseName, db::DatabaseUser, db::databasePassword()));
        connection_.connect();
        if (stop_)
            stop_->takeBack();
        connection_.disconnect();
        connection_.properties().clear();
        connection_.setClientCodepage(std::string(db::DatabaseCharset));
        if (stop_)
            stop_->setStopAction([this] { connection_.cancelOperation(); });
        if (stop_ && stop_->stopped())
            throw BuildStopped{};
        db::ScriptProcessor processor;
        processor.setConnection(&connection_);
        processor.setScript(tableScript);
        processor.execute();
        if (stop_ && stop_->stopped())
            throw BuildStopped{};
        processor.setDelimiterType(db::DelimiterType::EmptyLine);
        processor.setScript(triggerScript);
        processor.execute();
        if (stop_ && stop_->stopped())
            throw BuildStopped{};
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
    try {
        connection_.disconnect();
    } catch (...) {
        // the files go anyway
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

}  // namespace roundtrip
