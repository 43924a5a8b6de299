#pragma once
// A perspective camera node. It looks along its local +Z axis with its local -Y axis as the
// screen's up direction, so with the scene's +Y pointing down the screen, a camera that is not
// turned sees +X to the right and +Y down, as the scene frame is described.
//
// View positions are in the coordinates of the widget showing the picture: (0, 0) its top-left
// corner, x to the right and y down, in the same units as the view size passed in.

#include <QMatrix4x4>
#include <QPointF>
#include <QSizeF>

#include "scene3d/object3d.h"
#include "scene3d/ray.h"

class Camera : public Object3D {
    Q_OBJECT
public:
    explicit Camera(QObject* parent = nullptr) : Object3D(parent) {}

    // The lens: a vertical field of view in degrees (the horizontal one follows the view's aspect
    // ratio), and the distances in scene units from the eye to the nearest and farthest depth drawn.
    void setLens(float fieldOfViewDegrees, float nearPlane, float farPlane);

    QVector3D eyePosition() const;
    // World to an eye space that looks along -Z with +Y up, the frame projections expect.
    QMatrix4x4 viewMatrix() const;
    // Eye space to clip space for a view of the given width / height.
    QMatrix4x4 projectionMatrix(float aspect) const;

    // The ray from the eye through a point of the view.
    Ray rayThrough(QPointF viewPos, QSizeF viewSize) const;

private:
    float m_fieldOfView = 45;
    float m_nearPlane = 1;
    float m_farPlane = 1000;
};
