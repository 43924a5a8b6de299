#pragma once
// Plays one looping tone at a time from a WAV image in memory.
//
// Play and Stop only post a request to the player's audio thread and return at once: the calling
// (UI) thread never waits on the audio system, even when the sound server has frozen. The thread
// is started on the first Play (or prepare), and Qt Multimedia is loaded on it then, from the
// output module (see toneoutput.h), so a program that never plays pays nothing for audio, at
// start-up or after. With no sound server, output device or module every Play is silently
// ignored after a single warning per process.
//
// Qt 6.4 reconnects to a PulseAudio server it has lost once, 3 s after losing it: a server back
// by then sounds again from the next Play; one that comes back later is never used (Qt gives up
// and offers no call to make it try again). Qt also connects only once at its first use, so
// until a server has answered, each Play first checks the server's Unix sockets itself (see
// pulseprobe.h) and starts Qt's audio engine only once one listens: a server started after a
// silent landing is used from the next one. Qt's audio engine also belongs to the thread that
// first used it, so only while the first player of a process lives can that reconnection happen;
// Zarvel has one player for its whole run.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <memory>

class QThread;
class ToneHost;

class TonePlayer final : public QObject {
    Q_OBJECT
public:
    // Length of the ramp to silence on Stop (and between two tones): long enough that the cut is
    // not heard as a click, short enough to read as an immediate stop.
    static constexpr std::chrono::milliseconds kStopFade{5};
    // Latency asked of the sound server for the stream: its buffer plus the server's own. It bounds
    // the delay from Stop, or from a Play that replaces a sound, to the change being heard (the
    // server grants a 60 ms buffer on a null sink, on PulseAudio and PipeWire alike). The stream is
    // pushed, topped up every few ms, so that one late wake-up of the audio thread costs nothing;
    // what the buffer must cover is the longest such stall. Onset does not depend on it: a new
    // stream starts once its first full buffer is written, with the tone at its head.
    static constexpr std::chrono::milliseconds kSinkLatency{80};
    // Silence at the start of each stream, ahead of the tone. PulseAudio drops the first few ms
    // of a stream it mixes into a running sink (with no lead-in 19 of 24 tones began mid-wave, with
    // 5 ms none); what it drops is then silence, and the tone still starts on its zero crossing
    // instead of mid-wave with a click. Every ms of it is a ms of onset.
    static constexpr std::chrono::milliseconds kStreamLeadIn{5};
    // How long destruction waits for the audio thread to finish before leaving it behind.
    static constexpr std::chrono::milliseconds kShutdownWait{300};
    // The audio thread's name, which the system shows for it (at most 15 characters).
    static constexpr char kThreadName[] = "zarvel-audio";

    explicit TonePlayer(QObject* parent = nullptr);
    // Stops the sound and ends the audio thread. If that thread is stuck in the audio system (a
    // frozen server), waits kShutdownWait at most, then leaves it to finish and clean up on its
    // own.
    ~TonePlayer() override;

    // Starts looping `wav`, a RIFF/WAVE image of 16-bit PCM (see parsePcm16Wav), replacing the
    // sound that plays. The player keeps its own (implicitly shared) copy of the bytes. A malformed
    // image is refused with a warning that says what was wrong: the current sound stops and Play
    // returns false.
    bool play(QByteArray wav);
    // Opens the stream for `wav`'s format now, for a play expected within a few seconds, so that
    // the tone then starts as soon as the server takes it rather than once it has made a stream
    // (20-40 ms on PipeWire, which is heard as a late tone). Silent; nothing while a sound plays,
    // and the stream is closed again if no play follows. A malformed image is ignored.
    void prepare(QByteArray wav);
    // play, for `length` as heard: the tone fades out by itself once that much of it has been read
    // from the stream, so it lasts `length` (and the kStopFade ramp) however soon or late the
    // server starts the stream and however much it has queued. stop ends it sooner.
    bool play(QByteArray wav, std::chrono::milliseconds length);
    // Ends the sound with a kStopFade ramp, so that as heard it lasts as long as from play to
    // this call: a stream the server starts late is not cut short by a stop timed from play
    // (PipeWire starts a new stream 20-50 ms later than PulseAudio). Sound already queued still
    // plays, so it ends kSinkLatency from now at the soonest. Nothing if silent.
    void stop();

    // Times the stream ran dry so far, as the audio system reported it (see ToneOutput).
    int underruns() const;
    // Times the server stopped taking a running stream, which the player then gave up for a new
    // one at the next play.
    int stalls() const;

private:
    void ensureThread();
    template <class F> void post(F&& command);

    std::unique_ptr<QThread> m_thread;
    ToneHost* m_host = nullptr; // lives on m_thread
    QElapsedTimer m_sincePlay;
};
