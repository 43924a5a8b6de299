// The real program rolled over and over in a real window, each roll its full second on the
// program's own clock, SOUND on: the memory its heap holds in live blocks, read while it is idle
// after a landing, settles after the first 20 rolls and grows by less than 1 MB over the rest.
// The resident set is reported beside it.
//
// Each roll takes a second of real time, so the suite makes 50 of them; ZARVEL_SOAK_ROLLS=300
// makes the long run (about six minutes).
#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tests/support/monitorrecorder.h"
#include "tests/support/program.h"

using namespace std::chrono_literals;

// How long a press may take to show as motion: a limit for it to happen at all, not a measure of
// how soon. A loaded machine's X server and llvmpipe can take over a second for the first frame.
constexpr auto kMotionLimit = 5s;

namespace {

constexpr int kDefaultRolls = 50;
constexpr int kSettleRolls = 20;
constexpr qint64 kAllowedGrowth = 1024 * 1024;

// A process's resident set, in bytes, whole and by kind; -1 where it cannot be read.
struct Resident {
    qint64 total = -1;
    qint64 anonymous = -1; // the heap and the other memory of its own
    qint64 file = -1;      // pages of mapped files: the program, its libraries, fonts
    qint64 shared = -1;    // shared memory, such as the sound server's pool
};

Resident resident(qint64 pid) {
    Resident r;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kib = [&line] { return line.split(':').last().trimmed().split(' ').first()
                                              .toLongLong() * 1024; };
        if (line.startsWith("VmRSS:"))
            r.total = kib();
        else if (line.startsWith("RssAnon:"))
            r.anonymous = kib();
        else if (line.startsWith("RssFile:"))
            r.file = kib();
        else if (line.startsWith("RssShmem:"))
            r.shared = kib();
    }
    return r;
}

// The bytes in the live blocks of a process's heap, by the sanitizer allocator's own count (the
// one tests/support/heap.h reads in a test's own process), read with gdb; -1, and why in `why`, if
// it cannot be read. Not the resident set, which also counts freed pages the allocator has not
// handed back yet, and moves by more than the bound with a heap that keeps nothing.
qint64 liveHeapBytes(qint64 pid, QString* why) {
    QProcess gdb;
    gdb.start(QStandardPaths::findExecutable(QStringLiteral("gdb")),
              {QStringLiteral("-nx"), QStringLiteral("-batch"), QStringLiteral("-p"),
               QString::number(pid), QStringLiteral("-ex"), QStringLiteral("set auto-solib-add off"),
               QStringLiteral("-ex"), QStringLiteral("sharedlibrary libasan"), QStringLiteral("-ex"),
               QStringLiteral("print (unsigned long)__sanitizer_get_current_allocated_bytes()"),
               QStringLiteral("-ex"), QStringLiteral("detach")});
    if (!gdb.waitForFinished(30000)) {
        gdb.kill();
        gdb.waitForFinished();
        *why = QStringLiteral("gdb did not read the heap within 30 s");
        return -1;
    }
    const QString out = QString::fromLocal8Bit(gdb.readAllStandardOutput());
    const auto value = QRegularExpression(QStringLiteral("^\\$1 = (\\d+)$"),
                                          QRegularExpression::MultilineOption)
                           .match(out);
    if (!value.hasMatch()) {
        *why = QStringLiteral("gdb read no heap count: %1 %2")
                   .arg(out, QString::fromLocal8Bit(gdb.readAllStandardError()));
        return -1;
    }
    return value.captured(1).toLongLong();
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void residentMemorySettles();
};

void TestSoak::initTestCase() {
    const QString missing = missingDriverTool();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
#ifndef __SANITIZE_ADDRESS__
    QSKIP("the heap is counted by the sanitizer build's allocator (scripts/test.sh builds it)");
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        QSKIP("gdb is not installed (scripts/deps.sh test installs it)");
}

void TestSoak::residentMemorySettles() {
    const int rolls = qEnvironmentVariableIsSet("ZARVEL_SOAK_ROLLS")
                          ? qEnvironmentVariableIntValue("ZARVEL_SOAK_ROLLS")
                          : kDefaultRolls;
    QVERIFY(rolls > kSettleRolls);
    // Without its quarantine, which holds freed blocks back for hundreds of MB, and with a short
    // release interval, the resident set reported beside the heap stays near what is kept.
    ZarvelProcess zarvel({QStringLiteral("ASAN_OPTIONS=%1:quarantine_size_mb=0:"
                                         "thread_local_quarantine_size_kb=0:"
                                         "allocator_release_to_os_interval_ms=100")
                              .arg(qEnvironmentVariable("ASAN_OPTIONS"))});
    QString started;
    QVERIFY2(zarvel.start(&started), qPrintable(started));
    QElapsedTimer clock;
    clock.start();
    qint64 settled = -1, largest = -1, largestAt = -1;
    for (int roll = 1; roll <= rolls; ++roll) {
        zarvel.click(ZarvelProcess::kDieCentre);
        if (zarvel.waitForMotion(kMotionLimit) < 0)
            QFAIL(qPrintable(QStringLiteral("roll %1 did not start").arg(roll)));
        QTest::qWait(950);
        if (!zarvel.waitForRest(5s, 40ms))
            QFAIL(qPrintable(QStringLiteral("roll %1 did not land").arg(roll)));
        if (roll == kSettleRolls || roll % 20 == 0 || roll == rolls) {
            // Idle means the tone played out and its stream let go of: an open stream holds
            // megabytes of the heap, and a fixed wait after the landing does not always see it
            // closed.
            QTRY_VERIFY2_WITH_TIMEOUT(MonitorRecorder::playingStreams() == 0,
                                      "the program's stream was still open 5 s after a landing",
                                      5000);
            QString why;
            const qint64 heap = liveHeapBytes(zarvel.pid(), &why);
            QVERIFY2(heap > 0, qPrintable(why));
            const Resident now = resident(zarvel.pid());
            if (roll == kSettleRolls)
                settled = heap;
            if (heap > largest) {
                largest = heap;
                largestAt = roll;
            }
            qInfo("after %d rolls (%.0f s): heap %.3f MB in live blocks; %.2f MB resident (own "
                  "%.2f, files %.2f, shared %.2f)",
                  roll, clock.elapsed() / 1000.0, heap / 1e6, now.total / 1e6, now.anonymous / 1e6,
                  now.file / 1e6, now.shared / 1e6);
        }
    }
    QVERIFY(zarvel.closeWindow());
    QVERIFY(zarvel.waitForExit(10s));
    QVERIFY2(zarvel.exitStatus() == QProcess::NormalExit && zarvel.exitCode() == 0,
             qPrintable(
                 QStringLiteral("exit %1: %2").arg(zarvel.exitCode()).arg(zarvel.standardError())));
    QVERIFY2(largest - settled < kAllowedGrowth,
             qPrintable(QStringLiteral("the heap grew by %1 bytes from roll %2 to roll %3")
                            .arg(largest - settled)
                            .arg(kSettleRolls)
                            .arg(largestAt)));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
