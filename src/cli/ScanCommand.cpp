// vantle-cli scan [--jobs N] [--timeout SECONDS] [--views a,b,…] [--resume OUT.jsonl]
//                 [--shard K/N] [--files-from LIST|-] [PATH…]
//
// One JSON record per regular file under the paths, one line each, in walk order whatever the
// number of jobs, so two runs compare with diff. A file that is no PE image, cannot be opened,
// passes the time-out or whose worker dies gets a record with its "error", and the scan goes on.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "cli/ScanWalk.h"
#include "cli/ScanWorkers.h"

namespace vantle::cli {

namespace {

template <class Number>
bool ParseNumber(const std::string& text, Number& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The paths of a list file, one a line ("-": standard input); empty lines are skipped.
bool ReadFileList(const std::string& list, std::vector<std::string>& paths) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (list != "-") {
        file.open(list);
        if (!file) return false;
        in = &file;
    }
    for (std::string line; std::getline(*in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(line);
    }
    return true;
}

// The keys recorded in a resume file. A last line cut short (an interrupted run) is cut off, so
// the records appended start on a line of their own.
bool ReadResumeFile(const std::string& path, std::set<ScanRecordKey>& keys) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // a new file
    std::string line;
    uint64_t complete = 0;  // bytes up to the end of the last whole line
    uint64_t at = 0;
    while (std::getline(in, line)) {
        const bool whole = !in.eof();
        at += line.size() + (whole ? 1 : 0);
        if (!whole) break;
        complete = at;
        if (auto key = ReadScanRecordKey(line)) keys.insert(std::move(*key));
    }
    if (at != complete && ::truncate(path.c_str(), static_cast<off_t>(complete)) != 0) return false;
    return true;
}

std::string Duration(double seconds) {
    if (seconds < 0 || seconds > 1e9) return "?";
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

}  // namespace

int RunScan(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("scan", words,
                          {{"--jobs", true}, {"--timeout", true}, {"--views", true}, {"--resume", true},
                           {"--shard", true}, {"--files-from", true}});
    if (!args) return kExitUsage;

    ScanSettings settings;
    settings.asciiJson = out.Options().asciiJson;
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    settings.jobs = cpus > 0 ? static_cast<size_t>(cpus) : 1;
    if (const std::string* jobs = args->Value("--jobs")) {
        if (!ParseNumber(*jobs, settings.jobs) || settings.jobs == 0 || settings.jobs > 1024)
            return UsageError("'scan': --jobs takes a number of workers from 1 to 1024, not '" + *jobs + "'");
    }
    if (const std::string* timeout = args->Value("--timeout")) {
        char* end = nullptr;
        const double seconds = std::strtod(timeout->c_str(), &end);
        if (timeout->empty() || *end != '\0' || !(seconds > 0) || seconds > 86400 * 7)
            return UsageError("'scan': --timeout takes a number of seconds above 0, not '" + *timeout + "'");
        settings.timeout = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000 + 0.5));
        if (settings.timeout.count() == 0) settings.timeout = std::chrono::milliseconds(1);
    }
    if (const std::string* views = args->Value("--views")) {
        auto parsed = ParseViewList(*views);
        if (!parsed) return kExitUsage;
        settings.views = std::move(*parsed);
    }
    uint64_t shard = 0;
    uint64_t shards = 1;
    if (const std::string* spec = args->Value("--shard")) {
        const size_t slash = spec->find('/');
        if (slash == std::string::npos || !ParseNumber(spec->substr(0, slash), shard) ||
            !ParseNumber(spec->substr(slash + 1), shards) || shards == 0 || shard >= shards)
            return UsageError("'scan': --shard takes K/N with 0 <= K < N, not '" + *spec + "'");
    }
    std::vector<std::string> roots = args->positional;
    if (const std::string* list = args->Value("--files-from")) {
        if (!ReadFileList(*list, roots)) return UsageError("'scan': cannot read the list '" + *list + "'");
    }
    if (roots.empty()) return UsageError("'scan' needs a PATH or --files-from LIST");

    // The files, those of this shard, less those already recorded.
    const std::vector<ScanFile> walked = WalkScanRoots(roots);
    std::set<ScanRecordKey> recorded;
    const std::string* resume = args->Value("--resume");
    if (resume != nullptr && !ReadResumeFile(*resume, recorded)) {
        std::fprintf(stderr, "vantle-cli: scan: cannot read '%s'\n", resume->c_str());
        return kExitCannotOpen;
    }
    std::vector<const ScanFile*> files;
    for (const ScanFile& file : walked) {
        if (shards > 1 && ShardOf(file.relative, shards) != shard) continue;
        ScanRecordKey key{file.path, std::nullopt, std::nullopt};
        if (!file.error) {
            key.size = file.size;
            key.mtimeNs = file.mtimeNs;
        }
        if (recorded.count(key) != 0) continue;
        files.push_back(&file);
    }

    // With --resume the records are appended to that file; else they go to standard output.
    std::optional<TextOutput> appended;
    int appendFd = -1;
    if (resume != nullptr) {
        appendFd = ::open(resume->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (appendFd < 0) {
            std::fprintf(stderr, "vantle-cli: scan: cannot write '%s'\n", resume->c_str());
            return kExitCannotOpen;
        }
        OutputOptions options = out.Options();
        options.asciiJson = false;
        settings.asciiJson = false;
        appended.emplace(options, appendFd);
    }
    TextOutput& records = appended ? *appended : out;

    // Progress on a terminal only: files done of all, the rate and the time left.
    const bool showProgress = ::isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    bool finished = false;
    auto progress = [&](size_t done) {
        if (!showProgress || finished) return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
        const double left = rate > 0 ? static_cast<double>(files.size() - done) / rate : -1;
        std::fprintf(stderr, "\rscan: %zu of %zu files, %.0f files/s, %s left   ", done, files.size(), rate,
                     Duration(left).c_str());
        if (done == files.size()) {
            std::fputc('\n', stderr);
            finished = true;
        }
    };
    RunScanWorkers(settings, files,
                   [&](const std::string& record) {
                       records.Write(record);
                       records.Write("\n");
                   },
                   progress);
    const bool written = records.Finish();
    if (appendFd >= 0) {
        appended.reset();
        if (::close(appendFd) != 0) return kExitWriteError;
    }
    return written ? 0 : kExitWriteError;
}

}  // namespace vantle::cli
