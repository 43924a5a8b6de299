#include "sound/toneclip.h"

#include "sound/tone.h"

#include <QtEndian>
#include <QtGlobal>
#include <cmath>
#include <numbers>

// Defined here, in the one file that both the library and the clip generator build.
Q_LOGGING_CATEGORY(lcSound, "zarvel.sound")

namespace {

void appendU16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void appendU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The header of a clip holding `dataBytes` of samples.
QByteArray wavHeader(quint32 dataBytes) {
    constexpr quint16 kBlockAlign = kToneChannels * kToneBitsPerSample / 8;
    QByteArray out;
    out.append("RIFF", 4);
    appendU32(out, kWavHeaderBytes - 8 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendU32(out, 16);
    appendU16(out, 1); // PCM
    appendU16(out, kToneChannels);
    appendU32(out, kToneSampleRate);
    appendU32(out, kToneSampleRate * kBlockAlign);
    appendU16(out, kBlockAlign);
    appendU16(out, kToneBitsPerSample);
    out.append("data", 4);
    appendU32(out, dataBytes);
    return out;
}

} // namespace

int toneClipCycles(double hz) {
    const double span = std::chrono::duration<double>(kToneClipSpan).count();
    return static_cast<int>(std::floor(hz * span));
}

int toneClipSamples(double hz) {
    return static_cast<int>(std::lround(toneClipCycles(hz) * kToneSampleRate / hz));
}

QByteArray makeToneClip(double hz) {
    if (!(hz > 0.0 && hz <= kToneSampleRate / 2.0)) {
        qCWarning(lcSound, "frequency %g Hz is outside (0, %d] Hz", hz, kToneSampleRate / 2);
        return {};
    }
    const int samples = toneClipSamples(hz);
    if (samples <= 0) {
        qCWarning(lcSound, "%g Hz holds no whole cycle in %lld ms", hz,
                  static_cast<long long>(kToneClipSpan.count()));
        return {};
    }
    QByteArray out = wavHeader(static_cast<quint32>(samples) * 2);
    out.reserve(kWavHeaderBytes + 2 * samples);
    for (int k = 0; k < samples; ++k) {
        // (k + 1): the phase-0 sample would repeat the crossing that ends the previous loop.
        const double phase = 2.0 * std::numbers::pi * hz * (k + 1) / kToneSampleRate;
        const auto s = static_cast<qint16>(std::lround(kTonePeak * std::sin(phase)));
        appendU16(out, static_cast<quint16>(s));
    }
    return out;
}

std::optional<ToneClip> readToneClip(const QByteArray& image) {
    const qsizetype dataBytes = image.size() - kWavHeaderBytes;
    if (dataBytes <= 0 || dataBytes % 2 != 0 || dataBytes > 0x7fffffff ||
        QByteArrayView(image).first(kWavHeaderBytes) != wavHeader(quint32(dataBytes)))
        return std::nullopt;
    ToneClip clip;
    clip.image = image;
    clip.dataOffset = kWavHeaderBytes;
    clip.frameCount = dataBytes / 2;
    return clip;
}
