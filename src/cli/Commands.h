#pragma once
// The commands of vantle-cli, one function each (see CliCommand.h for what they share).

#include <string>
#include <vector>

#include "cli/CliOutput.h"

namespace vantle::cli {

// ReportCommands.cpp
int RunReport(const std::vector<std::string>& words, TextOutput& out);
int RunInfo(const std::vector<std::string>& words, TextOutput& out);

// ToolCommands.cpp
int RunAddress(const std::vector<std::string>& words, TextOutput& out);

}  // namespace vantle::cli
