#include "frameclock.h"

#include <QCoreApplication>

#include <algorithm>

#include "floatanimation.h"

void TFrameClock::Add(TFloatAnimation* animation) {
    if (std::find(m_animations.begin(), m_animations.end(), animation) != m_animations.end())
        return;
    m_animations.push_back(animation);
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

void TFrameClock::tick(std::chrono::duration<double> elapsed) {
    // A handler run by one animation may stop, start or delete others: work on a snapshot and
    // skip whatever has left the clock in the meantime, without touching it.
    const std::vector<TFloatAnimation*> snapshot = m_animations;
    for (TFloatAnimation* animation : snapshot) {
        if (std::find(m_animations.begin(), m_animations.end(), animation) != m_animations.end())
            animation->advance(elapsed);
    }
}

TFrameClock* TFrameClock::Default() {
    // Parented to the application so it goes before the application does.
    static TTimerFrameClock* clock = new TTimerFrameClock(QCoreApplication::instance());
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

int TManualFrameClock::RunUntilIdle(std::chrono::duration<double> step,
                                    std::chrono::duration<double> limit) {
    int ticks = 0;
    for (auto t = std::chrono::duration<double>::zero(); !Idle() && t < limit; t += step) {
        tick(step);
        ++ticks;
    }
    return ticks;
}
