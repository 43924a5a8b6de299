#pragma once
// The main window on screen, on an animation clock of the test's choice:
// - WindowFixture, on ManualAnimationDriver: the clock in the test's hands. A roll lands when the
//   test says so, in as many 10 ms ticks as the program's own clock would take, and never later
//   because the machine is busy.
// - RealClockWindow, on TickAnimationDriver: the program's own clock, for tests of what happens
//   in real time beside the roll (a sound server that answers late, a storm of clicks).
// Either finds the window's parts once it is made (parts.h).

#include <QTest>

#include <chrono>
#include <concepts>
#include <memory>

#include "app/mainwindow.h"
#include "roll/dieroller.h"
#include "scene3d/animationdriver.h"
#include "tests/support/manualclock.h"
#include "tests/support/parts.h"

template <typename Clock> class WindowOnClock {
public:
    WindowOnClock() { m_clock.install(); }
    ~WindowOnClock() {
        close();
        m_clock.uninstall();
    }
    WindowOnClock(const WindowOnClock&) = delete;
    WindowOnClock& operator=(const WindowOnClock&) = delete;

    // Makes the window, finds its parts and waits until it is on screen; false if it never gets
    // there.
    [[nodiscard]] bool open() {
        m_window = std::make_unique<MainWindow>();
        m_parts = std::make_unique<WindowParts>(*m_window);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }
    void close() {
        m_parts.reset();
        m_window.reset();
    }

    MainWindow& window() const { return *m_window; }
    const WindowParts& parts() const { return *m_parts; }
    DieRoller& roller() const { return *m_parts->roller; }
    // The animation driver's own time, which a roll's length is measured in.
    Clock& clock() { return m_clock; }

    // Runs the roll in progress to its end; returns the ticks it took. The view draws the resting
    // die once afterwards, at its next update request, rather than at each of the ticks on the
    // way: under X11 an update request comes from a timer, which the ticks do not run.
    int landRoll() requires std::same_as<Clock, ManualAnimationDriver> {
        return m_clock.runUntilIdle(std::chrono::milliseconds(10));
    }

private:
    Clock m_clock;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WindowParts> m_parts;
};

using WindowFixture = WindowOnClock<ManualAnimationDriver>;
using RealClockWindow = WindowOnClock<TickAnimationDriver>;
