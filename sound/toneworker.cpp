#include "toneworker.h"

#include "pulseprobe.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <type_traits>

namespace {

// One warning per process: with no sound server every landing would otherwise repeat it.
std::atomic_flag g_warnedNoOutput = ATOMIC_FLAG_INIT;
// Whether Qt's audio engine, one per process, has been started, and with it its one attempt to
// connect to the sound server.
std::atomic_bool g_engineStarted{false};

void warnNoOutput() {
    if (!g_warnedNoOutput.test_and_set())
        qWarning("TonePlayer: no audio output (no sound server or device); tones stay silent");
}

} // namespace

ToneWorker::ToneWorker(std::chrono::microseconds fade, std::chrono::microseconds sinkLatency,
                       std::chrono::microseconds leadIn)
    : m_sinkLatency(sinkLatency), m_leadIn(leadIn), m_device(fade, this), m_feed(this),
      m_release(this) {
    m_release.setSingleShot(true);
    m_release.setTimerType(Qt::PreciseTimer);
    connect(&m_release, &QTimer::timeout, this, [this] {
        // A running stream wakes this thread and the server every few ms; a stopped one costs
        // nothing.
        if (m_sink && m_device.silent())
            stopStream();
    });
    m_device.onSilent = [this] { onSilent(); };
    // Qt 6.4's sink, left to pull, reads one 20 ms period per 20 ms tick: a tick that finds less
    // than a period free (PipeWire frees the buffer in its own quanta) is lost for good, and a
    // few such leave a hole in the tone. Pushed, the stream is topped up to full every few ms.
    m_feed.setTimerType(Qt::PreciseTimer);
    m_feed.setInterval(kFeedInterval);
    connect(&m_feed, &QTimer::timeout, this, &ToneWorker::feed);
}

ToneWorker::~ToneWorker() {
    dropSink();
}

void ToneWorker::prepare(const Pcm16Wav& clip) {
    if (!m_device.silent() || !useFormatOf(clip) || m_sink->state() != QAudio::StoppedState)
        return;
    openStream();
    // Given up on if no tone follows, so that a prepared stream never runs for nothing.
    if (m_stream)
        m_release.start(kPreparedFor);
}

void ToneWorker::play(const Pcm16Wav& clip, std::chrono::microseconds length) {
    m_release.stop();
    if (!useFormatOf(clip)) {
        m_device.clear();
        return;
    }
    m_device.play(clip, qsizetype(std::chrono::duration<double>(length).count() * clip.sampleRate));
    if (m_sink->state() == QAudio::StoppedState)
        openStream();
    if (m_stream && !m_feed.isActive()) {
        m_device.delay(
            qsizetype(std::chrono::duration<double>(m_leadIn).count() * clip.sampleRate));
        startFeeding();
    }
}

bool ToneWorker::useFormatOf(const Pcm16Wav& clip) {
    if (m_sink &&
        (clip.sampleRate != m_format.sampleRate() || clip.channels != m_format.channelCount())) {
        // A stream has one format; Zarvel's clips share theirs, so this cut never happens there.
        dropSink();
        m_device.clear();
    }
    return ensureSink(clip);
}

void ToneWorker::openStream() {
    // Qt keeps the buffer the server granted as the size to ask for next time, and the server
    // grants less than asked, so without this each restart would ask for less.
    m_sink->setBufferSize(m_requestBytes);
    // Nothing is written until a tone plays: a stream the server has not started yet waits for
    // its first buffer without running dry, and then starts at once.
    m_stream = m_sink->start();
}

void ToneWorker::stopStream() {
    m_release.stop();
    m_feed.stop();
    m_stream = nullptr;
    if (m_sink)
        m_sink->stop();
}

void ToneWorker::startFeeding() {
    m_sinceTaken.start();
    feed();
    m_feed.start();
}

void ToneWorker::feed() {
    if (!m_sink || !m_stream)
        return;
    const int frameBytes = m_format.bytesPerFrame();
    const qsizetype free = m_sink->bytesFree() / frameBytes * frameBytes;
    if (free <= 0) {
        if (m_sinceTaken.elapsed() > kStallLimit.count())
            giveUpStalledStream();
        return;
    }
    m_sinceTaken.start();
    if (m_chunk.size() < free)
        m_chunk.resize(free);
    const qint64 read = m_device.read(m_chunk.data(), free);
    if (read > 0)
        m_stream->write(m_chunk.constData(), read);
}

void ToneWorker::giveUpStalledStream() {
    // PipeWire's PulseAudio server, busy enough to let a stream run dry, at times never asks for
    // more of it again: nothing more of it would ever be heard. The next tone opens a new one. Not
    // this one: made while the server does not answer, a new stream may never start playing
    // (PulseAudio, frozen then continued), where the old one, or one made later, does.
    ++m_stalls;
    qWarning("TonePlayer: the sound server took nothing of the stream for %lld ms; the next tone "
             "opens a new one",
             static_cast<long long>(m_sinceTaken.elapsed()));
    dropSink();
    m_device.clear();
}

void ToneWorker::stop(std::chrono::microseconds played) {
    const Pcm16Wav* clip = m_device.current();
    if (!clip)
        return;
    m_device.stopAfter(
        qsizetype(std::chrono::duration<double>(played).count() * clip->sampleRate));
}

bool ToneWorker::ensureSink(const Pcm16Wav& clip) {
    if (m_sink)
        return true;
    // Qt would try once and never again; until a server answers, keep that try for later.
    if (!g_engineStarted && probePulseServer() == PulseServerProbe::None) {
        warnNoOutput();
        return false;
    }
    g_engineStarted = true;
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        warnNoOutput();
        return false;
    }
    m_format.setSampleRate(clip.sampleRate);
    m_format.setChannelCount(clip.channels);
    m_format.setSampleFormat(QAudioFormat::Int16);
    if (!output.isFormatSupported(m_format)) {
        if (!g_warnedNoOutput.test_and_set())
            qWarning(
                "TonePlayer: %s cannot play %d Hz, %d channel 16-bit audio; tones stay silent",
                qPrintable(output.description()), clip.sampleRate, clip.channels);
        return false;
    }
    m_sink = std::make_unique<QAudioSink>(output, m_format);
    m_requestBytes =
        qsizetype(std::chrono::duration<double>(m_sinkLatency).count() * clip.sampleRate) *
        clip.frameBytes();
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &ToneWorker::onSinkState);
    return true;
}

void ToneWorker::dropSink() {
    if (m_sink)
        m_sink->disconnect(this);
    stopStream();
    m_sink.reset();
}

void ToneWorker::onSinkState(QAudio::State state) {
    // While silence plays an underrun loses nothing (one in a 10 s click storm on PulseAudio, with
    // no hole in any tone): only those with a tone in the stream are counted.
    if (m_sink && state == QAudio::IdleState && m_sink->error() == QAudio::UnderrunError &&
        !m_device.silent())
        ++m_underruns;
    if (!m_sink || state != QAudio::StoppedState || m_sink->error() == QAudio::NoError)
        return;
    // The stream failed (the server went away, the device vanished). Make a new sink on the next
    // play, from whatever output is the default by then, so that a server Qt has reconnected to
    // (see toneplayer.h) is used again. Not from inside the sink's own signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_sink && m_sink->state() == QAudio::StoppedState &&
                m_sink->error() != QAudio::NoError) {
                dropSink();
                m_device.clear();
            }
        },
        Qt::QueuedConnection);
}

void ToneWorker::onSilent() {
    if (!m_sink)
        return;
    // The faded-out tail is still in the sink's buffer and the server's; let it play out.
    const double bufferSeconds =
        double(m_sink->bufferSize()) / (m_format.bytesPerFrame() * m_format.sampleRate());
    m_release.start(std::chrono::milliseconds(qint64(bufferSeconds * 2000) + 50));
}

extern "C" Q_DECL_EXPORT ToneOutput* zarvelMakeToneOutput(std::chrono::microseconds fade,
                                                          std::chrono::microseconds sinkLatency,
                                                          std::chrono::microseconds leadIn) {
    return new ToneWorker(fade, sinkLatency, leadIn);
}
static_assert(std::is_same_v<decltype(&zarvelMakeToneOutput), ToneOutputFactory>,
              "the module's entry has the type the player looks it up as");
