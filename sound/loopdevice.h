#pragma once
// What the audio stream is fed from: the current clip looped without end, a short fade to
// silence on stop, then silence for as long as it is read.
//
// The device is opened ReadOnly | Unbuffered: QIODevice's read-ahead buffer would hold samples the
// stream has not asked for yet, which would then play at the start of the next tone. Unbuffered,
// every sample read is one computed on that read, so a change made between two reads is heard
// from the second. It never returns 0 or ends: a stream fed from it never runs dry for want of
// samples.
//
// Not thread-safe: it is read on the audio thread, and only that thread may call it.

#include "pcm16wav.h"

#include <QIODevice>
#include <chrono>
#include <functional>
#include <optional>

class LoopDevice final : public QIODevice {
public:
    // The fade ramp is `fade` long, as a whole number of frames at each clip's rate.
    explicit LoopDevice(std::chrono::microseconds fade, QObject* parent = nullptr);

    // Loops `clip` from its first frame. Over silence it starts with the next frame read; over a
    // sound, that sound fades out first so that the switch does not click. With `frames` > 0 it
    // fades out by itself once that many frames of it have been read (see stopAfter).
    void play(Pcm16Wav clip, qsizetype frames = 0);
    // Fades the sound out; silence follows. Drops a clip waiting for a fade to end.
    void stop();
    // stop, once `frames` frames of the sound have been read since it started (at once if they
    // have): a sound stopped this way lasts `frames` however late its stream began to be read.
    void stopAfter(qsizetype frames);
    // Silence at once, with no fade, and forgets the clip.
    void clear();
    // The next `frames` frames read are silence; the sound resumes after them where it was.
    void delay(qsizetype frames) { m_delayFrames = frames; }

    bool silent() const { return !m_clip; }
    // The clip whose frames are being read (fading or not), if any.
    const Pcm16Wav* current() const { return m_clip ? &*m_clip : nullptr; }
    // Frames in the fade ramp at `sampleRate`.
    qsizetype fadeFrames(int sampleRate) const;

    // Called from within a read when the last frame of a fade to silence has been read.
    std::function<void()> onSilent;

    bool isSequential() const override { return true; }
    // Endless, also to a reader that asks before it reads (as a QAudioSink left to pull does).
    qint64 bytesAvailable() const override;
    bool atEnd() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    void startFade();

    std::chrono::microseconds m_fade;
    std::optional<Pcm16Wav> m_clip;
    std::optional<Pcm16Wav> m_next; // starts when the fade of m_clip ends
    qsizetype m_frame = 0;           // next frame of m_clip to read
    qsizetype m_framesRead = 0;      // of m_clip since it started, loops included
    qsizetype m_stopAt = 0;          // m_framesRead at which to fade; 0 for none
    qsizetype m_nextStopAt = 0;      // m_stopAt for m_next
    qsizetype m_fadeTotal = 0;       // frames in the running fade; 0 when not fading
    qsizetype m_fadeDone = 0;
    int m_silentFrameBytes = 2; // frame size of the silence, that of the last clip
    qsizetype m_delayFrames = 0;
};
