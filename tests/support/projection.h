#pragma once
// Where a world point appears in a view: the inverse of the pick ray, which only tests need, to aim
// a press at a part or to find a face's outline in a picture.

#include <QPointF>
#include <QSizeF>
#include <QVector3D>
#include <QVector4D>

#include <optional>

#include "scene3d/camera.h"

// In view coordinates (see camera.h); nullopt for a point level with or behind the eye.
inline std::optional<QPointF> projectToView(const Camera& camera, const QVector3D& world,
                                            QSizeF viewSize) {
    const auto aspect = static_cast<float>(viewSize.width() / viewSize.height());
    const QVector4D clip =
        camera.projectionMatrix(aspect) * camera.viewMatrix() * QVector4D(world, 1.0f);
    if (clip.w() <= 0)
        return std::nullopt;
    const double ndcX = clip.x() / clip.w();
    const double ndcY = clip.y() / clip.w();
    return QPointF((ndcX + 1.0) / 2.0 * viewSize.width(), (1.0 - ndcY) / 2.0 * viewSize.height());
}
