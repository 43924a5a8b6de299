#pragma once
// Seeds that make the program's generator draw a chosen face first, so a test can roll that face
// through the real press handler.

#include <cstdint>

#include "roll/random.h"

inline std::uint64_t seedForFirstFace(int value) {
    for (std::uint64_t seed = 0;; ++seed) {
        RandomSource r;
        r.seed(seed);
        if (r.bounded(6) + 1 == value)
            return seed;
    }
}
