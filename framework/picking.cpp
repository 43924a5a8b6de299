#include "picking.h"

#include <cmath>

#include "meshes.h"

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

std::optional<TPickHit> pickBelow(TObject3D* node, const TRay& ray) {
    std::optional<TPickHit> best;
    for (TObject3D* child : node->Children3D()) {
        const auto hit = pickBelow(child, ray);
        if (hit && (!best || hit->Distance < best->Distance))
            best = hit;
    }
    if (best || !node->HitTest)
        return best;
    TCustomMesh* mesh = node->AsMesh();
    if (!mesh)
        return std::nullopt;
    const auto t = IntersectMesh(*mesh->Data(), mesh->MeshMatrix(), ray);
    if (!t)
        return std::nullopt;
    return TPickHit{node, ray.PointAt(*t), *t};
}

} // namespace

std::optional<float> IntersectMesh(const TMeshData& mesh, const QMatrix4x4& meshToWorld,
                                   const TRay& ray) {
    bool invertible = false;
    const QMatrix4x4 toLocal = meshToWorld.inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    // The map is affine, so the local ray origin + t * localDir is the image of the world point
    // at the same t: distances found in the mesh's frame are world distances along the unit ray.
    const QVector3D origin = toLocal.map(ray.Origin);
    const QVector3D dir = toLocal.mapVector(ray.Direction);
    std::optional<float> nearest;
    for (std::size_t i = 0; i + 2 < mesh.Indices.size(); i += 3) {
        const auto t = intersectTriangle(origin, dir, mesh.Vertices[mesh.Indices[i]].Position,
                                         mesh.Vertices[mesh.Indices[i + 1]].Position,
                                         mesh.Vertices[mesh.Indices[i + 2]].Position);
        if (t && (!nearest || *t < *nearest))
            nearest = t;
    }
    return nearest;
}

std::optional<TPickHit> Pick(TObject3D* root, const TRay& ray) {
    if (!root || ray.Direction.isNull())
        return std::nullopt;
    return pickBelow(root, {ray.Origin, ray.Direction.normalized()});
}
