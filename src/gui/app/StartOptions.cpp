/*
 * Checks the command line for a single informational option and prints its text.
 */
#include "gui/app/StartOptions.h"

#include <string_view>

namespace vantle {

const char* StartUsageText() {
    return "Usage: vantle [FILE]\n"
           "\n"
           "Opens the window of the Vantle PE inspector, with FILE (a PE32 or PE32+ image) open\n"
           "when it is given. The program only reads the file. vantle-cli prints the same texts\n"
           "without a window.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n";
}

std::optional<int> RunInfoOption(int argc, const char* const* argv, std::FILE* out) {
    // Only a lone argument counts, so "vantle --help FILE" and a bare "vantle" both go on to the
    // window.
    if (argc != 2) return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "-h" || option == "--help") {
        std::fputs(StartUsageText(), out);
    } else if (option == "--version") {
        std::fputs("vantle " VANTLE_VERSION "\n", out);
    } else {
        // Any other single argument is left for the window as a file to open.
        return std::nullopt;
    }
    // Status 1 when the output cannot be flushed, such as a closed standard output.
    return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace vantle
