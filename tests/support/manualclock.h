#pragma once
// The animation clock in a test's hands (QAnimationDriver): time moves only when the test says
// so, so a whole roll takes microseconds and never depends on the machine's speed. It takes the
// place of the program's TickAnimationDriver (scene3d/animationdriver.h); install one with
// install(), and it stays the thread's driver until it is uninstalled or deleted.

#include <QAnimationDriver>

#include <chrono>

class ManualAnimationDriver final : public QAnimationDriver {
    Q_OBJECT
public:
    explicit ManualAnimationDriver(QObject* parent = nullptr);
    ~ManualAnimationDriver() override;

    qint64 elapsed() const override { return m_elapsed.count(); }

    // One tick, `step` after the previous one. Qt starts the driver by queued calls after an
    // animation starts, so posted events are delivered first; a tick while no animation runs
    // moves nothing. What the tick posts is delivered before it returns (a shown window's
    // repaint too: see WindowFixture::landRoll for landing without drawing every tick).
    void advanceBy(std::chrono::milliseconds step);
    // Ticks in steps of `step` until no animation runs or `limit` has passed; returns the ticks.
    int runUntilIdle(std::chrono::milliseconds step = std::chrono::milliseconds(10),
                     std::chrono::milliseconds limit = std::chrono::seconds(60));

protected:
    void start() override;

private:
    std::chrono::milliseconds m_elapsed{0};
};
