/*
 * Turns requests to play or stop into state that the next render acts on, frame by frame. A play
 * over a sound parks the new clip and starts a fade; at the fade's last frame render swaps the
 * parked clip in, or goes silent if there is none.
 */
#include "sound/toneloop.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

qsizetype ToneLoop::fadeFrames(int sampleRate) const {
    // At least 1, since a fade total of 0 means no fade is running; 5 ms at 44100 Hz is 220.5,
    // rounded to 221.
    return std::max<qsizetype>(
        1, std::llround(std::chrono::duration<double>(m_fade).count() * sampleRate));
}

void ToneLoop::play(ToneClip clip, qsizetype frames) {
    if (!m_clip) {
        m_clip = std::move(clip);
        m_stopAt = frames;
        m_frame = 0;
        m_framesRendered = 0;
        m_fadeTotal = 0;
        return;
    }
    // Another play during the fade replaces the parked clip, so only the newest follows; the ramp
    // itself carries on.
    m_next = std::move(clip);
    m_nextStopAt = frames;
    startFade();
}

void ToneLoop::stop() {
    m_next.reset();
    m_stopAt = m_nextStopAt = 0;
    if (m_clip)
        startFade();
}

void ToneLoop::clear() {
    if (m_clip)
        m_silentFrameBytes = m_clip->frameBytes();
    m_clip.reset();
    m_next.reset();
    m_fadeTotal = 0;
    m_stopAt = m_nextStopAt = 0;
}

void ToneLoop::startFade() {
    if (m_fadeTotal > 0)
        return; // already fading from wherever it has got to
    m_fadeTotal = fadeFrames(m_clip->sampleRate);
    m_fadeDone = 0;
}

qint64 ToneLoop::render(char* data, qint64 maxSize) {
    qint64 written = 0;
    while (written < maxSize) {
        if (!m_clip) {
            const qint64 silence = (maxSize - written) / m_silentFrameBytes * m_silentFrameBytes;
            std::memset(data + written, 0, size_t(silence));
            written += silence;
            break;
        }
        const ToneClip& clip = *m_clip;
        const int frameBytes = clip.frameBytes();
        if (maxSize - written < frameBytes)
            break;
        // Counted down only while a clip is held: the silence branch above leaves a pending delay
        // for the next clip.
        if (m_delayFrames > 0) {
            const qsizetype frames = std::min(m_delayFrames, (maxSize - written) / frameBytes);
            std::memset(data + written, 0, size_t(frames * frameBytes));
            written += frames * frameBytes;
            m_delayFrames -= frames;
            continue;
        }
        // Raised-cosine ramp over N frames: gain(i) = (1 + cos(pi (i + 1) / (N + 1))) / 2 for the
        // i-th faded frame, falling from just under 1 to just over 0 with no slope at either end.
        double gain = 1.0;
        // With N = 3 the gains are about 0.854, 0.5 and 0.146.
        if (m_fadeTotal > 0)
            gain = 0.5 * (1.0 + std::cos(std::numbers::pi * double(m_fadeDone + 1) /
                                         double(m_fadeTotal + 1)));
        for (int ch = 0; ch < clip.channels; ++ch) {
            const qint16 s = clip.sample(m_frame, ch);
            const auto out = m_fadeTotal > 0 ? qint16(std::lround(s * gain)) : s;
            qToLittleEndian(out, data + written + 2 * ch);
        }
        written += frameBytes;
        if (++m_frame == clip.frameCount)
            m_frame = 0;
        if (m_fadeTotal == 0) {
            // The count is at least 1 here, so a mark of 0 never matches. The fade's frames come
            // on top of the mark.
            if (++m_framesRendered == m_stopAt)
                startFade();
        } else if (++m_fadeDone == m_fadeTotal) {
            m_fadeTotal = 0;
            m_silentFrameBytes = frameBytes;
            m_clip = std::move(m_next);
            // A moved-from optional still holds a value; without the reset the next fade would
            // lead into that leftover clip.
            m_next.reset();
            m_frame = 0;
            m_framesRendered = 0;
            m_stopAt = std::exchange(m_nextStopAt, 0);
            m_fellSilent = !m_clip;
        }
    }
    return written;
}
