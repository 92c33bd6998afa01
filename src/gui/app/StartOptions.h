#pragma once
// The desktop program's two informational options, answered without a window:
//
//   vantle --help       a short usage text
//   vantle --version    the version
//
// Both print on standard output and end the program with status 0. Anything else on the
// command line is the window's business (a file to open).

#include <cstdio>
#include <optional>

namespace vantle {

// The usage text of `vantle --help`.
const char* StartUsageText();

// When the only argument is -h, --help or --version, prints the usage or "vantle VERSION" on
// `out` and returns the exit status; otherwise nothing is printed and the program goes on.
std::optional<int> RunInfoOption(int argc, const char* const* argv, std::FILE* out);

}  // namespace vantle
