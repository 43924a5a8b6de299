#pragma once
// The clocks behind every Qt animation of the program's thread (QAnimationDriver).
//
// Qt's own driver ticks at the display's refresh, or every 16 ms. Ours ticks every 10 ms of real
// time while any animation runs and not at all when none does, so a still scene costs no CPU; its
// first tick comes as soon as the event loop is free after it starts (see start()).
// Tests install ManualAnimationDriver instead: time moves only when the test says so, so a whole
// roll takes microseconds and never depends on the machine's speed.
//
// Install one with install(); it stays the thread's driver until it is uninstalled or deleted.

#include <QAnimationDriver>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

class TickAnimationDriver final : public QAnimationDriver {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{10};
    explicit TickAnimationDriver(QObject* parent = nullptr);
    ~TickAnimationDriver() override;

    qint64 elapsed() const override;

protected:
    void start() override;
    void stop() override;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
};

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
