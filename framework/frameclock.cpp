#include "frameclock.h"

#include <QCoreApplication>

#include <algorithm>

#include "floatanimation.h"

void TFrameClock::Add(TFloatAnimation* animation) {
    if (std::find(m_animations.begin(), m_animations.end(), animation) != m_animations.end())
        return;
    m_animations.push_back(animation);
    if (m_ticking)
        m_joinedThisTick.push_back(animation);
    if (m_animations.size() == 1)
        becameBusy();
}

void TFrameClock::Remove(TFloatAnimation* animation) {
    const auto it = std::find(m_animations.begin(), m_animations.end(), animation);
    if (it == m_animations.end())
        return;
    m_animations.erase(it);
    if (m_animations.empty())
        becameIdle();
}

void TFrameClock::tick(std::chrono::nanoseconds elapsed) {
    // A handler run by one animation may stop, start or delete others: work on a snapshot and
    // skip whatever has left the clock in the meantime, without touching it.
    // One that (re)joined during this tick has already written its time-0 value and waits for the
    // next tick.
    const std::vector<TFloatAnimation*> snapshot = m_animations;
    m_ticking = true;
    m_joinedThisTick.clear();
    const auto contains = [](const std::vector<TFloatAnimation*>& v, const TFloatAnimation* a) {
        return std::find(v.begin(), v.end(), a) != v.end();
    };
    for (TFloatAnimation* animation : snapshot) {
        if (contains(m_animations, animation) && !contains(m_joinedThisTick, animation))
            animation->advance(elapsed);
    }
    m_ticking = false;
    m_joinedThisTick.clear();
}

TFrameClock* TFrameClock::Default() {
    // Parented to the application so it goes before the application does.
    static auto* clock = new TTimerFrameClock(QCoreApplication::instance());
    return clock;
}

TTimerFrameClock::TTimerFrameClock(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TTimerFrameClock::onTimeout);
}

void TTimerFrameClock::becameBusy() {
    m_sinceLastTick.start();
    m_timer.start();
}

void TTimerFrameClock::becameIdle() { m_timer.stop(); }

void TTimerFrameClock::onTimeout() {
    const auto elapsed = std::chrono::nanoseconds(m_sinceLastTick.nsecsElapsed());
    m_sinceLastTick.start();
    tick(elapsed);
}

int TManualFrameClock::RunUntilIdle(std::chrono::nanoseconds step,
                                    std::chrono::nanoseconds limit) {
    int ticks = 0;
    for (auto t = std::chrono::nanoseconds::zero(); !Idle() && t < limit; t += step) {
        tick(step);
        ++ticks;
    }
    return ticks;
}
