#pragma once
// The program's window as the X server shows it: found by its _NET_WM_PID, watched with the Damage
// extension (one report is one frame presented), read with XGetImage and clicked with XTest, on
// the tests' X helper's connection (tests/support/xdisplay.h).

#include "bench/pictures.h"
#include "tests/support/xdisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace probe {

struct Frame {
    double atMs;        // when the X server told us of it
    std::uint64_t hash; // of the picture below the toolbar, as grabbed right after
};

class Screen {
public:
    Screen();
    // The damage object goes with the window, which is gone by now; the connection closes.
    ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Waits for a top-level window of process `pid` to be mapped.
    void waitForWindow(pid_t pid, double timeoutMs);

    // Waits for the first picture that satisfies `shows`; returns when it reached the screen.
    double waitForPicture(const PictureTest& shows, double timeoutMs);

    // Every frame until `untilMs`, each with the hash of its picture if `hashPictures`. `at` runs
    // once, at `atMs`, if given (a CPU sample, a click).
    std::vector<Frame> watch(double untilMs, bool hashPictures, double atMs = 0,
                             const std::function<void()>& at = {});

    // Of the window's picture below the toolbar.
    std::uint64_t hash();

    // A left click where the pointer is: press and release in one request batch.
    void click();
    // In window coordinates.
    void moveTo(int x, int y);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The window's picture as a binary PPM, for seeing what the probe saw.
    bool save(const std::string& path);

private:
    bool waitForEvent(double timeoutMs);
    // The time of the next damage report on the window, or nothing when `untilMs` passes first.
    std::optional<double> nextDamage(double untilMs);
    bool grabAnd(const PictureTest& use);

    x11::Connection m_x;
    int m_damageEvent = 0;
    Window m_window = 0;
    Damage m_damage = 0;
    int m_width = 0, m_height = 0, m_rootX = 0, m_rootY = 0;
};

} // namespace probe
