#pragma once
// Records what the sound server plays on one sink, from the sink's monitor, with parec.
//
// A silent pacat stream with a short latency is put on the sink first: an idle null sink starts
// delivering its monitor only when some stream keeps it running, and parec would otherwise begin
// a second or more late.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

class MonitorRecorder {
public:
    static constexpr int kRate = 44100;

    // `sink` is the sink's name; the server is whatever PULSE_SERVER names.
    explicit MonitorRecorder(QString sink);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Starts recording and returns once samples flow. False, with the reason, if they do not.
    bool start(QString* why);
    // Frames recorded so far. It lags the speaker by parec's latency (about 10 ms), so a position
    // taken when something is asked for is an upper bound on the delay until it is heard.
    qsizetype position();
    // Ends the recording and returns all of it, mono 16-bit at kRate.
    QList<qint16> stop();

    // The server's default sink, from pactl; empty when no server answers.
    static QString defaultSink();

private:
    void drain();

    QString m_sink;
    QProcess m_silence;
    QProcess m_recorder;
    QByteArray m_bytes;
};
