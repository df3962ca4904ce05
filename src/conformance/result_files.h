#pragma once
// The results of a measurement put in place whole or not at all: a run that
// fails to write (a full disk, a folder taken away) leaves the measurement
// before it as it was.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace conformance {

struct ResultFile {
    std::string name;  // "matrix.json", in the folder
    // Writes the whole file at `path`; false (or an exception) when it could not.
    std::function<bool(const std::filesystem::path& path)> write;
};

// Creates `folder` when it is missing and makes sure a file can be made in
// it, so that a run that could not keep its results fails before it starts.
// Throws std::runtime_error saying what is wrong and what to do.
void checkResultFolder(const std::filesystem::path& folder);

// Writes every file beside its final name, flushes each to the disk, and
// only then renames them all into place. On any failure the files written
// so far are removed, the ones already in the folder stay as they were, and
// std::runtime_error names the file and the reason.
void replaceResultFiles(const std::filesystem::path& folder, const std::vector<ResultFile>& files);

// A writer of a stream, as the matrix's writers are, for ResultFile::write.
std::function<bool(const std::filesystem::path&)> streamWriter(std::function<void(std::ostream&)> write);

}  // namespace conformance
