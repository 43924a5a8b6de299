// clang-format off
// Qt's headers before the X client library's (session.h has them), whose macros break Qt's.
#include "tests/support/monitorrecorder.h"
// clang-format on

#include "bench/session.h"

#include "bench/children.h"
#include "bench/monotonic.h"
#include "bench/procstats.h"
#include "bench/xscreen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace probe {

namespace {

constexpr double kWindowTimeoutMs = 20000;
constexpr double kFirstFrameTimeoutMs = 20000;
// Enough recorded to know the monitor is past its start-up, where it may deliver in bursts.
constexpr std::chrono::milliseconds kMonitorWarm{400};
constexpr int kToneThreshold = 300; // of 32767: a tone's first sample or two past its zero crossing
// How far back from the time asked about the chunks that place the recording on the clock
// arrived: a roll's span.
constexpr double kAnchorWindowMs = 2000;
// Longer than any roll, so that the landing frame is among those watched.
constexpr double kRollWatchMs = 1700;
// The roll's CPU is counted over this much from the press.
constexpr double kRollSecondMs = 1000;
// Long enough for the view to have handled the motion event before the press.
constexpr useconds_t kPointerRestUs = 100000;
// Drains whatever the motion repainted, so that the resting picture is the one the press moves.
constexpr double kRestWatchMs = 50;
// The tone may start up to its whole length after the landing frame; wait for it.
constexpr double kToneWaitMs = 600;

// The session's one line of figures.
class FigureLine {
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

// Frames, distinct pictures and the largest gap between consecutive frames.
void addFrameFigures(FigureLine& out, const std::string& prefix, const std::vector<Frame>& frames) {
    int distinct = 0;
    double gap = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 0 || frames[i].hash != frames[i - 1].hash)
            ++distinct;
        if (i > 0)
            gap = std::max(gap, frames[i].atMs - frames[i - 1].atMs);
    }
    out.add(prefix + "_frames", double(frames.size()));
    out.add(prefix + "_distinct", distinct);
    out.add(prefix + "_max_gap_ms", gap);
}

void trace(const char* what, const std::vector<Frame>& frames, double from) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        std::fprintf(stderr, "%s frame %zu at %.2f ms, %.2f ms after the one before\n", what, i,
                     frames[i].atMs - from, i ? frames[i].atMs - frames[i - 1].atMs : 0.0);
}

void measureIdle(Screen& screen, pid_t pid, double ms, FigureLine& out, const std::string& prefix) {
    const double cpu0 = cpuMs(pid);
    const std::vector<Frame> frames = screen.watch(nowMs() + ms, false);
    out.add(prefix + "_frames", double(frames.size()));
    out.add(prefix + "_cpu_ms", cpuMs(pid) - cpu0);
}

// When the first sample louder than kToneThreshold at or after `from` was made, or nothing.
std::optional<double> firstLoud(const MonitorRecorder& monitor, double from) {
    using Ms = std::chrono::duration<double, std::milli>;
    const auto since = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            Ms(from - kAnchorWindowMs)));
    const auto zero = monitor.clockOfFrameZero(since);
    if (!zero)
        return std::nullopt;
    const double zeroMs = Ms(zero->time_since_epoch()).count();
    const double perSample = 1000.0 / MonitorRecorder::kRate;
    const QList<qint16> samples = monitor.samples();
    for (auto i = qsizetype(std::max(0.0, (from - zeroMs) / perSample)); i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > kToneThreshold)
            return zeroMs + double(i) * perSample;
    return std::nullopt;
}

// One click on the die and what follows, up to the landing tone; returns when the die landed.
double measureRoll(Screen& screen, pid_t pid, const MonitorRecorder* monitor,
                   const SessionOptions& o, FigureLine& out, const std::string& n) {
    // The middle of the view is the middle of the die; resting there first keeps the motion
    // event out of the measured time.
    screen.moveTo(screen.width() / 2, screen.height() / 2);
    usleep(kPointerRestUs);
    screen.watch(nowMs() + kRestWatchMs, false);
    const std::uint64_t resting = screen.hash();
    const double cpu0 = cpuMs(pid);
    const double press = nowMs();
    screen.click();
    double cpu1 = 0;
    const std::vector<Frame> frames =
        screen.watch(press + kRollWatchMs, true, press + kRollSecondMs, [&] { cpu1 = cpuMs(pid); });
    const auto moved = std::find_if(frames.begin(), frames.end(),
                                    [resting](const Frame& f) { return f.hash != resting; });
    if (moved == frames.end())
        die("the click did not move the die");
    const std::vector<Frame> roll(moved, frames.end());
    out.add("press_to_move" + n + "_ms", moved->atMs - press);
    addFrameFigures(out, "roll" + n, roll);
    if (o.trace)
        trace("roll", frames, press);
    out.add("roll" + n + "_cpu_ms", cpu1 - cpu0);
    out.add("roll" + n + "_ms", roll.back().atMs - press);
    if (monitor) {
        sleepUntil(roll.back().atMs + kToneWaitMs);
        const std::optional<double> onset = firstLoud(*monitor, press + kRollSecondMs / 2);
        out.add("land_to_tone" + n + "_ms", onset ? *onset - roll.back().atMs : -1);
    }
    return roll.back().atMs;
}

} // namespace

int runSession(const SessionOptions& o) {
    std::optional<MonitorRecorder> monitor;
    Screen screen;
    const int logFd = open(o.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (logFd < 0)
        die("cannot write " + o.log);

    const double t0 = nowMs();
    const pid_t pid = startProgram(o.program, logFd);
    close(logFd);
    FigureLine out;
    screen.waitForWindow(pid, kWindowTimeoutMs);
    const double first = screen.waitForPicture(o.expect, kFirstFrameTimeoutMs);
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
    // The recorder starts here, not at the first roll: its own start (two clients, and the sound
    // server taking them on) would share the cores with the first roll and cost it frames. During
    // the idle phase it weighs on nothing measured.
    if (o.rolls > 0 && !o.sink.empty()) {
        monitor.emplace(QString::fromStdString(o.sink));
        QString why;
        if (!monitor->start(&why, kMonitorWarm))
            die("the monitor of " + o.sink + " delivers nothing: " + why.toStdString());
    }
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
        for (int i = 1; i <= o.rolls; ++i) {
            const std::string n =
                i == 1 ? std::string() : std::string("_").append(std::to_string(i));
            const double landed =
                measureRoll(screen, pid, monitor ? &*monitor : nullptr, o, out, n);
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

    endProgram(pid);
    out.flush();
    return 0;
}

} // namespace probe
