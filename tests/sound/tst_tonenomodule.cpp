// With the tone output module missing (a broken install), the player runs on silently like with
// no sound server: Play and Stop return, nothing hangs or crashes, one warning in all. This test
// is built with no run path, so the module is not found. Also shows that the sound library
// itself brings no Qt Multimedia into a program.
#include "sound/toneplayer.h"
#include "sound/toneresource.h"
#include "tests/support/testmain.h"

#include <QFile>
#include <QtTest>

namespace {

QtMessageHandler g_previous = nullptr;
int g_notLoaded = 0;

void countNotLoaded(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("TonePlayer: cannot load the audio module")))
        ++g_notLoaded;
    g_previous(type, context, message);
}

bool qtMultimediaMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

} // namespace

class TestToneNoModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void landingsStaySilentWithOneWarning();
};

void TestToneNoModule::landingsStaySilentWithOneWarning() {
    QVERIFY(!qtMultimediaMapped());
    g_previous = qInstallMessageHandler(countNotLoaded);
    auto player = std::make_unique<TonePlayer>();
    player->prepare(loadToneClip(1));
    QTRY_COMPARE(g_notLoaded, 1);
    for (int landing = 0; landing < 3; ++landing) {
        QVERIFY(player->play(loadToneClip(1 + landing), std::chrono::milliseconds(500)));
        // Long enough for the audio thread to carry out the play, as the 500 ms tone would.
        QTest::qWait(50);
        player->stop();
        QTest::qWait(20);
    }
    player.reset();
    qInstallMessageHandler(g_previous);
    QCOMPARE(g_notLoaded, 1);
    QVERIFY(!qtMultimediaMapped());
}

ZARVEL_TEST_MAIN(TestToneNoModule, QCoreApplication)
#include "tst_tonenomodule.moc"
