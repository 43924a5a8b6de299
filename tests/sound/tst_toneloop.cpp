// What the stream is fed: looping, the fade on stop and between tones, silence, and the lead-in.
// Tiny clips at 1000 frames/s with a 5 ms fade, so a fade is five frames whose values are known.
#include "sound/toneloop.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

ToneClip clipOf(const QList<qint16>& s, int channels = 1) {
    ToneClip clip;
    for (qint16 v : s) {
        char b[2];
        qToLittleEndian(v, b);
        clip.image.append(b, 2);
    }
    clip.frameCount = s.size() / channels;
    clip.channels = channels;
    clip.sampleRate = 1000;
    return clip;
}

QList<qint16> readFrames(ToneLoop& device, qsizetype samples) {
    QByteArray bytes(2 * samples, '\x55');
    const qint64 got = device.render(bytes.data(), bytes.size());
    if (got != bytes.size())
        qFatal("the loop rendered %lld of %lld bytes", qint64(got), qint64(bytes.size()));
    QList<qint16> out;
    for (qsizetype i = 0; i < samples; ++i)
        out.append(qFromLittleEndian<qint16>(bytes.constData() + 2 * i));
    return out;
}

// readFrames, counting in `silentCalls` each render that ended a fade to silence.
QList<qint16> readCounting(ToneLoop& device, qsizetype samples, int& silentCalls) {
    const QList<qint16> got = readFrames(device, samples);
    silentCalls += device.takeFellSilent();
    return got;
}

// (1 + cos(pi (i + 1) / 6)) / 2 of 10000, for i = 0 .. 4: the five-frame fade of a constant.
const QList<qint16> kFadeOf10000{9330, 7500, 5000, 2500, 670};

} // namespace

class TestToneLoop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersWholeFramesOnly();
    void silentUntilPlayed();
    void loopsAcrossReads();
    void stopFadesThenSilence();
    void playOverSoundFadesIntoNewClipFromItsStart();
    void changesOfMindDuringFade();
    void delayHoldsBackTheSound();
    void playForALengthEndsByItself();
    void fadesEveryChannelOfAFrameAlike();
    void fadeLengthFollowsTheClipRate();
};

void TestToneLoop::rendersWholeFramesOnly() {
    ToneLoop device(5ms);
    device.play(clipOf({1, 2}, 2));
    char odd[7];
    QCOMPARE(device.render(odd, 7), 4);
}

void TestToneLoop::silentUntilPlayed() {
    ToneLoop device(5ms);
    QVERIFY(device.silent());
    QCOMPARE(readFrames(device, 4), QList<qint16>(4, 0));
    device.play(clipOf({7, 8}));
    QVERIFY(!device.silent());
    QCOMPARE(readFrames(device, 3), (QList<qint16>{7, 8, 7}));
}

void TestToneLoop::loopsAcrossReads() {
    ToneLoop device(5ms);
    device.play(clipOf({1, 2, 3, 4, 5}));
    QList<qint16> got;
    for (int n : {3, 1, 4, 4})
        got += readFrames(device, n);
    QCOMPARE(got, (QList<qint16>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}));
}

void TestToneLoop::stopFadesThenSilence() {
    ToneLoop device(5ms);
    int silentCalls = 0;
    const auto read = [&](qsizetype n) { return readCounting(device, n, silentCalls); };
    device.play(clipOf({10000}));
    read(3);
    device.stop();
    QVERIFY(!device.silent()); // the fade has not been read yet
    // The fade continues across reads, and silence is announced once, with its last frame.
    QList<qint16> got = read(2);
    QCOMPARE(silentCalls, 0);
    got += read(5);
    QCOMPARE(got, kFadeOf10000 + QList<qint16>({0, 0}));
    QCOMPARE(silentCalls, 1);
    QVERIFY(device.silent());
    QCOMPARE(read(3), QList<qint16>(3, 0));
    QCOMPARE(silentCalls, 1);
    device.stop(); // already silent: nothing to fade, nothing to announce
    QCOMPARE(read(2), QList<qint16>(2, 0));
    QCOMPARE(silentCalls, 1);
}

void TestToneLoop::playOverSoundFadesIntoNewClipFromItsStart() {
    ToneLoop device(5ms);
    int silentCalls = 0;
    const auto read = [&](qsizetype n) { return readCounting(device, n, silentCalls); };
    device.play(clipOf({10000}));
    read(2);
    device.play(clipOf({1, 2, 3}));
    QCOMPARE(read(9), kFadeOf10000 + QList<qint16>({1, 2, 3, 1}));
    QCOMPARE(silentCalls, 0);
}

void TestToneLoop::changesOfMindDuringFade() {
    ToneLoop device(5ms);
    // Stopped, then played again before the fade ends: the fade runs its course, then the new clip.
    device.play(clipOf({10000}));
    device.stop();
    QCOMPARE(readFrames(device, 2), kFadeOf10000.first(2));
    device.play(clipOf({4, 5}));
    QCOMPARE(readFrames(device, 5), kFadeOf10000.sliced(2) + QList<qint16>({4, 5}));

    // Replaced, then stopped before the fade ends: the waiting clip is dropped.
    ToneLoop second(5ms);
    second.play(clipOf({10000}));
    second.play(clipOf({4, 5}));
    QCOMPARE(readFrames(second, 2), kFadeOf10000.first(2));
    second.stop();
    QCOMPARE(readFrames(second, 5), kFadeOf10000.sliced(2) + QList<qint16>({0, 0}));

    // A second replacement during a fade takes the first one's place.
    ToneLoop third(5ms);
    third.play(clipOf({10000}));
    third.play(clipOf({6}));
    third.play(clipOf({7}));
    QCOMPARE(readFrames(third, 7), kFadeOf10000 + QList<qint16>({7, 7}));
}

void TestToneLoop::delayHoldsBackTheSound() {
    ToneLoop device(5ms);
    device.play(clipOf({1, 2, 3}));
    device.delay(3);
    QCOMPARE(readFrames(device, 2), (QList<qint16>{0, 0}));
    QCOMPARE(readFrames(device, 4), (QList<qint16>{0, 1, 2, 3}));
    device.clear();
    QVERIFY(device.silent());
    QCOMPARE(readFrames(device, 2), (QList<qint16>{0, 0}));
}

void TestToneLoop::playForALengthEndsByItself() {
    const QList<qint16> fade = kFadeOf10000;
    ToneLoop device(5ms);
    int silentCalls = 0;
    const auto read = [&](qsizetype n) { return readCounting(device, n, silentCalls); };
    device.play(clipOf({10000}), 3);
    QCOMPARE(read(9), QList<qint16>(3, 10000) + fade + QList<qint16>{0});
    QCOMPARE(silentCalls, 1);

    // A clip played over it keeps its own length; a stop ends a length sooner.
    device.play(clipOf({10000}), 4);
    read(1);
    device.play(clipOf({10000}), 2);
    QCOMPARE(read(13), fade + QList<qint16>(2, 10000) + fade + QList<qint16>{0});
    device.play(clipOf({10000}), 6);
    read(1);
    device.stop();
    QCOMPARE(read(6), fade + QList<qint16>{0});
}

void TestToneLoop::fadesEveryChannelOfAFrameAlike() {
    ToneLoop device(5ms);
    device.play(clipOf({10000, -10000}, 2));
    device.stop();
    const QList<qint16> got = readFrames(device, 12);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(got[2 * i], kFadeOf10000[i]);
        QCOMPARE(got[2 * i + 1], qint16(-kFadeOf10000[i]));
    }
    QCOMPARE(got.sliced(10), (QList<qint16>{0, 0}));
}

void TestToneLoop::fadeLengthFollowsTheClipRate() {
    const ToneLoop device(5ms);
    QCOMPARE(device.fadeFrames(1000), 5);
    QCOMPARE(device.fadeFrames(44100), 221); // 220.5 rounded to the nearest frame, away from zero
    QCOMPARE(device.fadeFrames(10), 1);      // a fade is never empty
}

QTEST_GUILESS_MAIN(TestToneLoop)
#include "tst_toneloop.moc"
