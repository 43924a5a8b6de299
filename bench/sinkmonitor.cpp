#include "bench/sinkmonitor.h"

#include "bench/children.h"
#include "bench/monotonic.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace probe {

namespace {

constexpr int kToneThreshold = 300; // of 32767: a tone's first sample or two past its zero crossing
constexpr int kMonitorRateHz = 44100;
// Enough recorded to know the monitor is past its start-up, where it may deliver in bursts.
constexpr double kMonitorWarmMs = 400;
constexpr useconds_t kFlowingPollUs = 10000;
// How far back from the time asked about the chunks that fix the anchor arrived: a roll's span.
constexpr double kAnchorWindowMs = 2000;

} // namespace

SinkMonitor::SinkMonitor(const std::string& sink) {
    const std::string rate = "--rate=" + std::to_string(kMonitorRateHz);
    m_silence =
        startHelper({"pacat", "--playback", "-d", sink, "--raw", "--format=s16le", rate,
                     "--channels=1", "--latency-msec=20", "--client-name=zarvel-bench-silence"},
                    true, nullptr);
    m_recorder =
        startHelper({"parec", "-d", sink + ".monitor", "--raw", "--format=s16le", rate,
                     "--channels=1", "--latency-msec=5", "--client-name=zarvel-bench-recorder"},
                    false, &m_fd);
    m_reader = std::thread([this] { read(); });
}

SinkMonitor::~SinkMonitor() {
    for (pid_t p : {m_recorder, m_silence})
        if (p > 0)
            kill(p, SIGTERM);
    if (m_reader.joinable())
        m_reader.join();
    for (pid_t p : {m_recorder, m_silence})
        if (p > 0)
            waitpid(p, nullptr, 0);
    forgetHelpers();
    if (m_fd >= 0)
        close(m_fd);
}

bool SinkMonitor::waitFlowing(double timeoutMs) {
    const double end = nowMs() + timeoutMs;
    while (nowMs() < end) {
        {
            std::lock_guard lock(m_mutex);
            if (double(m_samples.size()) > kMonitorWarmMs * kMonitorRateHz / 1000)
                return true;
        }
        usleep(kFlowingPollUs);
    }
    return false;
}

std::optional<double> SinkMonitor::firstLoud(double from) {
    std::lock_guard lock(m_mutex);
    std::optional<double> anchor;
    for (const auto& [arrival, allowed] : m_chunkAnchors)
        if (arrival >= from - kAnchorWindowMs && (!anchor || allowed < *anchor))
            anchor = allowed;
    if (!anchor)
        return std::nullopt;
    const double perSample = 1000.0 / kMonitorRateHz;
    const auto first = std::size_t(std::max(0.0, (from - *anchor) / perSample));
    for (std::size_t i = first; i < m_samples.size(); ++i)
        if (std::abs(int(m_samples[i])) > kToneThreshold)
            return *anchor + double(i) * perSample;
    return std::nullopt;
}

void SinkMonitor::read() {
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
        m_chunkAnchors.emplace_back(t, t - double(m_samples.size()) * 1000.0 / kMonitorRateHz);
    }
}

} // namespace probe
