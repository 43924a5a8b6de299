// A sound server that stops answering (SIGSTOP) never holds up the thread that plays: play(),
// stop() and the player's destruction return while it is frozen, and once it runs again the
// abandoned audio thread ends by itself and a new player sounds. A stream the server stopped taking
// in the middle of a tone is given up, and the next tone sounds on a new one. Uses a server of its
// own.
#include "sound/tone.h"
#include "sound/toneplayer.h"
#include "tests/support/listen.h"
#include "tests/support/pulseserver.h"
#include "tests/support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {

// The player's audio threads alive in this process, found by the name the player gives them.
// Counting every thread would also count Qt's and the sound library's own, which come and go on
// schedules of their own (an idle pool thread expires after 30 s).
int audioThreads() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == TonePlayer::kThreadName)
            ++count;
    }
    return count;
}

} // namespace

class TestToneFrozenServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frozenServerNeverBlocksTheCaller();
    void stalledStreamIsGivenUpForTheNextTone();

private:
    std::unique_ptr<PulseServer> m_server;
};

void TestToneFrozenServer::initTestCase() {
    ZARVEL_START_SOUND_SERVER_FOR_THIS_TEST(m_server);
}

void TestToneFrozenServer::frozenServerNeverBlocksTheCaller() {
    const QString sink = QString::fromLatin1(PulseServer::kSink);
    auto player = std::make_unique<TonePlayer>();
    QVERIFY(heardPitch(*player, sink, 5) > 0);
    QCOMPARE(audioThreads(), 1);
    // Once the silence has played out the player closes its stream, so the next play() has to open
    // one: the call that waits for the server's answer, the worst moment for it to freeze.
    QTest::qWait(400);
    m_server->freeze();
    QElapsedTimer clock;
    qint64 slowestCall = 0;
    for (int landing = 0; landing < 5; ++landing) {
        clock.start();
        player->play(toneClip(1 + landing));
        slowestCall = std::max(slowestCall, clock.nsecsElapsed());
        QTest::qWait(200);
        clock.start();
        player->stop();
        slowestCall = std::max(slowestCall, clock.nsecsElapsed());
        QTest::qWait(100);
    }
    clock.start();
    player.reset(); // waits tone::kShutdownWait at most, then leaves the thread behind
    qInfo("while frozen: slowest play()/stop() %.3f ms, destruction %.1f ms", slowestCall / 1e6,
          clock.nsecsElapsed() / 1e6);

    m_server->thaw();
    QTRY_COMPARE_WITH_TIMEOUT(audioThreads(), 0, 10000);
    TonePlayer after;
    QVERIFY(heardPitch(after, sink, 4) > 0);
}

void TestToneFrozenServer::stalledStreamIsGivenUpForTheNextTone() {
    // Frozen here; PipeWire's server at times stops taking a stream it has let run dry, and then
    // never asks for more of it, which giving the stream up cures the same way.
    const QString sink = QString::fromLatin1(PulseServer::kSink);
    TonePlayer player;
    QSignalSpy stalls(&player, &TonePlayer::stalled);
    QVERIFY(heardPitch(player, sink, 2) > 0);
    player.play(toneClip(3));
    QTest::qWait(150);
    m_server->freeze();
    QTest::qWait(tone::kStallLimit.count() * 3);
    m_server->thaw();
    QTRY_COMPARE_WITH_TIMEOUT(stalls.size(), 1, 5000);
    player.stop();
    QVERIFY(heardPitch(player, sink, 4) > 0);
    QCOMPARE(stalls.size(), 1);
}

ZARVEL_TEST_MAIN(TestToneFrozenServer, QCoreApplication)
#include "tst_tonefrozenserver.moc"
