#include "scene3d/meshes.h"

MeshNode::MeshNode(std::shared_ptr<const MeshData> data, QObject* parent)
    : Object3D(parent), m_data(std::move(data)) {
    Q_ASSERT_X(m_data, "MeshNode", "mesh data must not be null");
}

void MeshNode::setSize(const QVector3D& size) {
    if (size == m_size)
        return;
    m_size = size;
    changed();
}

void MeshNode::setMaterial(Material* material) {
    if (material == m_material)
        return;
    m_material = material;
    changed();
}

QMatrix4x4 MeshNode::meshMatrix() const {
    QMatrix4x4 m = worldMatrix();
    m.scale(m_size);
    return m;
}

RoundCube::RoundCube(QObject* parent) : MeshNode(sharedRoundCubeMesh(), parent) {}

Sphere::Sphere(QObject* parent) : MeshNode(sharedSphereMesh(), parent) {}
