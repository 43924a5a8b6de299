// The real program when its sound server is missing, starts late, restarts or freezes. Each case
// runs a program of its own, since Qt's audio engine connects once per process, and a server of
// its own, so that freezing or killing it disturbs nobody else. The program finds the server as
// on a desktop session (no PULSE_SERVER, the socket at $XDG_RUNTIME_DIR/pulse/native, autospawn
// off); each fault is tried with PULSE_SERVER set too.
#include "tests/support/landing.h"
#include "tests/support/program.h"
#include "tests/support/pulseserver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Bounds that tell a prompt answer from one held up by the audio system, loose enough for a
// loaded machine running the sanitizer build under llvmpipe, whose host may hold a core up for
// 100 ms at a time. A die held up by a frozen server waits for the player's give-up of about a
// second, or forever.
constexpr auto kPromptMotion = 1000ms;
constexpr auto kLandingLimit = 5000ms;

QString sink() {
    return QString::fromLatin1(PulseServer::kSink);
}

} // namespace

class TestSoundServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void noServerRollsSilentlyWithOneWarning();
    void serverStartedAfterLaunchIsUsed();
    void serverStartedAfterASilentLandingIsUsed_data() { reachData(); }
    void serverStartedAfterASilentLandingIsUsed();
    void restartedServerIsUsedAgain_data() { reachData(); }
    void restartedServerIsUsedAgain();
    void frozenServerNeverHoldsUpTheDie_data() { reachData(); }
    void frozenServerNeverHoldsUpTheDie();
    void frozenBeforeAnyToneIsUsedOnceThawed_data() { reachData(); }
    void frozenBeforeAnyToneIsUsedOnceThawed();
    void closingWhileTheServerIsFrozenEndsCleanly();

private:
    QString pulseEnv() const { return QStringLiteral("PULSE_SERVER=unix:") + m_socket; }
    // No change: the test's own environment is a desktop's (see init).
    QStringList desktopEnv() const { return {}; }
    // The faults a desktop meets, tried also with the server named by PULSE_SERVER.
    static void reachData();
    // The program's environment for the row: desktopEnv(), or with PULSE_SERVER set.
    QStringList reachEnv() const;
    bool startServer();
    // A roll whose landing is heard; false when none is within `attempts`.
    bool landingHeard(ZarvelProcess& zarvel, int attempts);

    QTemporaryDir m_dir;
    QString m_socket;
    std::unique_ptr<PulseServer> m_server;
};

void TestSoundServer::initTestCase() {
    const QString missing = missingDriverTool();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    ZARVEL_SKIP_UNLESS_SOUND_SERVER_INSTALLED();
}

void TestSoundServer::init() {
    // The recorder and pactl find the same server as the program, as the program does.
    const QString folder =
        m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                       QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : "")
                           .replace(u' ', u'_'));
    m_socket = PulseServer::reachAsADesktopDoes(folder + QStringLiteral("/run"),
                                                folder + QStringLiteral("/config"));
}

void TestSoundServer::cleanup() {
    m_server.reset();
}

bool TestSoundServer::startServer() {
    m_server = std::make_unique<PulseServer>(m_socket);
    QString why;
    if (!m_server->start(&why)) {
        qWarning("%s", qPrintable(why));
        return false;
    }
    return true;
}

bool TestSoundServer::landingHeard(ZarvelProcess& zarvel, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        const LandingSound landing = rollAndListen(zarvel, sink());
        qInfo("landing %d: rolled %d, %d tones, %.1f Hz, %.3f s", i, landing.rolled, landing.tones,
              landing.hz, landing.seconds);
        if (!landing.rolled)
            return false;
        if (landing.tones > 0) {
            if (isFaceTone(landing.hz))
                return true;
            qWarning("heard %.1f Hz, no face's tone", landing.hz);
            return false;
        }
    }
    return false;
}

void TestSoundServer::noServerRollsSilentlyWithOneWarning() {
    ZarvelProcess zarvel(desktopEnv());
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    for (int roll = 0; roll < 2; ++roll) {
        zarvel.click(ZarvelProcess::kDieCentre);
        QVERIFY(zarvel.waitForMotion(kPromptMotion) >= 0);
        QVERIFY(zarvel.waitForRest(kLandingLimit));
        QTest::qWait(600); // the tone's half second, silent
    }
    QVERIFY(zarvel.closeWindow());
    QVERIFY(zarvel.waitForExit(10s));
    QCOMPARE(zarvel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zarvel.exitCode(), 0);
    const QStringList lines = zarvel.standardError().split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() <= 1, qPrintable(lines.join(u'\n')));
    if (!lines.isEmpty())
        QVERIFY2(lines.first().contains(QLatin1String("sound")), qPrintable(lines.first()));
}

void TestSoundServer::serverStartedAfterLaunchIsUsed() {
    ZarvelProcess zarvel(desktopEnv());
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    QVERIFY(startServer());
    QVERIFY(landingHeard(zarvel, 1));
}

void TestSoundServer::reachData() {
    QTest::addColumn<bool>("named");
    QTest::newRow("found as on a desktop") << false;
    QTest::newRow("named by PULSE_SERVER") << true;
}

QStringList TestSoundServer::reachEnv() const {
    QFETCH(bool, named);
    return named ? QStringList{pulseEnv()} : desktopEnv();
}

void TestSoundServer::serverStartedAfterASilentLandingIsUsed() {
    ZarvelProcess zarvel(reachEnv());
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    zarvel.click(ZarvelProcess::kDieCentre);
    QVERIFY(zarvel.waitForMotion(kPromptMotion) >= 0 && zarvel.waitForRest(kLandingLimit));
    QTest::qWait(600);
    QElapsedTimer sinceStart;
    QVERIFY(startServer());
    sinceStart.start();
    // The next landing a second after the server answers is heard: not the one after it.
    QTest::qWait(1000);
    QVERIFY(landingHeard(zarvel, 1));
    qInfo("heard %.1f s after the server started", sinceStart.elapsed() / 1000.0);
}

void TestSoundServer::restartedServerIsUsedAgain() {
    QVERIFY(startServer());
    ZarvelProcess zarvel(reachEnv());
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    QVERIFY(landingHeard(zarvel, 1));
    m_server.reset();
    // A landing while it is away: silent, and the program carries on.
    zarvel.click(ZarvelProcess::kDieCentre);
    QVERIFY(zarvel.waitForMotion(kPromptMotion) >= 0 && zarvel.waitForRest(kLandingLimit));
    QTest::qWait(600);
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    QVERIFY(startServer());
    QVERIFY(landingHeard(zarvel, 6));
    qInfo("heard again %.1f s after the restart", sinceRestart.elapsed() / 1000.0);
}

void TestSoundServer::frozenServerNeverHoldsUpTheDie() {
    QVERIFY(startServer());
    ZarvelProcess zarvel(reachEnv());
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    QVERIFY(landingHeard(zarvel, 1));
    m_server->freeze();
    // Three rolls back to back: each landing asks the frozen server for a tone, and each next
    // press must still start the die at once.
    qint64 slowest = 0;
    for (int roll = 0; roll < 3; ++roll) {
        zarvel.click(ZarvelProcess::kDieCentre);
        const qint64 motion = zarvel.waitForMotion(kPromptMotion);
        QVERIFY2(motion >= 0, qPrintable(QStringLiteral("roll %1 did not start").arg(roll)));
        slowest = std::max(slowest, motion);
        QVERIFY(zarvel.waitForRest(kLandingLimit));
    }
    qInfo("while frozen: the die moved %lld ms after a press at the latest",
          static_cast<long long>(slowest));
    m_server->thaw();
    QVERIFY(landingHeard(zarvel, 4));
    QVERIFY(zarvel.closeWindow());
    QVERIFY(zarvel.waitForExit(10s));
    QCOMPARE(zarvel.exitCode(), 0);
}

void TestSoundServer::frozenBeforeAnyToneIsUsedOnceThawed() {
    // Before any tone the program has only asked whether a server answers: a frozen one must not
    // pass for one that does, nor hold up the die, nor be given up for good.
    QVERIFY(startServer());
    m_server->freeze();
    ZarvelProcess zarvel(reachEnv());
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    for (int roll = 0; roll < 2; ++roll) {
        zarvel.click(ZarvelProcess::kDieCentre);
        QVERIFY2(zarvel.waitForMotion(kPromptMotion) >= 0,
                 qPrintable(QStringLiteral("roll %1 did not start").arg(roll)));
        QVERIFY(zarvel.waitForRest(kLandingLimit));
        QTest::qWait(600);
    }
    m_server->thaw();
    QVERIFY(landingHeard(zarvel, 2));
}

void TestSoundServer::closingWhileTheServerIsFrozenEndsCleanly() {
    QVERIFY(startServer());
    ZarvelProcess zarvel(desktopEnv());
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    QVERIFY(landingHeard(zarvel, 1));
    m_server->freeze();
    zarvel.click(ZarvelProcess::kDieCentre);
    QVERIFY(zarvel.waitForMotion(kPromptMotion) >= 0 && zarvel.waitForRest(kLandingLimit));
    QElapsedTimer closing;
    closing.start();
    QVERIFY(zarvel.closeWindow());
    const bool ended = zarvel.waitForExit(10s);
    qInfo("ended %lld ms after the close, the server frozen",
          static_cast<long long>(closing.elapsed()));
    m_server->thaw();
    QVERIFY2(ended, "the program hung on the frozen server");
    QVERIFY2(zarvel.exitStatus() == QProcess::NormalExit, qPrintable(zarvel.standardError()));
    QCOMPARE(zarvel.exitCode(), 0);
}

QTEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"
