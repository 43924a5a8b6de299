#include "floatanimation.h"

#include <QtGlobal>

#include "easing.h"
#include "frameclock.h"

double Interpolate(TInterpolationType interpolation, TAnimationType type, double u) {
    const auto in = [interpolation](double x) {
        // The ease-in of a curve is its ease-out mirrored in time and value.
        return interpolation == TInterpolationType::Back ? 1.0 - easing::BackOut(1.0 - x) : x;
    };
    switch (type) {
    case TAnimationType::In:
        return in(u);
    case TAnimationType::Out:
        return 1.0 - in(1.0 - u);
    case TAnimationType::InOut:
        return u < 0.5 ? in(2 * u) / 2 : 1.0 - in(2 - 2 * u) / 2;
    }
    return u;
}

TFloatAnimation::TFloatAnimation(TObject3D* parent, TFrameClock* clock)
    : QObject(parent), m_target(parent), m_clock(clock) {}

TFloatAnimation::~TFloatAnimation() {
    if (m_running)
        Clock()->Remove(this);
}

TFrameClock* TFloatAnimation::Clock() const { return m_clock ? m_clock : TFrameClock::Default(); }

void TFloatAnimation::SetClock(TFrameClock* clock) {
    Q_ASSERT_X(!m_running, "TFloatAnimation::SetClock", "the clock of a running animation changed");
    m_clock = clock;
}

void TFloatAnimation::Start() {
    if (!m_binding) {
        m_binding = m_target->FindFloatProperty(PropertyName);
        if (!m_binding) {
            qWarning("TFloatAnimation: \"%s\" names no float property of %s", qUtf8Printable(PropertyName),
                     qUtf8Printable(m_target->objectName()));
            Q_ASSERT_X(false, "TFloatAnimation::Start", "PropertyName names no float property");
            return;
        }
    }
    if (StartFromCurrent)
        StartValue = m_binding->get();
    const bool wasRunning = m_running;
    m_running = true;
    m_time = std::chrono::nanoseconds::zero();
    write(StartValue);
    if (!wasRunning)
        Clock()->Add(this);
}

void TFloatAnimation::Stop() {
    if (m_running) {
        write(StopValue);
        finish();
    }
    m_binding.reset();
}

void TFloatAnimation::advance(std::chrono::nanoseconds elapsed) {
    m_time += elapsed;
    if (m_time >= Duration) {
        m_time = Duration;
        write(StopValue);
        finish();
        return;
    }
    const double u = static_cast<double>(m_time.count()) / static_cast<double>(Duration.count());
    const double e = Interpolate(Interpolation, AnimationType, u);
    write(static_cast<float>(StartValue + (static_cast<double>(StopValue) - StartValue) * e));
}

void TFloatAnimation::write(float value) { m_binding->set(value); }

void TFloatAnimation::finish() {
    m_running = false;
    Clock()->Remove(this);
    if (OnFinish)
        OnFinish(this);
}
