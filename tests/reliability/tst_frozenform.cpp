// The main window on the program's real animation clock while its sound server is frozen
// (SIGSTOP): landings ask the stuck server for tones, and the UI thread never stalls for more than
// a frame or two, so every press rolls at once and every roll lands a second later. Once the server
// runs again a landing sounds. A server of the test's own, and one process for it, since Qt's audio
// engine connects once per process. Both are judged on the real clock, less what the machine held
// this process up meanwhile, as a thread beside the UI thread saw it.
#include <QtTest>

#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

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

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

struct Span {
    Clock::time_point begin, end;
};

// Both meters ask for a turn every kTurn and note each wait longer than kNoticed.
constexpr auto kTurn = 2ms;
constexpr auto kNoticed = 10ms;

// A thread of this process at the UI thread's priority, not pinned, which the machine holds up
// as it holds up the UI thread: where it waited longer than kNoticed for its turn, the machine
// ran something else.
class MachineStalls {
public:
    MachineStalls() : m_thread([this] { watch(); }) {}
    ~MachineStalls() { stop(); }
    MachineStalls(const MachineStalls&) = delete;
    MachineStalls& operator=(const MachineStalls&) = delete;

    // Ends the watch, so that a stall still under way is counted.
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // How long of `span` the machine held this process up.
    Ms within(Span span) const {
        std::lock_guard lock(m_mutex);
        Ms held{0};
        for (const Span& stall : m_stalls) {
            const Clock::time_point from = std::max(stall.begin, span.begin);
            const Clock::time_point to = std::min(stall.end, span.end);
            if (from < to)
                held += to - from;
        }
        return held;
    }

private:
    void watch() {
        Clock::time_point last = Clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(kTurn);
            const Clock::time_point now = Clock::now();
            if (now - last > kTurn + kNoticed) {
                std::lock_guard lock(m_mutex);
                m_stalls.push_back({last + kTurn, now});
            }
            last = now;
        }
    }

    std::atomic_bool m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Span> m_stalls;
    std::thread m_thread;
};

// Where the UI thread went longer than kNoticed without running its event loop, sampled by a
// fast timer.
class UiStalls : public QObject {
public:
    UiStalls() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTurn);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            if (now - m_last > kTurn + kNoticed)
                m_stalls.push_back({m_last + kTurn, now});
            m_last = now;
        });
        m_timer.start();
    }
    const std::vector<Span>& stalls() const { return m_stalls; }

private:
    QTimer m_timer;
    Clock::time_point m_last = Clock::now();
    std::vector<Span> m_stalls;
};

// A stall longer than this is the UI thread waiting on something, not drawing a frame; loose
// enough for the sanitizer build under llvmpipe on a loaded two-core machine.
constexpr Ms kStallLimit{150};
// A press rolls at once and the roll lands a second later, a few frames' late at most.
constexpr Ms kLandingLimit{1300};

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
    ZARVEL_START_SOUND_SERVER_FOR_THIS_TEST(m_server);
}

void TestFrozenForm::frozenServerNeverStallsTheWindow() {
    RealClockWindow fixture;
    QVERIFY(fixture.open());
    MainWindow& window = fixture.window();
    const WindowParts& parts = fixture.parts();
    DieRoller& roller = *parts.roller;
    const QPoint die = window.rect().center();
    MachineStalls machine;
    // From each press to its landing, judged once the machine's stalls are all known.
    std::vector<Span> rolls;
    connect(&roller, &DieRoller::landed, this, [&] { rolls.back().end = Clock::now(); });
    const auto rollOnce = [&] {
        rolls.push_back({Clock::now(), {}});
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, die);
        QVERIFY(roller.isRolling());
        QTRY_VERIFY_WITH_TIMEOUT(rolls.back().end != Clock::time_point{}, 3000);
        QVERIFY(parts.toneTimer->isActive());
    };
    // A tone first, so the player has its stream and the frozen server is met mid-conversation.
    rollOnce();
    QTRY_VERIFY_WITH_TIMEOUT(!parts.toneTimer->isActive(), 2000);

    m_server->freeze();
    std::vector<Span> uiStalls;
    {
        UiStalls meter;
        for (int roll = 0; roll < 3; ++roll) {
            rollOnce();
            // Through the tone's half second and on into the next press: stop() is called too.
            QTest::qWait(600);
        }
        uiStalls = meter.stalls();
    }
    const auto judged = [&](Span span) { return Ms(span.end - span.begin) - machine.within(span); };
    Span longest{}, worst{};
    for (const Span& stall : uiStalls) {
        if (stall.end - stall.begin > longest.end - longest.begin)
            longest = stall;
        if (judged(stall) > judged(worst))
            worst = stall;
    }
    if (uiStalls.empty())
        qInfo("frozen server, 3 landings: the UI thread never waited over %lld ms for its turn",
              static_cast<long long>((kTurn + kNoticed).count()));
    else
        qInfo("frozen server, 3 landings: the UI thread stalled %.1f ms at the longest, %.1f ms "
              "of them the machine's; %.1f ms at the longest not the machine's",
              Ms(longest.end - longest.begin).count(), machine.within(longest).count(),
              judged(worst).count());
    longest = worst;
    QVERIFY2(judged(longest) < kStallLimit,
             qPrintable(QStringLiteral("stalled %1 ms, %2 ms of them the machine's")
                            .arg(Ms(longest.end - longest.begin).count())
                            .arg(machine.within(longest).count())));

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

    machine.stop();
    for (const Span& roll : rolls) {
        QVERIFY2(judged(roll) < kLandingLimit,
                 qPrintable(QStringLiteral("landed %1 ms after the press, %2 ms of them the "
                                           "machine's")
                                .arg(Ms(roll.end - roll.begin).count())
                                .arg(machine.within(roll).count())));
    }
}

ZARVEL_TEST_MAIN(TestFrozenForm, QApplication)
#include "tst_frozenform.moc"
