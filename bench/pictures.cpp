#include "bench/pictures.h"

#include <cstdint>
#include <cstdlib>

namespace probe {

namespace {

struct Rgb {
    int r, g, b;
};

constexpr Rgb kPaleTurquoise{0xAF, 0xEE, 0xEE};
// Off by a few levels from llvmpipe's rounding and the multisample resolve, never more.
constexpr int kBackgroundTolerance = 4;
// The background is looked at this far inside the window's corners, clear of any border.
constexpr int kCornerInsetPx = 8;
// Every other pixel of every other row is plenty for counting areas of colour.
constexpr int kDieSampleStepPx = 2;
constexpr int kDieWhiteSamples = 1000;
constexpr int kDieRedSamples = 20;

Rgb pixel(const XImage& img, int x, int y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(img.data) +
                    std::size_t(y) * std::size_t(img.bytes_per_line) + std::size_t(x) * 4;
    return {p[2], p[1], p[0]};
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

bool isBackground(const XImage& img, int x, int y) {
    return near(pixel(img, x, y), kPaleTurquoise, kBackgroundTolerance);
}

} // namespace

bool showsBackground(const XImage& img) {
    const int l = kCornerInsetPx, t = kCornerInsetPx;
    const int r = img.width - kCornerInsetPx, b = img.height - kCornerInsetPx;
    return isBackground(img, l, t) && isBackground(img, r, b) && isBackground(img, l, b);
}

bool showsDie(const XImage& img) {
    int white = 0, red = 0;
    for (int y = kSceneTopPx; y < img.height; y += kDieSampleStepPx)
        for (int x = 0; x < img.width; x += kDieSampleStepPx) {
            const Rgb c = pixel(img, x, y);
            if (c.r > 220 && c.g > 210 && c.b > 170)
                ++white;
            else if (c.r > 150 && c.g < 90 && c.b < 90)
                ++red;
        }
    return white > kDieWhiteSamples && red > kDieRedSamples &&
           isBackground(img, kCornerInsetPx, img.height - kCornerInsetPx);
}

} // namespace probe
