#pragma once
// The main window on screen, on one of two clocks:
// - WindowFixture: the animation clock in the test's hands. A roll lands when the test says so, in
//   as many 10 ms ticks as the program's own clock would take, and never later because the
//   machine is busy.
// - RealClockWindow: the program's own clock, for tests of what happens in real time beside the
//   roll (a sound server that answers late, a storm of clicks).
// Either finds the window's parts once it is made (parts.h).

#include <QTest>

#include <chrono>
#include <memory>

#include "app/mainwindow.h"
#include "roll/dieroller.h"
#include "scene3d/animationdriver.h"
#include "tests/support/parts.h"

// Makes the window, finds its parts and waits until it is on screen; false if it never gets there.
[[nodiscard]] inline bool openWindow(std::unique_ptr<MainWindow>& window,
                                     std::unique_ptr<WindowParts>& parts) {
    window = std::make_unique<MainWindow>();
    parts = std::make_unique<WindowParts>(*window);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

class WindowFixture {
public:
    WindowFixture() { m_clock.install(); }
    ~WindowFixture() {
        close();
        m_clock.uninstall();
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    [[nodiscard]] bool open() { return openWindow(m_window, m_parts); }
    void close() {
        m_parts.reset();
        m_window.reset();
    }

    MainWindow& window() const { return *m_window; }
    const WindowParts& parts() const { return *m_parts; }
    DieRoller& roller() const { return *m_parts->roller; }
    ManualAnimationDriver& clock() { return m_clock; }

    // Runs the roll in progress to its end; returns the ticks it took. The window draws the
    // resting die once afterwards rather than each of the ticks on the way (about 20 ms each
    // under llvmpipe).
    int landRoll() {
        m_window->setUpdatesEnabled(false);
        const int ticks = m_clock.runUntilIdle(std::chrono::milliseconds(10));
        m_window->setUpdatesEnabled(true);
        return ticks;
    }

private:
    ManualAnimationDriver m_clock;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WindowParts> m_parts;
};

class RealClockWindow {
public:
    RealClockWindow() { m_clock.install(); }
    ~RealClockWindow() { m_window.reset(); }
    RealClockWindow(const RealClockWindow&) = delete;
    RealClockWindow& operator=(const RealClockWindow&) = delete;

    [[nodiscard]] bool open() { return openWindow(m_window, m_parts); }

    MainWindow& window() const { return *m_window; }
    const WindowParts& parts() const { return *m_parts; }
    // The animation driver's own time, which a roll's length is measured in.
    const TickAnimationDriver& clock() const { return m_clock; }

private:
    TickAnimationDriver m_clock; // the program's own
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WindowParts> m_parts;
};
