// What the window sounds at a landing, recorded from the sound server: the value's note for half a
// second, silence when SOUND is off at the landing (whatever it was at the press), and silence
// once the window has closed in the middle of a tone. A hole in a tone is the program's unless
// the machine stalled there and its stream never ran dry.
#include "app/leakcheck.h"
#include "app/mainwindow.h"
#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "sound/toneclip.h"
#include "sound/toneplayer.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/rollerseam.h"
#include "tests/support/seeds.h"
#include "tests/support/testmain.h"
#include "tests/support/toneanalysis.h"
#include "tests/support/windowfixture.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;
using namespace toneanalysis;

class TestLandingTone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }
    void init();
    void cleanup();
    void landingSoundsTheValuesNote_data();
    void landingSoundsTheValuesNote();
    void soundAtLandingDecides_data();
    void soundAtLandingDecides();
    void closingDuringToneLeavesSilence();

private:
    void roll(bool soundAtPress, bool soundAtLanding);
    // The runs of sound heard, when the recording ends now: a hole the machine made inside a tone
    // (MonitorRecorder::excusedHoles) does not split it, and is noted in the log.
    QList<SoundSpan> heard(QList<qint16>* samples = nullptr);

    QString m_sink;
    MainWindow& window() const { return m_fixture->window(); }
    const WindowParts& parts() const { return m_fixture->parts(); }

    std::unique_ptr<MonitorRecorder> m_recorder;
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<QSignalSpy> m_underruns; // the window's player's
    std::unique_ptr<ServerUnderflows> m_underflows;
};

void TestLandingTone::initTestCase() {
    m_sink = MonitorRecorder::defaultSink();
    if (m_sink.isEmpty())
        QSKIP("no PulseAudio server answers; scripts/test.sh starts one with a null sink");
}

void TestLandingTone::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->open());
    m_underruns = std::make_unique<QSignalSpy>(parts().tonePlayer, &TonePlayer::underrun);
    m_underflows = std::make_unique<ServerUnderflows>();
    m_recorder = std::make_unique<MonitorRecorder>(m_sink);
    QString why;
    QVERIFY2(m_recorder->start(&why), qPrintable(why));
}

void TestLandingTone::cleanup() {
    m_recorder.reset();
    m_underflows.reset();
    m_underruns.reset();
    m_fixture.reset();
}

QList<SoundSpan> TestLandingTone::heard(QList<qint16>* samples) {
    const QList<qint16> s = m_recorder->stop();
    const QList<SoundSpan> spans = soundSpans(s, kSounding);
    const qsizetype underflows = m_underflows->count() + m_underruns->size();
    const QList<SoundSpan> joined = joinedAcross(spans, m_recorder->excusedHoles(underflows));
    if (!spans.isEmpty() && m_underflows->messages() == 0)
        QTest::qFail("Qt's sink logged nothing: the server's underflows went uncounted", __FILE__,
                     __LINE__);
    if (joined.size() != spans.size())
        qInfo("holes the machine made, not the program: sound %s", qPrintable(describe(spans)));
    if (underflows > 0)
        qInfo("the player's stream ran dry: %d underflow(s) from the server, %lld underrun(s) "
              "from the player",
              m_underflows->count(), qint64(m_underruns->size()));
    if (samples)
        *samples = s;
    return joined;
}

void TestLandingTone::roll(bool soundAtPress, bool soundAtLanding) {
    parts().soundCheck->setChecked(soundAtPress);
    QTest::mouseClick(m_fixture->window().windowHandle(), Qt::LeftButton, {},
                      parts().viewport->mapTo(&m_fixture->window(),
                                              parts().viewport->rect().center()));
    QVERIFY(m_fixture->roller().isRolling());
    m_fixture->clock().advanceBy(500ms);
    parts().soundCheck->setChecked(soundAtLanding);
    m_fixture->landRoll();
    QCOMPARE(parts().toneTimer->isActive(), soundAtLanding);
}

void TestLandingTone::landingSoundsTheValuesNote_data() {
    QTest::addColumn<int>("value");
    for (const ToneNote& note : kToneNotes)
        QTest::newRow(note.note.data()) << note.value;
}

void TestLandingTone::landingSoundsTheValuesNote() {
    QFETCH(int, value);
    DieRollerSeam::random(m_fixture->roller()).seed(seedForFirstFace(value));
    roll(true, true);
    QCOMPARE(DieRollerSeam::face(m_fixture->roller()), value);
    QTRY_VERIFY_WITH_TIMEOUT(!parts().toneTimer->isActive(), 2000);
    QTest::qWait(200); // what the server still holds drains
    QList<qint16> s;
    const QList<SoundSpan> spans = heard(&s);
    QVERIFY2(spans.size() == 1, qPrintable(QStringLiteral("sound: %1").arg(describe(spans))));
    const SoundSpan tone = spans.first();
    QVERIFY2(std::abs(msOf(tone.length()) - 500) <= 30,
             qPrintable(QStringLiteral("%1 ms").arg(msOf(tone.length()))));
    const double expected = kToneNotes[static_cast<std::size_t>(value - 1)].hz;
    const double hz = crossingFrequency(
        risingCrossings(s, tone.begin + kEdgeFrames, tone.end - kEdgeFrames, kSounding),
        kRecordingRate);
    QVERIFY2(std::abs(hz - expected) <= 0.005 * expected,
             qPrintable(QStringLiteral("%1 Hz, expected %2").arg(hz).arg(expected)));
}

void TestLandingTone::soundAtLandingDecides_data() {
    QTest::addColumn<bool>("atPress");
    QTest::addColumn<bool>("atLanding");
    QTest::newRow("unchecked during the roll") << true << false;
    QTest::newRow("checked during the roll") << false << true;
}

void TestLandingTone::soundAtLandingDecides() {
    QFETCH(bool, atPress);
    QFETCH(bool, atLanding);
    roll(atPress, atLanding);
    QTest::qWait(800);
    QCOMPARE(heard().size(), atLanding ? 1 : 0);
}

void TestLandingTone::closingDuringToneLeavesSilence() {
    roll(true, true);
    QTest::qWait(150); // the tone is sounding
    window().close();
    m_fixture->close();
    const qsizetype closedAt = m_recorder->position();
    QTest::qWait(600); // longer than the rest of the tone would have lasted
    const QList<SoundSpan> spans = heard();
    QVERIFY2(spans.size() == 1, qPrintable(QStringLiteral("sound: %1").arg(describe(spans))));
    // The tone ends within the player's stop latency of the close, not at the timer's 500 ms.
    QVERIFY2(msOf(spans.first().end - closedAt) < 150,
             qPrintable(
                 QStringLiteral("%1 ms after the close").arg(msOf(spans.first().end - closedAt))));
}

ZARVEL_TEST_MAIN(TestLandingTone, QApplication)
#include "tst_landing_tone.moc"
