/*
 * Puts a run's result files into a folder all at once or not at all. Each file is written under a
 * hidden name beside its final one and flushed to the disk. Only when every file has been written
 * and flushed are they renamed into place. checkResultFolder is meant to run before the
 * measurement, so that a folder that cannot be written fails early. replaceResultFiles does the
 * writing, flushing and renaming. streamWriter turns an ostream writer into the path writer that
 * ResultFile expects.
 */
#include "conformance/result_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace conformance {

namespace {

// The C library's message for an errno value, as a std::string for building error texts.
std::string reason(int error) { return std::strerror(error); }

// The bytes reach the disk before the name is given to them: a crash just
// after the rename must not leave an empty matrix where a whole one was.
bool flushToDisk(const std::filesystem::path& path)
{
    // The file is opened again by its path because a writer only ever receives a path, never a
    // descriptor; fsync then flushes that file's data.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only the fsync result decides success; the result of close is not checked.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Hidden, and with the final name's extension: a writer may take the kind
// of file from it (the chart does).
std::filesystem::path besideName(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path final(name);
    // For "matrix.json" in a process with ID 4242 this gives ".matrix.new-4242.json". The process
    // ID keeps two runs in one folder off the same name.
    return folder / ("." + final.stem().string() + ".new-" + std::to_string(::getpid()) + final.extension().string());
}

}  // namespace

void checkResultFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    // With an error_code this does not throw, and a folder that already exists is not an error.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot make the results folder " + folder.string() + ": " + error.message()
                                 + "; give --out a folder you may write in");
    const std::filesystem::path probe = besideName(folder, "probe");
    // O_EXCL makes the open fail rather than open or truncate a file that already has this name.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write in the results folder " + folder.string() + ": " + reason(errno)
                                 + "; give --out a folder you may write in");
    ::close(fd);
    // A probe that cannot be removed is not treated as a failure.
    std::filesystem::remove(probe, error);
}

void replaceResultFiles(const std::filesystem::path& folder, const std::vector<ResultFile>& files)
{
    // The hidden paths, in the files' order, so written[i] belongs to files[i] when they are
    // renamed.
    std::vector<std::filesystem::path> written;
    // Removes every hidden file recorded so far and throws, so it never returns to the loop.
    const auto fail = [&](const std::string& why) {
        std::error_code ignored;
        for (const auto& path : written)
            std::filesystem::remove(path, ignored);
        throw std::runtime_error(why + "; the results before this run are kept as they were");
    };
    for (const ResultFile& file : files) {
        const std::filesystem::path path = besideName(folder, file.name);
        // Recorded before writing, so a partly written file is removed as well.
        written.push_back(path);
        bool whole = false;
        // Cleared so that a writer that fails without setting errno gives no stale reason;
        // writeError is then 0 and the message has no reason.
        errno = 0;
        try {
            whole = file.write(path);
        } catch (const std::exception& error) {
            fail("cannot write " + (folder / file.name).string() + ": " + error.what());
        }
        // errno is read at once, before building a message can change it.
        const int writeError = errno;
        if (!whole)
            fail("cannot write " + (folder / file.name).string()
                 + (writeError ? ": " + reason(writeError) : std::string()) + " (is the disk full?)");
        if (!flushToDisk(path))
            fail("cannot write " + (folder / file.name).string() + ": " + reason(errno) + " (is the disk full?)");
    }
    // Renaming starts only after every file is on the disk; on POSIX a rename replaces an existing
    // file of the same name.
    for (size_t i = 0; i < files.size(); ++i)
        if (std::rename(written[i].c_str(), (folder / files[i].name).c_str()) != 0)
            fail("cannot put " + (folder / files[i].name).string() + " in place: " + reason(errno));
}

std::function<bool(const std::filesystem::path&)> streamWriter(std::function<void(std::ostream&)> write)
{
    return [write = std::move(write)](const std::filesystem::path& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        write(out);
        out.close();
        // Checking after close also catches a failure while flushing the stream's buffered bytes
        // at close.
        return !out.fail();
    };
}

}  // namespace conformance
