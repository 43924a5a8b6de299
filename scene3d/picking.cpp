#include "scene3d/picking.h"

#include <cmath>

#include "scene3d/meshes.h"

namespace {

// Below this |determinant| the ray runs along the triangle's plane and cannot cross it.
constexpr float kParallelEpsilon = 1e-12f;

// Moeller-Trumbore: solves origin + t * dir = v0 + u * (v1 - v0) + v * (v2 - v0).
std::optional<float> intersectTriangle(const QVector3D& origin, const QVector3D& dir,
                                       const QVector3D& v0, const QVector3D& v1,
                                       const QVector3D& v2) {
    const QVector3D e1 = v1 - v0;
    const QVector3D e2 = v2 - v0;
    const QVector3D p = QVector3D::crossProduct(dir, e2);
    const float det = QVector3D::dotProduct(e1, p);
    if (std::abs(det) < kParallelEpsilon)
        return std::nullopt;
    const float inv = 1.0f / det;
    const QVector3D s = origin - v0;
    const float u = QVector3D::dotProduct(s, p) * inv;
    if (u < 0 || u > 1)
        return std::nullopt;
    const QVector3D q = QVector3D::crossProduct(s, e1);
    const float v = QVector3D::dotProduct(dir, q) * inv;
    if (v < 0 || u + v > 1)
        return std::nullopt;
    const float t = QVector3D::dotProduct(e2, q) * inv;
    if (t < 0)
        return std::nullopt;
    return t;
}

std::optional<PickHit> pickBelow(Object3D* node, const Ray& ray) {
    std::optional<PickHit> best;
    for (Object3D* child : node->children3D()) {
        const auto hit = pickBelow(child, ray);
        if (hit && (!best || hit->distance < best->distance))
            best = hit;
    }
    if (best || !node->takesPresses())
        return best;
    MeshNode* mesh = node->asMesh();
    if (!mesh)
        return std::nullopt;
    const auto t = intersectMesh(*mesh->data(), mesh->meshMatrix(), ray);
    if (!t)
        return std::nullopt;
    return PickHit{node, ray.pointAt(*t), *t};
}

} // namespace

std::optional<float> intersectMesh(const MeshData& mesh, const QMatrix4x4& meshToWorld,
                                   const Ray& ray) {
    bool invertible = false;
    const QMatrix4x4 toLocal = meshToWorld.inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    // The map is affine, so the local ray origin + t * localDir is the image of the world point
    // at the same t: distances found in the mesh's frame are world distances along the unit ray.
    const QVector3D origin = toLocal.map(ray.origin);
    const QVector3D dir = toLocal.mapVector(ray.direction);
    std::optional<float> nearest;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const auto t = intersectTriangle(origin, dir, mesh.vertices[mesh.indices[i]].position,
                                         mesh.vertices[mesh.indices[i + 1]].position,
                                         mesh.vertices[mesh.indices[i + 2]].position);
        if (t && (!nearest || *t < *nearest))
            nearest = t;
    }
    return nearest;
}

std::optional<PickHit> pick(Object3D* root, const Ray& ray) {
    if (!root || ray.direction.isNull())
        return std::nullopt;
    return pickBelow(root, {ray.origin, ray.direction.normalized()});
}
