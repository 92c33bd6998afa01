/*
 * Starts a private X display (Xvfb) with openbox managing it, and reads back what the window
 * manager made of a window by running xprop and xwininfo as child processes. The constructor runs
 * in a fixed order: it spawns the server, reads the display number the server picks, exports
 * DISPLAY, then spawns openbox and polls the root window until openbox is up. Any step that fails
 * stores its reason in failure_ and returns, leaving the later steps undone. Each query function
 * starts a fresh process and parses the text after '='; WaitUntilFramed repeats WindowManagerFrame
 * until the answer stops changing.
 */
#include "gui/wm/XSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp is passed this process's environment, so openbox inherits the DISPLAY set by the
// constructor.
extern char** environ;

namespace vantle::test {

namespace {

// Starts `argv` with stdout and stderr to /dev/null and, when `fd` is given, `fd` as the child's
// descriptor 3.
pid_t Spawn(const std::vector<std::string>& arguments, int fd = -1) {
    // The file actions run in the child before exec: its stdout and stderr go to /dev/null, and
    // `fd` is duplicated onto descriptor 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (fd >= 0) posix_spawn_file_actions_adddup2(&actions, fd, 3);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH and returns an error number rather than setting pid, so pid is
    // reset to -1 and callers test for a negative value.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid) {
    // A member that was never started holds -1; skipping non-positive pids keeps kill from
    // signalling a process group, or every process.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The output of a short X tool, empty when it fails.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A timeout after 5 s or a non-zero exit gives an empty string; the parsers below find no '='
    // in it and report nothing.
    if (!process.waitForFinished(5000) || process.exitCode() != 0) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString WindowId(const QWidget* window) { return QString::number(window->winId()); }

// The numbers after '=' of an xprop line ("NAME(CARDINAL) = 1, 2, 3").
std::vector<int> Cardinals(const QString& line) {
    // "X(CARDINAL) = 1, 2, 3" gives {1, 2, 3}; a line without '=' gives an empty list.
    std::vector<int> numbers;
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return numbers;
    for (const QString& part : line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        // A single part that is not an integer empties the whole result, so the callers' size
        // checks reject the line.
        if (!ok) return {};
        numbers.push_back(value);
    }
    return numbers;
}

int XwininfoValue(const QString& text, const QString& key) {
    // The key is escaped so its spaces and hyphens match literally; for example "Width: 640"
    // yields 640, and a missing key yields -1.
    const QRegularExpression pattern(QRegularExpression::escape(key) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace

XSession::XSession(int width, int height) {
    int channel[2];
    // The parent keeps the read end, and Xvfb receives the write end as its descriptor 3.
    if (pipe(channel) != 0) {
        failure_ = "pipe failed";
        return;
    }
    // -displayfd: the server takes the first free display number and writes it to descriptor 3.
    server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                    channel[1]);
    // The parent closes its copy of the write end so that read() returns 0 if Xvfb exits without
    // writing; otherwise the loop would sit until poll timed out.
    close(channel[1]);
    if (server_ < 0) {
        close(channel[0]);
        failure_ = "cannot start Xvfb";
        return;
    }
    std::string display;
    pollfd wait{channel[0], POLLIN, 0};
    // Reads until a newline arrives, waiting up to 20 s for each chunk. A poll timeout or error,
    // or a read of 0 or less, ends the loop early.
    while (display.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
        char buffer[32];
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got <= 0) break;
        display.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    if (display.find('\n') == std::string::npos) {
        failure_ = "Xvfb gave no display number";
        return;
    }
    // Text such as "99\n" becomes ":99".
    display = ":" + display.substr(0, display.find('\n'));
    setenv("DISPLAY", display.c_str(), 1);

    manager_ = Spawn({"openbox", "--sm-disable"});
    if (manager_ < 0) {
        failure_ = "cannot start openbox";
        return;
    }
    // The window manager is ready once it has named itself on the root window.
    const std::time_t giveUp = std::time(nullptr) + 60;
    while (std::time(nullptr) < giveUp) {
        FILE* probe = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        char line[256] = {};
        const bool read = probe != nullptr && fgets(line, sizeof line, probe) != nullptr;
        if (probe != nullptr) pclose(probe);
        // Returning here leaves failure_ empty, which is what Ready() reports.
        if (read && std::strstr(line, "window id") != nullptr) return;
        usleep(20000);
    }
    failure_ = "openbox did not come up on " + display;
}

XSession::~XSession() {
    // openbox is stopped before the server it is connected to.
    Stop(manager_);
    Stop(server_);
}

std::optional<QRect> ClientGeometry(const QWidget* window) {
    const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), WindowId(window)});
    // xwininfo prints IsViewable only for a mapped window; failed or empty output also lands here.
    if (!info.contains(QStringLiteral("IsViewable"))) return std::nullopt;
    return QRect(XwininfoValue(info, QStringLiteral("Absolute upper-left X")),
                 XwininfoValue(info, QStringLiteral("Absolute upper-left Y")), XwininfoValue(info, QStringLiteral("Width")),
                 XwininfoValue(info, QStringLiteral("Height")));
}

std::optional<QRect> WindowManagerFrame(const QWidget* window) {
    const std::vector<int> extents = Cardinals(
        Run(QStringLiteral("xprop"), {QStringLiteral("-id"), WindowId(window), QStringLiteral("_NET_FRAME_EXTENTS")}));
    if (extents.size() != 4) return std::nullopt;
    // Example: a client at 100,50 of 800x600 with extents 1, 1, 24, 1 gives a frame of 99,26 and
    // 802x625.
    const std::optional<QRect> client = ClientGeometry(window);
    if (!client) return std::nullopt;
    // left, right, top, bottom
    return client->adjusted(-extents[0], -extents[2], extents[1], extents[3]);
}

std::optional<QRect> WorkArea() {
    const std::vector<int> area =
        Cardinals(Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    // _NET_WORKAREA holds x, y, width and height for each desktop; only the first four values are
    // used.
    if (area.size() < 4) return std::nullopt;
    return QRect(area[0], area[1], area[2], area[3]);
}

QStringList AllowedActions(const QWidget* window) {
    const QString line =
        Run(QStringLiteral("xprop"), {QStringLiteral("-id"), WindowId(window), QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    const int equals = line.indexOf(QLatin1Char('='));
    QStringList actions;
    if (equals < 0) return actions;
    for (const QString& part : line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        actions.push_back(part.trimmed());
    return actions;
}

std::optional<unsigned> MotifDecorations(const QWidget* window) {
    const QString line =
        Run(QStringLiteral("xprop"), {QStringLiteral("-id"), WindowId(window), QStringLiteral("_MOTIF_WM_HINTS")});
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return std::nullopt;
    const QStringList values = line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool flagsOk = false;
    bool decorationsOk = false;
    // The decorations value is the third field, so fewer than three fields cannot carry it.
    if (values.size() < 3) return std::nullopt;
    // Base 0 accepts xprop's hexadecimal "0x…" form as well as decimal.
    const unsigned flags = values[0].trimmed().toUInt(&flagsOk, 0);
    const unsigned decorations = values[2].trimmed().toUInt(&decorationsOk, 0);
    constexpr unsigned kDecorationsGiven = 0x2;
    // The decorations field only counts when bit 0x2 of the flags is set; otherwise the window
    // asked for nothing.
    if (!flagsOk || !decorationsOk || (flags & kDecorationsGiven) == 0) return std::nullopt;
    return decorations;
}

bool WaitUntilFramed(const QWidget* window) {
    // A loaded machine can take seconds to map and frame a window (every probe here starts a
    // process), so the wait is bounded by time, generously, and ends as soon as the frame settles.
    std::optional<QRect> last;
    int steady = 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        QTest::qWait(20);
        const std::optional<QRect> frame = WindowManagerFrame(window);
        // A missing frame, or the first reading, fails this test and resets the count. Returning
        // needs five equal readings in a row, each taken at least 20 ms apart.
        if (frame && last && *frame == *last) {
            // Unchanged for a while: the window manager and our own placement are done with it.
            if (++steady >= 4) return true;
        } else {
            steady = 0;
        }
        last = frame;
    }
    return false;
}

}  // namespace vantle::test
