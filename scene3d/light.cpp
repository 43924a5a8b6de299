#include "scene3d/light.h"

void Light::setLightType(LightType type) {
    if (type == m_type)
        return;
    m_type = type;
    changed();
}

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

Light* findFirstLight(Object3D* root) {
    if (!root)
        return nullptr;
    if (auto* light = qobject_cast<Light*>(root); light && light->enabled())
        return light;
    for (Object3D* child : root->children3D()) {
        if (Light* light = findFirstLight(child))
            return light;
    }
    return nullptr;
}
