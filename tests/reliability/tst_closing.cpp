// Ending the real program at awkward moments: during a roll, while the landing's tone sounds,
// during a storm of resizes, and during all of them at once. It ends with 0 each time and its
// tone does not outlive it. The storm itself, hundreds of sizes from the smallest the window takes
// to 3840 x 2160 while the die rolls, must leave it running and answering.
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include "sound/tone.h"
#include "tests/support/monitorrecorder.h"
#include "tests/support/program.h"
#include "tests/support/pulseserver.h"
#include "tests/support/toneanalysis.h"
#include "tests/support/xdisplay.h"

using namespace std::chrono_literals;
using namespace toneanalysis;

// How long a press may take to show as motion: a limit for it to happen at all, not a measure of
// how soon. A loaded machine's X server and llvmpipe can take over a second for the first frame.
constexpr auto kMotionLimit = 5s;

namespace {

constexpr int kRate = MonitorRecorder::kRate;

// Resizes the window through the X server, as a user dragging its border would, over and over
// until stopped: small, huge and in between, a new size every 5 ms, on a connection of its own.
class ResizeStorm {
public:
    explicit ResizeStorm(x11::Window window) {
        std::vector<QSize> sizes;
        for (int i = 0; i < 40; ++i)
            sizes.emplace_back(1 + (i * 977) % 3840, 1 + (i * 541) % 2160);
        sizes.insert(sizes.end(), {{1, 1}, {3840, 2160}, ZarvelProcess::kSize});
        m_storm = std::thread([this, window, sizes] {
            const x11::Connection x;
            while (!m_stop)
                for (std::size_t i = 0; i < sizes.size() && !m_stop; ++i) {
                    x.resize(window, sizes[i].width(), sizes[i].height());
                    std::this_thread::sleep_for(5ms);
                }
        });
    }
    ~ResizeStorm() { stop(); }
    // Returns once the last resize has reached the server: none lands after it.
    void stop() {
        m_stop = true;
        if (m_storm.joinable())
            m_storm.join();
    }

private:
    std::atomic_bool m_stop{false};
    std::thread m_storm;
};

} // namespace

class TestClosing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void closingEndsWithZeroAndSilence_data();
    void closingEndsWithZeroAndSilence();
    void resizeStormDuringRolls();

private:
    std::unique_ptr<PulseServer> m_server;
};

void TestClosing::initTestCase() {
    const QString missing = missingDriverTool();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    ZARVEL_START_SOUND_SERVER_FOR_THIS_TEST(m_server);
}

void TestClosing::closingEndsWithZeroAndSilence_data() {
    QTest::addColumn<bool>("roll");
    QTest::addColumn<bool>("tone");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<bool>("closeButton"); // CLOSE, or the window's close control
    QTest::newRow("during a roll") << true << false << false << false;
    QTest::newRow("during a tone") << true << true << false << false;
    QTest::newRow("during a tone, with CLOSE") << true << true << false << true;
    QTest::newRow("during a resize storm") << false << false << true << false;
    QTest::newRow("during a tone and a resize storm") << true << true << true << false;
}

void TestClosing::closingEndsWithZeroAndSilence() {
    QFETCH(bool, roll);
    QFETCH(bool, tone);
    QFETCH(bool, resize);
    QFETCH(bool, closeButton);
    MonitorRecorder recorder(QString::fromLatin1(PulseServer::kSink));
    QString why;
    QVERIFY2(recorder.start(&why), qPrintable(why));
    ZarvelProcess zarvel;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    if (roll) {
        zarvel.click(ZarvelProcess::kDieCentre);
        QVERIFY(zarvel.waitForMotion(kMotionLimit) >= 0);
    }
    if (tone) {
        // Closed as soon as the recording holds the tone's start: a wait on the wall clock from
        // the landing could let the tone's half second pass first on a busy machine.
        QVERIFY(zarvel.waitForRest(5s));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return !soundSpans(recorder.samples(), 1000, kRate / 100).isEmpty(); },
                     5000),
                 "no tone after the landing");
    }
    std::optional<ResizeStorm> storm;
    if (resize) {
        storm.emplace(zarvel.windowId());
        QTest::qWait(400);
    }
    const qsizetype closedAt = recorder.position();
    if (closeButton)
        zarvel.click(ZarvelProcess::kCloseButton);
    else
        QVERIFY(zarvel.closeWindow());
    QElapsedTimer waited;
    waited.start();
    while (zarvel.running() && waited.elapsed() < 10000)
        QTest::qWait(10);
    const qsizetype endedAt = recorder.position();
    if (storm)
        storm->stop();
    QVERIFY2(!zarvel.running(), "still running 10 s after the close");
    QVERIFY2(zarvel.exitStatus() == QProcess::NormalExit, qPrintable(zarvel.standardError()));
    QCOMPARE(zarvel.exitCode(), 0);

    QTest::qWait(700);
    const QList<qint16> s = recorder.stop();
    const QList<SoundSpan> spans = soundSpans(s, 1000, kRate / 100);
    qInfo("closed at %lld ms, ended at %lld ms; sound: %s", (long long)(closedAt * 1000 / kRate),
          (long long)(endedAt * 1000 / kRate), qPrintable(describe(spans)));
    // The close cut the tone short: it began before the close and did not last its length. Where
    // it ends beside the recorder's position at the close is a race of milliseconds: the program
    // ends its stream as soon as it is told, and the position is read before it is told.
    if (tone && !resize)
        QVERIFY2(!spans.isEmpty() && spans.last().begin < closedAt &&
                     spans.last().length() < framesIn(tone::kLength),
                 "the tone did not sound at the close");
    // What the server had queued when the program ended: its latency and the fade.
    const qsizetype tail = kRate / 5;
    for (const SoundSpan& span : spans)
        QVERIFY2(span.end <= endedAt + tail,
                 qPrintable(QStringLiteral("sound %1 ms after the program ended")
                                .arg((span.end - endedAt) * 1000 / kRate)));
}

void TestClosing::resizeStormDuringRolls() {
    ZarvelProcess zarvel;
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    {
        ResizeStorm storm(zarvel.windowId());
        // Presses land wherever the die is at the moment; some roll it, some miss.
        for (int press = 0; press < 40; ++press) {
            zarvel.click(ZarvelProcess::kDieCentre, press % 5 == 4 ? 3 : 1);
            QTest::qWait(100);
        }
    }
    QVERIFY2(zarvel.running(), qPrintable(zarvel.standardError()));
    QVERIFY(zarvel.resize(ZarvelProcess::kSize));
    QVERIFY(zarvel.waitForRest(5s));
    // Still answering: a press rolls the die.
    zarvel.click(ZarvelProcess::kDieCentre);
    QVERIFY(zarvel.waitForMotion(kMotionLimit) >= 0);
    QVERIFY(zarvel.waitForRest(5s));
    QVERIFY(zarvel.closeWindow());
    QVERIFY(zarvel.waitForExit(10s));
    QCOMPARE(zarvel.exitCode(), 0);
    const QString err = zarvel.standardError();
    // Not a word from the view, which speaks only when it cannot draw.
    QVERIFY2(!err.contains(QLatin1String("Viewport3D")), qPrintable(err));
}

QTEST_MAIN(TestClosing)
#include "tst_closing.moc"
