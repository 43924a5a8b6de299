#pragma once
// The audio side of TonePlayer. It lives on the player's audio thread and is called there only,
// through queued calls, so that nothing the audio system does (open a stream, wait for a frozen
// sound server) ever holds up the thread that asked for a tone.

#include "loopdevice.h"
#include "newestcommand.h"

#include <QAudio>
#include <QAudioFormat>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

class QAudioSink;

class ToneWorker final : public QObject {
    Q_OBJECT
public:
    ToneWorker(std::chrono::microseconds fade, std::chrono::microseconds sinkLatency,
                std::chrono::microseconds leadIn);
    ~ToneWorker() override;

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

private:
    bool ensureSink(const Pcm16Wav& clip);
    void dropSink();
    void onSinkState(QAudio::State state);
    void onSilent();

    std::chrono::microseconds m_sinkLatency;
    std::chrono::microseconds m_leadIn;
    LoopDevice m_device;
    std::unique_ptr<QAudioSink> m_sink; // made on the first play, remade after it fails
    QAudioFormat m_format;              // of m_sink
    qsizetype m_requestBytes = 0;       // m_sinkLatency in m_format
    QTimer m_release;                   // stops the sink once silence has reached the speaker
};
