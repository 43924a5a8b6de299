// The tone thread's rule for a backlog: commands queued while it was held up are dropped, but for
// the newest, which is carried out once the thread runs again.
#include <QtTest>

#include <QSemaphore>
#include <QThread>

#include "sound/newestcommand.h"

namespace {

// Stands in for the tone worker: lives on its own thread and notes what it was asked to do.
class Recorder : public QObject {
public:
    QStringList done; // written on the recorder's thread, read once it has ended
};

} // namespace

class TestNewestCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backlogOfAHeldUpThread_data();
    void backlogOfAHeldUpThread();
    void commandsOfAFreeThreadAllRun();
};

void TestNewestCommand::backlogOfAHeldUpThread_data() {
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("carriedOut");
    QTest::newRow("one") << QStringList{QStringLiteral("play C4")} << QStringList{QStringLiteral("play C4")};
    QTest::newRow("tones replaced")
        << QStringList{QStringLiteral("play C4"), QStringLiteral("play D4"), QStringLiteral("play E4")}
        << QStringList{QStringLiteral("play E4")};
    QTest::newRow("a stop after the tone wins")
        << QStringList{QStringLiteral("play C4"), QStringLiteral("stop")} << QStringList{QStringLiteral("stop")};
    QTest::newRow("a tone after a stop wins")
        << QStringList{QStringLiteral("play C4"), QStringLiteral("stop"), QStringLiteral("play A4")}
        << QStringList{QStringLiteral("play A4")};
}

void TestNewestCommand::backlogOfAHeldUpThread() {
    QFETCH(QStringList, posted);
    QFETCH(QStringList, carriedOut);
    QThread thread;
    Recorder recorder;
    NewestCommand commands;
    recorder.moveToThread(&thread);
    thread.start();

    // Hold the thread up, as a frozen sound server does a call into the audio library.
    QSemaphore entered, release;
    QMetaObject::invokeMethod(
        &recorder,
        [&] {
            entered.release();
            release.acquire();
        },
        Qt::QueuedConnection);
    entered.acquire();
    for (const QString& command : posted)
        postNewest(&recorder, commands, [command](Recorder* r) { r->done << command; });
    // Queued behind the commands, so the thread ends once it has been through them.
    QMetaObject::invokeMethod(&recorder, [&thread] { thread.quit(); }, Qt::QueuedConnection);
    release.release();

    QVERIFY(thread.wait(5000));
    QCOMPARE(recorder.done, carriedOut);
}

void TestNewestCommand::commandsOfAFreeThreadAllRun() {
    // Each one reached before the next is issued: none is dropped.
    QThread thread;
    Recorder recorder;
    NewestCommand commands;
    recorder.moveToThread(&thread);
    thread.start();
    QSemaphore ran;
    const QStringList posted{QStringLiteral("play C4"), QStringLiteral("stop"), QStringLiteral("play G4")};
    for (const QString& command : posted) {
        postNewest(&recorder, commands, [command, &ran](Recorder* r) {
            r->done << command;
            ran.release();
        });
        QVERIFY(ran.tryAcquire(1, 5000));
    }
    thread.quit();
    QVERIFY(thread.wait(5000));
    QCOMPARE(recorder.done, posted);
}

QTEST_GUILESS_MAIN(TestNewestCommand)
#include "tst_newestcommand.moc"
