#include "scene3d/animationdriver.h"

TickAnimationDriver::TickAnimationDriver(QObject* parent) : QAnimationDriver(parent) {
    m_timer.setInterval(kInterval);
    // A coarse timer may tick 5 % late: fewer, more uneven frames.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickAnimationDriver::advance);
}

// QAnimationDriver's destructor uninstalls a driver that is installed.
TickAnimationDriver::~TickAnimationDriver() = default;

// The clock reads one interval more than has passed since the start; see start().
qint64 TickAnimationDriver::elapsed() const { return m_sinceStart.elapsed() + kInterval.count(); }

void TickAnimationDriver::start() {
    m_sinceStart.start();
    m_timer.start();
    QAnimationDriver::start();
    // Qt starts the driver a few queued calls after the first animation, mostly once the frame
    // that shows the animations' first values is painted. A first tick a whole interval after that
    // kept that frame on screen for a paint and an interval, the longest gap of a roll. So the
    // first tick comes as soon as the event loop is free, and the clock counts from one interval
    // before the start: the tick moves the scene as far as the one the interval would have
    // brought, rather than a frame's worth of nothing.
    QTimer::singleShot(0, this, [this] {
        if (isRunning())
            advance();
    });
}

void TickAnimationDriver::stop() {
    m_timer.stop();
    QAnimationDriver::stop();
}
