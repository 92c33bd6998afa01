#pragma once
// Runs a program and collects what it printed, for tests of the command-line tool.

#include <string>
#include <vector>

namespace vantle::test {

struct ProcessResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    int signal = 0;       // the signal that ended it, when one did
    std::string out;
    std::string err;
};

// Runs `program` with `args` (argument 0 is added), stdin from /dev/null.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// Runs `program` with its standard output going to `outPath` (a device such as /dev/full).
ProcessResult RunProcessWithOutputTo(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& outPath);

// Runs `program` with its standard output into a pipe whose reader takes the first `keep` bytes
// and then closes its end, as `| head -c keep` does. `ignoreSigpipe` starts the program with
// SIGPIPE ignored (so its writes fail with EPIPE instead of the signal ending it).
ProcessResult RunProcessIntoShortPipe(const std::string& program, const std::vector<std::string>& args,
                                      size_t keep, bool ignoreSigpipe);

// Runs `program` with its standard output (and input) on a pseudo-terminal, as in an interactive
// shell; `out` is what reached the terminal, after the terminal's own line-end translation.
ProcessResult RunProcessInTerminal(const std::string& program, const std::vector<std::string>& args);

}  // namespace vantle::test
