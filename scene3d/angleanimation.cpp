#include "scene3d/angleanimation.h"

AngleAnimation::AngleAnimation(Object3D* node, Axis axis, QObject* parent)
    : QVariantAnimation(parent), m_node(node), m_axis(axis) {
    Q_ASSERT_X(node, "AngleAnimation", "needs the node it turns");
    setAngles(0, 0);
}

void AngleAnimation::setAngles(float from, float to) {
    setStartValue(from);
    setEndValue(to);
}

void AngleAnimation::updateCurrentValue(const QVariant& value) {
    // Qt also comes here when the start or end value of a stopped animation is set: only a running
    // animation turns its node.
    if (state() != Running || !m_node)
        return;
    const bool last = currentTime() >= duration();
    m_node->setRotationAngle(m_axis, last ? endAngle() : value.toFloat());
}
