// The stream the sink pulls: looping, the fade on stop and between tones, silence, and the lead-in.
// Tiny clips at 1000 frames/s with a 5 ms fade, so a fade is five frames whose values are known.
#include "sound/loopdevice.h"
#include "tests/support/wavbuilder.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

Pcm16Wav clipOf(const QList<qint16>& s, quint16 channels = 1) {
    return *parsePcm16Wav(wavbuilder::pcm16(s, 1000, channels));
}

QList<qint16> readFrames(LoopDevice& device, qsizetype samples) {
    QByteArray bytes(2 * samples, '\x55');
    const qint64 got = device.read(bytes.data(), bytes.size());
    if (got != bytes.size())
        qFatal("the device returned %lld of %lld bytes", qint64(got), qint64(bytes.size()));
    QList<qint16> out;
    for (qsizetype i = 0; i < samples; ++i)
        out.append(qFromLittleEndian<qint16>(bytes.constData() + 2 * i));
    return out;
}

// (1 + cos(pi (i + 1) / 6)) / 2 of 10000, for i = 0 .. 4: the five-frame fade of a constant.
const QList<qint16> kFadeOf10000{9330, 7500, 5000, 2500, 670};

} // namespace

class TestLoopDevice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensUnbufferedAndNeverEnds();
    void silentUntilPlayed();
    void loopsAcrossReads();
    void stopFadesThenSilence();
    void playOverSoundFadesIntoNewClipFromItsStart();
    void changesOfMindDuringFade();
    void delayHoldsBackTheSound();
    void stopAfterLetsTheSoundLastItsLength_data();
    void stopAfterLetsTheSoundLastItsLength();
    void playForALengthEndsByItself();
    void fadesEveryChannelOfAFrameAlike();
    void fadeLengthFollowsTheClipRate();
};

void TestLoopDevice::opensUnbufferedAndNeverEnds() {
    LoopDevice device(5ms);
    // Buffered, QIODevice reads ahead and Qt 6.4's sink replays that stale audio later.
    QCOMPARE(device.openMode(), QIODevice::ReadOnly | QIODevice::Unbuffered);
    QVERIFY(device.isSequential());
    // Qt's sink treats a device at its end as finished and drains the stream on an underrun.
    QVERIFY(!device.atEnd());
    QVERIFY(device.bytesAvailable() > 0);
    // Whole frames only, never a partial one.
    device.play(clipOf({1, 2}, 2));
    char odd[7];
    QCOMPARE(device.read(odd, 7), 4);
}

void TestLoopDevice::silentUntilPlayed() {
    LoopDevice device(5ms);
    QVERIFY(device.silent());
    QCOMPARE(readFrames(device, 4), QList<qint16>(4, 0));
    device.play(clipOf({7, 8}));
    QVERIFY(!device.silent());
    QCOMPARE(readFrames(device, 3), (QList<qint16>{7, 8, 7}));
}

void TestLoopDevice::loopsAcrossReads() {
    LoopDevice device(5ms);
    device.play(clipOf({1, 2, 3, 4, 5}));
    QList<qint16> got;
    for (int n : {3, 1, 4, 4})
        got += readFrames(device, n);
    QCOMPARE(got, (QList<qint16>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}));
}

void TestLoopDevice::stopFadesThenSilence() {
    LoopDevice device(5ms);
    int silentCalls = 0;
    device.onSilent = [&] { ++silentCalls; };
    device.play(clipOf({10000}));
    readFrames(device, 3);
    device.stop();
    QVERIFY(!device.silent()); // the fade has not been read yet
    // The fade continues across reads, and silence is announced once, with its last frame.
    QList<qint16> got = readFrames(device, 2);
    QCOMPARE(silentCalls, 0);
    got += readFrames(device, 5);
    QCOMPARE(got, kFadeOf10000 + QList<qint16>({0, 0}));
    QCOMPARE(silentCalls, 1);
    QVERIFY(device.silent());
    QCOMPARE(readFrames(device, 3), QList<qint16>(3, 0));
    QCOMPARE(silentCalls, 1);
    device.stop(); // already silent: nothing to fade, nothing to announce
    QCOMPARE(readFrames(device, 2), QList<qint16>(2, 0));
    QCOMPARE(silentCalls, 1);
}

void TestLoopDevice::playOverSoundFadesIntoNewClipFromItsStart() {
    LoopDevice device(5ms);
    int silentCalls = 0;
    device.onSilent = [&] { ++silentCalls; };
    device.play(clipOf({10000}));
    readFrames(device, 2);
    device.play(clipOf({1, 2, 3}));
    QCOMPARE(readFrames(device, 9), kFadeOf10000 + QList<qint16>({1, 2, 3, 1}));
    QCOMPARE(silentCalls, 0);
}

void TestLoopDevice::changesOfMindDuringFade() {
    LoopDevice device(5ms);
    // Stopped, then played again before the fade ends: the fade runs its course, then the new clip.
    device.play(clipOf({10000}));
    device.stop();
    QCOMPARE(readFrames(device, 2), kFadeOf10000.first(2));
    device.play(clipOf({4, 5}));
    QCOMPARE(readFrames(device, 5), kFadeOf10000.sliced(2) + QList<qint16>({4, 5}));

    // Replaced, then stopped before the fade ends: the waiting clip is dropped.
    LoopDevice second(5ms);
    second.play(clipOf({10000}));
    second.play(clipOf({4, 5}));
    QCOMPARE(readFrames(second, 2), kFadeOf10000.first(2));
    second.stop();
    QCOMPARE(readFrames(second, 5), kFadeOf10000.sliced(2) + QList<qint16>({0, 0}));

    // A second replacement during a fade takes the first one's place.
    LoopDevice third(5ms);
    third.play(clipOf({10000}));
    third.play(clipOf({6}));
    third.play(clipOf({7}));
    QCOMPARE(readFrames(third, 7), kFadeOf10000 + QList<qint16>({7, 7}));
}

void TestLoopDevice::delayHoldsBackTheSound() {
    LoopDevice device(5ms);
    device.play(clipOf({1, 2, 3}));
    device.delay(3);
    QCOMPARE(readFrames(device, 2), (QList<qint16>{0, 0}));
    QCOMPARE(readFrames(device, 4), (QList<qint16>{0, 1, 2, 3}));
    device.clear();
    QVERIFY(device.silent());
    QCOMPARE(readFrames(device, 2), (QList<qint16>{0, 0}));
}

void TestLoopDevice::stopAfterLetsTheSoundLastItsLength_data() {
    QTest::addColumn<qsizetype>("readFirst"); // frames read before stopAfter, lead-in included
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QList<qint16>>("next"); // the frames read after it
    const QList<qint16> fade = kFadeOf10000;
    // The lead-in does not count: 2 silent frames, then the sound's own 4 before the fade.
    QTest::newRow("stream started late") << qsizetype(3) << qsizetype(4)
                                         << QList<qint16>{10000, 10000, 10000} + fade + QList<qint16>{0};
    QTest::newRow("exactly on time") << qsizetype(6) << qsizetype(4) << fade + QList<qint16>{0};
    QTest::newRow("already longer: at once") << qsizetype(9) << qsizetype(4) << fade + QList<qint16>{0};
    QTest::newRow("length 0: at once") << qsizetype(3) << qsizetype(0) << fade + QList<qint16>{0};
}

void TestLoopDevice::stopAfterLetsTheSoundLastItsLength() {
    QFETCH(qsizetype, readFirst);
    QFETCH(qsizetype, length);
    QFETCH(QList<qint16>, next);
    LoopDevice device(5ms);
    device.play(clipOf({10000}));
    device.delay(2);
    readFrames(device, readFirst);
    device.stopAfter(length);
    QCOMPARE(readFrames(device, next.size()), next);
    QVERIFY(device.silent());
}

void TestLoopDevice::playForALengthEndsByItself() {
    const QList<qint16> fade = kFadeOf10000;
    LoopDevice device(5ms);
    int silentCalls = 0;
    device.onSilent = [&] { ++silentCalls; };
    device.play(clipOf({10000}), 3);
    QCOMPARE(readFrames(device, 9), QList<qint16>(3, 10000) + fade + QList<qint16>{0});
    QCOMPARE(silentCalls, 1);

    // A clip played over it keeps its own length; an earlier stopAfter wins over a length.
    device.play(clipOf({10000}), 4);
    readFrames(device, 1);
    device.play(clipOf({10000}), 2);
    QCOMPARE(readFrames(device, 13), fade + QList<qint16>(2, 10000) + fade + QList<qint16>{0});
    device.play(clipOf({10000}), 6);
    readFrames(device, 1);
    device.stopAfter(2);
    QCOMPARE(readFrames(device, 7), QList<qint16>{10000} + fade + QList<qint16>{0});
}

void TestLoopDevice::fadesEveryChannelOfAFrameAlike() {
    LoopDevice device(5ms);
    device.play(clipOf({10000, -10000}, 2));
    device.stop();
    const QList<qint16> got = readFrames(device, 12);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(got[2 * i], kFadeOf10000[i]);
        QCOMPARE(got[2 * i + 1], qint16(-kFadeOf10000[i]));
    }
    QCOMPARE(got.sliced(10), (QList<qint16>{0, 0}));
}

void TestLoopDevice::fadeLengthFollowsTheClipRate() {
    const LoopDevice device(5ms);
    QCOMPARE(device.fadeFrames(1000), 5);
    QCOMPARE(device.fadeFrames(44100), 221); // 220.5 rounded to the nearest frame, away from zero
    QCOMPARE(device.fadeFrames(10), 1);      // a fade is never empty
}

QTEST_GUILESS_MAIN(TestLoopDevice)
#include "tst_loopdevice.moc"
