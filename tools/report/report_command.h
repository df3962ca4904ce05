#pragma once
// The whole of numbench-report behind main(): arguments in, exit status out.

#include <iosfwd>
#include <string>
#include <vector>

namespace roundtrip {
class StopSignals;
}

namespace report_tool {

// The arguments (without the program name), where the executable lies (the
// Firebird runtime is found beside it), standard input for "--file -", and
// the two output streams. With `stop`, a signal ends the run at once: the
// value under way is not reported, the temporary database goes, and the
// status is 128 + the signal. Otherwise it returns 0, 1 when an
// expectation fails, 2 when the report cannot run (or a line of a file is
// no value: the values before it are reported).
int reportCommand(const std::vector<std::string>& arguments, const std::string& executablePath, std::istream& in,
                  std::ostream& out, std::ostream& err, roundtrip::StopSignals* stop = nullptr);

}  // namespace report_tool
