#include "tests/support/toneanalysis.h"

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

int largestStep(const QList<qint16>& samples, qsizetype from, qsizetype to) {
    int largest = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i + 1 < std::min(to, samples.size()); ++i)
        largest = std::max(largest, std::abs(int(samples[i + 1]) - int(samples[i])));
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
