#pragma once
// Measurements on recorded mono 16-bit audio, in sample positions of the recording, and what the
// tests that listen to a tone count as sound.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <chrono>

namespace toneanalysis {

// The recordings' rate, the clips' own: frames per second.
inline constexpr int kRecordingRate = 44100;
// Louder than this is the tone, not its fade's tail nor the noise of a resampling server.
inline constexpr int kSounding = 1000;
// Frames below kSounding that end a run of sound (10 ms): far shorter than any pause between two
// tones, far longer than a crossing of zero.
inline constexpr qsizetype kQuietFrames = kRecordingRate / 100;
// Frames trimmed off each end of a run (50 ms) to measure its pitch on the steady middle.
inline constexpr qsizetype kEdgeFrames = kRecordingRate / 20;

inline double msOf(qsizetype frames) {
    return 1000.0 * double(frames) / kRecordingRate;
}
inline qsizetype framesIn(std::chrono::duration<double> t) {
    return qsizetype(t.count() * kRecordingRate + 0.5);
}

// A run of sound: every sample in [begin, end) belongs to it, and no gap inside it holds
// `quietFrames` samples in a row at or below the threshold.
struct SoundSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype length() const { return end - begin; }
};

// The runs of sound in `samples`, louder than `threshold` in magnitude.
QList<SoundSpan> soundSpans(const QList<qint16>& samples, int threshold,
                            qsizetype quietFrames = kQuietFrames);

// `spans` joined across each gap that lies wholly inside one of `excused`: the runs a listener
// would have heard but for holes that are not the program's (MonitorRecorder::excusedHoles).
QList<SoundSpan> joinedAcross(const QList<SoundSpan>& spans, const QList<SoundSpan>& excused);

// Whether [from, to) overlaps any of `spans`.
bool overlaps(const QList<SoundSpan>& spans, qsizetype from, qsizetype to);

// "500.0 ms at 120.3 ms, ...", for a failed check's message.
QString describe(const QList<SoundSpan>& spans);

// Rising zero crossings in [from, to), at fractional sample positions by linear interpolation.
// A crossing counts only after the signal has been below -hysteresis since the previous one, so
// that noise around zero in silence or in a fade's tail is not read as cycles.
QList<double> risingCrossings(const QList<qint16>& samples, qsizetype from, qsizetype to,
                              int hysteresis);

// Frequency in Hz from the median time between successive crossings, at `rate`; 0 with fewer
// than two. The median, not the mean from first to last: a hole inside a tone is one long interval,
// which would drag a mean below the note; holes are for the checks of continuity to find.
double crossingFrequency(const QList<double>& crossings, int rate);

// Largest |s[i+1] - s[i]| for i, i + 1 in [from, to), leaving out the steps inside `excused`.
int largestStep(const QList<qint16>& samples, qsizetype from, qsizetype to,
                const QList<SoundSpan>& excused = {});

// Largest |s[i]| in [from, to).
int peak(const QList<qint16>& samples, qsizetype from, qsizetype to);

// The largest step a clean loop of a tone at `hz` and `peak` can take at `rate`: a step at the
// zero crossing, times 1.5 for the loop seam (see the clip tests), plus rounding. A gap, a cut or a
// jump in phase is many times larger.
int cleanLoopStep(double hz, int peak, int rate);

} // namespace toneanalysis
