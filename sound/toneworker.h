#pragma once
// The tone output on Qt Multimedia, built into the module the player loads (see toneoutput.h). It
// lives on the player's audio thread and is called there only, through queued calls, so that
// nothing the audio system does (open a stream, wait for a frozen sound server) ever holds up the
// thread that asked for a tone.

#include "loopdevice.h"
#include "toneoutput.h"

#include <QAudio>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

class QAudioSink;

class ToneWorker final : public QObject, public ToneOutput {
    Q_OBJECT
public:
    // How often a running stream is topped up: well within the server's buffer, so that a late
    // wake-up or two of this thread never lets it run dry.
    static constexpr std::chrono::milliseconds kFeedInterval{5};
    // How long a prepared stream waits for its tone: a roll, and then some.
    static constexpr std::chrono::milliseconds kPreparedFor{3000};

    ToneWorker(std::chrono::microseconds fade, std::chrono::microseconds sinkLatency,
               std::chrono::microseconds leadIn);
    ~ToneWorker() override;

    void prepare(const Pcm16Wav& clip) override;
    void play(const Pcm16Wav& clip, std::chrono::microseconds length) override;
    void stop(std::chrono::microseconds played) override;
    int underruns() const override { return m_underruns.load(); }
    int stalls() const override { return m_stalls.load(); }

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
    // Times the sink ran dry (its state went idle with an underrun error) while a tone was in the
    // stream. Written here, read by the player's thread.
    std::atomic<int> m_underruns{0};
    std::atomic<int> m_stalls{0}; // times a running stream stalled (see giveUpStalledStream)
};
