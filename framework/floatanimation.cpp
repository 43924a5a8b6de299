/*
 * Moves one float property of the parent node along an easing curve, one step per clock tick.
 * start binds the property, writes the time-0 value and joins the clock, which then calls advance;
 * that writes eased values until the duration is up, and finish leaves the clock. m_running
 * mirrors membership of the clock, so the two must change together.
 */
#include "floatanimation.h"

#include <QtGlobal>

#include "easing.h"
#include "frameclock.h"

double interpolate(InterpolationType interpolation, AnimationType type, double u) {
    const auto in = [interpolation](double x) {
        // The ease-in of a curve is its ease-out mirrored in time and value.
        return interpolation == InterpolationType::Back ? 1.0 - easing::backOut(1.0 - x) : x;
    };
    switch (type) {
    case AnimationType::In:
        return in(u);
    case AnimationType::Out:
        return 1.0 - in(1.0 - u);
    case AnimationType::InOut:
        // Each half is the ease-in at double speed and half height; at u = 0.5 the second gives 1
        // - 1/2 = 0.5, where the first ends.
        return u < 0.5 ? in(2 * u) / 2 : 1.0 - in(2 - 2 * u) / 2;
    }
    return u;
}

FloatAnimation::FloatAnimation(Object3D* parent, FrameClock* clock)
    : QObject(parent), m_target(parent), m_clock(clock) {}

FloatAnimation::~FloatAnimation() {
    if (m_running)
        clock()->remove(this);
}

FrameClock* FloatAnimation::clock() const { return m_clock ? m_clock : FrameClock::defaultClock(); }

void FloatAnimation::setClock(FrameClock* clock) {
    Q_ASSERT_X(!m_running, "TFloatAnimation::SetClock", "the clock of a running animation changed");
    m_clock = clock;
}

void FloatAnimation::start() {
    if (!m_binding) {
        m_binding = m_target->findFloatProperty(propertyName);
        if (!m_binding) {
            qWarning("TFloatAnimation: \"%s\" names no float property of %s", qUtf8Printable(propertyName),
                     qUtf8Printable(m_target->objectName()));
            Q_ASSERT_X(false, "TFloatAnimation::Start", "PropertyName names no float property");
            return;
        }
    }
    if (startFromCurrent)
        startValue = m_binding->get();
    // A restart rewinds the time but is already on the clock.
    const bool wasRunning = m_running;
    m_running = true;
    m_time = std::chrono::nanoseconds::zero();
    write(startValue);
    if (!wasRunning)
        clock()->add(this);
}

void FloatAnimation::stop() {
    if (m_running) {
        write(stopValue);
        finish();
    }
    m_binding.reset();
}

void FloatAnimation::advance(std::chrono::nanoseconds elapsed) {
    m_time += elapsed;
    // A zero duration ends here on the first tick, so the division below never sees zero.
    if (m_time >= duration) {
        m_time = duration;
        write(stopValue);
        finish();
        return;
    }
    const double u = static_cast<double>(m_time.count()) / static_cast<double>(duration.count());
    const double e = interpolate(interpolation, animationType, u);
    write(static_cast<float>(startValue + (static_cast<double>(stopValue) - startValue) * e));
}

void FloatAnimation::write(float value) { m_binding->set(value); }

void FloatAnimation::finish() {
    // Cleared and off the clock before onFinish runs, so that the handler can call start and join
    // again.
    m_running = false;
    clock()->remove(this);
    if (onFinish)
        onFinish(this);
}
