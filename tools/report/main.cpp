// numbench-report: hands its arguments to the report and returns its status.

#include "report_command.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // the Firebird runtime lies beside the executable, wherever it is started from
    std::error_code error;
    std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        executable = std::filesystem::absolute(argv[0]).string();
    return report_tool::reportCommand(arguments, executable, std::cin, std::cout, std::cerr);
}
