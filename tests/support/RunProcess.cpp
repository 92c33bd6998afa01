/*
 * Runs a program as a child process and collects its exit status, terminating signal and output,
 * in one of four ways. Every runner builds its argument vector with Argv and reaps the child with
 * Wait, which fills `exitStatus` or `signal` of the same ProcessResult. RunProcess and
 * RunProcessWithOutputTo send output to files in a fresh temporary folder and read them once the
 * child has ended. RunProcessIntoShortPipe reads only the first bytes of a pipe before closing it,
 * and RunProcessInTerminal reads a pseudo-terminal until its other side closes. The temporary
 * folders are removed before returning, also when spawning fails.
 */
#include "support/RunProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vantle::test {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The returned pointers point into the strings of `all`, so `all` must outlive every use of the
// vector and stay unchanged; element 0 is `program` itself, and the trailing null pointer ends the
// list as exec requires.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args, std::vector<std::string>& all) {
    all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Retries only on EINTR. If waitpid fails for any other reason, the result keeps exitStatus -1 and
// signal 0. A child ended by SIGPIPE gives signal 13 with exitStatus left at -1.
void Wait(pid_t pid, ProcessResult& result) {
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) return;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Reads until a read returns 0 or fails. A pseudo-terminal master reports EIO once the child and
// its descendants have closed the terminal, and that ends the loop the same way end of file does.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of file, or EIO once the terminal's other side has closed
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
    return RunProcessWithOutputTo(program, args, "");
}

// With `outTo` empty, standard output goes to a file in the temporary folder. Otherwise `outTo` is
// opened write-only, without O_CREAT, so it must already exist, and `out` stays empty. Standard
// input is /dev/null, so a program that reads input sees end of file instead of waiting.
ProcessResult RunProcessWithOutputTo(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& outTo) {
    std::string dir = (std::filesystem::temp_directory_path() / "vantle-run-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so `dir` holds the real folder
    // name afterwards.
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    std::string outPath = dir + "/out", errPath = dir + "/err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outTo.empty()) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else posix_spawn_file_actions_addopen(&actions, 1, outTo.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> all;
    std::vector<char*> argv = Argv(program, args, all);

    ProcessResult result;
    pid_t pid = 0;
    // `program` is used as a path with no PATH search. When spawning fails, the result keeps
    // exitStatus -1 and empty out and err.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        Wait(pid, result);
        // The files are read only after Wait, once the child can write nothing more.
        if (outTo.empty()) result.out = Slurp(outPath);
        result.err = Slurp(errPath);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}

ProcessResult RunProcessIntoShortPipe(const std::string& program, const std::vector<std::string>& args,
                                      size_t keep, bool ignoreSigpipe) {
    std::string dir = (std::filesystem::temp_directory_path() / "vantle-run-XXXXXX").string();
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    std::string errPath = dir + "/err";
    int pipeFds[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 below gives the child its
    // own copy on descriptor 1, which does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child gets SIGPIPE's default action, or has it ignored (an ignored signal stays
    // ignored across exec).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!ignoreSigpipe) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction previous {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // The parent ignores SIGPIPE only around posix_spawn and restores it right after. With
    // `ignoreSigpipe` the child inherits the ignored action; without it, the POSIX_SPAWN_SETSIGDEF
    // set above resets SIGPIPE to its default in the child.
    sigaction(SIGPIPE, &ignore, &previous);

    std::vector<std::string> all;
    std::vector<char*> argv = Argv(program, args, all);
    ProcessResult result;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    sigaction(SIGPIPE, &previous, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its write end. Otherwise a writer would remain after the child exits
    // and the read loop would never see end of file.
    close(pipeFds[1]);
    if (rc == 0) {
        // Each read asks for at most the bytes still missing, so `out` never grows past `keep`.
        // With keep 10 and 4 bytes already read, the next read asks for 6.
        while (result.out.size() < keep) {
            char buffer[65536];
            ssize_t n = read(pipeFds[0], buffer, std::min(sizeof buffer, keep - result.out.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.out.append(buffer, static_cast<size_t>(n));
        }
        // The read end is closed before waiting, so the child's next write raises SIGPIPE or fails
        // with EPIPE. Waiting first could block for good on a child stuck writing into a full
        // pipe.
        close(pipeFds[0]);
        Wait(pid, result);
        result.err = Slurp(errPath);
    } else {
        close(pipeFds[0]);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}

// forkpty puts the child's standard input, output and error on the terminal, so everything it
// prints lands in `out` and `err` stays empty.
ProcessResult RunProcessInTerminal(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all;
    std::vector<char*> argv = Argv(program, args, all);
    ProcessResult result;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execve(program.c_str(), argv.data(), environ);
        // Status 127 marks an exec that failed. _exit leaves the parent's atexit handlers and
        // stdio buffers, copied into the child by fork, untouched.
        _exit(127);
    }
    // The terminal is drained before Wait so a child that prints a lot is not left blocked on a
    // full terminal buffer.
    result.out = ReadAll(master);
    close(master);
    Wait(pid, result);
    return result;
}

}  // namespace vantle::test
