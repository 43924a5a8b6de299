#pragma once
// The frame clock advances every running animation by the time elapsed since its previous tick.
// The program uses TTimerFrameClock (a Qt timer on the UI thread); tests drive TManualFrameClock so
// that a whole roll takes microseconds and never depends on the machine's speed.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

class TFloatAnimation;

class TFrameClock {
public:
    virtual ~TFrameClock() = default;
    TFrameClock() = default;
    TFrameClock(const TFrameClock&) = delete;
    TFrameClock& operator=(const TFrameClock&) = delete;

    void Add(TFloatAnimation* animation);
    void Remove(TFloatAnimation* animation);
    bool Idle() const { return m_animations.empty(); }

    // The clock every animation uses unless given another: a TTimerFrameClock made on first use.
    static TFrameClock* Default();

protected:
    // Advances every animation that is on the clock when the tick begins; one that finishes leaves
    // the clock before its OnFinish runs, and one started from a handler waits for the next tick.
    void tick(std::chrono::nanoseconds elapsed);
    virtual void becameBusy() {}
    virtual void becameIdle() {}

private:
    std::vector<TFloatAnimation*> m_animations;
    std::vector<TFloatAnimation*> m_joinedThisTick;
    bool m_ticking = false;
};

class TTimerFrameClock final : public QObject, public TFrameClock {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{10};
    explicit TTimerFrameClock(QObject* parent = nullptr);

private:
    void becameBusy() override;
    void becameIdle() override;
    void onTimeout();

    QTimer m_timer;
    QElapsedTimer m_sinceLastTick;
};

class TManualFrameClock final : public TFrameClock {
public:
    void Advance(std::chrono::nanoseconds elapsed) { tick(elapsed); }
    // Ticks in steps of `step` until nothing runs or `limit` has passed; returns the ticks made.
    int RunUntilIdle(std::chrono::nanoseconds step = std::chrono::milliseconds(10),
                     std::chrono::nanoseconds limit = std::chrono::seconds(60));
};
