#pragma once
// The worker processes of a scan. Each worker is forked once and records many files, one at a
// time: the coordinator sends it a path, it answers with the file's JSON record in frames of
// bounded size, so its memory does not grow with the files it has done. A worker that dies, or
// passes the time-out (it is killed then), is replaced, and its file gets an error record.
// Records come back in the order of the files whatever the number of workers.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/ScanWalk.h"
#include "core/json/JsonViews.h"

namespace vantle::cli {

struct ScanSettings {
    size_t jobs = 1;
    std::chrono::milliseconds timeout{30000};
    std::vector<const JsonView*> views;  // empty: every view
    bool asciiJson = false;
};

// Records `files` in `jobs` workers. `emit` gets each file's record (one line without its line
// end) in the order of `files`; `progress` is called now and then with the number emitted.
void RunScanWorkers(const ScanSettings& settings, const std::vector<const ScanFile*>& files,
                    const std::function<void(const std::string&)>& emit,
                    const std::function<void(size_t)>& progress);

// The record of a file that has no views: its path (size and time when known) and the error.
std::string ScanErrorRecord(const ScanFile& file, std::string_view kind, std::string_view message, bool asciiJson);

}  // namespace vantle::cli
