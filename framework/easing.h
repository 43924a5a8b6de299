#pragma once
// Easing curves: pure functions of the normalised time u in [0, 1].

namespace easing {

// Penner's back overshoot constant: with it the ease-out peaks 10 % beyond its end.
inline constexpr double kBackOvershoot = 1.70158;

// Back, ease-out: E(u) = 1 + (s + 1)(u - 1)^3 + s(u - 1)^2.
// E(0) = 0, E(1) = 1; first reaches 1 near u = 0.37, peaks at about 1.100 near u = 0.58.
constexpr double backOut(double u, double s = kBackOvershoot) {
    const double v = u - 1.0;
    return 1.0 + (s + 1.0) * v * v * v + s * v * v;
}

} // namespace easing
