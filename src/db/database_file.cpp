#include "db/database_file.h"

#include <firebird/Interface.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace db {

OpenFailure classifyOpenFailure(const DatabaseError& error, const std::string& path)
{
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored)))
        return OpenFailure::Missing;
    if (error.hasEngineCode(isc_bad_db_format) || error.hasEngineCode(isc_wrong_ods)
        || error.hasEngineCode(isc_badodsver))
        return OpenFailure::NotADatabase;
    // pages that are not what the header says: a file whose making was cut
    // short (by an older program, which made it in place), or one damaged
    // since; the engine cannot open it, whatever else it holds
    if (error.hasEngineCode(isc_bug_check) || error.hasEngineCode(isc_db_corrupt))
        return OpenFailure::NotADatabase;
    // a file shorter than the smallest page fails as a short read of the
    // header, not as a foreign format; no database is that small
    constexpr std::uintmax_t SmallestPage = 1024;
    if (std::filesystem::is_regular_file(path, ignored) && std::filesystem::file_size(path, ignored) < SmallestPage
        && error.hasEngineCode(isc_io_error))
        return OpenFailure::NotADatabase;
    return OpenFailure::Other;
}

bool isInUseElsewhere(const DatabaseError& error)
{
    return error.hasEngineCode(isc_lock_timeout) || error.hasEngineCode(isc_obj_in_use)
        || error.hasEngineCode(isc_no_meta_update) || error.hasEngineCode(isc_lock_conflict)
        || error.hasEngineCode(isc_lock_dir_access);
}

namespace {

// A hard link never replaces what is there; the old name goes once the new
// one stands. False with errno set when the link cannot be made; when the
// old name cannot go, throws `failure` and the reason.
bool linkThenUnlink(const std::string& from, const std::string& to, const std::string& failure)
{
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        const int reason = errno;
        ::unlink(to.c_str());
        throw DatabaseError(failure + ": " + std::strerror(reason));
    }
    return true;
}

// File systems without hard links
bool noHardLinks(int error) { return error == EPERM || error == EXDEV || error == ENOTSUP; }

}  // namespace

std::string unfinishedPath(const std::string& path) { return path + ".unfinished"; }

void renameToFreeName(const std::string& from, const std::string& to)
{
    const std::string failure = "Cannot rename \"" + from + "\" to \"" + to + "\"";
    if (linkThenUnlink(from, to, failure))
        return;
    int reason = errno;
    if (noHardLinks(reason)) {
        std::error_code taken;
        if (std::filesystem::exists(std::filesystem::symlink_status(to, taken))) {
            reason = EEXIST;
        } else if (std::rename(from.c_str(), to.c_str()) == 0) {
            return;
        } else {
            reason = errno;
        }
    }
    throw DatabaseError(failure + ": " + std::strerror(reason));
}

std::string moveAside(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + "." + stamp;
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (linkThenUnlink(path, target, "Cannot move \"" + path + "\" aside"))
            return target;
        if (errno == EEXIST)
            continue;
        // a rename, after looking first
        if (noHardLinks(errno)) {
            std::error_code taken;
            if (std::filesystem::exists(target, taken))
                continue;
            if (std::rename(path.c_str(), target.c_str()) == 0)
                return target;
        }
        throw DatabaseError("Cannot move \"" + path + "\" aside to \"" + target + "\": " + std::strerror(errno));
    }
    throw DatabaseError("Cannot move \"" + path + "\" aside: every name for today's time is taken");
}

}  // namespace db
