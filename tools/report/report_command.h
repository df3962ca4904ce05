#pragma once
// The whole of numbench-report behind main(): arguments in, exit status out.

#include <iosfwd>
#include <string>
#include <vector>

namespace report_tool {

// The arguments (without the program name), where the executable lies (the
// Firebird runtime is found beside it), standard input for "--file -", and
// the two output streams. Returns the exit status: 0, 1 when an expectation
// fails, 2 when the report cannot run.
int reportCommand(const std::vector<std::string>& arguments, const std::string& executablePath, std::istream& in,
                  std::ostream& out, std::ostream& err);

}  // namespace report_tool
