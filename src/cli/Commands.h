/*
 * Declares the entry point of each vantle-cli command, grouped by the source file that defines it.
 * Each has exactly the type of Command::run, so a table of Command entries can point at these
 * functions directly. Each takes the words that follow its command name and a TextOutput to write
 * to, and returns the process exit status.
 */
#pragma once
// The commands of vantle-cli, one function each (see CliCommand.h for what they share).

#include <string>
#include <vector>

#include "cli/CliOutput.h"

namespace vantle::cli {

// ReportCommands.cpp
int RunReport(const std::vector<std::string>& words, TextOutput& out);
int RunInfo(const std::vector<std::string>& words, TextOutput& out);

// EditorCommands.cpp
int RunDosHeader(const std::vector<std::string>& words, TextOutput& out);
int RunFileHeader(const std::vector<std::string>& words, TextOutput& out);
int RunOptionalHeader(const std::vector<std::string>& words, TextOutput& out);
int RunDataDirectories(const std::vector<std::string>& words, TextOutput& out);
int RunDebugDirectory(const std::vector<std::string>& words, TextOutput& out);
int RunTimeStamp(const std::vector<std::string>& words, TextOutput& out);

// ViewerCommands.cpp
int RunSections(const std::vector<std::string>& words, TextOutput& out);
// These signatures must stay identical to the run pointer in Command; changing the parameters of
// one breaks its entry in the command table.
int RunImports(const std::vector<std::string>& words, TextOutput& out);
int RunBoundImports(const std::vector<std::string>& words, TextOutput& out);
int RunExports(const std::vector<std::string>& words, TextOutput& out);
int RunDelayImports(const std::vector<std::string>& words, TextOutput& out);

// LoaderCommands.cpp
int RunRelocations(const std::vector<std::string>& words, TextOutput& out);
int RunTls(const std::vector<std::string>& words, TextOutput& out);
int RunLoadConfig(const std::vector<std::string>& words, TextOutput& out);
int RunMitigations(const std::vector<std::string>& words, TextOutput& out);

// ResourceCommands.cpp
int RunResources(const std::vector<std::string>& words, TextOutput& out);
int RunVersionInfo(const std::vector<std::string>& words, TextOutput& out);
int RunManifest(const std::vector<std::string>& words, TextOutput& out);
int RunExtractResource(const std::vector<std::string>& words, TextOutput& out);
// SignatureCommands.cpp
int RunSignature(const std::vector<std::string>& words, TextOutput& out);
int RunHashes(const std::vector<std::string>& words, TextOutput& out);
int RunRichHeader(const std::vector<std::string>& words, TextOutput& out);

// DirectoryCommands.cpp
int RunExceptions(const std::vector<std::string>& words, TextOutput& out);
int RunClr(const std::vector<std::string>& words, TextOutput& out);

// ToolCommands.cpp
int RunAddress(const std::vector<std::string>& words, TextOutput& out);

// JsonCommands.cpp
int RunJson(const std::vector<std::string>& words, TextOutput& out);

// ScanCommand.cpp
int RunScan(const std::vector<std::string>& words, TextOutput& out);

}  // namespace vantle::cli
