#include "scene3d/light.h"

void Light::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void Light::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed();
}

QVector3D Light::worldDirection() const {
    // mapVector drops the translation; normalising drops any scale of the node or its parents.
    return worldMatrix().mapVector(QVector3D(0, 0, 1)).normalized();
}
