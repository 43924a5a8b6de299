#include "scene3d/camera.h"

#include <QtMath>

#include <cmath>

namespace {

// The camera's own frame (looking along +Z, -Y up) turned half a turn about X: it then looks along
// -Z with +Y up. A proper rotation, so windings seen on screen stay as they are in the scene.
QMatrix4x4 cameraToEye() {
    QMatrix4x4 m;
    m.scale(1, -1, -1);
    return m;
}

} // namespace

QVector3D Camera::eyePosition() const { return worldMatrix().map(QVector3D()); }

QMatrix4x4 Camera::viewMatrix() const { return cameraToEye() * worldMatrix().inverted(); }

QMatrix4x4 Camera::projectionMatrix(float aspect) const {
    QMatrix4x4 m;
    m.perspective(m_fieldOfView, aspect, m_nearPlane, m_farPlane);
    return m;
}

Ray Camera::rayThrough(QPointF viewPos, QSizeF viewSize) const {
    const double ndcX = 2.0 * viewPos.x() / viewSize.width() - 1.0;
    const double ndcY = 1.0 - 2.0 * viewPos.y() / viewSize.height();
    const double halfHeight = std::tan(qDegreesToRadians(static_cast<double>(m_fieldOfView)) / 2.0);
    const double aspect = viewSize.width() / viewSize.height();
    const QVector3D inEye(static_cast<float>(ndcX * halfHeight * aspect),
                          static_cast<float>(ndcY * halfHeight), -1.0f);
    const QVector3D direction = viewMatrix().inverted().mapVector(inEye).normalized();
    return {eyePosition(), direction};
}

void Camera::setLens(float fieldOfViewDegrees, float nearPlane, float farPlane) {
    m_fieldOfView = fieldOfViewDegrees;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    changed();
}
