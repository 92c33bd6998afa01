/*
 * Records the scanned files in forked worker processes and hands the records back in file order. A
 * Pool forks at least one worker, each with a request pipe for paths and a non-blocking record
 * pipe for framed JSON. Run sends file indices to idle workers, but never more than kWindow past
 * the first record not yet emitted. Wait polls the busy workers, and Read and Frames put the
 * frames back together into done_, keyed by index. Run emits done_ in index order. A worker that
 * dies or runs past the time-out is replaced by Failed or Read, and its file gets a
 * ScanErrorRecord instead.
 */
#include "cli/ScanWorkers.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantle::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How far the workers may run ahead of the record written last: the records done before their
// turn wait in memory.
constexpr size_t kWindow = 256;

// Loops over partial writes and retries on EINTR; it returns false on any other error or on a
// write of zero bytes.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// It returns false at end of input as well as on error; the worker takes that as the coordinator
// having closed its request pipe.
bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A worker's record goes to the coordinator in frames: a 32-bit length and that many bytes; a
// frame of length 0 ends the record.
class FrameSink final : public TextSink {
public:
    explicit FrameSink(int fd) : fd_(fd) {}
    // Empty pieces are skipped because a zero length would mark the end of the record. After the
    // first failed write, every later piece is dropped.
    void Write(std::string_view piece) override {
        if (piece.empty() || !ok_) return;
        const auto length = static_cast<uint32_t>(piece.size());
        ok_ = WriteAll(fd_, &length, sizeof length) && WriteAll(fd_, piece.data(), piece.size());
    }
    // The end marker is written only if every piece before it was written, so a broken record
    // never looks complete.
    bool End() {
        const uint32_t zero = 0;
        return ok_ && WriteAll(fd_, &zero, sizeof zero);
    }

private:
    int fd_;
    bool ok_ = true;
};

// For the tests only: the worker given the file of this name sleeps (after writing its process
// id to the file VANTLE_SCAN_TEST_PIDFILE names), as a parser that hangs would.
void TestHook(const std::string& path) {
    const char* name = std::getenv("VANTLE_SCAN_TEST_SLEEP");
    if (name == nullptr || *name == '\0') return;
    const size_t slash = path.rfind('/');
    // Only the name after the last slash is compared, so "dir/a.exe" matches a hook name of
    // "a.exe".
    if (path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) != 0) return;
    if (const char* pidFile = std::getenv("VANTLE_SCAN_TEST_PIDFILE")) {
        if (FILE* f = std::fopen(pidFile, "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
            std::fclose(f);
        }
    }
    // Nothing but a signal ends this loop, such as the coordinator's SIGKILL when the time-out
    // passes.
    for (;;) ::pause();
}

[[noreturn]] void WorkerMain(int requests, int records, const ScanSettings& settings) {
    for (;;) {
        uint32_t length = 0;
        // End of input on the request pipe means the coordinator closed it, so the worker leaves
        // with status 0. _exit skips the atexit handlers and the stdio buffers inherited through
        // fork.
        if (!ReadAll(requests, &length, sizeof length)) ::_exit(0);
        std::string path(length, '\0');
        if (!ReadAll(requests, path.data(), length)) ::_exit(0);
        TestHook(path);
        std::optional<int64_t> mtime;
        struct stat st {};
        // stat follows links, and a failure leaves mtime empty instead of making the record an
        // error.
        if (::stat(path.c_str(), &st) == 0)
            mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        FrameSink sink(records);
        {
            JsonWriter w(sink, settings.asciiJson);
            WriteFileJsonDocument(w, path, settings.views, {}, mtime);
            w.Flush();
        }
        if (!sink.End()) ::_exit(0);
    }
}

// `file` doubles as the busy flag: Send sets it, and a completed record or a failure clears it.
struct Worker {
    pid_t pid = -1;
    int requests = -1;  // the coordinator writes paths here
    int records = -1;   // and reads records here (non-blocking)
    std::optional<size_t> file;  // the index of the file it records
    Clock::time_point started;
    std::string pending;  // bytes read that do not yet make a whole frame
    std::string record;
};

class Pool {
public:
    // Every worker is forked here, before Run. A jobs value of 0 still gets one worker.
    Pool(const ScanSettings& settings, const std::vector<const ScanFile*>& files)
        : settings_(settings), files_(files), workers_(std::max<size_t>(settings.jobs, 1)) {
        for (Worker& w : workers_) Spawn(w);
    }
    // Stopping without a kill closes each request pipe, so an idle worker reads end of input and
    // leaves by itself.
    ~Pool() {
        for (Worker& w : workers_) Stop(w, false);
    }

    void Run(const std::function<void(const std::string&)>& emit, const std::function<void(size_t)>& progress) {
        size_t next = 0;
        size_t written = 0;
        auto lastProgress = Clock::now();
        // Each pass hands out work, waits at most one poll, and then emits whatever has become
        // contiguous.
        while (written < files_.size()) {
            for (Worker& w : workers_) {
                // A path the walk could not read needs no worker.
                while (next < files_.size() && next < written + kWindow && files_[next]->error) {
                    done_[next] = ScanErrorRecord(*files_[next], kErrorCannotOpen, *files_[next]->error,
                                                  settings_.asciiJson);
                    ++next;
                }
                // The window caps how far work runs ahead: with written at 10, indices up to 265
                // may be sent, and 266 waits.
                if (w.file || next >= files_.size() || next >= written + kWindow) continue;
                Send(w, next++);
            }
            Wait();
            // Records are emitted only in index order; one that finishes early waits in done_
            // until every index before it is written.
            while (true) {
                auto it = done_.find(written);
                if (it == done_.end()) break;
                emit(it->second);
                done_.erase(it);
                ++written;
            }
            // Progress is reported at most once per 200 ms, and once more after the loop with the
            // final count.
            if (Clock::now() - lastProgress >= std::chrono::milliseconds(200)) {
                progress(written);
                lastProgress = Clock::now();
            }
        }
        progress(written);
    }

private:
    void Spawn(Worker& w) {
        int requests[2];
        int records[2];
        // O_CLOEXEC keeps these pipe ends out of any program run through exec. A pipe or fork
        // failure ends the process with status 70.
        if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(records, O_CLOEXEC) != 0) {
            std::perror("vantle-cli: scan: pipe");
            std::exit(70);
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("vantle-cli: scan: fork");
            std::exit(70);
        }
        if (pid == 0) {
            // The worker keeps its own two ends only; the others' ends would hide their deaths.
            for (const Worker& other : workers_) {
                if (other.requests >= 0) ::close(other.requests);
                if (other.records >= 0) ::close(other.records);
            }
            ::close(requests[1]);
            ::close(records[0]);
            WorkerMain(requests[0], records[1], settings_);
        }
        ::close(requests[0]);
        ::close(records[1]);
        ::fcntl(records[0], F_SETFL, ::fcntl(records[0], F_GETFL) | O_NONBLOCK);
        // Assigning a fresh Worker clears file, pending and record from any earlier worker in this
        // slot.
        w = Worker();
        w.pid = pid;
        w.requests = requests[1];
        w.records = records[0];
    }

    // Ends a worker: killed at once, or (`kill` false) asked to end by closing its requests.
    void Stop(Worker& w, bool kill) {
        if (w.pid < 0) return;
        if (kill) ::kill(w.pid, SIGKILL);
        ::close(w.requests);
        if (!kill) {
            // A worker still busy is killed: nothing waits for its record any more.
            if (w.file) ::kill(w.pid, SIGKILL);
        }
        ::close(w.records);
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        w.pid = -1;
    }

    // `file` and `started` are set before writing, so the write's failure path and the time-out
    // both know which file is involved.
    void Send(Worker& w, size_t index) {
        const std::string& path = files_[index]->path;
        const auto length = static_cast<uint32_t>(path.size());
        w.file = index;
        w.started = Clock::now();
        w.pending.clear();
        w.record.clear();
        if (!WriteAll(w.requests, &length, sizeof length) || !WriteAll(w.requests, path.data(), path.size()))
            Failed(w, kErrorCrashed, "the worker ended before it took the file");
    }

    // The worker's file gets an error record, and a new worker takes its place.
    void Failed(Worker& w, std::string_view kind, const std::string& message) {
        // `file` is cleared before Stop, and Stop with `kill` true sends SIGKILL whether or not
        // the worker was busy.
        const size_t index = *w.file;
        done_[index] = ScanErrorRecord(*files_[index], kind, message, settings_.asciiJson);
        w.file.reset();
        Stop(w, true);
        Spawn(w);
    }

    // The poll waits at most 200 ms, or less if a busy worker's deadline comes first.
    void Wait() {
        std::vector<pollfd> fds;
        std::vector<Worker*> busy;
        auto now = Clock::now();
        auto wait = std::chrono::milliseconds(200);
        for (Worker& w : workers_) {
            if (!w.file) continue;
            fds.push_back({w.records, POLLIN, 0});
            busy.push_back(&w);
            // With a 30 s time-out and a worker started 29.95 s ago, `left` is 50 ms; a deadline
            // already passed clamps to 0.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(w.started + settings_.timeout - now);
            wait = std::min(wait, std::max(left, std::chrono::milliseconds(0)));
        }
        // With no busy worker there is nothing to poll for, and Run goes on at once.
        if (fds.empty()) return;
        // The extra millisecond makes sure the poll does not wake just before a deadline that
        // truncation to whole milliseconds rounded down.
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()) + 1);
        if (n < 0 && errno != EINTR) {
            std::perror("vantle-cli: scan: poll");
            std::exit(70);
        }
        for (size_t i = 0; i < busy.size(); ++i)
            if (n > 0 && fds[i].revents != 0) Read(*busy[i]);
        now = Clock::now();
        for (Worker* w : busy) {
            // The time-out is checked after reading, so a worker whose record completed in this
            // poll has no file and is spared. A 30000 ms time-out prints as "30 seconds".
            if (w->file && now - w->started >= settings_.timeout) {
                const auto seconds = std::chrono::duration<double>(settings_.timeout).count();
                char message[96];
                std::snprintf(message, sizeof message, "no record after %g seconds: the worker was stopped", seconds);
                Failed(*w, kErrorTimeout, message);
            }
        }
    }

    // Drains the pipe until it would block, passing each chunk to Frames. End of input or an error
    // means the worker died in the middle of a record.
    void Read(Worker& w) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(w.records, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                // The worker has gone with the record unfinished.
                int status = 0;
                ::kill(w.pid, SIGKILL);
                while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
                }
                w.pid = -1;
                std::string message = "the worker ended";
                // The message names the signal number or the exit status, whichever waitpid
                // reports.
                if (WIFSIGNALED(status)) message += " by signal " + std::to_string(WTERMSIG(status));
                else if (WIFEXITED(status)) message += " with status " + std::to_string(WEXITSTATUS(status));
                const size_t index = *w.file;
                done_[index] = ScanErrorRecord(*files_[index], kErrorCrashed, message, settings_.asciiJson);
                ::close(w.requests);
                ::close(w.records);
                Spawn(w);
                return;
            }
            w.pending.append(buffer, static_cast<size_t>(n));
            // Once a record is complete, reading stops; Send clears any bytes still pending before
            // the next file.
            if (Frames(w)) return;
        }
    }

    // Takes the whole frames of `w.pending`; true when the record is complete.
    bool Frames(Worker& w) {
        // With pending holding a length of 5, "hello" and a length of 0, record becomes "hello"
        // and the call returns true. A frame still missing bytes stays in pending for the next
        // read.
        size_t at = 0;
        bool complete = false;
        while (w.pending.size() - at >= sizeof(uint32_t)) {
            uint32_t length = 0;
            std::memcpy(&length, w.pending.data() + at, sizeof length);
            if (length == 0) {
                at += sizeof length;
                complete = true;
                break;
            }
            // The frame body has not fully arrived, so the loop stops and keeps the frame's length
            // bytes for next time.
            if (w.pending.size() - at - sizeof length < length) break;
            w.record.append(w.pending, at + sizeof length, length);
            at += sizeof length + length;
        }
        w.pending.erase(0, at);
        if (!complete) return false;
        done_[*w.file] = std::move(w.record);
        w.record.clear();
        w.file.reset();
        return true;
    }

    const ScanSettings& settings_;
    const std::vector<const ScanFile*>& files_;
    std::vector<Worker> workers_;
    // Finished records keyed by file index; std::map lets Run find the next index to emit.
    std::map<size_t, std::string> done_;
};

struct StringSink final : TextSink {
    std::string text;
    void Write(std::string_view piece) override { text.append(piece); }
};

}  // namespace

// The size and time are written only when the walk read them; otherwise both fields are passed as
// empty.
std::string ScanErrorRecord(const ScanFile& file, std::string_view kind, std::string_view message, bool asciiJson) {
    StringSink sink;
    {
        JsonWriter w(sink, asciiJson);
        const bool known = !file.error.has_value();
        StartJsonDocument(w, &file.path, known ? std::optional<uint64_t>(file.size) : std::nullopt,
                          known ? std::optional<int64_t>(file.mtimeNs) : std::nullopt);
        WriteJsonError(w, kind, message);
        w.EndObject();
        w.Flush();
    }
    return std::move(sink.text);
}

void RunScanWorkers(const ScanSettings& settings, const std::vector<const ScanFile*>& files,
                    const std::function<void(const std::string&)>& emit,
                    const std::function<void(size_t)>& progress) {
    // An empty list reports progress 0 and forks no worker.
    if (files.empty()) {
        progress(0);
        return;
    }
    Pool pool(settings, files);
    pool.Run(emit, progress);
}

}  // namespace vantle::cli
