#pragma once
// A light source node.

#include <QColor>
#include <QVector3D>

#include "object3d.h"

enum class TLightType {
    // Parallel rays from infinitely far away: only the orientation matters, not the position.
    Directional,
};

class TLight : public TObject3D {
    Q_OBJECT
public:
    explicit TLight(QObject* parent = nullptr) : TObject3D(parent) {}

    TLightType LightType() const { return m_type; }
    void SetLightType(TLightType type);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    // The unit direction the light travels in world space: the node shines along its local +Z.
    QVector3D WorldDirection() const;

private:
    TLightType m_type = TLightType::Directional;
    QColor m_color = QColor::fromRgba(0xFFFFFFFF);
    bool m_enabled = true;
};

// The first enabled light in the tree below and including `root`, parents before children and
// siblings in creation order; null when there is none.
TLight* FindFirstLight(TObject3D* root);
