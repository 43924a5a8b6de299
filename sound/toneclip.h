#pragma once
// The six tone clips, one per face value of the die, and the one layout they share. The program
// embeds them at :/tones/RESOURCE_1.wav .. RESOURCE_6.wav, made by zarvel_make_clips and committed
// in assets/ so that it does not compute them at start-up.
//
// A clip is a RIFF/WAVE image: the 44-byte canonical header (fmt chunk of 16 bytes, PCM, mono,
// 16-bit, 44100 Hz) followed by one data chunk and nothing else. Its samples are a pure sine at
// the note's frequency holding the largest whole number of cycles that fits in kToneClipSpan,
// sample k (from 0) being round(kTonePeak * sin(2 pi f (k + 1) / kToneSampleRate)). The clip thus
// starts one sample after a rising zero crossing and ends on the crossing that closes its last
// cycle, so that a player looping it sees no seam beyond the rounding of the cycle length to whole
// samples (at most half a sample of phase).

#include <QByteArray>
#include <QtEndian>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>

inline constexpr int kToneSampleRate = 44100; // frames per second
inline constexpr int kToneChannels = 1;
inline constexpr int kToneBitsPerSample = 16;
inline constexpr int kToneFrameBytes = kToneChannels * kToneBitsPerSample / 8;
inline constexpr int kTonePeak = 32766; // sample units; one below full scale
inline constexpr std::chrono::milliseconds kToneClipSpan{100};
inline constexpr int kWavHeaderBytes = 44;

struct ToneNote {
    int value;                 // face value of the die
    std::string_view resource; // name of the embedded clip, as in RESOURCE_1
    std::string_view note;     // scientific pitch notation
    double hz;
};

// C major from middle C, one note per face value.
inline constexpr std::array<ToneNote, 6> kToneNotes{{
    {1, "RESOURCE_1", "C4", 261.63},
    {2, "RESOURCE_2", "D4", 293.66},
    {3, "RESOURCE_3", "E4", 329.63},
    {4, "RESOURCE_4", "F4", 349.23},
    {5, "RESOURCE_5", "G4", 392.00},
    {6, "RESOURCE_6", "A4", 440.00},
}};

// Samples to play: 16-bit little-endian frames at `dataOffset` in `image`, which is implicitly
// shared, so a copy copies no samples. A frame holds one sample per channel.
struct ToneClip {
    QByteArray image;
    qsizetype dataOffset = 0;
    qsizetype frameCount = 0;
    int channels = kToneChannels;
    int sampleRate = kToneSampleRate; // frames per second

    int frameBytes() const { return 2 * channels; }
    qint16 sample(qsizetype frame, int channel = 0) const {
        return qFromLittleEndian<qint16>(image.constData() + dataOffset + frame * frameBytes() +
                                         2 * channel);
    }
};

// Whole cycles of a tone at `hz` that fit in kToneClipSpan.
int toneClipCycles(double hz);
// Samples that hold those cycles, rounded to the nearest whole sample.
int toneClipSamples(double hz);

// The clip image for a tone at `hz`, as described at the top of this file. `hz` must be positive
// and low enough that a cycle spans at least two samples; otherwise the result is empty and a
// warning names the value.
QByteArray makeToneClip(double hz);

// `image` as a clip, if it has the layout above: exactly the header makeToneClip writes for its
// size, then at least one sample. Otherwise nothing.
std::optional<ToneClip> readToneClip(const QByteArray& image);

// The embedded clip for die face `value`, 1 to 6, read once for the whole run. Outside that range,
// or if the embedded image is not a clip, an empty clip (no frames, which plays nothing) and a
// warning naming the value.
const ToneClip& toneClip(int value);
