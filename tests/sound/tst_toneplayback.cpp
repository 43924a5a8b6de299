// What the player sounds like, recorded from the monitor of the sound server's default sink: each
// clip's pitch, a clean start and loop, the 500 ms tone the program plays on landing, the fade and
// the silence after stop(), and a second tone with nothing of the first in it.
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

constexpr int kRate = MonitorRecorder::kRate;
constexpr int kSounding = 1000;           // louder than this is the tone, not its fade's tail
constexpr qsizetype kQuiet = kRate / 100; // 10 ms below kSounding ends a run of sound
constexpr qsizetype kEdge = kRate / 20;   // 50 ms trimmed off each end of a run to measure it

qsizetype frames(std::chrono::duration<double> t) {
    return qsizetype(std::llround(t.count() * kRate));
}
double ms(qsizetype frames) {
    return 1000.0 * double(frames) / kRate;
}

double hzOf(int value) {
    return kToneNotes[value - 1].hz;
}

int cleanStep(double hz) {
    return cleanLoopStep(hz, kTonePeak, kRate);
}

QString describe(const QList<SoundSpan>& spans) {
    QStringList parts;
    for (const SoundSpan& s : spans)
        parts << QStringLiteral("%1 ms at %2 ms")
                     .arg(ms(s.length()), 0, 'f', 1)
                     .arg(ms(s.begin), 0, 'f', 1);
    return parts.join(QStringLiteral(", "));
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
    QString m_sink;
    std::unique_ptr<MonitorRecorder> m_recorder;
};

void TestTonePlayback::initTestCase() {
    m_sink = MonitorRecorder::defaultSink();
    if (m_sink.isEmpty())
        QSKIP("no PulseAudio server answers (pactl get-default-sink failed); scripts/test.sh "
              "starts one with a null sink");
}

void TestTonePlayback::init() {
    m_recorder = std::make_unique<MonitorRecorder>(m_sink);
    QString why;
    QVERIFY2(m_recorder->start(&why), qPrintable(why));
}

void TestTonePlayback::cleanup() {
    m_recorder.reset();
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
    const QList<qint16> s = m_recorder->stop();
    // A hole with underruns counted is the player starved of CPU; without, the server or recorder.
    qInfo("the stream ran dry %lld time(s) with the tone in it", qint64(underruns.size()));

    const QList<SoundSpan> spans = soundSpans(s, kSounding, kQuiet);
    QVERIFY2(spans.size() == 1, qPrintable(QStringLiteral("sound: %1").arg(describe(spans))));
    const SoundSpan tone = spans.first();
    QVERIFY2(tone.length() > frames(300ms), qPrintable(describe(spans)));

    // Pitch over the steady middle, some 40 loops of the clip.
    const double hz = crossingFrequency(
        risingCrossings(s, tone.begin + kEdge, tone.end - kEdge, kSounding), kRate);
    QVERIFY2(std::abs(hz - hzOf(value)) <= 0.005 * hzOf(value),
             qPrintable(QStringLiteral("%1 Hz, expected %2 Hz").arg(hz).arg(hzOf(value))));

    // From the first sample to the fade's last, the wave never jumps: the onset is the clip's own
    // zero crossing (the lead-in took whatever the server dropped), the loop seams join, and no
    // buffer ran dry. The first sample above the threshold is one clean step above it at most: a
    // server that resamples (PipeWire) moves the samples off the clip's own, so the wave is not
    // asked to start exactly at the clip's first sample.
    QVERIFY2(std::abs(s[tone.begin]) <= kSounding + cleanStep(hzOf(value)),
             qPrintable(QStringLiteral("the tone starts at %1").arg(s[tone.begin])));
    const int step = largestStep(s, tone.begin - kQuiet, tone.end + 1);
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
        [&] { return timerAt > 0 && m_recorder->position() >= timerAt + frames(400ms); }, 5000));
    QVERIFY(!toneTimer->isActive());
    const QList<qint16> s = m_recorder->stop();

    // Duration between the half-amplitude points of its rise and of its fade.
    const QList<SoundSpan> spans = soundSpans(s, kTonePeak / 2, kQuiet);
    QVERIFY2(spans.size() == 1, qPrintable(QStringLiteral("sound: %1").arg(describe(spans))));
    const SoundSpan tone = spans.first();
    qInfo("heard %.1f ms; onset %.1f ms after play(), end %.1f ms after the tone timer's (both at "
          "most: the recording lags by parec's latency)",
          ms(tone.length()), ms(tone.begin - playAt), ms(tone.end - timerAt));
    // Not a frame shorter however late the stream started, and no longer by more than the fade
    // and the recording's rounding however much the stream had queued.
    QVERIFY2(std::abs(ms(tone.length()) - 500.0) <= 30.0, qPrintable(describe(spans)));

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
    const double fadeMs = ms(lastSound - lastLoud);
    const double stopFadeMs = std::chrono::duration<double, std::milli>(tone::kStopFade).count();
    const double halfCycleMs = 500.0 / hzOf(value);
    QVERIFY2(fadeMs >= 0.5 * stopFadeMs && fadeMs <= stopFadeMs + halfCycleMs,
             qPrintable(QStringLiteral("from full to silent in %1 ms").arg(fadeMs)));
    const int step = largestStep(s, tone.begin - 1, lastSound + 1);
    QVERIFY2(step <= cleanStep(hzOf(value)),
             qPrintable(QStringLiteral("a step of %1 (clean: at most %2)")
                            .arg(step)
                            .arg(cleanStep(hzOf(value)))));

    // Then silence, every sample zero, to the end of the recording 300 ms or so later: nothing
    // replayed, no tail.
    QVERIFY2(
        s.size() - lastSound > frames(200ms),
        qPrintable(
            QStringLiteral("only %1 ms recorded after the tone").arg(ms(s.size() - lastSound))));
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
    const QList<qint16> s = m_recorder->stop();

    const QList<double> crossings = risingCrossings(s, 0, s.size(), kSounding);
    const double firstPeriod = kRate / hzOf(first), secondPeriod = kRate / hzOf(second);
    auto periodIs = [&](qsizetype i, double period, double tolerance) {
        return std::abs(crossings[i] - crossings[i - 1] - period) <= tolerance * period;
    };
    qsizetype start = 1; // first cycle of the second tone
    while (start < crossings.size() && !periodIs(start, secondPeriod, 0.02))
        ++start;
    QVERIFY2(start < crossings.size(), "the second tone is not heard");
    const double secondFrom = crossings[start - 1];

    // Its first 20 ms are its own pitch, cycle by cycle...
    int cycles = 0;
    for (qsizetype i = start; i < crossings.size() && crossings[i] <= secondFrom + frames(20ms);
         ++i, ++cycles)
        QVERIFY2(
            periodIs(i, secondPeriod, 0.01),
            qPrintable(QStringLiteral("a cycle of %1 samples at %2 ms, %3 ms into the second tone")
                           .arg(crossings[i] - crossings[i - 1])
                           .arg(ms(qsizetype(crossings[i])))
                           .arg(ms(qsizetype(crossings[i] - secondFrom)))));
    QVERIFY2(cycles >= 4, qPrintable(QString::number(cycles)));
    // ...and no cycle of the first tone comes back later.
    for (qsizetype i = start + 1; i < crossings.size(); ++i)
        QVERIFY2(!periodIs(i, firstPeriod, 0.05),
                 qPrintable(QStringLiteral("a cycle of the first tone at %1 ms")
                                .arg(ms(qsizetype(crossings[i])))));

    const QList<SoundSpan> spans = soundSpans(s, kSounding, kQuiet);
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
    const int step = largestStep(s, 0, s.size());
    QVERIFY2(step <= cleanStep(hzOf(first)),
             qPrintable(QStringLiteral("a step of %1 (clean: at most %2)")
                            .arg(step)
                            .arg(cleanStep(hzOf(first)))));
}

ZARVEL_TEST_MAIN(TestTonePlayback, QCoreApplication)
#include "tst_toneplayback.moc"
