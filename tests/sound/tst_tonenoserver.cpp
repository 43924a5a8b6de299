// With no sound server the program runs on silently: Play and Stop return, nothing hangs or
// crashes, and the landings do not repeat a warning.
#include "toneplayer.h"
#include "toneresource.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QtMessageHandler g_previous = nullptr;
int g_warnings = 0;
int g_ours = 0;

void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        ++g_warnings;
        g_ours += message.startsWith(QLatin1String("TTonePlayer:"));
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
    // Before anything of Qt Multimedia runs: it reads the address once, at first use.
    qputenv("PULSE_SERVER",
            "unix:" + m_dir.filePath(QStringLiteral("nobody/native")).toLocal8Bit());
    g_previous = qInstallMessageHandler(countWarnings);
}

void TestToneNoServer::landingsStaySilentWithOneWarning() {
    auto player = std::make_unique<TTonePlayer>();
    int afterFirst = -1;
    for (int landing = 0; landing < 10; ++landing) {
        QVERIFY(player->Play(LoadToneClip(1 + landing % 6)));
        // Long enough for the audio thread to try the output, as the 500 ms tone would.
        QTest::qWait(50);
        player->Stop();
        QTest::qWait(20);
        if (landing == 0)
            afterFirst = g_warnings;
    }
    player.reset();
    // Qt's own notice that it found no server (once, when its engine starts) and ours, both
    // during the first landing; none after.
    QCOMPARE(g_ours, 1);
    QCOMPARE(g_warnings, afterFirst);
    QVERIFY2(afterFirst <= 3, qPrintable(QString::number(afterFirst)));
}

QTEST_GUILESS_MAIN(TestToneNoServer)
#include "tst_tonenoserver.moc"
