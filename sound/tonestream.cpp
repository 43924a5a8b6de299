#include "sound/tonestream.h"

#include "sound/pulseprobe.h"
#include "sound/tone.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace {

qsizetype framesIn(std::chrono::milliseconds span) {
    return qsizetype(std::chrono::duration<double>(span).count() * kToneSampleRate);
}

QAudioFormat toneFormat() {
    QAudioFormat format;
    format.setSampleRate(kToneSampleRate);
    format.setChannelCount(kToneChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

ToneStream::ToneStream() : m_loop(tone::kStopFade), m_feed(this), m_release(this) {
    m_feed.setTimerType(Qt::PreciseTimer);
    m_feed.setInterval(tone::kFeedInterval);
    connect(&m_feed, &QTimer::timeout, this, &ToneStream::feed);
    m_release.setSingleShot(true);
    m_release.setTimerType(Qt::PreciseTimer);
    connect(&m_release, &QTimer::timeout, this, [this] {
        if (m_loop.silent())
            stopStream();
    });
}

ToneStream::~ToneStream() {
    dropSink();
}

void ToneStream::post(ToneCommand command) {
    {
        QMutexLocker lock(&m_commandLock);
        if (command.kind == ToneCommand::Kind::Prepare && m_command.kind != ToneCommand::Kind::None)
            return;
        m_command = std::move(command);
    }
    QMetaObject::invokeMethod(this, &ToneStream::takeCommand, Qt::QueuedConnection);
}

void ToneStream::takeCommand() {
    ToneCommand command;
    {
        QMutexLocker lock(&m_commandLock);
        command = std::exchange(m_command, {});
    }
    if (command.kind == ToneCommand::Kind::Prepare)
        prepare(command.clip);
    else if (command.kind == ToneCommand::Kind::Play)
        play(command.clip);
    else if (command.kind == ToneCommand::Kind::Stop)
        m_loop.stop();
}

void ToneStream::prepare(const ToneClip& clip) {
    if (clip.frameCount == 0 || !m_loop.silent() || !(m_sink || makeSink()) ||
        m_sink->state() != QAudio::StoppedState)
        return;
    openStream();
    if (m_io)
        m_release.start(tone::kPreparedFor);
}

void ToneStream::play(const ToneClip& clip) {
    m_release.stop();
    if (clip.frameCount == 0 || !(m_sink || makeSink())) {
        m_loop.clear();
        return;
    }
    m_loop.play(clip, framesIn(tone::kLength));
    if (m_sink->state() == QAudio::StoppedState)
        openStream();
    if (m_io && !m_feed.isActive()) {
        m_loop.delay(framesIn(tone::kStreamLeadIn));
        m_sinceTaken.start();
        m_sinceFed.start();
        m_toneQueued = false;
        feed();
        m_feed.start();
    }
}

bool ToneStream::makeSink() {
    if (!m_serverAnswered) {
        QByteArray why;
        if (!pulseServerAnswers(tone::kServerAnswerWait, &why)) {
            if (!std::exchange(m_warnedNoServer, true))
                qCWarning(lcSound,
                          "no sound server answers yet (%s); tones stay silent until one does",
                          why.constData());
            return false;
        }
        m_serverAnswered = true;
    }
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || !output.isFormatSupported(toneFormat())) {
        if (!std::exchange(m_warnedNoDevice, true))
            qCWarning(lcSound,
                      "the sound server offers no output for %d Hz, %d channel 16-bit "
                      "audio (default: \"%s\"); tones stay silent",
                      kToneSampleRate, kToneChannels, qPrintable(output.description()));
        return false;
    }
    m_sink = std::make_unique<QAudioSink>(output, toneFormat());
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &ToneStream::onSinkState);
    return true;
}

void ToneStream::dropSink() {
    if (m_sink)
        m_sink->disconnect(this);
    stopStream();
    m_sink.reset();
}

void ToneStream::openStream() {
    // Qt 6.4 workaround: QPulseAudioSink::open() keeps the buffer the server granted, which is less
    // than asked, as the size to ask next time; this can go once it keeps the size asked.
    m_sink->setBufferSize(
        toneFormat().bytesForDuration(std::chrono::microseconds(tone::kSinkLatency).count()));
    // Nothing is written until a tone plays: a stream not started yet waits for its first buffer
    // without running dry, and then starts at once.
    m_io = m_sink->start();
}

void ToneStream::stopStream() {
    m_release.stop();
    m_feed.stop();
    m_io = nullptr;
    if (m_sink)
        m_sink->stop();
}

void ToneStream::feed() {
    if (!m_io)
        return;
    // Qt 6.4 workaround: QPulseAudioSink's underflow callback only drains a stream whose source is
    // at its end, which a pushed stream always is, and never reports the underrun, so the stream
    // tells for itself: each feed leaves the buffer full, and a tone in it not topped up for longer
    // than the buffer plays has run dry. This can go once Qt's sink reports UnderrunError when
    // pushed (onSinkState), as later Qt versions do.
    const qint64 sinceFedUs = m_sinceFed.nsecsElapsed() / 1000;
    m_sinceFed.start();
    if (m_toneQueued && sinceFedUs > toneFormat().durationForBytes(qint32(m_sink->bufferSize())))
        Q_EMIT underrun();
    const qsizetype free = m_sink->bytesFree() / kToneFrameBytes * kToneFrameBytes;
    if (free <= 0) {
        if (m_sinceTaken.elapsed() > tone::kStallLimit.count()) {
            // PipeWire, busy enough to let a stream run dry, at times never asks for more of it.
            // The next tone opens a new one; not this one, since a stream made while the server
            // does not answer may never start (PulseAudio, frozen then continued).
            qCWarning(lcSound, "the server took nothing for %lld ms; the next tone opens a stream",
                      qint64(m_sinceTaken.elapsed()));
            dropSink();
            m_loop.clear();
            Q_EMIT stalled();
        }
        return;
    }
    m_sinceTaken.start();
    if (m_chunk.size() < free)
        m_chunk.resize(free);
    const qint64 rendered = m_loop.render(m_chunk.data(), free);
    m_io->write(m_chunk.constData(), rendered);
    m_toneQueued = !m_loop.silent();
    if (m_loop.takeFellSilent()) {
        // The faded-out tail is still in the sink's buffer and the server's; let it play out.
        const auto buffered = std::chrono::milliseconds(
            toneFormat().durationForBytes(qint32(m_sink->bufferSize())) / 1000);
        m_release.start(2 * buffered + tone::kTailMargin);
    }
}

void ToneStream::onSinkState(QAudio::State state) {
    // Underruns while only silence plays lose nothing: only those with a tone in it count.
    if (state == QAudio::IdleState && m_sink->error() == QAudio::UnderrunError && !m_loop.silent())
        Q_EMIT underrun();
    if (state != QAudio::StoppedState || m_sink->error() == QAudio::NoError)
        return;
    // The stream failed (the server went away, the device vanished). The next tone makes a new
    // sink from whatever output is the default by then, so that a server Qt has reconnected to is
    // used again. Not from inside the sink's own signal.
    const auto dropFailed = [this] {
        if (m_sink && m_sink->state() == QAudio::StoppedState &&
            m_sink->error() != QAudio::NoError) {
            dropSink();
            m_loop.clear();
        }
    };
    QMetaObject::invokeMethod(this, dropFailed, Qt::QueuedConnection);
}
