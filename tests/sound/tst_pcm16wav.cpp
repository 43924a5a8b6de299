// Reading WAV images: what the player accepts, and what it refuses with a reason.
#include "sound/pcm16wav.h"
#include "sound/toneclip.h"
#include "sound/toneplayer.h"
#include "tests/support/wavbuilder.h"

#include <QRegularExpression>
#include <QtTest>

using namespace wavbuilder;

// Feeds WAV images built in memory to parsePcm16Wav and checks what comes back. Two tests read
// good images and compare the parsed fields and samples. A data table then pairs each broken image
// with a fragment of the reason expected for it, and one test function runs once per row. The last
// test hands broken images to TonePlayer and expects play() to return false and log the reason.
// The tests share no state, so their order does not matter.
class TestPcm16Wav : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsToneClip();
    void readsPastOtherChunksAndPadding();
    void refusesMalformed_data();
    void refusesMalformed();
    void playerRefusesMalformed();
};

void TestPcm16Wav::readsToneClip() {
    const QByteArray clip = makeToneClip(440.0);
    const std::optional<Pcm16Wav> wav = parsePcm16Wav(clip);
    // QVERIFY leaves the test on failure, so the dereferences below run only when there is a
    // value.
    QVERIFY(wav);
    QCOMPARE(wav->channels, 1);
    QCOMPARE(wav->sampleRate, 44100);
    QCOMPARE(wav->frameCount, 4410);
    // 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header.
    QCOMPARE(wav->dataOffset, 44);
    QCOMPARE(wav->sample(0), qint16(2053));
    // The 4410 frames hold 44 whole cycles of 440 Hz, and the clip starts one step into the wave,
    // so its last sample lands on a zero crossing.
    QCOMPARE(wav->sample(4409), qint16(0));
    // The bytes are shared with the caller's image, not copied.
    QCOMPARE(wav->image.constData(), clip.constData());
}

void TestPcm16Wav::readsPastOtherChunksAndPadding() {
    Fmt stereo;
    stereo.channels = 2;
    stereo.rate = 8000;
    // Makes the fmt chunk's body 18 bytes long instead of 16, so the parser must step by the
    // chunk's stated size.
    stereo.extraBytes = 2;
    // An odd-sized chunk before the data is padded by one byte, which is not part of it.
    const QByteArray image = riff(chunk("LIST", "abc") + fmt(stereo) + chunk("junk", "") +
                                  chunk("data", samples({1, -1, 2, -2, 3, -3}))) +
                             QByteArray("trailing bytes outside the RIFF form");
    QString why;
    const std::optional<Pcm16Wav> wav = parsePcm16Wav(image, &why);
    QVERIFY2(wav, qPrintable(why));
    QCOMPARE(wav->channels, 2);
    QCOMPARE(wav->sampleRate, 8000);
    // Six 16-bit samples are 12 bytes, and a stereo frame takes 4.
    QCOMPARE(wav->frameCount, 3);
    // RIFF header 12, LIST 8 + 3 + 1 of padding, fmt 8 + 18, empty junk 8, data header 8: the
    // samples start at byte 66.
    QCOMPARE(wav->dataOffset, 12 + 12 + 8 + 18 + 8 + 8);
    QCOMPARE(wav->sample(2, 0), qint16(3));
    QCOMPARE(wav->sample(2, 1), qint16(-3));
}

void TestPcm16Wav::refusesMalformed_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("reason");
    const QByteArray good = pcm16({1, 2, 3, 4});
    const QByteArray data = chunk("data", samples({1, 2, 3, 4}));
    // Changes one field of an otherwise good fmt chunk, so a row can fail only for that field.
    auto withFmt = [&](auto change) {
        Fmt f;
        change(f);
        return riff(fmt(f) + data);
    };

    QTest::newRow("empty") << QByteArray()
                           << QStringLiteral("shorter than the 12-byte RIFF header");
    QTest::newRow("not RIFF") << QByteArray(good).replace(0, 4, "RIFX")
                              << QStringLiteral("starts with \"RIFX\", not \"RIFF\"");
    QTest::newRow("not WAVE") << QByteArray(good).replace(8, 4, "AVI ")
                              << QStringLiteral("RIFF form is \"AVI \", not \"WAVE\"");
    // The RIFF size still counts the two bytes cut off.
    QTest::newRow("cut short") << good.chopped(2) << QStringLiteral("truncated: the RIFF header");
    // Here all the bytes are present, but the RIFF size ends two bytes early, inside the data
    // chunk.
    QTest::newRow("chunk past RIFF end")
        << QByteArray(good).replace(4, 4, u32(quint32(good.size() - 8 - 2)))
        << QStringLiteral("truncated: chunk \"data\"");
    QTest::newRow("float samples")
        << withFmt([](Fmt& f) { f.format = 3; }) << QStringLiteral("format 3 is not integer PCM");
    QTest::newRow("extensible") << withFmt([](Fmt& f) { f.format = 0xfffe; })
                                << QStringLiteral("format 65534 is not integer PCM");
    QTest::newRow("8-bit") << withFmt([](Fmt& f) { f.bits = 8; })
                           << QStringLiteral("8 bits per sample, not 16");
    QTest::newRow("24-bit") << withFmt([](Fmt& f) { f.bits = 24; })
                            << QStringLiteral("24 bits per sample, not 16");
    QTest::newRow("no channels") << withFmt([](Fmt& f) { f.channels = 0; })
                                 << QStringLiteral("no channels");
    QTest::newRow("zero rate") << withFmt([](Fmt& f) { f.rate = 0; })
                               << QStringLiteral("sample rate 0 is not playable");
    // One 16-bit channel needs a block align of 2.
    QTest::newRow("block align") << withFmt([](Fmt& f) { f.blockAlign = 4; })
                                 << QStringLiteral("block align 4 does not match 1 channels");
    QTest::newRow("byte rate") << withFmt([](Fmt& f) { f.byteRate = 1000; })
                               << QStringLiteral("byte rate 1000 is not sample rate 1000 times");
    // Bytes of 1 would also read as format 257, so the expected reason requires the length to be
    // checked before the fields.
    QTest::newRow("short fmt") << riff(chunk("fmt ", QByteArray(14, '\1')) + data)
                               << QStringLiteral("fmt chunk of 14 bytes is shorter than 16");
    QTest::newRow("data before fmt")
        << riff(data + fmt({})) << QStringLiteral("comes before any fmt chunk");
    QTest::newRow("no data") << riff(fmt({})) << QStringLiteral("no data chunk");
    // Both chunks are missing here, and the fmt chunk is the one reported.
    QTest::newRow("no fmt") << riff(chunk("LIST", "info")) << QStringLiteral("no fmt chunk");
    QTest::newRow("empty data") << riff(fmt({}) + chunk("data", {}))
                                << QStringLiteral("data chunk of 0 bytes");
    // Mono frames take 2 bytes, so 3 bytes make one and a half; the padding byte must not be
    // counted to complete the second.
    QTest::newRow("half a frame") << riff(fmt({}) + chunk("data", "abc"))
                                  << QStringLiteral(
                                         "data chunk of 3 bytes is not a positive whole");
}

void TestPcm16Wav::refusesMalformed() {
    QFETCH(QByteArray, image);
    QFETCH(QString, reason);
    QString why;
    QVERIFY(!parsePcm16Wav(image, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
}

void TestPcm16Wav::playerRefusesMalformed() {
    // No sound is made: the image is refused before anything reaches the audio thread.
    TonePlayer player;
    // Must come before the call that warns; the test also fails if the expected message never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^TonePlayer::play: refused a malformed WAV image: .*\"RIFF\"")));
    // At 21 bytes the image passes the length check, so it is the tag that gets it refused.
    QVERIFY(!player.play(QByteArray("RIFX but nothing else")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("shorter than the 12-byte")));
    QVERIFY(!player.play(QByteArray()));
}

QTEST_GUILESS_MAIN(TestPcm16Wav)
#include "tst_pcm16wav.moc"
