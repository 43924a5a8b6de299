#pragma once
// Plays the landing tone: one clip looped for tone::kLength, one tone at a time.
//
// Every call only hands a command to the player's audio thread and returns at once: the calling
// (UI) thread never waits on the audio system, even when the sound server has frozen. The thread
// is started at the first tone (or prepare), and with it Qt's audio engine. With no sound server
// or output device every tone is silent, after one warning per process that says which.
//
// Qt 6.4 connects to the server once, at its first use, and never again if that fails: until a
// server has answered, each tone first checks the sockets the client library would use (see
// pulseprobe.h) and starts Qt's audio engine only once one listens, so that a server started after
// a silent landing is used from the next one. A server it has lost, Qt reconnects to once, 3 s
// later: a server back by then sounds again from the next tone. Qt's engine belongs to the thread
// that first used it, so that reconnection happens only while the first player of a process lives;
// Zarvel has one player for its whole run.

#include "sound/pcm16wav.h"

#include <QObject>

class QThread;
class QTimer;
class ToneStream;

class TonePlayer final : public QObject {
    Q_OBJECT
public:
    // The audio thread's name, which the system shows for it (at most 15 characters).
    static constexpr char kThreadName[] = "zarvel-audio";

    explicit TonePlayer(QObject* parent = nullptr);
    // Stops the sound and ends the audio thread. If that thread is stuck in the audio system (a
    // frozen server), waits tone::kShutdownWait at most, then leaves it to finish on its own.
    ~TonePlayer() override;

    // Sounds `clip` for tone::kLength as heard, replacing the tone that sounds. The stream fades
    // it out by itself once that much of it has been fed, however soon or late the server starts
    // the stream and however much it has queued. A clip with no frames plays nothing.
    void play(const Pcm16Wav& clip);
    // Opens the stream for `clip`'s format now, for a tone expected within a few seconds, so that
    // the tone then starts as soon as the server takes it rather than once it has made a stream
    // (20-40 ms on PipeWire, which is heard as a late tone). Silent; nothing while a tone sounds,
    // and the stream is closed again if no tone follows.
    void prepare(const Pcm16Wav& clip);
    // Ends the tone now, with a tone::kStopFade ramp. Sound already queued still plays, so it ends
    // tone::kSinkLatency from now at the soonest.
    void stop();

    // Runs for tone::kLength from each play: the tone's time, for whoever asks whether it sounds.
    // Its timeout is not what ends the tone (the stream does, by its samples); stop() stops it.
    QTimer* toneTimer() const { return m_toneTimer; }

    // Times the stream ran dry with a tone in it, and times the server stopped taking a running
    // stream (given up for a new one at the next tone), as reported so far to this thread.
    int underruns() const { return m_underruns; }
    int stalls() const { return m_stalls; }

private:
    ToneStream* stream();

    QTimer* m_toneTimer;
    QThread* m_thread = nullptr;    // started at the first command
    ToneStream* m_stream = nullptr; // lives on m_thread, deleted there when it finishes
    int m_underruns = 0;
    int m_stalls = 0;
};
