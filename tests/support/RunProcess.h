#pragma once
// Runs a program and collects what it printed, for tests of the command-line tool.

#include <string>
#include <vector>

namespace vantle::test {

struct ProcessResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `args` (argument 0 is added), stdin from /dev/null.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace vantle::test
