#pragma once
// Plays the landing tone: one clip looped for tone::kLength, one tone at a time.
//
// Threads: the player lives on the UI thread and owns the audio thread, which it starts at the
// first command and which owns the ToneStream, its QAudioSink and everything of Qt Multimedia and
// libpulse it touches; the stream is made, used and deleted there. Each call here only posts a
// command to it and returns at once, so a frozen sound server never holds up the UI thread. With
// no server or device every tone is silent, after one warning.
//
// Qt 6.4 workaround: QPulseAudioEngine::prepare() retries 3 s after every failure but one, a
// pa_context_connect() that fails at once (no server listening), after which it never connects.
// So until a server has answered libpulse (pulseprobe.h), Qt's engine is not started, and a server
// that starts after a silent landing is used from the next one. Qt's retries run on the thread
// that first used its engine, which for Zarvel's one player lives as long as the run. This can go
// once Qt retries that path too (its later QPulseAudioContextManager does not yet).

#include "sound/toneclip.h"

#include <QObject>

class QThread;
class QTimer;
class ToneStream;

class TonePlayer final : public QObject {
    Q_OBJECT
public:
    // The audio thread's name, which the system shows for it (at most 15 characters).
    static constexpr char kThreadName[] = "zarvel-audio";
    // The name the player's one timer answers to in findChild (its objectName). It runs for
    // tone::kLength from each play, the tone's time for whoever asks whether it sounds; its
    // timeout is not what ends the tone (the stream does, by its samples).
    static constexpr const char* kToneTimerName = "Timer1";

    explicit TonePlayer(QObject* parent = nullptr);
    // Stops the sound and ends the audio thread. If that thread is stuck in the audio system (a
    // frozen server), waits tone::kShutdownWait at most, then leaves it to finish on its own.
    ~TonePlayer() override;

    // Sounds `clip` for tone::kLength as heard, replacing the tone that sounds. A clip with no
    // frames plays nothing.
    void play(const ToneClip& clip);
    // Opens a stream now, silent, for a tone expected within seconds, which then starts as soon as
    // the server takes it (PipeWire is slow to make a stream). Nothing while a tone sounds.
    void prepare(const ToneClip& clip);
    // Ends the tone now, with a tone::kStopFade ramp. Sound already queued still plays, so it ends
    // tone::kSinkLatency from now at the soonest.
    void stop();

Q_SIGNALS:
    void underrun(); // the stream ran dry with a tone in it: a hole in the tone
    void stalled();  // the server stopped taking a running stream; the next tone opens a new one

private:
    ToneStream* stream();

    QTimer* m_toneTimer;
    QThread* m_thread = nullptr;
    ToneStream* m_stream = nullptr; // lives on m_thread, deleted there when it finishes
};
