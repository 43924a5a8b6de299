#pragma once
// The program's one pseudo-random generator: seeded once from a clock at start-up, or from a fixed
// seed by tests that need to know what it will draw.

#include <cstdint>
#include <random>

class RandomSource {
public:
    // Seeds from the steady and the system clock, so two starts in the same second still differ.
    void seedFromClock();
    void seed(std::uint64_t seed) { m_engine.seed(seed); }
    // A uniform integer in 0..n-1, without modulo bias. n must be positive.
    int bounded(int n);

private:
    std::mt19937_64 m_engine{0};
};
