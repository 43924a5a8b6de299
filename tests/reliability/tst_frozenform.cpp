// The main window on the program's real animation clock while its sound server is frozen
// (SIGSTOP): landings ask the stuck server for tones, and the UI thread never stalls for more than
// a frame or two, so every press rolls at once and every roll lands a second later. Once the server
// runs again a landing sounds. A server of the test's own, and one process for it, since Qt's audio
// engine connects once per process.
#include <QtTest>

#include <QTimer>

#include "app/mainwindow.h"
#include "app/leakcheck.h"
#include "roll/dieroller.h"
#include "sound/toneclip.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/pulseserver.h"
#include "tests/support/rollerseam.h"
#include "tests/support/testmain.h"
#include "tests/support/toneanalysis.h"
#include "tests/support/windowfixture.h"

using namespace std::chrono_literals;

namespace {

// The longest the UI thread went without running its event loop, sampled by a fast timer.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2ms);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed());
            m_sinceLast.start();
        });
        m_sinceLast.start();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

// A stall longer than this is the UI thread waiting on something, not drawing a frame; loose
// enough for the sanitizer build under llvmpipe on a loaded two-core machine.
constexpr double kStallLimitMs = 150;

} // namespace

class TestFrozenForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }
    void frozenServerNeverStallsTheWindow();

private:
    std::unique_ptr<PulseServer> m_server;
};

void TestFrozenForm::initTestCase() {
    ZARVEL_SKIP_UNLESS_SOUND_SERVER_INSTALLED();
    m_server = std::make_unique<PulseServer>();
    QString why;
    QVERIFY2(m_server->startForThisTest(&why), qPrintable(why));
}

void TestFrozenForm::frozenServerNeverStallsTheWindow() {
    RealClockWindow fixture;
    QVERIFY(fixture.open());
    MainWindow& window = fixture.window();
    const WindowParts& parts = fixture.parts();
    DieRoller& roller = *parts.roller;
    const QPoint die = window.rect().center();
    QElapsedTimer clock;
    qint64 landedAt = -1;
    connect(&roller, &DieRoller::landed, this, [&] { landedAt = clock.elapsed(); });
    const auto rollOnce = [&] {
        landedAt = -1;
        clock.start();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, die);
        QVERIFY(roller.isRolling());
        QTRY_VERIFY_WITH_TIMEOUT(landedAt >= 0, 3000);
        QVERIFY2(landedAt < 1300,
                 qPrintable(QStringLiteral("landed %1 ms after the press").arg(landedAt)));
        QVERIFY(parts.toneTimer->isActive());
    };
    // A tone first, so the player has its stream and the frozen server is met mid-conversation.
    rollOnce();
    QTRY_VERIFY_WITH_TIMEOUT(!parts.toneTimer->isActive(), 2000);

    m_server->freeze();
    double longest = 0;
    {
        StallMeter meter;
        for (int roll = 0; roll < 3; ++roll) {
            rollOnce();
            // Through the tone's half second and on into the next press: stop() is called too.
            QTest::qWait(600);
        }
        longest = meter.longestMs();
    }
    qInfo("frozen server, 3 landings: the UI thread stalled %.1f ms at the longest", longest);
    QVERIFY2(longest < kStallLimitMs, qPrintable(QStringLiteral("stalled %1 ms").arg(longest)));

    m_server->thaw();
    // Later landings sound again, each its value's note.
    const QString sink = QString::fromLatin1(PulseServer::kSink);
    double hz = 0;
    int value = 0;
    for (int attempt = 0; attempt < 4 && hz == 0; ++attempt) {
        MonitorRecorder recorder(sink);
        QString why;
        QVERIFY2(recorder.start(&why), qPrintable(why));
        rollOnce();
        value = DieRollerSeam::face(roller);
        QTest::qWait(700);
        const QList<qint16> s = recorder.stop();
        // What the server held when it stopped plays out first: short ends, not this tone.
        for (const toneanalysis::SoundSpan& span :
             toneanalysis::soundSpans(s, 1000, MonitorRecorder::kRate / 100)) {
            if (span.length() > MonitorRecorder::kRate / 5)
                hz = toneanalysis::crossingFrequency(
                    toneanalysis::risingCrossings(s, span.begin, span.end, 1000),
                    MonitorRecorder::kRate);
        }
    }
    const double expected = kToneNotes[static_cast<std::size_t>(value - 1)].hz;
    QVERIFY2(std::abs(hz - expected) < 2.0,
             qPrintable(QStringLiteral("%1 Hz, not %2").arg(hz).arg(expected)));
}

ZARVEL_TEST_MAIN(TestFrozenForm, QApplication)
#include "tst_frozenform.moc"
