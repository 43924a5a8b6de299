#include "sound/toneplayer.h"

#include "sound/tone.h"
#include "sound/tonestream.h"

#include <QThread>
#include <QTimer>

TonePlayer::TonePlayer(QObject* parent) : QObject(parent), m_toneTimer(new QTimer(this)) {
    m_toneTimer->setObjectName(QLatin1String(kToneTimerName));
    m_toneTimer->setSingleShot(true);
    m_toneTimer->setInterval(tone::kLength);
    // A coarse timer may fire 5 % late.
    m_toneTimer->setTimerType(Qt::PreciseTimer);
}

TonePlayer::~TonePlayer() {
    if (!m_thread)
        return;
    // Voids the command still waiting, so a thread that wakes up late plays nothing more.
    m_stream->post({});
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(tone::kShutdownWait))) {
        delete m_thread;
        return;
    }
    // Held inside the audio system by a server that no longer answers. A running QThread must not
    // be destroyed, and killing it would leave libpulse's locks held: once the call returns it
    // runs the queued quit, deletes the stream and ends, and is deleted here (or at exit, not).
    qCWarning(lcSound,
              "the audio thread did not finish within %lld ms; leaving it to end on its own",
              static_cast<long long>(tone::kShutdownWait.count()));
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->isFinished())
        m_thread->deleteLater();
}

ToneStream* TonePlayer::stream() {
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QString::fromLatin1(kThreadName));
        m_stream = new ToneStream;
        m_stream->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_stream, &QObject::deleteLater);
        connect(m_stream, &ToneStream::underrun, this, &TonePlayer::underrun);
        connect(m_stream, &ToneStream::stalled, this, &TonePlayer::stalled);
        m_thread->start(QThread::HighPriority);
    }
    return m_stream;
}

void TonePlayer::play(const ToneClip& clip) {
    if (clip.frameCount == 0) {
        stop();
        return;
    }
    stream()->post({ToneCommand::Kind::Play, clip});
    m_toneTimer->start();
}

void TonePlayer::prepare(const ToneClip& clip) {
    stream()->post({ToneCommand::Kind::Prepare, clip});
}

void TonePlayer::stop() {
    m_toneTimer->stop();
    if (m_thread)
        m_stream->post({ToneCommand::Kind::Stop, {}});
}
