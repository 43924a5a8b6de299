#pragma once
// A light source node.

#include <QColor>
#include <QVector3D>

#include "scene3d/object3d.h"

enum class LightType {
    // Parallel rays from infinitely far away: only the orientation matters, not the position.
    Directional,
};

class Light : public Object3D {
    Q_OBJECT
public:
    explicit Light(QObject* parent = nullptr) : Object3D(parent) {}

    LightType lightType() const { return m_type; }
    void setLightType(LightType type);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The unit direction the light travels in world space: the node shines along its local +Z.
    QVector3D worldDirection() const;

private:
    LightType m_type = LightType::Directional;
    QColor m_color = QColor::fromRgba(0xFFFFFFFF);
    bool m_enabled = true;
};

// The first enabled light in the tree below and including `root`, parents before children and
// siblings in creation order; null when there is none.
Light* findFirstLight(Object3D* root);
