// The real program rolled over and over in a real window, each roll its full second on the
// program's own clock, SOUND on: its resident memory, taken while it is idle after a landing,
// settles after the first 20 rolls and grows by less than 1 MB over the rest.
//
// Each roll takes a second of real time, so the suite makes 50 of them; ZARVEL_SOAK_ROLLS=300
// makes the long run (about six minutes).
#include <QtTest>

#include <QFile>

#include "tests/support/program.h"

using namespace std::chrono_literals;

// How long a press may take to show as motion: a limit for it to happen at all, not a measure of
// how soon. A loaded machine's X server and llvmpipe can take over a second for the first frame.
constexpr auto kMotionLimit = 5s;

namespace {

constexpr int kDefaultRolls = 50;
constexpr int kSettleRolls = 20;
constexpr qint64 kAllowedGrowth = 1024 * 1024;

// Resident set of a process, in bytes; -1 if it cannot be read.
qint64 residentBytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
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
}

void TestSoak::residentMemorySettles() {
    const int rolls = qEnvironmentVariableIsSet("ZARVEL_SOAK_ROLLS")
                          ? qEnvironmentVariableIntValue("ZARVEL_SOAK_ROLLS")
                          : kDefaultRolls;
    QVERIFY(rolls > kSettleRolls);
    // The sanitizer build holds freed blocks back in a quarantine that fills for hundreds of MB
    // before it recycles any, and hands freed pages back to the system only every 5 s: without
    // both, the resident size follows what the program keeps. With the 5 s, a reading 600 ms
    // after a landing still held some of the roll's freed memory, and the readings of a quiet
    // run rose by 0.65 MB over 30 rolls, and one under load by 1.29 MB, then fell again.
    ZarvelProcess zarvel({QStringLiteral("ASAN_OPTIONS=%1:quarantine_size_mb=0:"
                                         "thread_local_quarantine_size_kb=0:"
                                         "allocator_release_to_os_interval_ms=100")
                              .arg(qEnvironmentVariable("ASAN_OPTIONS"))});
    QString why;
    QVERIFY2(zarvel.start(&why), qPrintable(why));
    QElapsedTimer clock;
    clock.start();
    qint64 settled = -1, largest = -1;
    for (int roll = 1; roll <= rolls; ++roll) {
        zarvel.click(ZarvelProcess::kDieCentre);
        if (zarvel.waitForMotion(kMotionLimit) < 0)
            QFAIL(qPrintable(QStringLiteral("roll %1 did not start").arg(roll)));
        QTest::qWait(950);
        if (!zarvel.waitForRest(5s, 40ms))
            QFAIL(qPrintable(QStringLiteral("roll %1 did not land").arg(roll)));
        if (roll == kSettleRolls || roll % 20 == 0 || roll == rolls) {
            QTest::qWait(600); // the tone's half second, and the stream let go of
            const qint64 rss = residentBytes(zarvel.pid());
            QVERIFY(rss > 0);
            if (roll == kSettleRolls)
                settled = rss;
            largest = std::max(largest, rss);
            qInfo("after %d rolls (%.0f s): %.2f MB resident", roll, clock.elapsed() / 1000.0,
                  rss / 1e6);
        }
    }
    QVERIFY(zarvel.closeWindow());
    QVERIFY(zarvel.waitForExit(10s));
    QVERIFY2(zarvel.exitStatus() == QProcess::NormalExit && zarvel.exitCode() == 0,
             qPrintable(
                 QStringLiteral("exit %1: %2").arg(zarvel.exitCode()).arg(zarvel.standardError())));
    QVERIFY2(largest - settled < kAllowedGrowth,
             qPrintable(QStringLiteral("resident memory grew by %1 bytes after roll %2")
                            .arg(largest - settled)
                            .arg(kSettleRolls)));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
