#pragma once
// Reading a RIFF/WAVE image that holds 16-bit integer PCM, as the tone clips are.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <optional>

// A parsed image. It keeps the image itself (implicitly shared, so parsing copies nothing) and
// locates the samples in it; the samples stay valid as long as this value or a copy lives.
struct Pcm16Wav {
    QByteArray image;
    qsizetype dataOffset = 0; // bytes from the start of the image to the first sample
    qsizetype frameCount = 0; // a frame holds one sample per channel
    int channels = 0;
    int sampleRate = 0; // frames per second

    int frameBytes() const { return 2 * channels; }
    // Samples are little-endian and need not be aligned in the image.
    qint16 sample(qsizetype frame, int channel = 0) const {
        return qFromLittleEndian<qint16>(image.constData() + dataOffset + frame * frameBytes() +
                                         2 * channel);
    }
};

// Parses `image`: the RIFF header, then its chunks in order, skipping any but "fmt " and "data".
// The fmt chunk must come before the data chunk and describe uncompressed PCM (format 1), 16 bits
// per sample, at least one channel, with a block align and byte rate that agree; the data chunk
// must hold at least one whole frame and lie inside the image. On any other image returns nothing
// and, when `why` is given, writes what was wrong there.
std::optional<Pcm16Wav> parsePcm16Wav(const QByteArray& image, QString* why = nullptr);
