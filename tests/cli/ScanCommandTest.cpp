/*
 * Builds a corpus of images, cut images, random bytes and awkward filesystem entries once per
 * suite, then runs the tool's scan command over it and checks the JSON-lines records. Records
 * turns stdout into a path and error kind per line, and ExpectedPaths walks the corpus on its own
 * to list which paths need a record. The tests cover job counts that must not change output or
 * order, shards that split the walk, and resuming from a cut output file. They also cover workers
 * that time out or are killed, both driven by environment variables the scanner reads.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchImages.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

// The current environment, passed to posix_spawn so the child sees the variables set just before
// the spawn.
extern char** environ;

namespace vantle {
namespace {

namespace fs = std::filesystem;
using test::PeBuilder;
using test::RunProcess;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Splits on line feeds and expects a final one. "a\nb\n" gives {"a","b"}, while "a\nb" gives {"a"}
// and fails the check.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the output ends inside a line";
    return lines;
}

struct Record {
    std::string path;
    std::string error;  // the error's kind, empty for a record with views
};

// Each line must be one JSON object, so a path with a line break can only arrive whole if it is
// escaped inside its line.
std::vector<Record> Records(const std::string& text) {
    std::vector<Record> records;
    for (const std::string& line : Lines(text)) {
        rapidjson::Document d;
        d.Parse(line.data(), line.size());
        EXPECT_FALSE(d.HasParseError()) << line.substr(0, 200);
        if (d.HasParseError()) continue;
        Record r;
        r.path = d["file"]["path"].GetString();
        if (d.HasMember("error")) r.error = d["error"]["kind"].GetString();
        records.push_back(r);
    }
    return records;
}

// A corpus of a few hundred files in nested folders: images of the test builder and cuts of
// them, garbage, an empty file, a name with a line break, and what a walk must survive: a link
// that loops back to a parent folder, a dangling link, a named pipe and a file nobody may read.
class ScanCorpus : public ::testing::Test {
protected:
    // A constant seed makes the corpus the same on every run, and naming the root by process id
    // keeps concurrent runs apart.
    static void SetUpTestSuite() {
        root_ = new fs::path(fs::temp_directory_path() / ("vantle-scan-" + std::to_string(::getpid())));
        fs::remove_all(*root_);
        const fs::path corpus = *root_ / "corpus";
        fs::create_directories(corpus / "pe" / "deeper");
        fs::create_directories(corpus / "garbage");
        fs::create_directories(corpus / "odd");
        std::mt19937 random(19);
        std::vector<uint8_t> image = test::ManyImportsImage(40);
        std::vector<uint8_t> image64 = test::ManyImportsImage(40, 2, true);
        // Even indices copy the first base image and odd ones the second. Indices 0–39 are whole
        // and 40–119 are cut to a random length below full size; 0–59 go in pe and 60–119 in
        // pe/deeper.
        for (int i = 0; i < 120; ++i) {
            const std::vector<uint8_t>& base = i % 2 == 0 ? image : image64;
            // Whole images, and images cut anywhere.
            const size_t size = i < 40 ? base.size() : random() % base.size();
            std::vector<uint8_t> bytes(base.begin(), base.begin() + static_cast<long>(size));
            WriteFile(corpus / (i < 60 ? "pe" : "pe/deeper") / ("image" + std::to_string(i) + ".dll"), bytes);
        }
        for (int i = 0; i < 120; ++i) {
            // Each file gets random bytes with a length from 0 to 2999, and every third file of
            // two bytes or more starts with MZ.
            std::vector<uint8_t> bytes(random() % 3000);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
            if (i % 3 == 0 && bytes.size() >= 2) bytes[0] = 'M', bytes[1] = 'Z';
            WriteFile(corpus / "garbage" / ("g" + std::to_string(i)), bytes);
        }
        // The DLL the benchmark scans a thousand times.
        for (int i = 0; i < 20; ++i) bench::WriteTypicalDll((corpus / "pe" / ("typical" + std::to_string(i) + ".dll")).string());
        WriteFile(corpus / "odd" / "empty", {});
        WriteFile(corpus / "odd" / "line\nbreak.exe", image);
        WriteFile(corpus / "odd" / "sleepy.exe", image);
        WriteFile(corpus / "odd" / "locked.exe", image);
        ::chmod((corpus / "odd" / "locked.exe").c_str(), 0);
        // A link to the parent folder, which a walk that follows links would enter without end.
        fs::create_directory_symlink("..", corpus / "odd" / "loop");
        fs::create_symlink("nowhere", corpus / "odd" / "dangling");
        fs::create_symlink("empty", corpus / "odd" / "link-to-file");
        ::mkfifo((corpus / "odd" / "pipe").c_str(), 0600);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*root_);
        delete root_;
    }

    static std::string Corpus() { return (*root_ / "corpus").string(); }
    static std::string Scratch(const std::string& name) { return (*root_ / name).string(); }

    // Every path the walk must record, found independently of the program.
    static std::set<std::string> ExpectedPaths() {
        std::set<std::string> paths;
        // The iterator does not descend into directory links by default, so the loop link is met
        // once and skipped below.
        for (auto it = fs::recursive_directory_iterator(Corpus()); it != fs::recursive_directory_iterator(); ++it) {
            const fs::directory_entry& e = *it;
            if (e.is_symlink() && fs::exists(e.path()) && fs::is_directory(e.path())) continue;
            // Regular files, including links to them, and dangling links need a record; the pipe
            // and the folders do not.
            if (e.is_regular_file() || (e.is_symlink() && !fs::exists(e.path()))) paths.insert(e.path().string());
        }
        return paths;
    }

    // Every scan asks for the same three views. When status is given the caller checks it;
    // otherwise it must be 0 with an empty stderr.
    static std::string Scan(const std::vector<std::string>& args, int* status = nullptr) {
        std::vector<std::string> all = {"scan", "--views", "info,sections,imports"};
        all.insert(all.end(), args.begin(), args.end());
        auto r = RunProcess(VANTLE_CLI_PATH, all);
        if (status != nullptr) {
            *status = r.exitStatus;
        } else {
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            EXPECT_TRUE(r.err.empty()) << r.err;  // no progress when stderr is no terminal
        }
        return r.out;
    }

    // Allocated in SetUpTestSuite, freed in TearDownTestSuite and shared by every test of the
    // suite.
    static fs::path* root_;
};

fs::path* ScanCorpus::root_ = nullptr;

TEST_F(ScanCorpus, EveryFileHasOneRecordInWalkOrderWhateverTheJobs) {
    // One worker and three workers must write identical output.
    const std::string one = Scan({"--jobs", "1", Corpus()});
    const std::string three = Scan({"--jobs", "3", Corpus()});
    EXPECT_EQ(one, three);
    const std::vector<Record> records = Records(three);
    std::multiset<std::string> seen;
    std::map<std::string, std::string> errors;
    for (const Record& r : records) {
        seen.insert(r.path);
        errors[r.path] = r.error;
    }
    const std::set<std::string> expected = ExpectedPaths();
    // Equal sets show that no path is missing or extra, and equal sizes then show that no path was
    // recorded twice.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), expected);
    EXPECT_EQ(seen.size(), expected.size()) << "a file recorded twice";
    // Folders in byte order of their names, each folder's entries before the next folder's.
    std::vector<std::string> order;
    for (const Record& r : records) order.push_back(r.path);
    // 'garbage' sorts before 'pe', and 'deeper' before 'image0.dll' because 'd' < 'i', so these
    // pairs show the walk order.
    const auto garbage = std::find(order.begin(), order.end(), Corpus() + "/garbage/g0");
    const auto pe = std::find(order.begin(), order.end(), Corpus() + "/pe/deeper/image100.dll");
    ASSERT_NE(garbage, order.end());
    ASSERT_NE(pe, order.end());
    EXPECT_LT(garbage, pe);
    EXPECT_LT(std::find(order.begin(), order.end(), Corpus() + "/pe/deeper/image99.dll"),
              std::find(order.begin(), order.end(), Corpus() + "/pe/image0.dll"));
    EXPECT_EQ(errors[Corpus() + "/pe/image0.dll"], "");
    EXPECT_EQ(errors[Corpus() + "/pe/typical19.dll"], "");
    EXPECT_EQ(errors[Corpus() + "/garbage/g1"], "not_pe");
    EXPECT_EQ(errors[Corpus() + "/odd/empty"], "not_pe");
    EXPECT_EQ(errors[Corpus() + "/odd/dangling"], "cannot_open");
    EXPECT_EQ(errors[Corpus() + "/odd/line\nbreak.exe"], "");
    EXPECT_EQ(errors[Corpus() + "/odd/link-to-file"], "not_pe");
    // Root can open a mode-0 file, so this check holds only for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(errors[Corpus() + "/odd/locked.exe"], "cannot_open");
    }
    // The pipe must get no record at all.
    EXPECT_EQ(errors.count(Corpus() + "/odd/pipe"), 0u);
}

TEST_F(ScanCorpus, ShardsTogetherAreTheWholeWithNoFileTwice) {
    const std::vector<Record> whole = Records(Scan({"--jobs", "2", Corpus()}));
    std::multiset<std::string> union_;
    for (int k = 0; k < 3; ++k) {
        // Shard k/3 is one of three. Each shard must hold more than half of a fair third, and
        // together the shards must equal the unsharded run as multisets.
        const std::vector<Record> part = Records(Scan({"--shard", std::to_string(k) + "/3", Corpus()}));
        EXPECT_GT(part.size(), whole.size() / 6) << "shard " << k;
        for (const Record& r : part) union_.insert(r.path);
    }
    std::multiset<std::string> all;
    for (const Record& r : whole) all.insert(r.path);
    EXPECT_EQ(union_, all);
    int status = 0;
    // A shard index equal to the shard count is a usage error.
    Scan({"--shard", "3/3", Corpus()}, &status);
    EXPECT_EQ(status, 64);
}

TEST_F(ScanCorpus, ResumeSkipsWhatIsRecordedAndAppendsTheRest) {
    const std::string whole = Scan({"--files-from", "-", Corpus()});  // an empty list adds nothing
    const std::vector<std::string> lines = Lines(whole);
    ASSERT_GT(lines.size(), 100u);
    // An interrupted run: the first records, and one cut in the middle.
    const std::string out = Scratch("resume.jsonl");
    {
        std::ofstream f(out, std::ios::binary);
        for (size_t i = 0; i < 100; ++i) f << lines[i] << '\n';
        // Half of record 100 with no line feed, the state a run stopped mid-write leaves behind.
        f << lines[100].substr(0, lines[100].size() / 2);
    }
    // Resume writes to the given file, not stdout. The half record must be replaced so the file
    // ends equal to a full run.
    EXPECT_EQ(Scan({"--resume", out, Corpus()}), "");
    std::ifstream in(out, std::ios::binary);
    const std::string resumed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(resumed, whole);
    // Nothing is left to do the second time.
    Scan({"--resume", out, Corpus()});
    // The unchanged size shows nothing was appended.
    EXPECT_EQ(fs::file_size(out), whole.size());
}

TEST_F(ScanCorpus, AWorkerPastTheTimeOutIsReplacedAndItsFileRecorded) {
    ::setenv("VANTLE_SCAN_TEST_SLEEP", "sleepy.exe", 1);
    // The worker given sleepy.exe sleeps past the half-second limit. Only that file may get a
    // timeout record, and the rest must go on.
    const std::string out = Scan({"--jobs", "2", "--timeout", "0.5", Corpus() + "/odd", Corpus() + "/pe"});
    ::unsetenv("VANTLE_SCAN_TEST_SLEEP");
    size_t ok = 0;
    for (const Record& r : Records(out)) {
        if (r.path == Corpus() + "/odd/sleepy.exe") {
            EXPECT_EQ(r.error, "timeout");
        }
        if (r.error.empty()) ++ok;
    }
    // The 40 whole images and 20 typical DLLs under pe are expected to give 60 records without
    // error.
    EXPECT_GE(ok, 60u);
}

TEST_F(ScanCorpus, AKilledWorkerGivesOneCrashedRecord) {
    const std::string pidFile = Scratch("worker.pid");
    const std::string outFile = Scratch("crash.jsonl");
    ::setenv("VANTLE_SCAN_TEST_SLEEP", "sleepy.exe", 1);
    ::setenv("VANTLE_SCAN_TEST_PIDFILE", pidFile.c_str(), 1);
    // The long time-out means the kill, not the limit, ends the worker. The scan is spawned
    // directly to learn its pid and send its stdout to a file.
    std::vector<std::string> args = {VANTLE_CLI_PATH, "scan", "--jobs", "2", "--timeout", "60", Corpus() + "/odd"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t scan = 0;
    // The environment is copied at spawn, so unsetting the variables afterwards does not reach the
    // scan.
    ASSERT_EQ(posix_spawn(&scan, VANTLE_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::unsetenv("VANTLE_SCAN_TEST_SLEEP");
    ::unsetenv("VANTLE_SCAN_TEST_PIDFILE");
    // The sleeping worker says who it is; it is killed as a crash would end it.
    int worker = 0;
    // Polls the pid file every 20 ms, up to 500 times or about 10 seconds, until the worker has
    // written its pid.
    for (int i = 0; i < 500 && worker == 0; ++i) {
        std::ifstream(pidFile) >> worker;
        if (worker == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(worker, 0);
    ::kill(worker, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(scan, &status, 0), scan);
    // The scan itself must outlive the dead worker and exit normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(outFile, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t crashed = 0;
    for (const Record& r : Records(out)) {
        if (r.error == "crashed") {
            ++crashed;
            EXPECT_EQ(r.path, Corpus() + "/odd/sleepy.exe");
        }
    }
    // There must be exactly one crashed record, for the killed worker's file.
    EXPECT_EQ(crashed, 1u);
}

}  // namespace
}  // namespace vantle
