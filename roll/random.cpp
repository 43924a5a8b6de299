#include "roll/random.h"

#include <QtGlobal>

#include <chrono>

void RandomSource::seedFromClock() {
    const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    std::seed_seq seq{static_cast<std::uint64_t>(steady), static_cast<std::uint64_t>(wall)};
    m_engine.seed(seq);
}

int RandomSource::bounded(int n) {
    Q_ASSERT_X(n > 0, "RandomSource::bounded", "the range 0..n-1 must not be empty");
    if (n <= 0)
        return 0;
    // The standard distribution rejects the engine's surplus values instead of folding them.
    return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
}
