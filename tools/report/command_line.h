#pragma once
// numbench-report's command line: what the user asked for, read from the
// argument strings. Nothing here touches a database.

#include "roundtrip/report.h"
#include "value_reader.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace report_tool {

// Text that tells the user what is wrong with the command; the caller adds
// the pointer to --help.
struct UsageError {
    std::string message;
};

struct Command {
    bool help = false;
    roundtrip::ReportSettings settings;  // all but the values, which are read as the run goes
    std::vector<ValueSource> values;
    roundtrip::OutputFormat format = roundtrip::OutputFormat::Text;
    std::vector<roundtrip::Expectation> expectations;
    std::optional<std::string> tableScript, triggerScript;  // paths given with --script, --trigger-script
    std::optional<std::string> plotFile;  // --plot: the precision map's picture
    std::optional<std::string> localeName;  // --locale
    // --corpus FILE: the conformance corpus instead of a report
    std::optional<std::string> corpusFile;
    int corpusValues = 500;  // values of each column type
    std::uint64_t corpusSeed = 1;  // the same corpus every time unless asked otherwise
};

// Reads the arguments (without the program name). A file of values is only
// checked here (that it can be read and is no directory); its lines are
// read while the report runs. Throws UsageError.
Command parseCommand(const std::vector<std::string>& arguments);

// The lines of a script file given on the command line. Throws UsageError
// for a file that cannot be read, a directory, or one too large to be a
// script.
std::vector<std::string> readScript(const std::string& path, const std::string& option);

extern const char* const HelpText;

}  // namespace report_tool
