#pragma once
// Scene nodes that draw a triangle mesh with a material.

#include <QMatrix4x4>
#include <QPointer>
#include <QVector3D>

#include <memory>

#include "material.h"
#include "mesh.h"
#include "object3d.h"

class TCustomMesh : public TObject3D {
    Q_OBJECT
public:
    // `data` is a unit mesh (see mesh.h); it is shared, never copied, and must not be null.
    TCustomMesh(std::shared_ptr<const TMeshData> data, QObject* parent = nullptr);

    // The size scales the unit mesh to Width x Height x Depth. It is not part of the node's
    // transform, so the node's children are placed in the unscaled frame: a pip at (3, 0, 0) under
    // a 6-unit cube sits on its face whatever the cube's size.
    QVector3D Size() const { return m_size; }
    void SetSize(const QVector3D& size);
    float Width() const { return m_size.x(); }
    float Height() const { return m_size.y(); }
    float Depth() const { return m_size.z(); }
    void SetWidth(float width) { SetSize({width, m_size.y(), m_size.z()}); }
    void SetHeight(float height) { SetSize({m_size.x(), height, m_size.z()}); }
    void SetDepth(float depth) { SetSize({m_size.x(), m_size.y(), depth}); }

    // Not owned. Null, or a material that has been deleted, draws with a default material.
    TLightMaterialSource* Material() const { return m_material; }
    void SetMaterial(TLightMaterialSource* material);

    const std::shared_ptr<const TMeshData>& Data() const { return m_data; }

    // Unit mesh to world: WorldMatrix() * scale(Size()). What is drawn and what is picked.
    QMatrix4x4 MeshMatrix() const;

    TCustomMesh* AsMesh() override { return this; }

private:
    std::shared_ptr<const TMeshData> m_data;
    QVector3D m_size{1, 1, 1};
    QPointer<TLightMaterialSource> m_material;
};

// The rounded cube of MakeRoundCube(): corner radius 0.08 of the edge.
class TRoundCube : public TCustomMesh {
    Q_OBJECT
public:
    explicit TRoundCube(QObject* parent = nullptr);
};

// The sphere of MakeSphere(): 16 segments around, 12 from pole to pole, diameter 1 at unit size.
class TSphere : public TCustomMesh {
    Q_OBJECT
public:
    explicit TSphere(QObject* parent = nullptr);
};
