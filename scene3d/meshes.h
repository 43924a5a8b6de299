#pragma once
// Scene nodes that draw a triangle mesh with a material.

#include <QMatrix4x4>
#include <QPointer>
#include <QVector3D>

#include <memory>

#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/object3d.h"

class MeshNode : public Object3D {
    Q_OBJECT
public:
    // `data` is a unit mesh (see mesh.h); it is shared, never copied, and must not be null.
    MeshNode(std::shared_ptr<const MeshData> data, QObject* parent = nullptr);

    // The size scales the unit mesh to Width x Height x Depth. It is not part of the node's
    // transform, so the node's children are placed in the unscaled frame: a pip at (3, 0, 0) under
    // a 6-unit cube sits on its face whatever the cube's size.
    QVector3D size() const { return m_size; }
    void setSize(const QVector3D& size);

    // Not owned. Null, or a material that has been deleted, draws with a default material.
    Material* material() const { return m_material; }
    void setMaterial(Material* material);

    const std::shared_ptr<const MeshData>& data() const { return m_data; }

    // Unit mesh to world: worldMatrix() * scale(size()). What is drawn and what is picked.
    QMatrix4x4 meshMatrix() const;

    MeshNode* asMesh() override { return this; }

private:
    std::shared_ptr<const MeshData> m_data;
    QVector3D m_size{1, 1, 1};
    QPointer<Material> m_material;
};

// The rounded cube of makeRoundCube(): corner radius 0.08 of the edge.
class RoundCube : public MeshNode {
    Q_OBJECT
public:
    explicit RoundCube(QObject* parent = nullptr);
};

// The sphere of makeSphere(): 16 segments around, 12 from pole to pole, diameter 1 at unit size.
class Sphere : public MeshNode {
    Q_OBJECT
public:
    explicit Sphere(QObject* parent = nullptr);
};
