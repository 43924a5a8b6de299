#include "tests/support/monitorrecorder.h"

#include "sound/tone.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
// - PulseAudio renders a sink ahead by the shortest latency its streams ask, and rewinds and mixes
//   that lead again when a stream joins, after its monitor has delivered the first mix: a short
//   feeder keeps that lead, and what the monitor shows of a joining tone, short.
// - PipeWire runs the whole graph in cycles of the shortest latency any stream asks, and a cycle
//   the machine holds up past its end is a hole in every stream on the sink: the recorder asks no
//   shorter cycle than the program's stream does on its own, as on a desktop where only the
//   program plays.
struct StreamLatencies {
    std::chrono::milliseconds feeder, recorder;
};
StreamLatencies streamLatencies(bool pulseAudio) {
    if (pulseAudio)
        return {20ms, 10ms};
    return {tone::kSinkLatency, tone::kSinkLatency / 4};
}

// PulseAudio's null sink, left idle, renders two seconds ahead in one block and takes up a new
// stream's latency only after it, so the monitor would start two seconds late; resumed with the
// feeder already playing, it starts at the feeder's latency. Only while nothing else plays on the
// server, so that no stream of the program under test is disturbed. PipeWire's null sink follows
// its clients' latency from the start.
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

// Runs `args`, reading zeros if `zeroIn`, its output on a pipe whose read end goes to `*output`
// if given; -1, with the reason in `why`, if it cannot be run. The child is sent SIGTERM when the
// thread that started it ends, so a test or probe that dies leaves no recorder on the server.
pid_t spawn(const QStringList& args, bool zeroIn, int* output, QString* why) {
    std::vector<QByteArray> bytes;
    for (const QString& arg : args)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2] = {-1, -1};
    int execError[2] = {-1, -1};
    if ((output && pipe2(out, O_CLOEXEC) != 0) || pipe2(execError, O_CLOEXEC) != 0) {
        *why =
            QStringLiteral("cannot make a pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        if (zeroIn)
            dup2(open("/dev/zero", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
        if (output)
            dup2(out[1], STDOUT_FILENO);
        execvp(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(execError[1], &error, sizeof error);
        _exit(127);
    }
    close(execError[1]);
    if (output)
        close(out[1]);
    int error = pid < 0 ? errno : 0;
    if (pid > 0 && read(execError[0], &error, sizeof error) == sizeof error)
        waitpid(pid, nullptr, 0);
    close(execError[0]);
    if (error != 0) {
        *why = QStringLiteral("cannot run %1: %2")
                   .arg(args.first(), QString::fromLocal8Bit(strerror(error)));
        if (output)
            close(out[0]);
        return -1;
    }
    if (output)
        *output = out[0];
    return pid;
}

// Ends `pid` if it runs: asked first, killed if it has not ended within 2 s.
void endProcess(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const QDeadlineTimer deadline(2000);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        QThread::msleep(5);
    }
    pid = -1;
}

} // namespace

namespace {

constexpr char kQtSinkCategory[] = "qt.multimedia.pulseaudio.output";
std::atomic<int> underflowsSeen{0};
std::atomic<int> sinkMessagesSeen{0};
QtMessageHandler handlerBefore = nullptr;

void countUnderflows(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg && context.category &&
        std::strcmp(context.category, kQtSinkCategory) == 0) {
        ++sinkMessagesSeen;
        if (message == QLatin1String("Buffer underflow"))
            ++underflowsSeen;
        return;
    }
    if (handlerBefore)
        handlerBefore(type, context, message);
}

} // namespace

ServerUnderflows::ServerUnderflows() {
    Q_ASSERT(!handlerBefore);
    underflowsSeen = 0;
    sinkMessagesSeen = 0;
    handlerBefore = qInstallMessageHandler(countUnderflows);
    QLoggingCategory::setFilterRules(
        QStringLiteral("%1.debug=true").arg(QLatin1String(kQtSinkCategory)));
}

ServerUnderflows::~ServerUnderflows() {
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(handlerBefore);
    handlerBefore = nullptr;
}

int ServerUnderflows::count() const {
    return underflowsSeen;
}

int ServerUnderflows::messages() const {
    return sinkMessagesSeen;
}

MonitorRecorder::MonitorRecorder(QString sink) : m_sink(std::move(sink)) {}

MonitorRecorder::~MonitorRecorder() {
    end();
}

void MonitorRecorder::end() {
    endProcess(m_recorder);
    if (m_reader.joinable())
        m_reader.join();
    if (m_recorderOutput >= 0)
        close(m_recorderOutput);
    m_recorderOutput = -1;
    endProcess(m_silence);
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

bool MonitorRecorder::start(QString* why, std::chrono::milliseconds flowing) {
    const int streamsBefore = playingStreams();
    const bool pulseAudio = servedByPulseAudio();
    const StreamLatencies latency = streamLatencies(pulseAudio);
    m_silence = spawn(QStringList{QStringLiteral("pacat"), QStringLiteral("--playback"),
                                  QStringLiteral("-d"), m_sink,
                                  QStringLiteral("--latency-msec=%1").arg(latency.feeder.count()),
                                  QStringLiteral("--client-name=zarvel-recorder-silence")} +
                          streamArgs(),
                      true, nullptr, why);
    if (m_silence < 0)
        return false;
    if (pulseAudio)
        restartIdleNullSink(m_sink, streamsBefore);
    m_recorder =
        spawn(QStringList{QStringLiteral("parec"), QStringLiteral("-d"),
                          m_sink + QStringLiteral(".monitor"),
                          QStringLiteral("--latency-msec=%1").arg(latency.recorder.count()),
                          QStringLiteral("--client-name=zarvel-recorder")} +
                  streamArgs(),
              false, &m_recorderOutput, why);
    if (m_recorder < 0)
        return false;
    m_reader = std::thread([this] { read(); });
    // Past the first chunks, samples keep flowing at the sample rate.
    const QDeadlineTimer deadline(10000);
    while (position() < qsizetype(std::chrono::duration<double>(flowing).count() * kRate)) {
        const bool ended = waitpid(m_recorder, nullptr, WNOHANG) != 0;
        if (ended)
            m_recorder = -1; // reaped: its id may be another process's by the time end() runs
        if (ended || deadline.hasExpired()) {
            *why = QStringLiteral("parec delivered %1 frames in 10 s from %2.monitor")
                       .arg(position())
                       .arg(m_sink);
            return false;
        }
        QThread::msleep(10);
    }
    m_watch = std::make_unique<MachineStallWatch>();
    m_anchorFrame = position();
    m_anchorTime = std::chrono::steady_clock::now();
    return true;
}

void MonitorRecorder::read() {
    char buffer[8192];
    std::size_t held = 0; // a byte of a sample split across reads, at buffer[0]
    for (;;) {
        const ssize_t n = ::read(m_recorderOutput, buffer + held, sizeof buffer - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const auto arrival = std::chrono::steady_clock::now();
        const std::size_t bytes = held + std::size_t(n);
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            m_samples.append(qint16(quint16(quint8(buffer[i]) | (quint8(buffer[i + 1]) << 8))));
        held = bytes % 2;
        if (held)
            buffer[0] = buffer[bytes - 1];
        m_chunks.push_back({arrival, m_samples.size()});
    }
}

qsizetype MonitorRecorder::position() const {
    std::lock_guard lock(m_mutex);
    return m_samples.size();
}

QList<qint16> MonitorRecorder::samples() const {
    std::lock_guard lock(m_mutex);
    return m_samples;
}

std::optional<std::chrono::steady_clock::time_point>
MonitorRecorder::clockOfFrameZero(std::chrono::steady_clock::time_point since) const {
    std::lock_guard lock(m_mutex);
    std::optional<std::chrono::steady_clock::time_point> earliest;
    for (const Chunk& chunk : m_chunks) {
        if (chunk.arrival < since)
            continue;
        const auto allowed =
            chunk.arrival - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(double(chunk.endFrame) / kRate));
        if (!earliest || allowed < *earliest)
            earliest = allowed;
    }
    return earliest;
}

QList<qint16> MonitorRecorder::stop() {
    end();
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
    return samples();
}
