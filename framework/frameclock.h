#pragma once
// The frame clock advances every running animation by the time elapsed since its previous tick.
// The program uses TimerFrameClock (a Qt timer on the UI thread); tests drive ManualFrameClock so
// that a whole roll takes microseconds and never depends on the machine's speed.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

class FloatAnimation;

class FrameClock {
public:
    virtual ~FrameClock() = default;
    FrameClock() = default;
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    void add(FloatAnimation* animation);
    void remove(FloatAnimation* animation);
    bool idle() const { return m_animations.empty(); }

    // The clock every animation uses unless given another: a TimerFrameClock made on first use.
    static FrameClock* defaultClock();

protected:
    // Advances every animation that is on the clock when the tick begins; one that finishes leaves
    // the clock before its onFinish runs, and one started from a handler waits for the next tick.
    void tick(std::chrono::nanoseconds elapsed);
    virtual void becameBusy() {}
    virtual void becameIdle() {}

private:
    std::vector<FloatAnimation*> m_animations;
    std::vector<FloatAnimation*> m_joinedThisTick;
    bool m_ticking = false;
};

class TimerFrameClock final : public QObject, public FrameClock {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{10};
    explicit TimerFrameClock(QObject* parent = nullptr);

private:
    void becameBusy() override;
    void becameIdle() override;
    void onTimeout();

    QTimer m_timer;
    QElapsedTimer m_sinceLastTick;
};

class ManualFrameClock final : public FrameClock {
public:
    void advance(std::chrono::nanoseconds elapsed) { tick(elapsed); }
    // Ticks in steps of `step` until nothing runs or `limit` has passed; returns the ticks made.
    int runUntilIdle(std::chrono::nanoseconds step = std::chrono::milliseconds(10),
                     std::chrono::nanoseconds limit = std::chrono::seconds(60));
};
