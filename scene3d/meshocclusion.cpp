#include "scene3d/meshocclusion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "scene3d/mesh.h"

namespace {

bool hiddenBehind(const FlatFace& face, const std::array<QVector3D, 8>& corners,
                  const QVector3D& eye) {
    // Coordinates in the face's frame: along u, along v, and height above its plane.
    const auto frame = [&face](const QVector3D& p) {
        const QVector3D d = p - face.centre;
        return QVector3D(QVector3D::dotProduct(d, face.u), QVector3D::dotProduct(d, face.v),
                         QVector3D::dotProduct(d, face.normal));
    };
    const QVector3D e = frame(eye);
    // The eye must be behind the plane, as the face is turned away from it.
    if (e.z() >= -kOcclusionMargin)
        return false;
    const float inside = face.halfExtent - kOcclusionMargin;
    const auto within = [inside](float a, float b) {
        return std::abs(a) <= inside && std::abs(b) <= inside;
    };
    return std::ranges::all_of(corners, [&](const QVector3D& corner) {
        const QVector3D c = frame(corner);
        // Every corner over the rectangle: then so is every point where the box meets the plane.
        if (!within(c.x(), c.y()))
            return false;
        if (c.z() < 0)
            return c.z() >= kOcclusionMargin - face.depth;
        // The ray from the eye meets the plane at the fraction t of its way to the corner; the
        // part of the box in front of the plane is the hull of such corners and of points on the
        // plane, so its shadow on the plane is the hull of theirs.
        const float t = e.z() / (e.z() - c.z());
        const QVector3D onPlane = e + (c - e) * t;
        return within(onPlane.x(), onPlane.y());
    });
}

} // namespace

bool hiddenBehindFlatFace(const MeshData& occluder, const QMatrix4x4& occluderMatrix,
                          const QMatrix4x4& meshMatrix, const QVector3D& eye) {
    if (occluder.flatFaces.empty())
        return false;
    bool invertible = false;
    const QMatrix4x4 toOccluder = occluderMatrix.inverted(&invertible);
    if (!invertible)
        return false;
    const QVector3D localEye = toOccluder.map(eye);
    if (std::abs(localEye.x()) <= kUnitHalf && std::abs(localEye.y()) <= kUnitHalf &&
        std::abs(localEye.z()) <= kUnitHalf)
        return false;
    const QMatrix4x4 meshToOccluder = toOccluder * meshMatrix;
    std::array<QVector3D, 8> corners = unitBoxCorners();
    for (QVector3D& corner : corners)
        corner = meshToOccluder.map(corner);
    return std::ranges::any_of(occluder.flatFaces, [&](const FlatFace& face) {
        return hiddenBehind(face, corners, localEye);
    });
}
