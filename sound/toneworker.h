#pragma once
// The audio side of TonePlayer. It lives on the player's audio thread and is called there only,
// through queued calls, so that nothing the audio system does (open a stream, wait for a frozen
// sound server) ever holds up the thread that asked for a tone.

#include "loopdevice.h"
#include "newestcommand.h"

#include <QAudio>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

class QAudioSink;

class ToneWorker final : public QObject {
    Q_OBJECT
public:
    // How often a running stream is topped up: well within the server's buffer, so that a late
    // wake-up or two of this thread never lets it run dry.
    static constexpr std::chrono::milliseconds kFeedInterval{5};
    // A stream the server has taken nothing of for this long, though it runs, has stalled. Longer
    // than a tone, so that a server merely kept from running for a while (a machine busy enough to
    // starve it kept it from 200 ms in a stress test) keeps its stream, which then plays on.
    static constexpr std::chrono::milliseconds kStallLimit{1000};
    // How long a prepared stream waits for its tone: a roll, and then some.
    static constexpr std::chrono::milliseconds kPreparedFor{3000};

    ToneWorker(std::chrono::microseconds fade, std::chrono::microseconds sinkLatency,
               std::chrono::microseconds leadIn);
    ~ToneWorker() override;

    // Opens a stream for `clip`'s format ahead of a play, which then starts without waiting for
    // the server to make one (20-40 ms on PipeWire). Nothing if a sound plays.
    void prepare(const Pcm16Wav& clip);
    // Loops `clip`; with `length` > 0, only for that long, as heard (see TonePlayer::play).
    void play(const Pcm16Wav& clip, std::chrono::microseconds length);
    // Ends the sound once `played` of it has been read, or at once if that much has: see
    // TonePlayer::stop.
    void stop(std::chrono::microseconds played);

    // The player's commands to this worker: after a stall only the newest is acted on. Kept here,
    // not in the player, because this worker may outlive a player that had to leave its thread.
    NewestCommand commands;
    // Times the sink ran dry (its state went idle with an underrun error) while a tone was in the
    // stream: each is a hole in a tone. Written here, read by the player's thread.
    std::atomic<int> underruns{0};
    // Times a running stream stalled and was given up (see giveUpStalledStream).
    std::atomic<int> stalls{0};

private:
    bool ensureSink(const Pcm16Wav& clip);
    void dropSink();
    void onSinkState(QAudio::State state);
    void onSilent();
    bool useFormatOf(const Pcm16Wav& clip);
    void openStream();
    void stopStream();
    void startFeeding();
    void feed();
    void giveUpStalledStream();

    std::chrono::microseconds m_sinkLatency;
    std::chrono::microseconds m_leadIn;
    LoopDevice m_device;
    std::unique_ptr<QAudioSink> m_sink; // made on the first play, remade after it fails
    QIODevice* m_stream = nullptr;      // m_sink's, written by feed(); owned by m_sink
    QTimer m_feed;                      // tops up the stream while it runs
    QByteArray m_chunk;                 // feed()'s buffer, kept to spare an allocation a tick
    QElapsedTimer m_sinceTaken;         // since the server last took some of the stream
    QAudioFormat m_format;              // of m_sink
    qsizetype m_requestBytes = 0;       // m_sinkLatency in m_format
    QTimer m_release;                   // stops the sink once silence has reached the speaker
};
