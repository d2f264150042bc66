// glimra-e2e-driver [--rate MOVES-PER-SECOND] [--frames N] [--mode MODE] [--idle SECONDS]
//                   [--idle-only] PROGRAM.exe PROBE.exe
//
// Measures the benchmark build of Glimra (PROGRAM.exe, see StandIns.h) in
// the running Wine session: starts it with `wine` in the stand-ins' MODE
// (instant, overlay-60hz or window-60hz), reads the line its output stand-in
// writes for every presented frame, moves the pointer with XTest from this
// one connected client, and prints
//  - frames presented per second and CPU with no input (for SECONDS, 5 by
//    default; with --idle-only nothing else is measured);
//  - the time from single pointer moves to the first frame that shows them;
//  - under continuous motion: frames per second, moves per second issued,
//    and the time from each move to the first frame that shows it or a
//    later position (median and 99th percentile);
//  - the process's counts at the first frame and after N frames.
// The clock of a move starts just before its XTest call; a frame's time is
// when its line arrives here plus the delay the line gives until the frame
// is on the display (the next 60 Hz tick in the 60 Hz modes, none in
// instant). It asserts nothing.
//
// Glimra runs its default lens (Fullscreen, zoom 2) over a picture in which
// every pixel holds its coordinates, so a frame's top-left pixel names the
// corner of the magnified region, and the region's centre is the focus
// point the frame was drawn for: the pointer position it shows.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t Now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

void SleepUntil(std::int64_t deadline) {
    timespec time{time_t(deadline / 1000000000), long(deadline % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &time, nullptr) == EINTR) {
    }
}

void SleepFor(double seconds) {
    SleepUntil(Now() + std::int64_t(seconds * 1e9));
}

struct Frame {
    std::int64_t time;
    unsigned number;
    int x, y; // the focus point the frame shows
};

struct Counts {
    unsigned frame = 0;
    unsigned long handles = 0, gdi = 0, user = 0, commit = 0, workingSet = 0;
};

// What the program reports, as its lines arrive. One writer (the reader
// thread), read by the main thread up to the published count.
struct Reports {
    static constexpr std::size_t kCapacity = 1 << 21;
    std::vector<Frame> frames = std::vector<Frame>(kCapacity);
    std::atomic<std::size_t> frameCount{0};
    std::vector<Counts> counts = std::vector<Counts>(4096);
    std::atomic<std::size_t> countCount{0};
    std::atomic<bool> ended{false};
    int halfWidth = 0, halfHeight = 0; // from the region's corner to its centre

    void Read(int fd) {
        std::string pending;
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof(buffer));
            if (got <= 0) {
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                break;
            }
            const std::int64_t arrived = Now();
            pending.append(buffer, std::size_t(got));
            std::size_t start = 0;
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
                 start = end + 1) {
                Parse(pending.substr(start, end - start), arrived);
            }
            pending.erase(0, start);
        }
        ended = true;
    }

    void Parse(const std::string& line, std::int64_t arrived) {
        Frame frame{arrived, 0, 0, 0};
        Counts c;
        long long delay = 0; // microseconds until the frame is shown
        if (std::sscanf(line.c_str(), "F %u %d %d %lld", &frame.number, &frame.x, &frame.y,
                        &delay) >= 3) {
            frame.time += delay * 1000;
            const std::size_t n = frameCount.load(std::memory_order_relaxed);
            if (n < kCapacity) {
                frame.x += halfWidth;
                frame.y += halfHeight;
                frames[n] = frame;
                frameCount.store(n + 1, std::memory_order_release);
            }
        } else if (std::sscanf(line.c_str(), "C %u %lu %lu %lu %lu %lu", &c.frame, &c.handles,
                               &c.gdi, &c.user, &c.commit, &c.workingSet) == 6) {
            const std::size_t n = countCount.load(std::memory_order_relaxed);
            if (n < counts.size()) {
                counts[n] = c;
                countCount.store(n + 1, std::memory_order_release);
            }
        }
    }

    std::size_t FramesSoFar() const { return frameCount.load(std::memory_order_acquire); }
};

// The pointer's path: rows of the region the lens can centre on without
// clamping, walked left to right and back, one pixel per move, so every
// position on it names the move that led there.
struct Path {
    int left, top, width, rows;

    std::pair<int, int> At(long index) const {
        const long row = index / width;
        const int column = int(index % width);
        const int x = left + (row % 2 == 0 ? column : width - 1 - column);
        return {x, top + int(row % rows)};
    }
    // The move index that leads to (x, y), or -1 off the path.
    long IndexOf(int x, int y) const {
        const int column = x - left;
        const int row = y - top;
        if (column < 0 || column >= width || row < 0 || row >= rows) {
            return -1;
        }
        return long(row) * width + (row % 2 == 0 ? column : width - 1 - column);
    }
};

struct Move {
    std::int64_t time;
    long index;
};

class Pointer {
public:
    explicit Pointer(Display* display) : display(display) {}
    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XFlush(display);
    }

private:
    Display* display;
};

// CPU time (user and system) of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return 0;
    }
    char text[1024] = {};
    const std::size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    const char* rest = std::strrchr(text, ')'); // the name may hold spaces
    unsigned long user = 0, system = 0;
    if (rest == nullptr ||
        std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2) {
        return 0;
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

std::string ReadFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return {};
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
        text.append(buffer, got);
    }
    std::fclose(file);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// The first process whose command line contains text and, unless empty,
// whose environment holds the variable setting (so a process of another
// Wine session is not taken).
pid_t FindProcess(const std::string& text, const std::string& setting) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    pid_t found = 0;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        const std::string base = std::string("/proc/") + entry->d_name;
        if (ReadFile(base + "/cmdline").find(text) != std::string::npos &&
            (setting.empty() ||
             (" " + ReadFile(base + "/environ") + " ").find(" " + setting + " ") !=
                 std::string::npos)) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

// For each move, the time to the first frame at or after it that shows its
// position or a later one on the path; moves that no frame shows are counted.
struct Latencies {
    std::vector<double> milliseconds;
    std::size_t unseen = 0;
};

Latencies MoveToFrame(const std::vector<Move>& moves, const Reports& reports, std::size_t frames,
                      const Path& path) {
    Latencies result;
    std::size_t f = 0;
    for (const Move& move : moves) {
        while (f < frames &&
               (reports.frames[f].time < move.time ||
                path.IndexOf(reports.frames[f].x, reports.frames[f].y) < move.index)) {
            ++f;
        }
        if (f == frames) {
            ++result.unseen;
            continue;
        }
        result.milliseconds.push_back(double(reports.frames[f].time - move.time) / 1e6);
    }
    return result;
}

std::size_t FramesBetween(const Reports& reports, std::size_t frames, std::int64_t from,
                          std::int64_t to) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        n += reports.frames[i].time >= from && reports.frames[i].time < to ? 1 : 0;
    }
    return n;
}

const Counts* CountsAt(const Reports& reports, unsigned frame) {
    const Counts* best = nullptr;
    const std::size_t n = reports.countCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i) {
        if (reports.counts[i].frame <= frame) {
            best = &reports.counts[i];
        }
    }
    return best;
}

std::string Mebibytes(unsigned long bytes) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f MiB", double(bytes) / (1024.0 * 1024.0));
    return text;
}

// Asks the program to quit through the probe and answers its exit code, or
// why there is none; a program that has not ended after 30 s is killed.
std::string Quit(const char* probe, pid_t child) {
    const int probeResult =
        std::system((std::string("wine '") + probe + "' quit >/dev/null 2>&1").c_str());
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 300 && !exited; ++i) {
        exited = waitpid(child, &status, WNOHANG) == child;
        if (!exited) {
            SleepFor(0.1);
        }
    }
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return probeResult == 0 && exited && WIFEXITED(status) ? std::to_string(WEXITSTATUS(status))
                                                           : "none (ended by the benchmark)";
}

int Usage() {
    std::fprintf(stderr,
                 "usage: glimra-e2e-driver [--rate MOVES-PER-SECOND] [--frames N] [--mode MODE] "
                 "[--idle SECONDS] [--idle-only] PROGRAM.exe PROBE.exe\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    double rate = 500;
    unsigned targetFrames = 10000;
    std::string mode = "instant";
    double idleSeconds = 5.0;
    bool idleOnly = false;
    int argument = 1;
    for (; argument < argc && argv[argument][0] == '-'; ++argument) {
        const char* option = argv[argument];
        if (std::strcmp(option, "--idle-only") == 0) {
            idleOnly = true;
            continue;
        }
        if (argument + 1 == argc) {
            return Usage();
        }
        const char* value = argv[++argument];
        if (std::strcmp(option, "--idle") == 0) {
            idleSeconds = std::atof(value);
        } else if (std::strcmp(option, "--rate") == 0) {
            rate = std::atof(value);
        } else if (std::strcmp(option, "--frames") == 0) {
            targetFrames = unsigned(std::atoi(value));
        } else if (std::strcmp(option, "--mode") == 0) {
            mode = value;
        } else {
            return Usage();
        }
    }
    if (argc - argument != 2 || rate <= 0 || targetFrames == 0 || idleSeconds <= 0) {
        return Usage();
    }
    const char* program = argv[argument];
    const char* probe = argv[argument + 1];

    Display* display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "glimra-e2e-driver: no X display with XTest\n");
        return 1;
    }
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    Pointer pointer(display);

    // Zoom 2: the region is half the screen, its centre a quarter in.
    Reports reports;
    reports.halfWidth = width / 4;
    reports.halfHeight = height / 4;
    const int margin = 16;
    const Path path{width / 4 + margin, height / 4 + margin, width / 2 - 2 * margin,
                    height / 2 - 2 * margin};
    const int startX = path.left - margin / 2;
    const int startY = path.top - margin / 2;
    pointer.MoveTo(startX, startY);
    XSync(display, False);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::freopen("/dev/null", "w", stdout);
        execlp("wine", "wine", program, mode.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::thread reader([&] { reports.Read(pipeEnds[0]); });

    const std::int64_t launched = Now();
    while (reports.FramesSoFar() == 0 && !reports.ended && Now() - launched < 60000000000) {
        SleepFor(0.05);
    }
    if (reports.FramesSoFar() == 0) {
        std::fprintf(stderr, "glimra-e2e-driver: no frame within 60 s of the start\n");
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        reader.join();
        return 1;
    }
    std::printf("first frame %.2f s after the start\n", double(Now() - launched) / 1e9);
    pid_t measured = child;
    const std::string exeName =
        std::strrchr(program, '/') ? std::strrchr(program, '/') + 1 : program;
    if (ReadFile("/proc/" + std::to_string(child) + "/cmdline").find(exeName) ==
        std::string::npos) {
        measured = FindProcess(exeName, "");
    }
    const char* prefix = std::getenv("WINEPREFIX");
    const pid_t server =
        FindProcess("wineserver", std::string("WINEPREFIX=") + (prefix ? prefix : ""));

    // At rest: nothing moves for a while, then frames and CPU are counted.
    SleepFor(2.0);
    {
        const std::size_t n = reports.FramesSoFar();
        const Frame& last = reports.frames[n - 1];
        if (last.x != startX || last.y != startY) {
            std::printf("note: at rest the frame shows (%d, %d), the pointer is at (%d, %d)\n",
                        last.x, last.y, startX, startY);
        }
    }
    const std::int64_t idleStart = Now();
    const double cpuBefore = CpuSeconds(measured);
    const double serverBefore = CpuSeconds(server);
    SleepFor(idleSeconds);
    const std::int64_t idleEnd = Now();
    const double idleCpu = CpuSeconds(measured) - cpuBefore;
    const double idleServerCpu = CpuSeconds(server) - serverBefore;
    const double idleElapsed = double(idleEnd - idleStart) / 1e9;
    const std::size_t idleFrames =
        FramesBetween(reports, reports.FramesSoFar(), idleStart, idleEnd);
    if (idleOnly) {
        const std::string exitCode = Quit(probe, child);
        reader.join();
        XCloseDisplay(display);
        std::printf("\nGlimra benchmark build at %d x %d, stand-ins: %s, %.0f s with no input\n\n",
                    width, height, mode.c_str(), idleElapsed);
        std::printf("| measure | value |\n| --- | ---: |\n");
        std::printf("| frames per second, no input | %.1f |\n", double(idleFrames) / idleElapsed);
        std::printf("| CPU with no input, Glimra / wineserver (%% of one core) | %.2f / %.2f |\n",
                    100 * idleCpu / idleElapsed, 100 * idleServerCpu / idleElapsed);
        std::printf("| exit code after the quit command | %s |\n", exitCode.c_str());
        return 0;
    }

    // Single moves, apart enough for each to be drawn on its own.
    long index = 0;
    std::vector<Move> singles;
    unsigned spacing = 12345;
    for (int i = 0; i < 100; ++i, index += 7) {
        const auto [x, y] = path.At(index);
        singles.push_back({Now(), index});
        pointer.MoveTo(x, y);
        spacing = spacing * 1103515245u + 12345u;
        SleepFor(0.15 + double(spacing >> 16 & 0xFF) / 255.0 * 0.1);
    }

    // Continuous motion at the rate, until the program has presented the
    // target number of frames (at least 10 s, at most 120 s).
    index += 100;
    std::vector<Move> moves;
    const std::int64_t period = std::int64_t(1e9 / rate);
    const std::int64_t motionStart = Now();
    const double cpuMotionBefore = CpuSeconds(measured);
    const double serverMotionBefore = CpuSeconds(server);
    std::int64_t deadline = motionStart;
    while (!reports.ended) {
        const std::int64_t now = Now();
        const double elapsed = double(now - motionStart) / 1e9;
        const std::size_t frames = reports.FramesSoFar();
        if ((elapsed >= 10 && frames > 0 && reports.frames[frames - 1].number >= targetFrames) ||
            elapsed >= 120) {
            break;
        }
        const auto [x, y] = path.At(index);
        moves.push_back({Now(), index});
        pointer.MoveTo(x, y);
        ++index;
        deadline += period;
        SleepUntil(deadline);
    }
    const std::int64_t motionEnd = Now();
    const double motionCpu = CpuSeconds(measured) - cpuMotionBefore;
    const double motionServerCpu = CpuSeconds(server) - serverMotionBefore;
    SleepFor(0.5); // the last moves' frames

    const std::string exitCode = Quit(probe, child);
    reader.join();
    XCloseDisplay(display);

    const std::size_t frames = reports.FramesSoFar();
    const double motionElapsed = double(motionEnd - motionStart) / 1e9;
    const std::size_t motionFrames = FramesBetween(reports, frames, motionStart, motionEnd);
    // The longest time between two frames shown during the motion.
    double longestGap = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        if (reports.frames[i - 1].time >= motionStart && reports.frames[i].time < motionEnd) {
            longestGap = std::max(
                longestGap, double(reports.frames[i].time - reports.frames[i - 1].time) / 1e6);
        }
    }
    const Latencies single = MoveToFrame(singles, reports, frames, path);
    const Latencies motion = MoveToFrame(moves, reports, frames, path);
    // Different positions that frames showed while the pointer moved.
    std::size_t positions = 0;
    long lastShown = -1;
    for (std::size_t i = 0; i < frames; ++i) {
        const Frame& f = reports.frames[i];
        const long shown = path.IndexOf(f.x, f.y);
        if (f.time >= motionStart && shown != lastShown && shown >= moves.front().index) {
            ++positions;
            lastShown = shown;
        }
    }
    const unsigned lastFrame = frames > 0 ? reports.frames[frames - 1].number : 0;
    // At the first frame, after the first thousand (what is made once is
    // made by then) and after the target number.
    const Counts* counted[3] = {CountsAt(reports, 1), CountsAt(reports, 1000),
                                CountsAt(reports, std::min(lastFrame, targetFrames))};

    std::printf("\nGlimra benchmark build at %d x %d, Fullscreen lens at zoom 2, stand-ins: %s\n\n",
                width, height,
                mode == "overlay-60hz"  ? "Direct3D 9 capture, YUY2-only overlay flipping at 60 Hz"
                : mode == "window-60hz" ? "Output Duplication (whole frame changed after each "
                                          "present), window output, DwmFlush at 60 Hz"
                                        : "Direct3D 9 capture, 32-bit overlay flipping at once");
    std::printf("| measure | value |\n| --- | ---: |\n");
    std::printf("| frames per second, continuous motion | %.1f |\n",
                double(motionFrames) / motionElapsed);
    std::printf("| frames per display period (60 Hz), continuous motion | %.2f |\n",
                double(motionFrames) / (motionElapsed * 60));
    std::printf("| longest time between frames, continuous motion (ms) | %.1f |\n", longestGap);
    std::printf("| pointer moves per second issued | %.1f |\n",
                double(moves.size()) / motionElapsed);
    std::printf("| positions shown / moves issued | %zu / %zu |\n", positions, moves.size());
    std::printf("| move to frame, continuous motion, median (ms) | %.2f |\n",
                Percentile(motion.milliseconds, 0.5));
    std::printf("| move to frame, continuous motion, 99th percentile (ms) | %.2f |\n",
                Percentile(motion.milliseconds, 0.99));
    std::printf("| moves no frame showed, continuous motion | %zu |\n", motion.unseen);
    std::printf("| CPU under motion, Glimra / wineserver (%% of one core) | %.1f / %.1f |\n",
                100 * motionCpu / motionElapsed, 100 * motionServerCpu / motionElapsed);
    std::printf("| single moves: move to frame, median (ms) | %.2f |\n",
                Percentile(single.milliseconds, 0.5));
    std::printf("| single moves: move to frame, 99th percentile (ms) | %.2f |\n",
                Percentile(single.milliseconds, 0.99));
    std::printf("| single moves no frame showed (of %zu) | %zu |\n", singles.size(), single.unseen);
    std::printf("| frames per second, no input | %.1f |\n", double(idleFrames) / idleElapsed);
    std::printf("| CPU with no input, Glimra / wineserver (%% of one core) | %.1f / %.1f |\n",
                100 * idleCpu / idleElapsed, 100 * idleServerCpu / idleElapsed);
    if (counted[0] != nullptr && counted[2] != nullptr) {
        const Counts& a = *counted[0];
        const Counts& b = counted[1] != nullptr ? *counted[1] : a;
        const Counts& c = *counted[2];
        std::printf("| counts at frame | %u / %u / %u |\n", a.frame, b.frame, c.frame);
        std::printf("| handles | %lu / %lu / %lu |\n", a.handles, b.handles, c.handles);
        std::printf("| GDI objects | %lu / %lu / %lu |\n", a.gdi, b.gdi, c.gdi);
        std::printf("| USER objects | %lu / %lu / %lu |\n", a.user, b.user, c.user);
        std::printf("| commit charge | %s / %s / %s |\n", Mebibytes(a.commit).c_str(),
                    Mebibytes(b.commit).c_str(), Mebibytes(c.commit).c_str());
        std::printf("| working set | %s / %s / %s |\n", Mebibytes(a.workingSet).c_str(),
                    Mebibytes(b.workingSet).c_str(), Mebibytes(c.workingSet).c_str());
    }
    std::printf("| frames presented in all | %u |\n", lastFrame);
    std::printf("| exit code after the quit command | %s |\n", exitCode.c_str());
    return 0;
}
