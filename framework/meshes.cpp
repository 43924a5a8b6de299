/*
 * Mesh nodes tie shared geometry to a size and a material; their setters call changed() only on a
 * real difference.
 */
#include "meshes.h"

TCustomMesh::TCustomMesh(std::shared_ptr<const TMeshData> data, QObject* parent)
    : TObject3D(parent), m_data(std::move(data)) {
    Q_ASSERT_X(m_data, "TCustomMesh", "mesh data must not be null");
}

void TCustomMesh::SetSize(const QVector3D& size) {
    if (size == m_size)
        return;
    m_size = size;
    changed();
}

void TCustomMesh::SetMaterial(TLightMaterialSource* material) {
    if (material == m_material)
        return;
    m_material = material;
    changed();
}

QMatrix4x4 TCustomMesh::MeshMatrix() const {
    QMatrix4x4 m = WorldMatrix();
    // Multiplied on the right, the size acts before the node's own rotation and translation.
    m.scale(m_size);
    return m;
}

TRoundCube::TRoundCube(QObject* parent) : TCustomMesh(SharedRoundCubeMesh(), parent) {}

TSphere::TSphere(QObject* parent) : TCustomMesh(SharedSphereMesh(), parent) {}
