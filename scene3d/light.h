#pragma once
// A directional light: parallel rays from infinitely far away, so only the node's orientation
// matters, not its position. A view draws under the one light it is given (Viewport3D::setLight).

#include <QColor>
#include <QVector3D>

#include "scene3d/object3d.h"

class Light : public Object3D {
    Q_OBJECT
public:
    explicit Light(QObject* parent = nullptr) : Object3D(parent) {}

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The unit direction the light travels in world space: the node shines along its local +Z.
    QVector3D worldDirection() const;

private:
    QColor m_color = QColor::fromRgba(0xFFFFFFFF);
    bool m_enabled = true;
};
