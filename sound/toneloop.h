#pragma once
// The samples a tone's stream is fed: the current clip looped, a short fade to silence on a stop
// or where the tone's length ends, then silence for as long as it is asked for.
//
// Each render computes its samples then and nothing is read ahead, so a change made between two
// renders is heard from the second. It lives on the audio thread.

#include "sound/toneclip.h"

#include <QtGlobal>
#include <chrono>
#include <optional>
#include <utility>

class ToneLoop {
public:
    // The fade ramp is `fade` long, in whole frames at each clip's rate (fadeFrames).
    explicit ToneLoop(std::chrono::microseconds fade) : m_fade(fade) {}

    // Loops `clip` from its first frame and fades it out once `frames` of it have been rendered
    // (0: never). Over silence it starts with the next frame rendered; over a sound, that sound
    // fades out first so that the switch does not click.
    void play(ToneClip clip, qsizetype frames = 0);
    // Fades the sound out; silence follows. Drops a clip waiting for a fade to end.
    void stop();
    // Silence at once, with no fade, and forgets the clip.
    void clear();
    // The next `frames` frames rendered are silence; the sound resumes after them where it was.
    void delay(qsizetype frames) { m_delayFrames = frames; }

    // Fills `data` with the whole frames that fit in `maxSize` bytes; returns the bytes written.
    qint64 render(char* data, qint64 maxSize);

    bool silent() const { return !m_clip; }
    // Once after the last frame of a fade to silence has been rendered: true, then false again.
    bool takeFellSilent() { return std::exchange(m_fellSilent, false); }
    qsizetype fadeFrames(int sampleRate) const;

private:
    void startFade();

    std::chrono::microseconds m_fade;
    std::optional<ToneClip> m_clip;
    std::optional<ToneClip> m_next; // starts when the fade of m_clip ends
    qsizetype m_frame = 0;          // next frame of m_clip to render
    qsizetype m_framesRendered = 0; // of m_clip since it started, loops included
    qsizetype m_stopAt = 0;         // m_framesRendered at which to fade; 0 for never
    qsizetype m_nextStopAt = 0;     // m_stopAt for m_next
    qsizetype m_fadeTotal = 0;      // frames in the running fade; 0 when not fading
    qsizetype m_fadeDone = 0;
    int m_silentFrameBytes = 2; // frame size of the silence, that of the last clip
    qsizetype m_delayFrames = 0;
    bool m_fellSilent = false;
};
