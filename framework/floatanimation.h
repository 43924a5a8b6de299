#pragma once
// A property animation that drives one float property of its parent node from StartValue to
// StopValue over Duration along an easing curve, on a frame clock.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "object3d.h"

class TFrameClock;

enum class TInterpolationType { Linear, Back };
enum class TAnimationType { In, Out, InOut };

// The eased fraction of the way from start to stop at normalised time u in [0, 1].
double Interpolate(TInterpolationType interpolation, TAnimationType type, double u);

class TFloatAnimation : public QObject {
    Q_OBJECT
public:
    // The parent is the node whose property is animated; it owns the animation.
    explicit TFloatAnimation(TObject3D* parent, TFrameClock* clock = nullptr);
    ~TFloatAnimation() override;

    // Dotted path resolved on the parent node when the animation binds, e.g. "RotationAngle.Z".
    QString PropertyName;
    float StartValue = 0;
    float StopValue = 0;
    bool StartFromCurrent = false;
    // Time is kept in whole nanoseconds so that a duration split into equal ticks ends on exactly
    // the tick one would count, with no rounding of a sum of floating-point steps.
    std::chrono::nanoseconds Duration = std::chrono::milliseconds(200);
    TInterpolationType Interpolation = TInterpolationType::Linear;
    TAnimationType AnimationType = TAnimationType::In;
    std::function<void(QObject* Sender)> OnFinish;

    // Binds PropertyName if not bound yet, takes the current value as StartValue when
    // StartFromCurrent is set, writes the value for time 0 and joins the clock. A PropertyName
    // that names no float property of the parent is a programming error: it asserts in debug
    // builds and leaves the animation idle otherwise, never writing anything.
    void Start();
    // On a running animation: jumps to StopValue, stops and fires OnFinish. Running or not, drops
    // the binding so that a PropertyName assigned afterwards takes effect at the next Start.
    void Stop();
    bool Running() const { return m_running; }

    // Null means the program's timer clock, made on first use.
    TFrameClock* Clock() const;
    void SetClock(TFrameClock* clock);

private:
    friend class TFrameClock;
    void advance(std::chrono::nanoseconds elapsed);
    void write(float value);
    void finish();

    TObject3D* m_target;
    TFrameClock* m_clock;
    std::optional<TFloatProperty> m_binding;
    std::chrono::nanoseconds m_time{0};
    bool m_running = false;
};
