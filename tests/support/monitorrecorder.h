#pragma once
// Records what the sound server plays on one sink, from the sink's monitor, with parec, and
// watches the machine meanwhile. The one recorder of the tests and the bench.
//
// A silent pacat stream is put on the sink first: an idle null sink starts delivering its monitor
// only when some stream keeps it running, and parec would otherwise begin a second or more late.
// On PulseAudio an idle sink is also restarted under that stream, or its first block would still
// be two seconds long. On PipeWire neither stream asks for a shorter latency than the program's own
// does, or the recorder would make the server's deadlines tighter than a desktop's; on PulseAudio
// both ask short ones, or the monitor would not hear what a speaker would (monitorrecorder.cpp).
//
// A thread of its own reads parec as the samples come, and notes when each chunk arrived:
// samples leave the sink at its real-time pace, so that places every frame on the monotonic clock
// (clockOfFrameZero). Neither process outlives the one that started it.
//
// The watch is the control a recorded hole is judged against. A machine can hold up its cores,
// and every thread on them, real-time ones too (a virtual machine whose host takes its cores
// away does): then the server's graph misses its turn and the recording has a hole the program
// did not make. A hole where no core stalled, or where the player's stream ran dry, is the
// program's (excusedHoles).

#include "tests/support/toneanalysis.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

class MachineStallWatch;

// Counts the underflows the sound server reports of this process's playback streams: libpulse
// hands each to Qt's sink, which in Qt 6.4 only logs it (qt.multimedia.pulseaudio.output, "Buffer
// underflow") when the stream is pushed. The server's own account of the program's stream running
// dry, as against a hole in what the server played. While one lives, that category's debug
// messages come here and go nowhere else; one at a time.
class ServerUnderflows {
public:
    ServerUnderflows();
    ~ServerUnderflows();
    ServerUnderflows(const ServerUnderflows&) = delete;
    ServerUnderflows& operator=(const ServerUnderflows&) = delete;

    int count() const;
    // Messages of Qt's sink seen at all: none after a tone played means the count is blind.
    int messages() const;
};

class MonitorRecorder {
public:
    static constexpr int kRate = toneanalysis::kRecordingRate;
    // A core held up this long or more counts as a stall of the machine: far beyond what a busy
    // but running machine keeps a woken thread waiting, and shorter than any hole that matters.
    static constexpr std::chrono::milliseconds kStallThreshold{20};

    // `sink` is the sink's name; the server is whatever PULSE_SERVER names.
    explicit MonitorRecorder(QString sink);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Starts recording and returns once `flowing` of samples have arrived. False, with the
    // reason, if they do not.
    bool start(QString* why, std::chrono::milliseconds flowing = std::chrono::milliseconds(100));
    // Frames recorded so far. It lags the speaker by parec's latency (10 ms on PulseAudio, 20 ms
    // on PipeWire), so a position taken when something is asked for is an upper bound on the delay
    // until it is heard.
    qsizetype position() const;
    // The recording so far, mono 16-bit at kRate.
    QList<qint16> samples() const;
    // When the recording's frame 0 was made, as bounded by the chunks that arrived at `since` or
    // later: a chunk never arrives before its last frame was made, so the earliest time any of
    // them allows is off by the least delivery delay seen (well under 1 ms). Older chunks do not
    // count: frames the monitor lost before them (a server starved of CPU drops some) would place
    // every later frame too early. Nothing if no chunk arrived since then.
    std::optional<std::chrono::steady_clock::time_point>
    clockOfFrameZero(std::chrono::steady_clock::time_point since) const;
    // Ends the recording and returns all of it.
    QList<qint16> stop();

    // Where in the recording some core of the machine stalled (kStallThreshold or more), widened
    // by what a stall can cost after it: the player's buffer refilling and the server's cycle.
    // Valid after stop().
    QList<toneanalysis::SoundSpan> machineStalls() const { return m_stalls; }
    // Where a hole in the recording is not the program's: where the machine stalled, provided the
    // program's stream never ran dry meanwhile (`streamUnderflows`: ServerUnderflows, and
    // TonePlayer::underrun). A stall holds the sound server's graph up too, and PipeWire then
    // plays a cycle of silence with the program's samples still queued: the server reports no
    // underflow of the stream, and a native PipeWire recorder (pw-record) hears the same hole.
    // Valid after stop().
    QList<toneanalysis::SoundSpan> excusedHoles(qsizetype streamUnderflows) const {
        return streamUnderflows == 0 ? m_stalls : QList<toneanalysis::SoundSpan>{};
    }

    // The server's default sink, from pactl; empty when no server answers.
    static QString defaultSink();
    // Streams playing on the server, on any sink, from pactl; -1 when no server answers.
    static int playingStreams();

private:
    struct Chunk {
        std::chrono::steady_clock::time_point arrival;
        qsizetype endFrame; // the frames recorded once it was in
    };
    void read();
    void end();

    QString m_sink;
    pid_t m_silence = -1;
    pid_t m_recorder = -1;
    int m_recorderOutput = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex; // guards m_samples and m_chunks, which m_reader fills
    QList<qint16> m_samples;
    std::vector<Chunk> m_chunks;
    std::unique_ptr<MachineStallWatch> m_watch;
    // A frame of the recording and when it was read: maps the watch's times to frames.
    qsizetype m_anchorFrame = 0;
    std::chrono::steady_clock::time_point m_anchorTime;
    QList<toneanalysis::SoundSpan> m_stalls;
};
