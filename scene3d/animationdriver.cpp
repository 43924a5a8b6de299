#include "scene3d/animationdriver.h"

#include <QCoreApplication>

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

ManualAnimationDriver::ManualAnimationDriver(QObject* parent) : QAnimationDriver(parent) {}

ManualAnimationDriver::~ManualAnimationDriver() = default;

void ManualAnimationDriver::start() {
    // Qt adds the driver's time to where the animation clock stood when the driver started.
    m_elapsed = std::chrono::milliseconds::zero();
    QAnimationDriver::start();
}

namespace {

// Qt starts the driver two queued calls after the first animation starts (the animation joins its
// thread's animation timer, which then joins the unified timer), and stops it two queued calls
// after the last one stops.
constexpr int kQueuedHops = 2;

void deliverQueuedCalls() {
    for (int i = 0; i < kQueuedHops; ++i)
        QCoreApplication::sendPostedEvents();
}

} // namespace

void ManualAnimationDriver::advanceBy(std::chrono::milliseconds step) {
    deliverQueuedCalls();
    if (!isRunning())
        return;
    m_elapsed += step;
    advance();
    deliverQueuedCalls();
}

int ManualAnimationDriver::runUntilIdle(std::chrono::milliseconds step,
                                        std::chrono::milliseconds limit) {
    deliverQueuedCalls();
    int ticks = 0;
    for (auto t = std::chrono::milliseconds::zero(); isRunning() && t < limit; t += step) {
        advanceBy(step);
        ++ticks;
    }
    return ticks;
}
