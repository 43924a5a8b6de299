/*
 * Finds a process's window on the X display, timestamps the changes the server reports on it and
 * reads its pixels back. waitForWindow has to come before the other calls that touch the window,
 * because it stores the handle, size and origin they use and creates the damage object. nextDamage
 * supplies the times; waitForPicture and watch loop over it and look at pixels through grabAnd,
 * which hash and save share. A missing extension, or a window or first picture that comes too
 * late, ends in die.
 */
#include "bench/xscreen.h"

#include "bench/children.h"
#include "bench/monotonic.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <poll.h>

namespace probe {

namespace {

// Damage reports one swap of a GL window as one or a few rectangles within well under a
// millisecond; two frames of a 10 ms clock are never that close.
constexpr double kSameFrameMs = 1.5;

} // namespace

Screen::Screen() {
    if (!m_x.valid())
        die("cannot open the display (DISPLAY is not set or not reachable)");
    int error = 0;
    if (!XDamageQueryExtension(m_x.display(), &m_damageEvent, &error))
        die("the X server has no Damage extension");
    if (!m_x.hasXTest())
        die("the X server has no XTest extension");
    // MapNotify for top-level windows reaches only clients that selected this on the root, so it
    // must be in force before the program maps its window; the sync makes sure the server has
    // handled it.
    XSelectInput(m_x.display(), DefaultRootWindow(m_x.display()), SubstructureNotifyMask);
    XSync(m_x.display(), False);
}

void Screen::waitForWindow(pid_t pid, double timeoutMs) {
    const double end = nowMs() + timeoutMs;
    while (!m_window) {
        if (!waitForEvent(end - nowMs()))
            die("no window of the program was mapped in time");
        XEvent e;
        XNextEvent(m_x.display(), &e);
        if (e.type == MapNotify && m_x.processOf(e.xmap.window) == pid)
            m_window = e.xmap.window;
    }
    const x11::Box box = m_x.geometry(m_window);
    m_width = box.width;
    m_height = box.height;
    m_rootX = box.x;
    m_rootY = box.y;
    // With NonEmpty the server reports only when the damage region goes from empty to non-empty,
    // then stays silent until nextDamage empties it.
    m_damage = XDamageCreate(m_x.display(), m_window, XDamageReportNonEmpty);
    XSync(m_x.display(), False);
}

double Screen::waitForPicture(const PictureTest& shows, double timeoutMs) {
    // A frame may have landed before the damage object existed: look once without an event.
    if (grabAnd(shows))
        return nowMs();
    const double end = nowMs() + timeoutMs;
    for (;;) {
        const std::optional<double> t = nextDamage(end);
        if (!t)
            die("the expected first frame never appeared");
        if (grabAnd(shows))
            return *t;
    }
}

std::vector<Frame> Screen::watch(double untilMs, bool hashPictures, double atMs,
                                 const std::function<void()>& at) {
    std::vector<Frame> frames;
    bool atDone = !at;
    for (;;) {
        // With untilMs 1000 and atMs 400 the wait first ends at 400, at() runs, and the loop goes
        // on to 1000.
        const double limit = atDone ? untilMs : std::min(untilMs, atMs);
        const std::optional<double> t = nextDamage(limit);
        if (!t) {
            if (!atDone && nowMs() >= atMs) {
                at();
                atDone = true;
                continue;
            }
            break;
        }
        const std::uint64_t h = hashPictures ? hash() : 0;
        // Reports at 100.0 and 100.8 ms become one frame at 100.0 with the later hash; one at
        // 101.6 starts a new frame, as the gap counts from the first report.
        if (!frames.empty() && *t - frames.back().atMs < kSameFrameMs)
            frames.back().hash = h;
        else
            frames.push_back({*t, h});
    }
    return frames;
}

std::uint64_t Screen::hash() {
    // FNV-1a: cheap enough to run on every frame, and any changed pixel changes it.
    std::uint64_t h = 1469598103934665603ull;
    grabAnd([&h](const XImage& img) {
        for (int y = kSceneTopPx; y < img.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(img.data) +
                              std::size_t(y) * std::size_t(img.bytes_per_line);
            for (int i = 0; i < img.width * 4; ++i)
                h = (h ^ row[i]) * 1099511628211ull;
        }
        return true;
    });
    return h;
}

void Screen::click() {
    m_x.click();
}

void Screen::moveTo(int x, int y) {
    m_x.moveTo(m_rootX + x, m_rootY + y);
}

bool Screen::save(const std::string& path) {
    return grabAnd([&path](const XImage& img) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const unsigned long p = XGetPixel(const_cast<XImage*>(&img), x, y);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
        std::fclose(f);
        return true;
    });
}

bool Screen::waitForEvent(double timeoutMs) {
    // Events Xlib has already read into its queue no longer make the socket readable, so poll
    // alone would sleep past them.
    if (XPending(m_x.display()))
        return true;
    pollfd p{ConnectionNumber(m_x.display()), POLLIN, 0};
    // Rounded up so that 0.3 ms left sleeps 1 ms instead of spinning, and clamped because poll
    // waits forever on a negative timeout.
    const int ms = int(std::max(0.0, std::ceil(timeoutMs)));
    return poll(&p, 1, ms) > 0 && XPending(m_x.display());
}

std::optional<double> Screen::nextDamage(double untilMs) {
    for (;;) {
        const double left = untilMs - nowMs();
        // Queued events are still read after the deadline, so a report that has already arrived is
        // not lost.
        if (left <= 0 && !XPending(m_x.display()))
            return std::nullopt;
        if (!waitForEvent(left))
            continue;
        XEvent e;
        XNextEvent(m_x.display(), &e);
        if (e.type == m_damageEvent + XDamageNotify) {
            const double t = nowMs();
            // Empties the region, which arms the next report.
            XDamageSubtract(m_x.display(), m_damage, None, None);
            return t;
        }
    }
}

bool Screen::grabAnd(const PictureTest& use) {
    XImage* img =
        XGetImage(m_x.display(), m_window, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
    if (!img)
        return false;
    // hash walks each row at four bytes a pixel, so no other depth can pass.
    if (img->bits_per_pixel != 32)
        die("the probe reads 32-bit pixels; start Xvfb with a 24-bit screen");
    const bool ok = use(*img);
    XDestroyImage(img);
    return ok;
}

} // namespace probe
