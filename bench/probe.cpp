// zarvel_probe: measures a windowed program from outside, the way a person sitting at the screen
// would see it: through the X server (its Damage and XTest extensions and XGetImage) and /proc.
// The program under test needs no hooks; what counts as a frame is what reaches the screen.
//
//   zarvel_probe session [options] -- PROGRAM [ARGS...]
//       Starts PROGRAM and prints one line of key=value figures (times in ms, memory in kiB).
//       --expect clear|die|any  what the first frame must show: Zarvel's background alone, the
//                             die's white body and red pip below the toolbar, or anything at all
//                             (default clear)
//       --settle MS           wait after the first frame before measuring the rest (2000)
//       --idle MS             count frames and CPU over this quiet time; 0 skips it (10000)
//       --spin MS             count frames and CPU over this time of continuous drawing (0)
//       --roll                click the die, measure the roll and the landing, then idle again
//       --rolls N             as --roll, then N - 1 more rolls (figures of roll k end in _k)
//       --sink NAME           record NAME's monitor during the roll to time the landing tone
//       --log FILE            the program's stdout and stderr (default: discarded)
//       --trace               every frame of the roll or spin to stderr, for finding a stall
//   zarvel_probe table FILE
//       Reads the session lines collected in FILE (each prefixed with round=, prog= and cache=)
//       and prints medians, spreads and ratios to the floor measured in the same round.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Below Zarvel's toolbar: what the 3D view alone shows. The toolbar repaints for reasons of its
// own (focus moving to the view on a click), which must not count as the die moving.
constexpr int kSceneTop = 48;
// Damage reports one swap of a GL window as one or a few rectangles within well under a
// millisecond; two frames of a 10 ms clock are never that close.
constexpr double kSameFrameMs = 1.5;
constexpr double kWindowTimeoutMs = 20000;
constexpr double kFirstFrameTimeoutMs = 20000;
constexpr double kRollWatchMs = 1700;
constexpr double kRollSecondMs = 1000;
constexpr int kToneThreshold = 300; // of 32767: a tone's first sample or two past its zero crossing
constexpr int kMonitorRate = 44100;
constexpr double kMonitorWarmMs = 400;

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The program under test and the recorder's helpers, ended by die() too, so that a failed
// session leaves nothing running.
pid_t g_program = -1;
std::vector<pid_t> g_helpers;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "zarvel_probe: %s\n", why.c_str());
    if (g_program > 0) {
        kill(g_program, SIGKILL);
        waitpid(g_program, nullptr, 0);
    }
    for (pid_t p : g_helpers)
        kill(p, SIGTERM);
    std::exit(1);
}

// ---- /proc ------------------------------------------------------------------------------------

// CPU time of every live thread of `pid`, in ms, to the nanosecond the scheduler keeps (the
// utime/stime of /proc/PID/stat count only whole 10 ms ticks, too coarse for an idle budget).
double cpuMs(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    double total = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(dir + "/" + e->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (f >> ns)
            total += double(ns) / 1e6;
    }
    closedir(d);
    return total;
}

long statusKb(pid_t pid, const char* key) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(f, line)) {
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
    return -1;
}

// ---- the sink's monitor -----------------------------------------------------------------------

// Records a sink's monitor with parec and maps every sample to the monotonic clock. A silent
// pacat stream keeps the null sink running, or its monitor would start delivering late.
// Samples leave the sink at its real-time pace, so sample i was made at anchor + i / rate; the
// anchor is the earliest that any chunk's arrival allows (a chunk never arrives before its last
// sample was made), which bounds the error by the least delivery delay seen, well under 1 ms.
class Monitor {
public:
    explicit Monitor(const std::string& sink) {
        m_silence = spawnWithPipe({"pacat", "--playback", "-d", sink, "--raw", "--format=s16le",
                                   "--rate=44100", "--channels=1", "--latency-msec=20",
                                   "--client-name=zarvel-bench-silence"},
                                  true, nullptr);
        m_recorder = spawnWithPipe({"parec", "-d", sink + ".monitor", "--raw", "--format=s16le",
                                    "--rate=44100", "--channels=1", "--latency-msec=5",
                                    "--client-name=zarvel-bench-recorder"},
                                   false, &m_fd);
        m_reader = std::thread([this] { read(); });
    }
    ~Monitor() {
        for (pid_t p : {m_recorder, m_silence})
            if (p > 0)
                kill(p, SIGTERM);
        if (m_reader.joinable())
            m_reader.join();
        for (pid_t p : {m_recorder, m_silence})
            if (p > 0)
                waitpid(p, nullptr, 0);
        g_helpers.clear();
        if (m_fd >= 0)
            close(m_fd);
    }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    bool waitFlowing(double timeoutMs) {
        const double end = nowMs() + timeoutMs;
        while (nowMs() < end) {
            {
                std::lock_guard lock(m_mutex);
                if (double(m_samples.size()) > kMonitorWarmMs * kMonitorRate / 1000)
                    return true;
            }
            usleep(10000);
        }
        return false;
    }

    // Time of the first sample louder than the threshold at or after `from`, or nothing.
    std::optional<double> firstLoud(double from) {
        std::lock_guard lock(m_mutex);
        if (!m_anchor)
            return std::nullopt;
        const double perSample = 1000.0 / kMonitorRate;
        const auto first = std::size_t(std::max(0.0, (from - *m_anchor) / perSample));
        for (std::size_t i = first; i < m_samples.size(); ++i)
            if (std::abs(int(m_samples[i])) > kToneThreshold)
                return *m_anchor + double(i) * perSample;
        return std::nullopt;
    }

private:
    static pid_t spawnWithPipe(const std::vector<std::string>& argv, bool stdinZero, int* outFd) {
        int fds[2] = {-1, -1};
        if (outFd && pipe(fds) != 0)
            die("pipe failed");
        const pid_t pid = fork();
        if (pid == 0) {
            if (stdinZero) {
                const int z = open("/dev/zero", O_RDONLY);
                dup2(z, 0);
            }
            if (outFd) {
                dup2(fds[1], 1);
                close(fds[0]);
                close(fds[1]);
            }
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (outFd) {
            close(fds[1]);
            *outFd = fds[0];
        }
        g_helpers.push_back(pid);
        return pid;
    }

    void read() {
        char buffer[4096];
        std::size_t odd = 0; // a byte of a sample split across reads
        char carry = 0;
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer + 1, sizeof buffer - 1);
            if (n <= 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            const double t = nowMs();
            char* start = buffer + 1;
            std::size_t len = std::size_t(n);
            if (odd) {
                buffer[0] = carry;
                start = buffer;
                ++len;
            }
            odd = len % 2;
            if (odd)
                carry = start[len - 1];
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 0; i + 1 < len; i += 2) {
                const auto lo = std::uint8_t(start[i]);
                const auto hi = std::uint8_t(start[i + 1]);
                m_samples.push_back(std::int16_t(std::uint16_t(lo | (hi << 8))));
            }
            const double anchor = t - double(m_samples.size()) * 1000.0 / kMonitorRate;
            if (!m_anchor || anchor < *m_anchor)
                m_anchor = anchor;
        }
    }

    pid_t m_silence = -1, m_recorder = -1;
    int m_fd = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::vector<std::int16_t> m_samples;
    std::optional<double> m_anchor;
};

// ---- the window on the X server ---------------------------------------------------------------

struct Frame {
    double T;           // when the X server told us of it
    std::uint64_t hash; // of the picture below the toolbar, as grabbed right after
};

class Screen {
public:
    Screen() {
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy)
            die("cannot open the display (DISPLAY is not set or not reachable)");
        int error = 0;
        if (!XDamageQueryExtension(m_dpy, &m_damageEvent, &error))
            die("the X server has no Damage extension");
        int testEvent = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_dpy, &testEvent, &error, &major, &minor))
            die("the X server has no XTest extension");
        XSelectInput(m_dpy, DefaultRootWindow(m_dpy), SubstructureNotifyMask);
        XSync(m_dpy, False);
    }
    // The damage object goes with the window, which is gone by now.
    ~Screen() { XCloseDisplay(m_dpy); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Waits for a top-level window of process `pid` to be mapped.
    void waitForWindow(pid_t pid, double timeoutMs) {
        const Atom netWmPid = XInternAtom(m_dpy, "_NET_WM_PID", False);
        const double end = nowMs() + timeoutMs;
        while (!m_window) {
            if (!waitForEvent(end - nowMs()))
                die("no window of the program was mapped in time");
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type != MapNotify)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_dpy, e.xmap.window, netWmPid, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &count, &after, &data) == Success &&
                data) {
                if (count == 1 && format == 32 && pid_t(*reinterpret_cast<long*>(data)) == pid)
                    m_window = e.xmap.window;
                XFree(data);
            }
        }
        XWindowAttributes a;
        XGetWindowAttributes(m_dpy, m_window, &a);
        m_width = a.width;
        m_height = a.height;
        Window child = 0;
        XTranslateCoordinates(m_dpy, m_window, DefaultRootWindow(m_dpy), 0, 0, &m_rootX, &m_rootY,
                              &child);
        m_damage = XDamageCreate(m_dpy, m_window, XDamageReportNonEmpty);
        XSync(m_dpy, False);
    }

    // Waits for the first picture that satisfies `shows`; returns when it reached the screen.
    double waitForPicture(const std::function<bool(const XImage&)>& shows, double timeoutMs) {
        // A frame may have landed before the damage object existed: look once without an event.
        if (grabAnd(shows))
            return nowMs();
        const double end = nowMs() + timeoutMs;
        for (;;) {
            const std::optional<double> t = nextDamage(end);
            if (!t)
                die("the expected first frame never appeared");
            if (grabAnd(shows))
                return *t;
        }
    }

    // Every frame until `until`. `at` runs once, at `atTime`, if given (a CPU sample, a click).
    std::vector<Frame> watch(double until, bool hash, double atTime = 0,
                              const std::function<void()>& at = {}) {
        std::vector<Frame> frames;
        bool atDone = !at;
        for (;;) {
            const double limit = atDone ? until : std::min(until, atTime);
            const std::optional<double> t = nextDamage(limit);
            if (!t) {
                if (!atDone && nowMs() >= atTime) {
                    at();
                    atDone = true;
                    continue;
                }
                break;
            }
            const std::uint64_t h = hash ? hash() : 0;
            if (!frames.empty() && *t - frames.back().T < kSameFrameMs)
                frames.back().hash = h;
            else
                frames.push_back({*t, h});
        }
        return frames;
    }

    std::uint64_t hash() {
        std::uint64_t h = 1469598103934665603ull;
        grabAnd([&h](const XImage& img) {
            for (int y = kSceneTop; y < img.height; ++y) {
                const auto* row = reinterpret_cast<const std::uint8_t*>(img.data) +
                                  std::size_t(y) * std::size_t(img.bytes_per_line);
                for (int i = 0; i < img.width * 4; ++i)
                    h = (h ^ row[i]) * 1099511628211ull;
            }
            return true;
        });
        return h;
    }

    // A left click where the pointer is: press and release in one request batch.
    void click() {
        XTestFakeButtonEvent(m_dpy, 1, True, 0);
        XTestFakeButtonEvent(m_dpy, 1, False, 0);
        XFlush(m_dpy);
    }
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(m_dpy, -1, m_rootX + x, m_rootY + y, 0);
        XSync(m_dpy, False);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    bool save(const std::string& path) {
        return grabAnd([&path](const XImage& img) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f)
                return false;
            std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    const unsigned long p = XGetPixel(const_cast<XImage*>(&img), x, y);
                    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                                  static_cast<unsigned char>(p >> 8),
                                                  static_cast<unsigned char>(p)};
                    std::fwrite(rgb, 1, 3, f);
                }
            std::fclose(f);
            return true;
        });
    }

private:
    bool waitForEvent(double timeoutMs) {
        if (XPending(m_dpy))
            return true;
        pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
        const int ms = int(std::max(0.0, std::ceil(timeoutMs)));
        return poll(&p, 1, ms) > 0 && XPending(m_dpy);
    }

    // The time of the next damage report on the window, or nothing when `until` passes first.
    std::optional<double> nextDamage(double until) {
        for (;;) {
            const double left = until - nowMs();
            if (left <= 0 && !XPending(m_dpy))
                return std::nullopt;
            if (!waitForEvent(left))
                continue;
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == m_damageEvent + XDamageNotify) {
                const double t = nowMs();
                XDamageSubtract(m_dpy, m_damage, None, None);
                return t;
            }
        }
    }

    bool grabAnd(const std::function<bool(const XImage&)>& use) {
        XImage* img = XGetImage(m_dpy, m_window, 0, 0, unsigned(m_width), unsigned(m_height),
                                allPlanes, ZPixmap);
        if (!img)
            return false;
        if (img->bits_per_pixel != 32)
            die("the probe reads 32-bit pixels; start Xvfb with a 24-bit screen");
        const bool ok = use(*img);
        XDestroyImage(img);
        return ok;
    }

    Display* m_dpy = nullptr;
    int m_damageEvent = 0;
    Window m_window = 0;
    Damage m_damage = 0;
    int m_width = 0, m_height = 0, m_rootX = 0, m_rootY = 0;
};

struct Rgb {
    int R, G, B;
};

Rgb pixel(const XImage& img, int x, int y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(img.data) +
                    std::size_t(y) * std::size_t(img.bytes_per_line) + std::size_t(x) * 4;
    return {p[2], p[1], p[0]};
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
           std::abs(a.B - b.B) <= tolerance;
}

constexpr Rgb kPaleTurquoise{0xAF, 0xEE, 0xEE};

// The floor's first frame: the background in three corners (the spinning floor's mesh is in the
// middle).
bool showsBackground(const XImage& img) {
    const int r = img.width - 8, b = img.height - 8;
    return near(pixel(img, 8, 8), kPaleTurquoise, 4) && near(pixel(img, r, b), kPaleTurquoise, 4) &&
           near(pixel(img, 8, b), kPaleTurquoise, 4);
}

// The die at rest: its white body (warm under the cornsilk light), the red pip of face 1 and the
// background, all below the toolbar.
bool showsDie(const XImage& img) {
    int white = 0, red = 0;
    for (int y = kSceneTop; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            const Rgb c = pixel(img, x, y);
            if (c.R > 220 && c.G > 210 && c.B > 170)
                ++white;
            else if (c.R > 150 && c.G < 90 && c.B < 90)
                ++red;
        }
    return white > 1000 && red > 20 && near(pixel(img, 8, img.height - 8), kPaleTurquoise, 4);
}

// ---- one session ------------------------------------------------------------------------------

struct Options {
    std::function<bool(const XImage&)> expect = showsBackground;
    double settleMs = 2000;
    double idleMs = 10000;
    double spinMs = 0;
    int rolls = 0;
    std::string sink;
    std::string log = "/dev/null";
    std::string shot;
    bool trace = false;
    std::vector<std::string> program;
};

class Out {
public:
    void add(const std::string& key, double value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", value);
        m_line += (m_line.empty() ? "" : " ") + key + "=" + buf;
    }
    void flush() {
        std::printf("%s\n", m_line.c_str());
        std::fflush(stdout);
    }

private:
    std::string m_line;
};

void sleepUntil(double t) {
    const double left = t - nowMs();
    if (left > 0)
        usleep(useconds_t(left * 1000));
}

// Frames, distinct pictures and the largest gap between consecutive frames.
void addFrameFigures(Out& out, const std::string& prefix, const std::vector<Frame>& frames) {
    int distinct = 0;
    double gap = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 0 || frames[i].hash != frames[i - 1].hash)
            ++distinct;
        if (i > 0)
            gap = std::max(gap, frames[i].T - frames[i - 1].T);
    }
    out.add(prefix + "_frames", double(frames.size()));
    out.add(prefix + "_distinct", distinct);
    out.add(prefix + "_max_gap_ms", gap);
}

void trace(const char* what, const std::vector<Frame>& frames, double from) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        std::fprintf(stderr, "%s frame %zu at %.2f ms, %.2f ms after the one before\n", what, i,
                     frames[i].T - from, i ? frames[i].T - frames[i - 1].T : 0.0);
}

void measureIdle(Screen& screen, pid_t pid, double ms, Out& out, const std::string& prefix) {
    const double cpu0 = cpuMs(pid);
    const std::vector<Frame> frames = screen.watch(nowMs() + ms, false);
    out.add(prefix + "_frames", double(frames.size()));
    out.add(prefix + "_cpu_ms", cpuMs(pid) - cpu0);
}

// One click on the die and what follows, up to the landing tone; returns when the die landed.
double measureRoll(Screen& screen, pid_t pid, Monitor* monitor, const Options& o, Out& out,
                   const std::string& n) {
    // The middle of the view is the middle of the die; resting there first keeps the motion
    // event out of the measured time.
    screen.moveTo(screen.width() / 2, screen.height() / 2);
    usleep(100000);
    screen.watch(nowMs() + 50, false);
    const std::uint64_t resting = screen.hash();
    const double cpu0 = cpuMs(pid);
    const double press = nowMs();
    screen.click();
    double cpu1 = 0;
    const std::vector<Frame> frames = screen.watch(press + kRollWatchMs, true,
                                                    press + kRollSecondMs,
                                                    [&] { cpu1 = cpuMs(pid); });
    const auto moved = std::find_if(frames.begin(), frames.end(),
                                    [resting](const Frame& f) { return f.hash != resting; });
    if (moved == frames.end())
        die("the click did not move the die");
    const std::vector<Frame> roll(moved, frames.end());
    out.add("press_to_move" + n + "_ms", moved->T - press);
    addFrameFigures(out, "roll" + n, roll);
    if (o.trace)
        trace("roll", frames, press);
    out.add("roll" + n + "_cpu_ms", cpu1 - cpu0);
    out.add("roll" + n + "_ms", roll.back().T - press);
    if (monitor) {
        // The tone may start up to its whole length after the landing frame; wait for it.
        sleepUntil(roll.back().T + 600);
        const std::optional<double> onset = monitor->firstLoud(press + kRollSecondMs / 2);
        out.add("land_to_tone" + n + "_ms", onset ? *onset - roll.back().T : -1);
    }
    return roll.back().T;
}

int session(const Options& o) {
    std::optional<Monitor> monitor;
    Screen screen;
    const int logFd = open(o.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (logFd < 0)
        die("cannot write " + o.log);

    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(logFd, 1);
        dup2(logFd, 2);
        std::vector<char*> args;
        for (const std::string& a : o.program)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    g_program = pid;
    close(logFd);
    Out out;
    screen.waitForWindow(pid, kWindowTimeoutMs);
    const double first =
        screen.waitForPicture(o.expect, kFirstFrameTimeoutMs);
    out.add("startup_ms", first - t0);
    // Less sensitive to what else the machine runs than the time: every thread's CPU so far.
    out.add("startup_cpu_ms", cpuMs(pid));
    out.add("startup_hwm_kb", double(statusKb(pid, "VmHWM")));
    if (!o.shot.empty())
        screen.save(o.shot);

    // Frames still arriving (a second expose, continuous drawing) are not idle frames.
    screen.watch(first + o.settleMs, false);
    out.add("hwm_kb", double(statusKb(pid, "VmHWM")));
    out.add("rss_kb", double(statusKb(pid, "VmRSS")));
    if (o.idleMs > 0)
        measureIdle(screen, pid, o.idleMs, out, "idle");

    if (o.spinMs > 0) {
        const double start = nowMs();
        const double cpu0 = cpuMs(pid);
        double cpu1 = 0;
        const std::vector<Frame> frames =
            screen.watch(start + o.spinMs, true, start + o.spinMs, [&] { cpu1 = cpuMs(pid); });
        addFrameFigures(out, "spin", frames);
        if (o.trace)
            trace("spin", frames, start);
        out.add("spin_cpu_ms", (cpu1 > 0 ? cpu1 : cpuMs(pid)) - cpu0);
        out.add("spin_hwm_kb", double(statusKb(pid, "VmHWM")));
    }

    if (o.rolls > 0) {
        if (!o.sink.empty()) {
            monitor.emplace(o.sink);
            if (!monitor->waitFlowing(5000))
                die("the monitor of " + o.sink + " delivers nothing");
        }
        for (int i = 1; i <= o.rolls; ++i) {
            const std::string n = i == 1 ? "" : "_" + std::to_string(i);
            const double landed = measureRoll(screen, pid, monitor ? &*monitor : nullptr, o, out, n);
            screen.watch(landed + o.settleMs, false);
            if (i == 1) {
                out.add("roll_hwm_kb", double(statusKb(pid, "VmHWM")));
                out.add("roll_rss_kb", double(statusKb(pid, "VmRSS")));
                if (o.idleMs > 0)
                    measureIdle(screen, pid, o.idleMs, out, "idle2");
            }
        }
        monitor.reset();
    }

    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    g_program = -1;
    out.flush();
    return 0;
}

// ---- the table --------------------------------------------------------------------------------

using Record = std::map<std::string, std::string>;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string figure(const std::vector<double>& v, double scale, int decimals) {
    if (v.empty())
        return "-";
    char buf[96];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::snprintf(buf, sizeof buf, "%.*f [%.*f-%.*f]", decimals, median(v) / scale, decimals,
                  *lo / scale, decimals, *hi / scale);
    return buf;
}

int table(const std::string& path) {
    std::ifstream f(path);
    if (!f)
        die("cannot read " + path);
    std::vector<Record> records;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream words(line);
        Record r;
        std::string w;
        while (words >> w) {
            const std::size_t eq = w.find('=');
            if (eq != std::string::npos)
                r[w.substr(0, eq)] = w.substr(eq + 1);
        }
        if (r.count("prog"))
            records.push_back(r);
    }
    // Each figure of a program in a cache state, by round.
    const auto values = [&records](const std::string& prog, const std::string& cache,
                                   const std::string& key) {
        std::map<int, double> byRound;
        for (const Record& r : records)
            if (r.at("prog") == prog && r.count("cache") && r.at("cache") == cache && r.count(key))
                byRound[std::atoi(r.at("round").c_str())] = std::atof(r.at(key).c_str());
        return byRound;
    };
    const auto list = [](const std::map<int, double>& m) {
        std::vector<double> v;
        for (const auto& [round, x] : m)
            v.push_back(x);
        return v;
    };
    enum class Compare { Ratio, Difference, Alone };
    struct Row {
        const char* what;
        const char* floorProg;
        const char* floorKey;
        const char* key;
        const char* cache;
        double scale;
        int decimals;
        Compare compare;
        const char* target;
    };
    const Row rows[] = {
        {"start-up to first frame, warm cache (ms)", "clear", "startup_ms", "startup_ms", "warm", 1,
         0, Compare::Ratio, "<= 1.10x"},
        {"start-up to first frame, cold cache (ms)", "clear", "startup_ms", "startup_ms", "cold", 1,
         0, Compare::Ratio, "<= 1.10x"},
        {"CPU used up to the first frame, warm cache (ms)", "clear", "startup_cpu_ms",
         "startup_cpu_ms", "warm", 1, 0, Compare::Ratio, ""},
        {"peak RSS at the first frame (MB)", "clear", "startup_hwm_kb", "startup_hwm_kb", "warm",
         1024, 1, Compare::Difference, ""},
        {"peak RSS, settled (MB)", "clear", "hwm_kb", "hwm_kb", "warm", 1024, 1,
         Compare::Difference, "<= +10 MB"},
        {"RSS, settled (MB)", "clear", "rss_kb", "rss_kb", "warm", 1024, 1, Compare::Difference,
         ""},
        {"peak RSS after a roll (MB) vs spin", "spin", "spin_hwm_kb", "roll_hwm_kb", "warm", 1024,
         1, Compare::Difference, "<= +10 MB"},
        {"idle 10 s after start: frames", "clear", "idle_frames", "idle_frames", "warm", 1, 0,
         Compare::Alone, "0"},
        {"idle 10 s after start: CPU (ms)", "clear", "idle_cpu_ms", "idle_cpu_ms", "warm", 1, 1,
         Compare::Alone, "< 10"},
        {"idle 10 s after a roll: frames", "clear", "idle_frames", "idle2_frames", "warm", 1, 0,
         Compare::Alone, "0"},
        {"idle 10 s after a roll: CPU (ms)", "clear", "idle_cpu_ms", "idle2_cpu_ms", "warm", 1, 1,
         Compare::Alone, "< 10"},
        {"1 s of motion: frames on screen", "spin", "spin_frames", "roll_frames", "warm", 1, 0,
         Compare::Ratio, ""},
        {"1 s of motion: distinct frames", "spin", "spin_distinct", "roll_distinct", "warm", 1, 0,
         Compare::Ratio, ">= 60"},
        {"1 s of motion: largest gap (ms)", "spin", "spin_max_gap_ms", "roll_max_gap_ms", "warm", 1,
         1, Compare::Ratio, "<= 25"},
        {"1 s of motion: CPU (ms)", "spin", "spin_cpu_ms", "roll_cpu_ms", "warm", 1, 0,
         Compare::Ratio, "<= 1.00x"},
        {"press to the first moved frame (ms)", "", "", "press_to_move_ms", "warm", 1, 1,
         Compare::Alone, "< 20"},
        {"press to the first moved frame, 2nd roll (ms)", "", "", "press_to_move_2_ms", "warm", 1,
         1, Compare::Alone, "< 20"},
        {"landing frame to tone onset (ms)", "", "", "land_to_tone_ms", "warm", 1, 1,
         Compare::Alone, "< 30"},
        {"landing frame to tone onset, 2nd roll (ms)", "", "", "land_to_tone_2_ms", "warm", 1, 1,
         Compare::Alone, "< 30"},
    };
    std::printf("| figure | floor | Zarvel | Zarvel vs floor | target |\n");
    std::printf("| --- | --- | --- | --- | --- |\n");
    for (const Row& row : rows) {
        const auto z = values("zarvel", row.cache, row.key);
        if (z.empty())
            continue;
        std::map<int, double> fl;
        if (*row.floorProg)
            fl = values(row.floorProg, row.cache, row.floorKey);
        std::vector<double> paired;
        for (const auto& [round, x] : z) {
            const auto it = fl.find(round);
            if (it == fl.end())
                continue;
            if (row.compare == Compare::Ratio && it->second != 0)
                paired.push_back(x / it->second);
            else if (row.compare == Compare::Difference)
                paired.push_back((x - it->second) / row.scale);
        }
        std::string compared = "-";
        if (!paired.empty() && row.compare != Compare::Alone) {
            const auto [lo, hi] = std::minmax_element(paired.begin(), paired.end());
            char buf[96];
            if (row.compare == Compare::Ratio)
                std::snprintf(buf, sizeof buf, "%.2fx [%.2f-%.2f]", median(paired), *lo, *hi);
            else
                std::snprintf(buf, sizeof buf, "%+.1f MB [%+.1f-%+.1f]", median(paired), *lo,
                              *hi);
            compared = buf;
        }
        std::printf("| %s | %s | %s | %s | %s |\n", row.what,
                    fl.empty() ? "-" : figure(list(fl), row.scale, row.decimals).c_str(),
                    figure(list(z), row.scale, row.decimals).c_str(), compared.c_str(),
                    row.target);
    }
    std::printf("\nmedian [min-max] of %zu rounds; ratios and differences are taken within each "
                "round, floor and Zarvel run one after the other\n",
                values("zarvel", "warm", "startup_ms").size());
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: zarvel_probe session [options] -- PROGRAM [ARGS...]\n"
                         "       zarvel_probe table FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "table")
        return argc == 3 ? table(argv[2]) : usage();
    if (command != "session")
        return usage();
    Options o;
    int i = 2;
    const auto value = [&](const char* name) {
        if (i + 1 >= argc)
            die(std::string("missing value after ") + name);
        return std::string(argv[++i]);
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            for (++i; i < argc; ++i)
                o.program.emplace_back(argv[i]);
            break;
        }
        if (a == "--expect") {
            const std::string v = value("--expect");
            if (v == "die")
                o.expect = showsDie;
            else if (v == "any")
                o.expect = [](const XImage&) { return true; };
            else if (v != "clear")
                die("--expect takes clear, die or any, not " + v);
        } else if (a == "--settle")
            o.settleMs = std::atof(value("--settle").c_str());
        else if (a == "--idle")
            o.idleMs = std::atof(value("--idle").c_str());
        else if (a == "--spin")
            o.spinMs = std::atof(value("--spin").c_str());
        else if (a == "--roll")
            o.rolls = std::max(o.rolls, 1);
        else if (a == "--rolls")
            o.rolls = std::atoi(value("--rolls").c_str());
        else if (a == "--sink")
            o.sink = value("--sink");
        else if (a == "--log")
            o.log = value("--log");
        else if (a == "--trace")
            o.trace = true;
        else if (a == "--shot")
            o.shot = value("--shot");
        else
            die("unknown option " + a);
    }
    if (o.program.empty())
        return usage();
    signal(SIGPIPE, SIG_IGN);
    return session(o);
}
