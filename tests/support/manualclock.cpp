#include "tests/support/manualclock.h"

#include <QCoreApplication>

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
