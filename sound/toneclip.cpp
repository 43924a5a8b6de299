/*
 * Builds sine clips as WAV images and reads embedded ones back. One header function serves both
 * directions: the maker puts its output ahead of the samples, and the reader rebuilds it from the
 * image's size and compares, so changing the header makes clips embedded earlier unreadable until
 * they are made again. Lookup by die face loads the whole set on first use.
 */
#include "sound/toneclip.h"

#include "sound/tone.h"

#include <QFile>
#include <QtEndian>
#include <QtGlobal>
#include <cmath>
#include <numbers>

// Defined here, in the one file that both the library and the clip generator build.
Q_LOGGING_CATEGORY(lcSound, "zarvel.sound")

namespace {

template <typename T> void append(QByteArray& out, T v) {
    char b[sizeof v];
    qToLittleEndian(v, b);
    out.append(b, sizeof v);
}

// The header of a clip holding `dataBytes` of samples.
QByteArray wavHeader(quint32 dataBytes) {
    constexpr quint16 kBlockAlign = kToneFrameBytes;
    QByteArray out;
    out.append("RIFF", 4);
    // The RIFF size counts what follows its own first 8 bytes: with 8766 bytes of samples, 44 - 8
    // + 8766 = 8802.
    append<quint32>(out, kWavHeaderBytes - 8 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    append<quint32>(out, 16);
    append<quint16>(out, 1); // PCM
    append<quint16>(out, kToneChannels);
    append<quint32>(out, kToneSampleRate);
    append<quint32>(out, kToneSampleRate * kBlockAlign);
    append<quint16>(out, kBlockAlign);
    append<quint16>(out, kToneBitsPerSample);
    out.append("data", 4);
    append<quint32>(out, dataBytes);
    return out;
}

} // namespace

int toneClipCycles(double hz) {
    const double span = std::chrono::duration<double>(kToneClipSpan).count();
    return static_cast<int>(std::floor(hz * span));
}

int toneClipSamples(double hz) {
    // At 261.63 Hz the span holds 26.163 cycles, cut to 26; 26 * 44100 / 261.63 is about 4382.53,
    // so 4383 samples.
    return static_cast<int>(std::lround(toneClipCycles(hz) * kToneSampleRate / hz));
}

QByteArray makeToneClip(double hz) {
    // Written as a negated range so that NaN, for which neither comparison holds, is turned away
    // too.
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
        append<quint16>(out, static_cast<quint16>(s));
    }
    return out;
}

std::optional<ToneClip> readToneClip(const QByteArray& image) {
    const qsizetype dataBytes = image.size() - kWavHeaderBytes;
    // The size tests come first: they guarantee the 44 bytes that first() requires and a count
    // that fits the header's 32-bit field.
    if (dataBytes <= 0 || dataBytes % 2 != 0 || dataBytes > 0x7fffffff ||
        QByteArrayView(image).first(kWavHeaderBytes) != wavHeader(quint32(dataBytes)))
        return std::nullopt;
    ToneClip clip;
    clip.image = image;
    clip.dataOffset = kWavHeaderBytes;
    // Two bytes per frame, as the matched header says mono 16-bit; channels and rate keep
    // ToneClip's defaults for the same reason.
    clip.frameCount = dataBytes / 2;
    return clip;
}

const ToneClip& toneClip(int value) {
    // Initialised once, even if threads race here; a clip that fails to load stays empty and is
    // warned about only then.
    static const std::array<ToneClip, kToneNotes.size()> clips = [] {
        std::array<ToneClip, kToneNotes.size()> read;
        for (std::size_t i = 0; i < kToneNotes.size(); ++i) {
            const std::string_view name = kToneNotes[i].resource;
            QFile file(QLatin1String(":/tones/") +
                       QLatin1String(name.data(), qsizetype(name.size())) + QLatin1String(".wav"));
            std::optional<ToneClip> clip;
            if (file.open(QIODevice::ReadOnly) && (clip = readToneClip(file.readAll())))
                read[i] = std::move(*clip);
            else
                qCWarning(lcSound, "the clip for %d is not an embedded tone clip",
                          kToneNotes[i].value);
        }
        return read;
    }();
    static const ToneClip none;
    if (value < 1 || value > int(clips.size())) {
        qCWarning(lcSound, "die value %d is outside 1..%d", value, int(clips.size()));
        return none;
    }
    // Relies on kToneNotes being listed in face order from 1.
    return clips[std::size_t(value - 1)];
}
