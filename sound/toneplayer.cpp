#include "toneplayer.h"

#include "pcm16wav.h"
#include "tonehost.h"

#include <QThread>
#include <optional>

TonePlayer::TonePlayer(QObject* parent) : QObject(parent) {}

TonePlayer::~TonePlayer() {
    if (!m_thread)
        return;
    // Voids every command still queued, so a thread that wakes up late plays nothing more.
    m_host->commands.issue();
    // The output and its sink belong to the audio thread and must be destroyed there: the
    // deferred delete runs on that thread as its event loop ends.
    m_host->deleteLater();
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(kShutdownWait)))
        return;
    // The thread is blocked inside the audio system, typically waiting for a server that no
    // longer answers. Destroying a running QThread is fatal and killing it would leave the audio
    // library's locks held, so let it go: once the call returns, the thread runs the queued quit,
    // deletes the host and ends; the QThread object is then deleted on this thread's event loop
    // (or, at process exit, left to the operating system).
    qWarning("TonePlayer: the audio thread did not finish within %lld ms; leaving it to end "
             "on its own",
             static_cast<long long>(kShutdownWait.count()));
    QThread* thread = m_thread.release();
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}

void TonePlayer::ensureThread() {
    if (!m_thread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QString::fromLatin1(kThreadName));
        m_host = new ToneHost(kStopFade, kSinkLatency, kStreamLeadIn);
        m_host->moveToThread(m_thread.get());
        m_thread->start(QThread::HighPriority);
    }
}

template <class F> void TonePlayer::post(F&& command) {
    ensureThread();
    postNewest(m_host, m_host->commands, [command = std::forward<F>(command)](ToneHost* host) {
        if (ToneOutput* output = host->output())
            command(output);
    });
}

void TonePlayer::prepare(QByteArray wav) {
    std::optional<Pcm16Wav> clip = parsePcm16Wav(wav);
    if (!clip)
        return;
    ensureThread();
    // Voids no command, unlike the others: a tone that has yet to start must not be lost to it.
    // Any command issued after it voids it, as it does the others.
    const quint64 newest = m_host->commands.newest();
    QMetaObject::invokeMethod(
        m_host,
        [host = m_host, newest, clip = std::move(*clip)] {
            if (!host->commands.isNewest(newest))
                return;
            if (ToneOutput* output = host->output())
                output->prepare(clip);
        },
        Qt::QueuedConnection);
}

bool TonePlayer::play(QByteArray wav) {
    return play(std::move(wav), std::chrono::milliseconds(0));
}

bool TonePlayer::play(QByteArray wav, std::chrono::milliseconds length) {
    QString why;
    std::optional<Pcm16Wav> clip = parsePcm16Wav(wav, &why);
    if (!clip) {
        qWarning("TonePlayer::play: refused a malformed WAV image: %s", qPrintable(why));
        m_sincePlay.invalidate(); // at once, not as long as the last tone was asked to last
        stop();
        return false;
    }
    m_sincePlay.start();
    post([clip = std::move(*clip), length](ToneOutput* output) { output->play(clip, length); });
    return true;
}

void TonePlayer::stop() {
    if (!m_thread)
        return;
    const std::chrono::microseconds played{m_sincePlay.isValid() ? m_sincePlay.nsecsElapsed() / 1000
                                                                 : 0};
    post([played](ToneOutput* output) { output->stop(played); });
}

int TonePlayer::underruns() const {
    return m_host ? m_host->underruns() : 0;
}

int TonePlayer::stalls() const {
    return m_host ? m_host->stalls() : 0;
}
