#include "scene3d/object3d.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

float reduceDegrees(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0)
        r += 360.0f;
    // fmod of a tiny negative value plus 360 can round up to exactly 360.
    return r >= 360.0f ? 0.0f : r;
}

QQuaternion axisRotation(Axis axis, float degrees) {
    // Half-angle in double so multiples of 90 degrees come out as close to exact as float allows.
    const double half = qDegreesToRadians(static_cast<double>(reduceDegrees(degrees))) / 2.0;
    const auto s = static_cast<float>(std::sin(half));
    const auto c = static_cast<float>(std::cos(half));
    switch (axis) {
    case Axis::X:
        return {c, s, 0, 0};
    case Axis::Y:
        return {c, 0, s, 0};
    case Axis::Z:
        return {c, 0, 0, s};
    }
    return {};
}

Object3D::Object3D(QObject* parent) : QObject(parent) {
    m_parent3D = qobject_cast<Object3D*>(parent);
    if (m_parent3D)
        m_parent3D->m_children3D.push_back(this);
}

Object3D::~Object3D() {
    if (m_parent3D) {
        auto& siblings = m_parent3D->m_children3D;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // QObject deletes the children after this destructor; they must not reach back to us.
    for (Object3D* child : m_children3D)
        child->m_parent3D = nullptr;
}

void Object3D::setPosition(const QVector3D& position) {
    if (position == m_position)
        return;
    m_position = position;
    changed();
}

void Object3D::setScale(const QVector3D& scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    changed();
}

void Object3D::setRotationAngle(Axis axis, float degrees) {
    const int i = static_cast<int>(axis);
    const float delta = reduceDegrees(degrees - m_angles[i]);
    if (delta == 0) {
        // Left unreduced, a spin's last write could keep 16110 and send the next spin 44 turns
        // backwards from it.
        m_angles[i] = reduceDegrees(degrees);
        return;
    }
    if (m_turnAxis != axis) {
        m_base = m_orientation;
        m_turnAxis = axis;
        m_turnBaseAngle = m_angles[i];
    }
    m_angles[i] = reduceDegrees(degrees);
    m_orientation = m_base * axisRotation(axis, m_angles[i] - m_turnBaseAngle);
    changed();
}

void Object3D::resetRotationAngle() {
    m_angles = {0, 0, 0};
    m_base = QQuaternion();
    m_turnAxis.reset();
    m_turnBaseAngle = 0;
    m_orientation = QQuaternion();
    changed();
}

QQuaternion Object3D::orientation() const { return m_orientation; }

void Object3D::setOrientation(const QQuaternion& orientation) {
    m_orientation = orientation.normalized();
    m_base = m_orientation;
    m_turnAxis.reset();
    changed();
}

QMatrix4x4 Object3D::localMatrix() const {
    QMatrix4x4 m;
    m.translate(m_position);
    m.rotate(m_orientation);
    m.scale(m_scale);
    return m;
}

const QMatrix4x4& Object3D::worldMatrix() const {
    if (m_worldDirty) {
        m_world = m_parent3D ? m_parent3D->worldMatrix() * localMatrix() : localMatrix();
        m_worldDirty = false;
    }
    return m_world;
}

void Object3D::changed() {
    markWorldDirty();
    Object3D* root = this;
    while (root->m_parent3D)
        root = root->m_parent3D;
    Q_EMIT root->sceneChanged();
}

void Object3D::markWorldDirty() {
    // A dirty node's descendants are dirty already: computing a child's world cleans its parent.
    if (m_worldDirty)
        return;
    m_worldDirty = true;
    for (Object3D* child : m_children3D)
        child->markWorldDirty();
}
