#pragma once
// Seeds that make the program's generator draw a chosen face first, so a test can roll that face
// through the real press handler.

#include <cstdint>

#include "random.h"

inline std::uint64_t SeedForFirstFace(int value) {
    for (std::uint64_t seed = 0;; ++seed) {
        TRandom r;
        r.RandSeed(seed);
        if (r.Random(6) + 1 == value)
            return seed;
    }
}
