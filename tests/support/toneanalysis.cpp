#include "tests/support/toneanalysis.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace toneanalysis {

QList<SoundSpan> soundSpans(const QList<qint16>& samples, int threshold, qsizetype quietFrames) {
    QList<SoundSpan> spans;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) <= threshold)
            continue;
        if (!spans.isEmpty() && i - spans.last().end < quietFrames)
            spans.last().end = i + 1;
        else
            spans.append({i, i + 1});
    }
    return spans;
}

QList<SoundSpan> joinedAcross(const QList<SoundSpan>& spans, const QList<SoundSpan>& excused) {
    QList<SoundSpan> joined;
    for (const SoundSpan& span : spans) {
        const bool excusedGap =
            !joined.isEmpty() &&
            std::any_of(excused.begin(), excused.end(), [&](const SoundSpan& e) {
                return e.begin <= joined.last().end && span.begin <= e.end;
            });
        if (excusedGap)
            joined.last().end = span.end;
        else
            joined.append(span);
    }
    return joined;
}

bool overlaps(const QList<SoundSpan>& spans, qsizetype from, qsizetype to) {
    return std::any_of(spans.begin(), spans.end(),
                       [&](const SoundSpan& s) { return s.begin < to && from < s.end; });
}

QString describe(const QList<SoundSpan>& spans) {
    QStringList parts;
    for (const SoundSpan& s : spans)
        parts << QStringLiteral("%1 ms at %2 ms")
                     .arg(msOf(s.length()), 0, 'f', 1)
                     .arg(msOf(s.begin), 0, 'f', 1);
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QList<double> risingCrossings(const QList<qint16>& samples, qsizetype from, qsizetype to,
                              int hysteresis) {
    QList<double> crossings;
    bool armed = false;
    for (qsizetype i = std::max<qsizetype>(from, 0); i + 1 < std::min(to, samples.size()); ++i) {
        if (samples[i] < -hysteresis)
            armed = true;
        if (armed && samples[i] <= 0 && samples[i + 1] > 0) {
            crossings.append(double(i) + double(-samples[i]) / double(samples[i + 1] - samples[i]));
            armed = false;
        }
    }
    return crossings;
}

double crossingFrequency(const QList<double>& crossings, int rate) {
    if (crossings.size() < 2)
        return 0;
    std::vector<double> periods;
    periods.reserve(std::size_t(crossings.size() - 1));
    for (qsizetype i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    const auto middle = periods.begin() + std::ptrdiff_t(periods.size() / 2);
    std::nth_element(periods.begin(), middle, periods.end());
    return rate / *middle;
}

int largestStep(const QList<qint16>& samples, qsizetype from, qsizetype to,
                const QList<SoundSpan>& excused) {
    int largest = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i + 1 < std::min(to, samples.size()); ++i) {
        if (!excused.isEmpty() && overlaps(excused, i, i + 2))
            continue;
        largest = std::max(largest, std::abs(int(samples[i + 1]) - int(samples[i])));
    }
    return largest;
}

int peak(const QList<qint16>& samples, qsizetype from, qsizetype to) {
    int p = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, samples.size()); ++i)
        p = std::max(p, std::abs(int(samples[i])));
    return p;
}

int cleanLoopStep(double hz, int peak, int rate) {
    return int(std::ceil(1.5 * 2.0 * peak * std::sin(std::numbers::pi * hz / rate))) + 2;
}

} // namespace toneanalysis
