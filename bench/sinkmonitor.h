#pragma once
// Records a sink's monitor with parec and maps every sample to the monotonic clock. A silent
// pacat stream keeps the null sink running, or its monitor would start delivering late.
// Samples leave the sink at its real-time pace, so sample i was made at anchor + i / rate; the
// anchor is the earliest that any chunk's arrival allows (a chunk never arrives before its last
// sample was made), which bounds the error by the least delivery delay seen, well under 1 ms.
// Only chunks that arrived shortly before the time asked about count: samples the monitor lost
// earlier (a server starved of CPU drops some, seen once on PipeWire as a tone 562 ms "before" the
// landing) would otherwise map every later sample too early.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace probe {

class SinkMonitor {
public:
    explicit SinkMonitor(const std::string& sink);
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Whether kMonitorWarmMs of samples arrived within `timeoutMs`.
    bool waitFlowing(double timeoutMs);

    // Time of the first sample louder than the threshold at or after `from`, or nothing.
    std::optional<double> firstLoud(double from);

private:
    void read();

    pid_t m_silence = -1, m_recorder = -1;
    int m_fd = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::vector<std::int16_t> m_samples;
    // For each chunk: its arrival, and the anchor it allows.
    std::vector<std::pair<double, double>> m_chunkAnchors;
};

} // namespace probe
