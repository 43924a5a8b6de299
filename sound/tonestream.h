#pragma once
// The tone's stream on the audio thread: one QAudioSink, fed from a ToneLoop. It is made, called
// and destroyed on that thread only, so that nothing the audio system does (open a stream, wait
// for a frozen sound server) ever holds up the thread that asked for a tone.
//
// The player hands it commands with post(), from its own thread. Only the newest counts: when
// this thread has been held up, what piled up meanwhile is a backlog of wishes no longer wanted,
// and of "play C4, stop, play E4" only "play E4" is carried out once the thread runs again.

#include "sound/pcm16wav.h"
#include "sound/toneloop.h"

#include <QAudio>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <memory>

class QAudioSink;
class QIODevice;

struct ToneCommand {
    enum class Kind {
        None,    // nothing (voids a command still waiting)
        Prepare, // open a stream for the clip's format, so that a tone soon after need not wait
        Play,    // sound the clip for tone::kLength
        Stop,    // fade out now
    };
    Kind kind = Kind::None;
    Pcm16Wav clip;
};

class ToneStream final : public QObject {
    Q_OBJECT
public:
    ToneStream();
    ~ToneStream() override;

    // Any thread. Replaces the command still waiting, if any, and has this thread carry it out.
    // A Prepare replaces nothing: a tone or stop yet to be carried out must not be lost to it.
    void post(ToneCommand command);

Q_SIGNALS:
    // The stream ran dry while a tone was in it: a hole in the tone.
    void underrun();
    // The server stopped taking a running stream, given up for a new one at the next tone.
    void stalled();

private:
    void takeCommand();
    void prepare(const Pcm16Wav& clip);
    void play(const Pcm16Wav& clip);
    bool useFormatOf(const Pcm16Wav& clip);
    bool makeSink(const Pcm16Wav& clip);
    void dropSink();
    void openStream();
    void stopStream();
    void feed();
    void onSinkState(QAudio::State state);

    QMutex m_commandLock;
    ToneCommand m_command; // the newest command not yet carried out; under m_commandLock

    ToneLoop m_loop;
    std::unique_ptr<QAudioSink> m_sink; // made at the first tone, remade after it fails
    QIODevice* m_io = nullptr;          // m_sink's while it runs, written by feed()
    QAudioFormat m_format;              // of m_sink
    qsizetype m_requestBytes = 0;       // tone::kSinkLatency in m_format
    QTimer m_feed;                      // tops up the stream while it runs
    QTimer m_release;                   // stops the stream once its silence is all that plays
    QByteArray m_chunk;                 // feed()'s buffer, kept to spare an allocation a tick
    QElapsedTimer m_sinceTaken;         // since the server last took some of the stream
};
