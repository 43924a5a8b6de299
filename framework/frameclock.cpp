#include "frameclock.h"

#include <QCoreApplication>

#include <algorithm>

#include "floatanimation.h"

void FrameClock::add(FloatAnimation* animation) {
    if (std::find(m_animations.begin(), m_animations.end(), animation) != m_animations.end())
        return;
    m_animations.push_back(animation);
    if (m_ticking)
        m_joinedThisTick.push_back(animation);
    if (m_animations.size() == 1)
        becameBusy();
}

void FrameClock::remove(FloatAnimation* animation) {
    const auto it = std::find(m_animations.begin(), m_animations.end(), animation);
    if (it == m_animations.end())
        return;
    m_animations.erase(it);
    if (m_animations.empty())
        becameIdle();
}

void FrameClock::tick(std::chrono::nanoseconds elapsed) {
    // A handler run by one animation may stop, start or delete others: work on a snapshot and
    // skip whatever has left the clock in the meantime, without touching it.
    // One that (re)joined during this tick has already written its time-0 value and waits for the
    // next tick.
    const std::vector<FloatAnimation*> snapshot = m_animations;
    m_ticking = true;
    m_joinedThisTick.clear();
    const auto contains = [](const std::vector<FloatAnimation*>& v, const FloatAnimation* a) {
        return std::find(v.begin(), v.end(), a) != v.end();
    };
    for (FloatAnimation* animation : snapshot) {
        if (contains(m_animations, animation) && !contains(m_joinedThisTick, animation))
            animation->advance(elapsed);
    }
    m_ticking = false;
    m_joinedThisTick.clear();
}

FrameClock* FrameClock::defaultClock() {
    // Parented to the application so it goes before the application does.
    static auto* clock = new TimerFrameClock(QCoreApplication::instance());
    return clock;
}

TimerFrameClock::TimerFrameClock(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TimerFrameClock::onTimeout);
}

void TimerFrameClock::becameBusy() {
    m_sinceLastTick.start();
    m_timer.start();
}

void TimerFrameClock::becameIdle() { m_timer.stop(); }

void TimerFrameClock::onTimeout() {
    const auto elapsed = std::chrono::nanoseconds(m_sinceLastTick.nsecsElapsed());
    m_sinceLastTick.start();
    tick(elapsed);
}

int ManualFrameClock::runUntilIdle(std::chrono::nanoseconds step,
                                    std::chrono::nanoseconds limit) {
    int ticks = 0;
    for (auto t = std::chrono::nanoseconds::zero(); !idle() && t < limit; t += step) {
        tick(step);
        ++ticks;
    }
    return ticks;
}
