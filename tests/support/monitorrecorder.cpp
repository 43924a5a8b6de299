#include "tests/support/monitorrecorder.h"

#include <QDeadlineTimer>
#include <QtEndian>

namespace {

QStringList streamArgs() {
    return {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=%1").arg(MonitorRecorder::kRate),
            QStringLiteral("--channels=1")};
}

void end(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

MonitorRecorder::MonitorRecorder(QString sink) : m_sink(std::move(sink)) {}

MonitorRecorder::~MonitorRecorder() {
    end(m_recorder);
    end(m_silence);
}

QString MonitorRecorder::defaultSink() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0)
        return {};
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

bool MonitorRecorder::start(QString* why) {
    m_silence.setStandardInputFile(QStringLiteral("/dev/zero"));
    m_silence.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_silence.start(QStringLiteral("pacat"),
                    QStringList{QStringLiteral("--playback"), QStringLiteral("-d"), m_sink,
                                QStringLiteral("--latency-msec=20"),
                                QStringLiteral("--client-name=zarvel-test-silence")} +
                        streamArgs());
    m_recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_recorder.start(QStringLiteral("parec"),
                     QStringList{QStringLiteral("-d"), m_sink + QStringLiteral(".monitor"),
                                 QStringLiteral("--latency-msec=10"),
                                 QStringLiteral("--client-name=zarvel-test-recorder")} +
                         streamArgs());
    if (!m_silence.waitForStarted(5000) || !m_recorder.waitForStarted(5000)) {
        *why = QStringLiteral("cannot run pacat/parec: %1 %2")
                   .arg(m_silence.errorString(), m_recorder.errorString());
        return false;
    }
    // Samples flow once the first 100 ms have arrived, and keep flowing at the sample rate.
    const QDeadlineTimer deadline(10000);
    while (m_bytes.size() < 2 * kRate / 10) {
        if (deadline.hasExpired() || m_recorder.state() != QProcess::Running) {
            *why = QStringLiteral("parec delivered %1 bytes in 10 s from %2.monitor")
                       .arg(m_bytes.size())
                       .arg(m_sink);
            return false;
        }
        m_recorder.waitForReadyRead(100);
        drain();
    }
    return true;
}

void MonitorRecorder::drain() {
    m_bytes += m_recorder.readAllStandardOutput();
}

qsizetype MonitorRecorder::position() {
    // Takes what the pipe holds now, not only what the event loop has read so far.
    while (m_recorder.waitForReadyRead(0)) {
    }
    drain();
    return m_bytes.size() / 2;
}

QList<qint16> MonitorRecorder::stop() {
    drain();
    end(m_recorder);
    drain();
    end(m_silence);
    QList<qint16> samples(m_bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(m_bytes.constData() + 2 * i);
    return samples;
}
