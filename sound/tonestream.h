#pragma once
// The tone's stream on the audio thread: one QAudioSink, pushed from a ToneLoop. Only the newest
// command posted counts: after the thread was held up, "play C4, stop, play E4" is "play E4".

#include "sound/toneclip.h"
#include "sound/toneloop.h"

#include <QAudio>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <memory>

class QAudioSink;
class QIODevice;

struct ToneCommand {
    // None voids a command still waiting; Prepare opens a stream for a tone soon after.
    enum class Kind { None, Prepare, Play, Stop };
    Kind kind = Kind::None;
    ToneClip clip;
};

class ToneStream final : public QObject {
    Q_OBJECT
public:
    ToneStream();
    ~ToneStream() override;

    // Any thread. Replaces the command still waiting, except that a Prepare never replaces a
    // Play or Stop.
    void post(ToneCommand command);

Q_SIGNALS:
    // The stream ran dry with a tone in it, a hole in the tone: it was not topped up for longer
    // than its buffer lasts (feed()), or Qt's sink reported an underrun.
    void underrun();
    void stalled(); // the server stopped taking a running stream; the next tone opens a new one

private:
    void takeCommand();
    void prepare(const ToneClip& clip);
    void play(const ToneClip& clip);
    bool makeSink();
    void dropSink();
    void openStream();
    void stopStream();
    void feed();
    void onSinkState(QAudio::State state);

    QMutex m_commandLock;
    ToneCommand m_command; // the newest command not yet carried out; under m_commandLock

    ToneLoop m_loop;
    std::unique_ptr<QAudioSink> m_sink; // made at the first tone, remade after it fails
    QIODevice* m_io = nullptr;          // m_sink's while it runs
    QTimer m_feed;                      // tops up the stream while it runs
    QTimer m_release;                   // stops the stream once its silence is all that plays
    QByteArray m_chunk;                 // feed()'s buffer, kept to spare an allocation a tick
    QElapsedTimer m_sinceTaken;         // since the server last took some of the stream
    QElapsedTimer m_sinceFed;           // since feed() last ran while the stream runs
    bool m_toneQueued = false;          // the last feed() left some of a tone in the buffer
    bool m_serverAnswered = false;      // Qt's engine is started only then (toneplayer.h)
    bool m_warnedNoServer = false;      // each warning once: every landing would repeat it
    bool m_warnedNoDevice = false;
};
