#include "tests/support/monitorrecorder.h"

#include "sound/tone.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <time.h>
#include <vector>

using namespace std::chrono_literals;

// One thread per core the process may run on, pinned there, waking every kPeriod and noting each
// wake-up that came kStallThreshold or more late: the core ran nothing of this process meanwhile.
// Real-time priority where the system grants it, so that only a stall, not a busy core's queue,
// keeps the watcher waiting; without it a busy core's queue counts too, which only errs towards
// excusing.
class MachineStallWatch {
public:
    struct Stall {
        std::chrono::steady_clock::time_point from, to;
    };
    static constexpr std::chrono::milliseconds kPeriod{2};

    MachineStallWatch() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                m_threads.emplace_back([this, cpu] { watch(cpu); });
        }
    }
    ~MachineStallWatch() {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    MachineStallWatch(const MachineStallWatch&) = delete;
    MachineStallWatch& operator=(const MachineStallWatch&) = delete;

    std::vector<Stall> stalls() {
        std::lock_guard lock(m_mutex);
        return m_stalls;
    }

private:
    void watch(int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        const sched_param lowestRealTime{sched_get_priority_min(SCHED_FIFO)};
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &lowestRealTime);
        auto due = std::chrono::steady_clock::now();
        while (!m_stop) {
            due += kPeriod;
            const auto sinceEpoch = due.time_since_epoch();
            const timespec at{time_t(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count()),
                              long((sinceEpoch % 1s) / 1ns)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            const auto now = std::chrono::steady_clock::now();
            if (now - due >= MonitorRecorder::kStallThreshold) {
                std::lock_guard lock(m_mutex);
                m_stalls.push_back({due, now});
            }
            if (now - due >= kPeriod)
                due = now; // catch up at once, not with a burst of wake-ups
        }
    }

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Stall> m_stalls;
    std::vector<std::thread> m_threads;
};

namespace {

// What a stall can cost the recording beyond its own length: before it, the recording's lag behind
// the clock (parec's latency); after it, the time a starved stream takes to be fed and reach the
// sink again, one server cycle (21 ms at PipeWire's default quantum) and the recorder's lag.
constexpr std::chrono::milliseconds kStallLeadIn{30};
constexpr std::chrono::milliseconds kStallAftermath{60};

QStringList streamArgs() {
    return {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=%1").arg(MonitorRecorder::kRate),
            QStringLiteral("--channels=1")};
}

// What pactl prints for `args` on the server PULSE_SERVER names; nothing if it fails.
std::optional<QByteArray> pactl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

bool servedByPulseAudio() {
    return pactl({QStringLiteral("info")}).value_or(QByteArray()).contains("Server Name: pulseaudio");
}

// The latencies the recorder's own streams ask for, which differ by server because the two fail a
// recording in opposite ways.
// - PulseAudio renders a sink ahead by the shortest latency its streams ask, and when a new stream
//   joins it rewinds and mixes that lead again; its monitor has already delivered the first mix.
//   A short feeder keeps the lead short: with the program's 80 ms instead of 20 ms, tones were
//   recorded starting mid-wave and with jumps of 20000 and more, and no underrun in the player.
// - PipeWire runs the whole graph in cycles of the shortest latency any stream asks, and a cycle
//   the machine holds up past its end is a hole in every stream on the sink. So the recorder asks
//   no shorter cycle than the program's stream does on its own, as on a desktop where only the
//   program plays: pipewire-pulse turns a playback stream of the program's 80 ms and a record
//   stream of 20 ms into the program's node latency (882/44100, read with pw-dump), where a 20 ms
//   feeder and a 10 ms parec asked 236 and 441. A plain pacat tone recorded for 180 s, in four
//   sessions side by side: 12 jumps with 20 ms and 10 ms, none with these.
struct StreamLatencies {
    std::chrono::milliseconds feeder, recorder;
};
StreamLatencies streamLatencies(bool pulseAudio) {
    if (pulseAudio)
        return {20ms, 10ms};
    return {tone::kSinkLatency, tone::kSinkLatency / 4};
}

// PulseAudio's null sink, left idle, renders two seconds ahead in one block, and takes up a new
// stream's short latency only after that block: the monitor's first samples would come two
// seconds after the feeder started (2.1 s, against 0.27 s after this). Resumed with the feeder
// already playing, the sink starts at the feeder's latency. Only while nothing else plays on the
// server, so that no stream of the program under test is disturbed; PipeWire's null sink follows its
// clients' latency from the start.
void restartIdleNullSink(const QString& sink, int streamsBefore) {
    if (streamsBefore != 0)
        return;
    const QDeadlineTimer deadline(2000);
    while (MonitorRecorder::playingStreams() == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    if (MonitorRecorder::playingStreams() != 1)
        return;
    pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("1")});
    pactl({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")});
}

void end(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

MonitorRecorder::MonitorRecorder(QString sink) : m_sink(std::move(sink)) {}

MonitorRecorder::~MonitorRecorder() {
    end(m_recorder);
    end(m_silence);
}

int MonitorRecorder::playingStreams() {
    const auto list = pactl({QStringLiteral("list"), QStringLiteral("short"),
                             QStringLiteral("sink-inputs")});
    return list ? int(list->count('\n')) : -1;
}

QString MonitorRecorder::defaultSink() {
    const auto sink = pactl({QStringLiteral("get-default-sink")});
    return sink ? QString::fromUtf8(*sink).trimmed() : QString();
}

bool MonitorRecorder::start(QString* why) {
    const int streamsBefore = playingStreams();
    const bool pulseAudio = servedByPulseAudio();
    const StreamLatencies latency = streamLatencies(pulseAudio);
    m_silence.setStandardInputFile(QStringLiteral("/dev/zero"));
    m_silence.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_silence.start(QStringLiteral("pacat"),
                    QStringList{QStringLiteral("--playback"), QStringLiteral("-d"), m_sink,
                                QStringLiteral("--latency-msec=%1").arg(latency.feeder.count()),
                                QStringLiteral("--client-name=zarvel-test-silence")} +
                        streamArgs());
    if (!m_silence.waitForStarted(5000)) {
        *why = QStringLiteral("cannot run pacat: %1").arg(m_silence.errorString());
        return false;
    }
    if (pulseAudio)
        restartIdleNullSink(m_sink, streamsBefore);
    m_recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_recorder.start(QStringLiteral("parec"),
                     QStringList{QStringLiteral("-d"), m_sink + QStringLiteral(".monitor"),
                                 QStringLiteral("--latency-msec=%1").arg(latency.recorder.count()),
                                 QStringLiteral("--client-name=zarvel-test-recorder")} +
                         streamArgs());
    if (!m_recorder.waitForStarted(5000)) {
        *why = QStringLiteral("cannot run parec: %1").arg(m_recorder.errorString());
        return false;
    }
    // Samples flow once the first 100 ms have arrived, and keep flowing at the sample rate.
    const QDeadlineTimer deadline(10000);
    while (m_bytes.size() < 2 * kRate / 10) {
        if (deadline.hasExpired() || m_recorder.state() != QProcess::Running) {
            *why = QStringLiteral("parec delivered %1 bytes in 10 s from %2.monitor")
                       .arg(m_bytes.size())
                       .arg(m_sink);
            return false;
        }
        m_recorder.waitForReadyRead(100);
        drain();
    }
    m_watch = std::make_unique<MachineStallWatch>();
    m_anchorFrame = position();
    m_anchorTime = std::chrono::steady_clock::now();
    return true;
}

void MonitorRecorder::drain() {
    m_bytes += m_recorder.readAllStandardOutput();
}

qsizetype MonitorRecorder::position() {
    // Takes what the pipe holds now, not only what the event loop has read so far.
    while (m_recorder.waitForReadyRead(0)) {
    }
    drain();
    return m_bytes.size() / 2;
}

QList<qint16> MonitorRecorder::stop() {
    drain();
    end(m_recorder);
    drain();
    end(m_silence);
    if (m_watch) {
        const auto frameAt = [this](std::chrono::steady_clock::time_point t) {
            return m_anchorFrame +
                   qsizetype(std::chrono::duration<double>(t - m_anchorTime).count() * kRate);
        };
        std::vector<MachineStallWatch::Stall> stalls = m_watch->stalls();
        std::sort(stalls.begin(), stalls.end(),
                  [](const auto& a, const auto& b) { return a.from < b.from; });
        QStringList seen;
        for (const MachineStallWatch::Stall& stall : stalls) {
            seen << QStringLiteral("%1 ms at %2 ms")
                        .arg(std::chrono::duration<double, std::milli>(stall.to - stall.from).count(),
                             0, 'f', 0)
                        .arg(1000.0 * double(frameAt(stall.from)) / kRate, 0, 'f', 0);
            const toneanalysis::SoundSpan span{frameAt(stall.from - kStallLeadIn),
                                               frameAt(stall.to + kStallAftermath)};
            if (!m_stalls.isEmpty() && span.begin <= m_stalls.last().end)
                m_stalls.last().end = std::max(m_stalls.last().end, span.end);
            else
                m_stalls.append(span);
        }
        m_watch.reset();
        // In the log of every recording, so a hole in a failed check can be matched against it.
        if (!seen.isEmpty())
            qInfo("the machine stalled while recording (a core held up, positions in the "
                  "recording): %s",
                  qPrintable(seen.join(QStringLiteral(", "))));
    }
    QList<qint16> samples(m_bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(m_bytes.constData() + 2 * i);
    return samples;
}
