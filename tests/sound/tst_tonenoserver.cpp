// With no sound server the program runs on silently: play() and stop() return, nothing hangs or
// crashes, and the landings do not repeat a warning.
#include "sound/toneplayer.h"
#include "sound/toneclip.h"
#include "tests/support/pulseserver.h"
#include "tests/support/testmain.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QtMessageHandler g_previous = nullptr;
int g_warnings = 0;
int g_ours = 0;

void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        ++g_warnings;
        g_ours += qstrcmp(context.category, "zarvel.sound") == 0;
    }
    g_previous(type, context, message);
}

} // namespace

class TestToneNoServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void landingsStaySilentWithOneWarning();

private:
    QTemporaryDir m_dir;
};

void TestToneNoServer::initTestCase() {
    // Before anything of Qt Multimedia runs: it looks for a server once, at first use. As on a
    // desktop session whose server has not started.
    PulseServer::reachAsADesktopDoes(m_dir.filePath(QStringLiteral("run")),
                                     m_dir.filePath(QStringLiteral("config")));
    g_previous = qInstallMessageHandler(countWarnings);
}

void TestToneNoServer::landingsStaySilentWithOneWarning() {
    auto player = std::make_unique<TonePlayer>();
    int afterFirst = -1;
    for (int landing = 0; landing < 10; ++landing) {
        player->play(toneClip(1 + landing % 6));
        // Long enough for the audio thread to try the output, as the 500 ms tone would; the
        // first try may take longer on a busy machine, and the warning comes from it.
        QTest::qWait(50);
        if (landing == 0)
            QTRY_VERIFY_WITH_TIMEOUT(g_warnings > 0, 10000);
        player->stop();
        QTest::qWait(20);
        if (landing == 0)
            afterFirst = g_warnings;
    }
    player.reset();
    // Ours, during the first landing, and nothing else: nobody listens where the client library
    // would look, so Qt's audio engine is never started to add its own notice.
    QCOMPARE(g_ours, 1);
    QCOMPARE(afterFirst, 1);
    QCOMPARE(g_warnings, afterFirst);
}

ZARVEL_TEST_MAIN(TestToneNoServer, QCoreApplication)
#include "tst_tonenoserver.moc"
