// The generated tone clips: their bytes, their waveform as a loop, the committed copies in assets/,
// the check of their one layout, and the embedded resources the program loads them from.
#include "sound/toneclip.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

quint16 u16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

QList<int> samplesOf(const QByteArray& clip) {
    QList<int> s;
    for (qsizetype at = kWavHeaderBytes; at + 1 < clip.size(); at += 2)
        s.append(qFromLittleEndian<qint16>(clip.constData() + at));
    return s;
}

QString resourceName(const ToneNote& note) {
    return QString::fromLatin1(note.resource.data(), qsizetype(note.resource.size()));
}

// The embedded image of the clip named "Resource_1" .. "Resource_6", the name compared without
// regard to case; empty for any other name.
QByteArray loadToneResource(QStringView name) {
    for (const ToneNote& note : kToneNotes) {
        if (name.compare(resourceName(note), Qt::CaseInsensitive) != 0)
            continue;
        QFile file(QStringLiteral(":/tones/%1.wav").arg(resourceName(note)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return {};
}

void addNoteRows() {
    for (const ToneNote& note : kToneNotes)
        QTest::newRow(note.note.data()) << note.value << note.hz;
}

} // namespace

class TestToneClip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clipBytes_data();
    void clipBytes();
    void clipLoopsSeamlessly_data();
    void clipLoopsSeamlessly();
    void badFrequencyMakesNoClip_data();
    void badFrequencyMakesNoClip();
    void readsTheClipsLayout();
    void refusesAnyOtherLayout_data();
    void refusesAnyOtherLayout();
    void committedAssetsAreTheGeneratorOutput_data();
    void committedAssetsAreTheGeneratorOutput();
    void resourceLookup_data();
    void resourceLookup();
    void clipByDieValue();
};

void TestToneClip::clipBytes_data() {
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("fileBytes");
    QTest::addColumn<int>("crest");
    QTest::addColumn<QByteArray>("sha1");
    // Figures and digests computed apart from this code, straight from the layout and the sample
    // formula. G4 crests one below the peak: at 112.5 samples a cycle, no sample lands nearer than
    // an eighth of a sample to a crest.
    QTest::newRow("C4") << 261.63 << 26 << 4383 << 8810 << 32766
                        << QByteArray("a351b6503537a3a64663a3d9cf48b1a20a01076d");
    QTest::newRow("D4") << 293.66 << 29 << 4355 << 8754 << 32766
                        << QByteArray("0230e0eb549762df23701332afc54fed50249c8a");
    QTest::newRow("E4") << 329.63 << 32 << 4281 << 8606 << 32766
                        << QByteArray("d90501d88991b35f0c525ed6f0940f50fef486ea");
    QTest::newRow("F4") << 349.23 << 34 << 4293 << 8630 << 32766
                        << QByteArray("521bd94210f33eb52d97ff05600ccd6db8f49a50");
    QTest::newRow("G4") << 392.00 << 39 << 4388 << 8820 << 32765
                        << QByteArray("95f7778581d166eb451cfbc444865198764a35c6");
    QTest::newRow("A4") << 440.00 << 44 << 4410 << 8864 << 32766
                        << QByteArray("0ef495022f0a824d504dda0f6cc7f52428a9f027");
}

void TestToneClip::clipBytes() {
    QFETCH(double, hz);
    QFETCH(int, cycles);
    QFETCH(int, samples);
    QFETCH(int, fileBytes);
    QFETCH(int, crest);
    QFETCH(QByteArray, sha1);

    QCOMPARE(toneClipCycles(hz), cycles);
    QCOMPARE(toneClipSamples(hz), samples);
    const QByteArray clip = makeToneClip(hz);
    QCOMPARE(clip.size(), fileBytes);
    QCOMPARE(clip.left(4), QByteArray("RIFF"));
    QCOMPARE(u32(clip, 4), quint32(fileBytes - 8));
    QCOMPARE(clip.mid(8, 4), QByteArray("WAVE"));
    QCOMPARE(clip.mid(12, 4), QByteArray("fmt "));
    QCOMPARE(u32(clip, 16), 16u);
    QCOMPARE(u16(clip, 20), 1u);     // PCM
    QCOMPARE(u16(clip, 22), 1u);     // mono
    QCOMPARE(u32(clip, 24), 44100u); // frames per second
    QCOMPARE(u32(clip, 28), 88200u); // bytes per second
    QCOMPARE(u16(clip, 32), 2u);     // bytes per frame
    QCOMPARE(u16(clip, 34), 16u);    // bits per sample
    QCOMPARE(clip.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(clip, 40), quint32(2 * samples));

    const QList<int> s = samplesOf(clip);
    QCOMPARE(*std::max_element(s.begin(), s.end()), crest);
    QCOMPARE(*std::min_element(s.begin(), s.end()), -crest);
    QCOMPARE(QCryptographicHash::hash(clip, QCryptographicHash::Sha1).toHex(), sha1);
}

void TestToneClip::clipLoopsSeamlessly_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("hz");
    addNoteRows();
}

void TestToneClip::clipLoopsSeamlessly() {
    QFETCH(double, hz);
    const QList<int> s = samplesOf(makeToneClip(hz));
    const qsizetype n = s.size();
    int largestStep = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        largestStep = std::max(largestStep, std::abs(s[i + 1] - s[i]));

    // It starts one step after a rising zero crossing...
    QVERIFY2(s[0] > 0 && s[0] <= largestStep && s[1] > s[0],
             qPrintable(QStringLiteral("starts %1, %2").arg(s[0]).arg(s[1])));
    // ...and ends on the crossing that closes its last cycle, within the half sample of phase by
    // which the cycles miss a whole number of samples.
    QVERIFY2(s[n - 2] < s[n - 1] && std::abs(s[n - 1]) <= largestStep / 2 + 1,
             qPrintable(QStringLiteral("ends %1, %2 (largest step %3)")
                            .arg(s[n - 2])
                            .arg(s[n - 1])
                            .arg(largestStep)));
    // So the seam keeps rising at the crossing's slope, give or take that half sample (and a unit
    // of rounding on each side): one step of the wave, never a jump. It cannot always stay within
    // the largest in-clip step: F4's cycles end 0.44 sample short, so its seam spans 1.44 steps;
    // G4's end exactly half a sample long, so its seam spans half a step.
    const int seam = s[0] - s[n - 1];
    QVERIFY2(
        2 * seam + 2 >= largestStep && 2 * seam <= 3 * largestStep + 2,
        qPrintable(QStringLiteral("seam step %1, largest step %2").arg(seam).arg(largestStep)));

    // Looped, it holds exactly its whole cycles: one rising crossing per cycle, the seam's
    // included.
    int rising = s[n - 1] <= 0 && s[0] > 0 ? 1 : 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        rising += s[i] <= 0 && s[i + 1] > 0;
    QCOMPARE(rising, toneClipCycles(hz));
}

void TestToneClip::badFrequencyMakesNoClip_data() {
    QTest::addColumn<double>("hz");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -440.0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("above Nyquist") << 22050.5;
    QTest::newRow("no whole cycle in 100 ms") << 9.5;
}

void TestToneClip::badFrequencyMakesNoClip() {
    QFETCH(double, hz);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Hz")));
    QVERIFY(makeToneClip(hz).isEmpty());
}

void TestToneClip::readsTheClipsLayout() {
    const QByteArray image = makeToneClip(440.0);
    const std::optional<ToneClip> clip = readToneClip(image);
    QVERIFY(clip);
    QCOMPARE(clip->channels, 1);
    QCOMPARE(clip->sampleRate, 44100);
    QCOMPARE(clip->frameCount, 4410);
    QCOMPARE(clip->dataOffset, 44);
    QCOMPARE(clip->sample(0), qint16(2053));
    QCOMPARE(clip->sample(4409), qint16(0));
    // The samples are shared with the caller's image, not copied.
    QCOMPARE(clip->image.constData(), image.constData());
    // The shortest clip: one sample.
    const QByteArray one = makeToneClip(440.0)
                               .first(kWavHeaderBytes + 2)
                               .replace(4, 8, QByteArray::fromHex("26000000") + "WAVE")
                               .replace(40, 4, QByteArray::fromHex("02000000"));
    QCOMPARE(readToneClip(one)->frameCount, 1);
}

void TestToneClip::refusesAnyOtherLayout_data() {
    QTest::addColumn<QByteArray>("image");
    const QByteArray good = makeToneClip(440.0);
    // Every byte of the header is checked: each one changed is refused.
    for (int at = 0; at < kWavHeaderBytes; ++at) {
        QByteArray changed = good;
        changed[at] = char(changed[at] ^ 0x10);
        QTest::addRow("header byte %d", at) << changed;
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << good.first(kWavHeaderBytes);
    QTest::newRow("cut short") << good.chopped(2);
    QTest::newRow("half a sample more") << good + '\0';
    QTest::newRow("a sample more") << good + QByteArray(2, '\0');
}

void TestToneClip::refusesAnyOtherLayout() {
    QFETCH(QByteArray, image);
    QVERIFY(!readToneClip(image));
}

void TestToneClip::committedAssetsAreTheGeneratorOutput_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("hz");
    addNoteRows();
}

void TestToneClip::committedAssetsAreTheGeneratorOutput() {
    QFETCH(int, value);
    QFETCH(double, hz);
    QFile file(QStringLiteral(ZARVEL_ASSETS_DIR "/RESOURCE_%1.wav").arg(value));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // If this fails after a change to the generator, rerun zarvel_make_clips assets.
    QVERIFY(file.readAll() == makeToneClip(hz));
}

void TestToneClip::resourceLookup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value"); // 0: no such clip
    QTest::newRow("as documented") << QStringLiteral("Resource_1") << 1;
    QTest::newRow("upper case") << QStringLiteral("RESOURCE_2") << 2;
    QTest::newRow("lower case") << QStringLiteral("resource_3") << 3;
    QTest::newRow("mixed case") << QStringLiteral("rEsOuRcE_6") << 6;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("below range") << QStringLiteral("Resource_0") << 0;
    QTest::newRow("above range") << QStringLiteral("Resource_7") << 0;
    QTest::newRow("file name") << QStringLiteral("RESOURCE_1.wav") << 0;
    QTest::newRow("leading space") << QStringLiteral(" Resource_1") << 0;
    QTest::newRow("prefix only") << QStringLiteral("Resource_") << 0;
}

void TestToneClip::resourceLookup() {
    QFETCH(QString, name);
    QFETCH(int, value);
    const QByteArray clip = loadToneResource(name);
    if (value == 0) {
        QVERIFY(clip.isEmpty());
        return;
    }
    // Also proves the resources survive linking from a static library into an executable.
    QVERIFY(!clip.isEmpty());
    QVERIFY(clip == makeToneClip(kToneNotes[value - 1].hz));
}

void TestToneClip::clipByDieValue() {
    for (const ToneNote& note : kToneNotes) {
        const ToneClip& clip = toneClip(note.value);
        QVERIFY2(clip.image == loadToneResource(resourceName(note)), note.note.data());
        QCOMPARE(clip.sampleRate, kToneSampleRate);
        QCOMPARE(clip.frameCount, toneClipSamples(note.hz));
        // Parsed once: every call hands out the same clip.
        QCOMPARE(&toneClip(note.value), &clip);
    }
    for (int bad : {0, 7, -1, std::numeric_limits<int>::min()}) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("die value %1 is outside 1..6").arg(bad)));
        QCOMPARE(toneClip(bad).frameCount, 0);
    }
}

QTEST_GUILESS_MAIN(TestToneClip)
#include "tst_toneclip.moc"
