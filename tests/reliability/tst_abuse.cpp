// Clicks at 20 a second for 10 s, on the die, the bar and the background, left and right buttons
// mixed, through the window as the X server would deliver them, on the program's real animation
// clock and sound server: one roll at a time, each a full second, and exactly one tone per
// landing, the landed value's note, half a second long, never two at once.
#include <QtTest>

#include <QProcess>
#include <algorithm>
#include <QTimer>

#include "app/mainwindow.h"
#include "app/leakcheck.h"
#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "sound/toneclip.h"
#include "sound/toneplayer.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/program.h"
#include "tests/support/pulseserver.h"
#include "tests/support/rollerseam.h"
#include "tests/support/testmain.h"
#include "tests/support/toneanalysis.h"
#include "tests/support/viewseam.h"
#include "tests/support/windowfixture.h"

using namespace std::chrono_literals;
using namespace toneanalysis;

namespace {

constexpr int kRate = MonitorRecorder::kRate;
constexpr int kClicksPerSecond = 20;
constexpr auto kStorm = 10s;

struct Click {
    QPoint at;
    Qt::MouseButton button;
};

// Left on the die every sixth click keeps it rolling; the rest must change nothing.
const std::array<Click, 6> kPattern{{
    {ZarvelProcess::kDieCentre, Qt::LeftButton},
    {ZarvelProcess::kBarMiddle, Qt::LeftButton}, // between SOUND and CLOSE
    {ZarvelProcess::kBackground, Qt::RightButton}, // beside the die
    {ZarvelProcess::kDieCentre, Qt::RightButton},
    {ZarvelProcess::kBelowDie, Qt::LeftButton},
    {ZarvelProcess::kBarMiddle, Qt::RightButton},
}};

double noteOf(int value) { return kToneNotes[static_cast<std::size_t>(value - 1)].hz; }

// Pitch from the median time between rising crossings: a dropout inside the tone makes one long
// interval, which would drag a mean down but leaves the median where the note is.
double medianPitch(const QList<qint16>& s, qsizetype from, qsizetype to) {
    const QList<double> crossings = risingCrossings(s, from, to, 1000);
    std::vector<double> periods;
    for (qsizetype i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    // Too few cycles to tell: a stretch mostly silent.
    if (periods.size() < 4)
        return 0;
    std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2),
                     periods.end());
    return kRate / periods[periods.size() / 2];
}

} // namespace

class TestAbuse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }
    void clickStormRollsOnceAtATimeWithOneTonePerLanding();

private:
    std::unique_ptr<PulseServer> m_server;
};

void TestAbuse::initTestCase() {
    ZARVEL_START_SOUND_SERVER_FOR_THIS_TEST(m_server);
}

void TestAbuse::clickStormRollsOnceAtATimeWithOneTonePerLanding() {
    RealClockWindow fixture;
    QVERIFY(fixture.open());
    MainWindow& window = fixture.window();
    const WindowParts& parts = fixture.parts();
    QSignalSpy playerUnderruns(parts.tonePlayer, &TonePlayer::underrun);
    QSignalSpy playerStalls(parts.tonePlayer, &TonePlayer::stalled);
    QSignalSpy started(parts.roller, &DieRoller::rollStarted);
    // A press that restarted the roll's animations would start the group again.
    int animationStarts = 0;
    connect(parts.rig.animation, &QAbstractAnimation::stateChanged, this,
            [&](QAbstractAnimation::State state) {
                animationStarts += state == QAbstractAnimation::Running;
            });
    QWindow* handle = window.windowHandle();
    DieRoller& roller = *parts.roller;

    QElapsedTimer clock;
    struct Roll {
        qint64 landedMs = -1;
        int value = 0;
        qint64 landedOnDriverMs = -1; // the driver starts with the roll: the roll's own time
    };
    std::vector<Roll> rolls;
    // Each roll begins once the one before has landed.
    connect(&roller, &DieRoller::rollStarted, this,
            [&] { QVERIFY(rolls.empty() || rolls.back().landedMs >= 0); });
    // Connected after the window's own handler, so the tone has started when this runs.
    connect(&roller, &DieRoller::landed, this, [&](int face) {
        QVERIFY(!rolls.empty() && rolls.back().landedMs < 0);
        rolls.back().landedMs = clock.elapsed();
        rolls.back().landedOnDriverMs = fixture.clock().elapsed();
        QCOMPARE(face, rolls.back().value);
        QCOMPARE(DieRollerSeam::face(roller), face);
        QVERIFY(parts.toneTimer->isActive());
    });

    MonitorRecorder recorder(QString::fromLatin1(PulseServer::kSink));
    QString why;
    QVERIFY2(recorder.start(&why), qPrintable(why));
    const qsizetype startedAt = recorder.position();
    // Both cores busy besides: the player's thread must keep its stream fed on a loaded machine.
    std::vector<std::unique_ptr<QProcess>> load;
    for (int core = 0; core < 2; ++core) {
        load.push_back(std::make_unique<QProcess>());
        load.back()->start(QStringLiteral("sh"),
                           {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    clock.start();
    const int clicks = kClicksPerSecond * static_cast<int>(kStorm.count());
    for (int i = 0; i < clicks; ++i) {
        const Click& click = kPattern[static_cast<std::size_t>(i) % kPattern.size()];
        const bool wasRolling = roller.isRolling();
        const int valueBefore = DieRollerSeam::face(roller);
        QTest::mouseClick(handle, click.button, {}, click.at);
        const bool rolling = roller.isRolling();
        if (!wasRolling && rolling) {
            QVERIFY2(click.button == Qt::LeftButton && click.at == kPattern[0].at,
                     qPrintable(QStringLiteral("click %1 started a roll").arg(i)));
            rolls.push_back({-1, DieRollerSeam::face(roller)});
        } else {
            QCOMPARE(DieRollerSeam::face(roller), valueBefore);
        }
        // The next click is due 1/20 s after this one was, whatever this one cost.
        const qint64 due = (i + 1) * 1000 / kClicksPerSecond;
        QTest::qWait(static_cast<int>(std::max<qint64>(1, due - clock.elapsed())));
    }
    const qint64 stormMs = clock.elapsed();
    for (const auto& busy : load) {
        busy->kill();
        busy->waitForFinished(2000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!roller.isRolling(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!parts.toneTimer->isActive(), 3000);
    QTest::qWait(400);
    const QList<qint16> s = recorder.stop();
    const QList<SoundSpan> stalls = recorder.machineStalls();

    // A full second per roll, one at a time: the presses during one neither restarted nor
    // shortened it. How much longer a roll takes on the real clock is the machine's, not the
    // program's: the bench measures it.
    QVERIFY2(rolls.size() >= 6, qPrintable(QString::number(rolls.size())));
    QCOMPARE(started.size(), qsizetype(rolls.size()));
    QCOMPARE(animationStarts, int(rolls.size()));
    // On the program's own clock, which every animation runs on, each roll lasts its full
    // duration.
    const qint64 rollMs = DieRoller::kRollDuration.count();
    for (const Roll& roll : rolls) {
        QVERIFY(roll.landedMs > 0);
        QVERIFY2(roll.landedOnDriverMs >= rollMs,
                 qPrintable(QStringLiteral("a roll ended %1 ms into its animations")
                                .arg(roll.landedOnDriverMs)));
    }

    // One tone per landing, in order, each the landed value's note for half a second, never two
    // at once. Landings are a second apart, so half a second of silence at least parts two tones;
    // a shorter gap is a dropout of a busy machine inside one tone, and its length shows in the
    // tone's. When each starts after its landing is the machine's too (the bench's tone onset).
    QList<SoundSpan> tones;
    QStringList heard;
    for (const SoundSpan& span : soundSpans(s, 1000, kRate / 10)) {
        if (span.begin < startedAt)
            continue;
        tones.append(span);
        heard << QStringLiteral("%1-%2 ms")
                     .arg((span.begin - startedAt) * 1000 / kRate)
                     .arg((span.end - startedAt) * 1000 / kRate);
    }
    QStringList landed;
    for (const Roll& roll : rolls)
        landed << QStringLiteral("%1 ms").arg(roll.landedMs);
    QVERIFY2(tones.size() == qsizetype(rolls.size()),
             qPrintable(QStringLiteral("tones at %1; landings at %2")
                            .arg(heard.join(u' '), landed.join(u' '))));
    for (qsizetype t = 0; t < tones.size(); ++t) {
        const SoundSpan tone = tones[t];
        const double ms = 1000.0 * double(tone.length()) / kRate;
        QVERIFY2(ms > 450 && ms < 560,
                 qPrintable(QStringLiteral("tone %1 lasted %2 ms").arg(t).arg(ms)));
        // Every stretch of it holds the same note: no second tone, nor a leftover of the one
        // before, sounds in any part of it. Stretches a dropout emptied are skipped, and so are
        // those where the machine held a core up: a stream that missed its turn there is cut
        // mid-cycle, which reads as a stray pitch the program did not play.
        const double expected = noteOf(rolls[static_cast<std::size_t>(t)].value);
        constexpr qsizetype kStretch = kRate / 25;
        for (qsizetype from = tone.begin; from + kStretch <= tone.end; from += kStretch) {
            const double hz = medianPitch(s, from, from + kStretch);
            const bool stalled = std::any_of(stalls.begin(), stalls.end(), [&](const SoundSpan& x) {
                return x.begin < from + kStretch && from < x.end;
            });
            if (hz == 0 || stalled)
                continue;
            QVERIFY2(std::abs(hz - expected) < expected / 50,
                     qPrintable(QStringLiteral("tone %1 at %2 Hz %3 ms in, not %4: tones at %5")
                                    .arg(t)
                                    .arg(hz)
                                    .arg((from - tone.begin) * 1000 / kRate)
                                    .arg(expected)
                                    .arg(heard.join(u' '))));
        }
    }
    qsizetype pieces = 0;
    for (const SoundSpan& span : soundSpans(s, 1000, kRate / 100))
        pieces += span.begin >= startedAt;
    qInfo("%d clicks in %lld ms on %s: %zu rolls, %lld tones (%lld dropouts inside them, %d "
          "underruns seen by the player, %d stalled streams), %lld frames drawn",
          clicks, static_cast<long long>(stormMs),
          qPrintable(PulseServer::kindName(PulseServer::kindForThisTest())), rolls.size(),
          static_cast<long long>(tones.size()), static_cast<long long>(pieces - tones.size()),
          int(playerUnderruns.size()), int(playerStalls.size()),
          static_cast<long long>(ViewSeam::diagnostics(*parts.viewport).framesDrawn));
    QCOMPARE(playerUnderruns.size(), 0);
    QCOMPARE(playerStalls.size(), 0);
}

ZARVEL_TEST_MAIN(TestAbuse, QApplication)
#include "tst_abuse.moc"
