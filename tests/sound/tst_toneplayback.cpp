// What the player sounds like, recorded from the monitor of the sound server's default sink: each
// clip's pitch, a clean start and loop, the 500 ms tone the program plays on landing, the fade and
// the silence after stop(), and a second tone with nothing of the first in it. A hole in the
// recording is the player's unless the machine stalled there and its stream never ran dry.
//
// Needs a PulseAudio server (scripts/test.sh starts one with a null sink); skips without one.
#include "sound/tone.h"
#include "sound/toneclip.h"
#include "sound/toneplayer.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/parts.h"
#include "tests/support/testmain.h"
#include "tests/support/toneanalysis.h"

#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace std::chrono_literals;
using namespace toneanalysis;

namespace {

double hzOf(int value) {
    return kToneNotes[value - 1].hz;
}

int cleanStep(double hz) {
    return cleanLoopStep(hz, kTonePeak, kRecordingRate);
}

} // namespace

class TestTonePlayback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void playsEachClipAtItsPitchWithoutJumps_data();
    void playsEachClipAtItsPitchWithoutJumps();
    void toneLasts500msThenFadesToSilence_data();
    void toneLasts500msThenFadesToSilence();
    void nextToneHasNothingOfThePrevious_data();
    void nextToneHasNothingOfThePrevious();

private:
    // Ends the recording; `excused` gets where a hole is not the player's, given the underflows the
    // server reported of its stream and the underruns it reported (MonitorRecorder::excusedHoles).
    QList<qint16> stopRecording(const QSignalSpy& underruns, QList<SoundSpan>* excused);

    QString m_sink;
    std::unique_ptr<MonitorRecorder> m_recorder;
    std::unique_ptr<ServerUnderflows> m_underflows;
};

void TestTonePlayback::initTestCase() {
    m_sink = MonitorRecorder::defaultSink();
    if (m_sink.isEmpty())
        QSKIP("no PulseAudio server answers (pactl get-default-sink failed); scripts/test.sh "
              "starts one with a null sink");
}

void TestTonePlayback::init() {
    m_underflows = std::make_unique<ServerUnderflows>();
    m_recorder = std::make_unique<MonitorRecorder>(m_sink);
    QString why;
    QVERIFY2(m_recorder->start(&why), qPrintable(why));
}

void TestTonePlayback::cleanup() {
    m_recorder.reset();
    m_underflows.reset();
}

QList<qint16> TestTonePlayback::stopRecording(const QSignalSpy& underruns,
                                              QList<SoundSpan>* excused) {
    const QList<qint16> s = m_recorder->stop();
    *excused = m_recorder->excusedHoles(m_underflows->count() + underruns.size());
    if (m_underflows->messages() == 0)
        QTest::qFail("Qt's sink logged nothing: the server's underflows went uncounted", __FILE__,
                     __LINE__);
    qInfo("the stream ran dry: %d underflow(s) from the server, %lld underrun(s) from the "
          "player; the machine stalled at %s",
          m_underflows->count(), qint64(underruns.size()),
          qPrintable(describe(m_recorder->machineStalls())));
    return s;
}

void TestTonePlayback::playsEachClipAtItsPitchWithoutJumps_data() {
    QTest::addColumn<int>("value");
    for (const ToneNote& note : kToneNotes)
        QTest::newRow(note.note.data()) << note.value;
}

void TestTonePlayback::playsEachClipAtItsPitchWithoutJumps() {
    QFETCH(int, value);
    TonePlayer player;
    QSignalSpy underruns(&player, &TonePlayer::underrun);
    player.play(toneClip(value));
    QTest::qWait(400);
    player.stop();
    QTest::qWait(150);
    QList<SoundSpan> excused;
    const QList<qint16> s = stopRecording(underruns, &excused);

    const QList<SoundSpan> spans = joinedAcross(soundSpans(s, kSounding), excused);
    QVERIFY2(spans.size() == 1, qPrintable(QStringLiteral("sound: %1").arg(describe(spans))));
    const SoundSpan tone = spans.first();
    QVERIFY2(tone.length() > framesIn(300ms), qPrintable(describe(spans)));

    // Pitch over the steady middle, some 40 loops of the clip.
    const double hz = crossingFrequency(
        risingCrossings(s, tone.begin + kEdgeFrames, tone.end - kEdgeFrames, kSounding),
        kRecordingRate);
    QVERIFY2(std::abs(hz - hzOf(value)) <= 0.005 * hzOf(value),
             qPrintable(QStringLiteral("%1 Hz, expected %2 Hz").arg(hz).arg(hzOf(value))));

    // From the first sample to the fade's last, the wave never jumps: the onset is the clip's own
    // zero crossing (the lead-in took whatever the server dropped), the loop seams join, and no
    // buffer ran dry. The first sample above the threshold is one clean step above it at most: a
    // server that resamples (PipeWire) moves the samples off the clip's own, so the wave is not
    // asked to start exactly at the clip's first sample.
    QVERIFY2(std::abs(s[tone.begin]) <= kSounding + cleanStep(hzOf(value)),
             qPrintable(QStringLiteral("the tone starts at %1").arg(s[tone.begin])));
    const int step = largestStep(s, tone.begin - kQuietFrames, tone.end + 1, excused);
    QVERIFY2(step <= cleanStep(hzOf(value)),
             qPrintable(QStringLiteral("a step of %1 (clean: at most %2)")
                            .arg(step)
                            .arg(cleanStep(hzOf(value)))));
}

void TestTonePlayback::toneLasts500msThenFadesToSilence_data() {
    QTest::addColumn<bool>("prepared");
    QTest::newRow("on a new stream") << false;
    QTest::newRow("on a stream prepared before") << true; // as the window does while the die rolls
}

void TestTonePlayback::toneLasts500msThenFadesToSilence() {
    // As the program does on a landing: one play, whose tone ends by itself.
    QFETCH(bool, prepared);
    constexpr int value = 6; // A4: the steepest wave, the harshest cut if there were one
    TonePlayer player;
    QSignalSpy underruns(&player, &TonePlayer::underrun);
    if (prepared) {
        player.prepare(toneClip(value));
        QTest::qWait(300); // time to open the stream; what is heard must not depend on it
    }
    QTimer* toneTimer = findPart<QTimer>(player, TonePlayer::kToneTimerName);
    qsizetype timerAt = 0;
    connect(toneTimer, &QTimer::timeout, this, [&] { timerAt = m_recorder->position(); });
    const qsizetype playAt = m_recorder->position();
    player.play(toneClip(value));
    QVERIFY(toneTimer->isActive());
    // Recorded until 400 ms past the timer's end, counted in the recording's own frames: the tone
    // is heard a stream's start later than it is played, longest on a new PipeWire stream, and a
    // wait on the wall clock alone could leave too little after it.
    QVERIFY(QTest::qWaitFor(
        [&] { return timerAt > 0 && m_recorder->position() >= timerAt + framesIn(400ms); }, 5000));
    QVERIFY(!toneTimer->isActive());
    QList<SoundSpan> excused;
    const QList<qint16> s = stopRecording(underruns, &excused);

    // Duration between the half-amplitude points of its rise and of its fade.
    const QList<SoundSpan> spans = joinedAcross(soundSpans(s, kTonePeak / 2), excused);
    QVERIFY2(spans.size() == 1, qPrintable(QStringLiteral("sound: %1").arg(describe(spans))));
    const SoundSpan tone = spans.first();
    qInfo("heard %.1f ms; onset %.1f ms after play(), end %.1f ms after the tone timer's (both at "
          "most: the recording lags by parec's latency)",
          msOf(tone.length()), msOf(tone.begin - playAt), msOf(tone.end - timerAt));
    // Not a frame shorter however late the stream started, and no longer by more than the fade
    // and the recording's rounding however much the stream had queued.
    QVERIFY2(std::abs(msOf(tone.length()) - 500.0) <= 30.0, qPrintable(describe(spans)));

    // The stop is a fade, not a cut: from the last crest at nine tenths of full scale to the last
    // sample that is not zero takes most of kStopFade (a cut ends within the half cycle after a
    // full crest), and no longer than the fade and that half cycle.
    const int loud = kTonePeak * 9 / 10;
    qsizetype lastLoud = tone.end;
    while (lastLoud > tone.begin && std::abs(s[lastLoud]) < loud)
        --lastLoud;
    qsizetype lastSound = s.size() - 1;
    while (lastSound > lastLoud && s[lastSound] == 0)
        --lastSound;
    const double fadeMs = msOf(lastSound - lastLoud);
    const double stopFadeMs = std::chrono::duration<double, std::milli>(tone::kStopFade).count();
    const double halfCycleMs = 500.0 / hzOf(value);
    QVERIFY2(fadeMs >= 0.5 * stopFadeMs && fadeMs <= stopFadeMs + halfCycleMs,
             qPrintable(QStringLiteral("from full to silent in %1 ms").arg(fadeMs)));
    const int step = largestStep(s, tone.begin - 1, lastSound + 1, excused);
    QVERIFY2(step <= cleanStep(hzOf(value)),
             qPrintable(QStringLiteral("a step of %1 (clean: at most %2)")
                            .arg(step)
                            .arg(cleanStep(hzOf(value)))));

    // Then silence, every sample zero, to the end of the recording 300 ms or so later: nothing
    // replayed, no tail.
    QVERIFY2(
        s.size() - lastSound > framesIn(200ms),
        qPrintable(
            QStringLiteral("only %1 ms recorded after the tone").arg(msOf(s.size() - lastSound))));
}

void TestTonePlayback::nextToneHasNothingOfThePrevious_data() {
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("after a stop") << true;
    QTest::newRow("replacing a sounding tone") << false;
}

void TestTonePlayback::nextToneHasNothingOfThePrevious() {
    QFETCH(bool, stopFirst);
    // A4 then C4: periods of 100.2 and 168.6 samples, easy to tell apart cycle by cycle.
    constexpr int first = 6, second = 1;
    TonePlayer player;
    QSignalSpy underruns(&player, &TonePlayer::underrun);
    player.play(toneClip(first));
    QTest::qWait(300);
    if (stopFirst) {
        player.stop();
        QTest::qWait(300);
    }
    player.play(toneClip(second));
    QTest::qWait(300);
    player.stop();
    QTest::qWait(200);
    QList<SoundSpan> excused;
    const QList<qint16> s = stopRecording(underruns, &excused);

    const QList<double> crossings = risingCrossings(s, 0, s.size(), kSounding);
    const double firstPeriod = kRecordingRate / hzOf(first),
                 secondPeriod = kRecordingRate / hzOf(second);
    auto periodIs = [&](qsizetype i, double period, double tolerance) {
        return std::abs(crossings[i] - crossings[i - 1] - period) <= tolerance * period;
    };
    // A cycle cut by a hole the machine made reads as a stray pitch the player did not play.
    auto cycleExcused = [&](qsizetype i) {
        return overlaps(excused, qsizetype(crossings[i - 1]), qsizetype(crossings[i]) + 1);
    };
    qsizetype start = 1; // first cycle of the second tone
    while (start < crossings.size() && !periodIs(start, secondPeriod, 0.02))
        ++start;
    QVERIFY2(start < crossings.size(), "the second tone is not heard");
    const double secondFrom = crossings[start - 1];

    // Its first 20 ms are its own pitch, cycle by cycle...
    int cycles = 0;
    for (qsizetype i = start; i < crossings.size() && crossings[i] <= secondFrom + framesIn(20ms);
         ++i, ++cycles)
        QVERIFY2(
            cycleExcused(i) || periodIs(i, secondPeriod, 0.01),
            qPrintable(QStringLiteral("a cycle of %1 samples at %2 ms, %3 ms into the second tone")
                           .arg(crossings[i] - crossings[i - 1])
                           .arg(msOf(qsizetype(crossings[i])))
                           .arg(msOf(qsizetype(crossings[i] - secondFrom)))));
    QVERIFY2(cycles >= 4, qPrintable(QString::number(cycles)));
    // ...and no cycle of the first tone comes back later.
    for (qsizetype i = start + 1; i < crossings.size(); ++i)
        QVERIFY2(cycleExcused(i) || !periodIs(i, firstPeriod, 0.05),
                 qPrintable(QStringLiteral("a cycle of the first tone at %1 ms")
                                .arg(msOf(qsizetype(crossings[i])))));

    const QList<SoundSpan> spans = joinedAcross(soundSpans(s, kSounding), excused);
    QVERIFY2(spans.size() == (stopFirst ? 2 : 1), qPrintable(describe(spans)));
    if (stopFirst) {
        // The second tone starts afresh on its zero crossing; the window above is its start.
        QVERIFY2(secondFrom - double(spans[1].begin) <= secondPeriod + 2,
                 qPrintable(QStringLiteral("first whole cycle %1 samples after onset")
                                .arg(secondFrom - double(spans[1].begin))));
        QVERIFY2(std::abs(s[spans[1].begin]) <= kSounding + cleanStep(hzOf(second)),
                 qPrintable(QStringLiteral("the second tone starts at %1").arg(s[spans[1].begin])));
    }
    // Switching, as starting and stopping, never jumps: the first tone fades out before the
    // second begins.
    const int step = largestStep(s, 0, s.size(), excused);
    QVERIFY2(step <= cleanStep(hzOf(first)),
             qPrintable(QStringLiteral("a step of %1 (clean: at most %2)")
                            .arg(step)
                            .arg(cleanStep(hzOf(first)))));
}

ZARVEL_TEST_MAIN(TestTonePlayback, QCoreApplication)
#include "tst_toneplayback.moc"
