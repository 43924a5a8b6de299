/*
 * Each setter calls changed() only when the value really differs, and the tree search hands back a
 * single enabled light.
 */
#include "light.h"

void TLight::SetLightType(TLightType type) {
    if (type == m_type)
        return;
    m_type = type;
    changed();
}

void TLight::SetColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TLight::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed();
}

QVector3D TLight::WorldDirection() const {
    // mapVector drops the translation; normalising drops any scale of the node or its parents.
    return WorldMatrix().mapVector(QVector3D(0, 0, 1)).normalized();
}

TLight* FindFirstLight(TObject3D* root) {
    if (!root)
        return nullptr;
    // A disabled light is passed over but its children are still searched, so an enabled light
    // nested below it can be found.
    if (auto* light = qobject_cast<TLight*>(root); light && light->Enabled())
        return light;
    for (TObject3D* child : root->Children3D()) {
        if (TLight* light = FindFirstLight(child))
            return light;
    }
    return nullptr;
}
