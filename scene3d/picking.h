#pragma once
// Which 3D object a ray meets, decided on the CPU against the meshes themselves (no read-back of
// the depth buffer), so it is a pure function of the tree and the ray.
//
// The rule, applied to every node of the tree:
// - Its children are tested before the node itself.
// - Once the ray has met a descendant that takes presses, the node itself is not tested: a part
//   that takes presses stands for its owner even where the owner's own surface is nearer.
// - Nodes that do not take presses (takesPresses() false, or nothing to draw) are skipped, but their
//   children are tested.
// - Among the hits that remain, the nearest to the ray's origin wins.

#include <QMatrix4x4>

#include <optional>

#include "scene3d/mesh.h"
#include "scene3d/object3d.h"
#include "scene3d/ray.h"

struct PickHit {
    Object3D* object = nullptr;
    QVector3D point;
    // Along the ray from its origin, in scene units.
    float distance = 0;
};

// The object that takes the ray. The ray's direction need not be a unit vector.
std::optional<PickHit> pick(Object3D* root, const Ray& ray);

// The nearest distance along a unit-direction world ray at which it meets the mesh placed by
// meshToWorld, from either side of its triangles; nullopt for a miss or a degenerate placement.
std::optional<float> intersectMesh(const MeshData& mesh, const QMatrix4x4& meshToWorld,
                                   const Ray& ray);
