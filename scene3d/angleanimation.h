#pragma once
// Turns one node about one of its axes, from a start to an end angle in degrees, with Qt's
// animation framework: the easing, the duration and the clock (see animationdriver.h) are Qt's.
//
// What it adds is the write: each eased value goes through Object3D::setRotationAngle, so the
// node's rotation rule applies to every frame, and the tick that ends the animation writes the end
// angle exactly, whatever the easing curve's arithmetic gives at progress 1.

#include <QPointer>
#include <QVariantAnimation>

#include "scene3d/object3d.h"

class AngleAnimation final : public QVariantAnimation {
    Q_OBJECT
public:
    // The node is not owned; once it is gone the animation writes nothing.
    AngleAnimation(Object3D* node, Axis axis, QObject* parent = nullptr);

    Object3D* node() const { return m_node; }
    Axis axis() const { return m_axis; }
    // Takes effect from the next write.
    void setAxis(Axis axis) { m_axis = axis; }

    // Degrees. Start values are written at once when the animation starts.
    void setAngles(float from, float to);
    float endAngle() const { return endValue().toFloat(); }

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    QPointer<Object3D> m_node;
    Axis m_axis;
};
