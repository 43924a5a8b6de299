// A sound server that goes away and comes back soon is used again: after it restarts, a later
// play() sounds. Uses a server of its own, restarted on the same socket, found as on a desktop.
#include "tests/support/listen.h"
#include "tests/support/pulseserver.h"
#include "tests/support/testmain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

class TestToneRestartedServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void playSoundsAgainAfterServerRestart();

private:
    QTemporaryDir m_dir;
    QString m_socket;
};

void TestToneRestartedServer::initTestCase() {
    ZARVEL_SKIP_UNLESS_SOUND_SERVER_INSTALLED();
    m_socket = PulseServer::reachAsADesktopDoes(m_dir.filePath(QStringLiteral("run")),
                                                m_dir.filePath(QStringLiteral("config")));
}

void TestToneRestartedServer::playSoundsAgainAfterServerRestart() {
    const QString sink = QString::fromLatin1(PulseServer::kSink);
    QString why;
    auto server = std::make_unique<PulseServer>(m_socket);
    QVERIFY2(server->start(&why), qPrintable(why));
    TonePlayer player;
    QVERIFY(heardPitch(player, sink, 6) > 0);

    server.reset();
    // A landing while the server is away: silent, and the player notices the lost stream.
    player.play(toneClip(2));
    QTest::qWait(200);
    player.stop();
    QElapsedTimer sinceRestart;
    server = std::make_unique<PulseServer>(m_socket);
    QVERIFY2(server->start(&why), qPrintable(why));
    sinceRestart.start();

    // Qt reconnects 3 s after it lost the server; landings before that are silent.
    double hz = 0;
    for (int landing = 0; landing < 12 && hz == 0; ++landing)
        hz = heardPitch(player, sink, 5);
    qInfo("heard again %.1f s after the restart", sinceRestart.elapsed() / 1000.0);
    QVERIFY2(std::abs(hz - 392.0) < 2.0, qPrintable(QStringLiteral("%1 Hz").arg(hz)));
}

ZARVEL_TEST_MAIN(TestToneRestartedServer, QCoreApplication)
#include "tst_tonerestartedserver.moc"
