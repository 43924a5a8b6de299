#pragma once
// One clock for every time the probe takes: frames, clicks, samples and the program's start are
// compared with each other, so they must all come from the same monotonic source.

#include <time.h>
#include <unistd.h>

namespace probe {

inline double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline void sleepUntil(double ms) {
    const double left = ms - nowMs();
    if (left > 0)
        usleep(useconds_t(left * 1000));
}

} // namespace probe
