#pragma once
// Measurements on recorded mono 16-bit audio, in sample positions of the recording.

#include <QList>
#include <QtGlobal>

namespace toneanalysis {

// A run of sound: every sample in [begin, end) belongs to it, and no gap inside it holds
// `quietFrames` samples in a row at or below the threshold.
struct SoundSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype length() const { return end - begin; }
};

// The runs of sound in `samples`, louder than `threshold` in magnitude.
QList<SoundSpan> soundSpans(const QList<qint16>& samples, int threshold, qsizetype quietFrames);

// Rising zero crossings in [from, to), at fractional sample positions by linear interpolation.
// A crossing counts only after the signal has been below -hysteresis since the previous one, so
// that noise around zero in silence or in a fade's tail is not read as cycles.
QList<double> risingCrossings(const QList<qint16>& samples, qsizetype from, qsizetype to,
                              int hysteresis);

// Frequency in Hz from the median time between successive crossings, at `rate`; 0 with fewer
// than two. The median, not the mean from first to last: a hole inside a tone is one long interval,
// which would drag a mean below the note; holes are for the checks of continuity to find.
double crossingFrequency(const QList<double>& crossings, int rate);

// Largest |s[i+1] - s[i]| for i, i + 1 in [from, to).
int largestStep(const QList<qint16>& samples, qsizetype from, qsizetype to);

// Largest |s[i]| in [from, to).
int peak(const QList<qint16>& samples, qsizetype from, qsizetype to);

// The largest step a clean loop of a tone at `hz` and `peak` can take at `rate`: a step at the
// zero crossing, times 1.5 for the loop seam (see the clip tests), plus rounding. A gap, a cut or a
// jump in phase is many times larger.
int cleanLoopStep(double hz, int peak, int rate);

} // namespace toneanalysis
