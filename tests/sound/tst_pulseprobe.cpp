// The question asked before Qt's audio engine is started: does a server answer where the client
// library finds one? A server of the test's own, found as on a desktop or named by PULSE_SERVER,
// before it starts, while it runs, frozen, thawed, gone and back.
#include "sound/pulseprobe.h"
#include "sound/tone.h"
#include "tests/support/pulseserver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// As long as the program waits for an answer.
bool answers(QByteArray* why = nullptr) {
    return pulseServerAnswers(tone::kServerAnswerWait, why);
}

} // namespace

class TestPulseProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void answersForTheServerAsItComesAndGoes();
    void followsPulseServerOverTheDesktopsSocket();

private:
    QTemporaryDir m_dir;
    QString m_socket;
};

void TestPulseProbe::initTestCase() {
    ZARVEL_SKIP_UNLESS_SOUND_SERVER_INSTALLED();
    m_socket = PulseServer::reachAsADesktopDoes(m_dir.filePath(QStringLiteral("run")),
                                                m_dir.filePath(QStringLiteral("config")));
}

void TestPulseProbe::answersForTheServerAsItComesAndGoes() {
    QByteArray why;
    QVERIFY(!answers(&why));
    QVERIFY(!why.isEmpty());
    qInfo("before the server starts: %s", why.constData());

    QString failure;
    auto server = std::make_unique<PulseServer>(m_socket);
    QVERIFY2(server->start(&failure), qPrintable(failure));
    QVERIFY2(answers(&why), why.constData());

    // A frozen server still has its socket bound and accepts the connection, but never the client.
    server->freeze();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!answers(&why));
    qInfo("frozen: %s, after %lld ms", why.constData(), static_cast<long long>(clock.elapsed()));
    server->thaw();
    QVERIFY2(answers(&why), why.constData());

    server.reset();
    QVERIFY(!answers());
    server = std::make_unique<PulseServer>(m_socket);
    QVERIFY2(server->start(&failure), qPrintable(failure));
    QVERIFY2(answers(&why), why.constData());
}

void TestPulseProbe::followsPulseServerOverTheDesktopsSocket() {
    QString failure;
    PulseServer server(m_socket);
    QVERIFY2(server.start(&failure), qPrintable(failure));
    QVERIFY(answers());
    // Named, a socket with nothing behind it wins over the desktop's live one...
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
    QVERIFY(!answers());
    // ...and the named live one is found with no runtime folder to look in.
    qputenv("PULSE_SERVER", server.address().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("elsewhere"))));
    QByteArray why;
    QVERIFY2(answers(&why), why.constData());
    PulseServer::reachAsADesktopDoes(m_dir.filePath(QStringLiteral("run")),
                                     m_dir.filePath(QStringLiteral("config")));
}

QTEST_GUILESS_MAIN(TestPulseProbe)
#include "tst_pulseprobe.moc"
