#pragma once
// A property animation that drives one float property of its parent node from startValue to
// stopValue over Duration along an easing curve, on a frame clock.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "object3d.h"

class FrameClock;

enum class InterpolationType { Linear, Back };
enum class AnimationType { In, Out, InOut };

// The eased fraction of the way from start to stop at normalised time u in [0, 1].
double interpolate(InterpolationType interpolation, AnimationType type, double u);

class FloatAnimation : public QObject {
    Q_OBJECT
public:
    // The parent is the node whose property is animated; it owns the animation.
    explicit FloatAnimation(Object3D* parent, FrameClock* clock = nullptr);
    ~FloatAnimation() override;

    // Dotted path resolved on the parent node when the animation binds, e.g. "rotationAngle.Z".
    QString propertyName;
    float startValue = 0;
    float stopValue = 0;
    bool startFromCurrent = false;
    // Time is kept in whole nanoseconds so that a duration split into equal ticks ends on exactly
    // the tick one would count, with no rounding of a sum of floating-point steps.
    std::chrono::nanoseconds duration = std::chrono::milliseconds(200);
    InterpolationType interpolation = InterpolationType::Linear;
    AnimationType animationType = AnimationType::In;
    std::function<void(QObject* sender)> onFinish;

    // Binds propertyName if not bound yet, takes the current value as startValue when
    // startFromCurrent is set, writes the value for time 0 and joins the clock. A propertyName
    // that names no float property of the parent is a programming error: it asserts in debug
    // builds and leaves the animation idle otherwise, never writing anything.
    void start();
    // On a running animation: jumps to stopValue, stops and fires onFinish. Running or not, drops
    // the binding so that a propertyName assigned afterwards takes effect at the next Start.
    void stop();
    bool running() const { return m_running; }

    // Null means the program's timer clock, made on first use.
    FrameClock* clock() const;
    void setClock(FrameClock* clock);

private:
    friend class FrameClock;
    void advance(std::chrono::nanoseconds elapsed);
    void write(float value);
    void finish();

    Object3D* m_target;
    FrameClock* m_clock;
    std::optional<FloatProperty> m_binding;
    std::chrono::nanoseconds m_time{0};
    bool m_running = false;
};
