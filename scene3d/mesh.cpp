#include "scene3d/mesh.h"

#include <QtMath>

#include <array>
#include <cmath>

namespace {

// --- Rounded cube ---------------------------------------------------------------------------
//
// Every vertex of the rounded cube lies on one of the eight corner spheres (centre at
// +-kRoundCubeFlatHalf on each axis): the flat faces and the edge strips only connect vertices of
// the corner patches. So the whole mesh is the eight patches plus the quads between them, and a
// vertex is named by its corner and its place in that corner's patch.
//
// A place in a patch is a triple (a, b, c) of non-negative integers with a + b + c = n, n being
// the number of arc segments: a grid on the octant whose three rims are the quarter arcs of the
// three edges meeting there. On a rim one entry is 0 and the other two step the arc in equal
// angles; the entry n alone is the point where the corner meets a flat face.

constexpr int kArcN = kRoundCubeArcSegments;
constexpr int kCorners = 8;
constexpr int kPatchVertices = (kArcN + 1) * (kArcN + 2) / 2;

struct PatchPlace {
    int a, b, c;
};

constexpr int patchIndex(int a, int b) {
    // Rows of constant a hold n - a + 1 places; b runs along a row.
    int index = 0;
    for (int row = 0; row < a; ++row)
        index += kArcN - row + 1;
    return index + b;
}

// The unit direction from the corner's centre for a place in the positive octant. sin(step * k)
// per axis puts rim places exactly on the edge arcs (the two non-zero entries add up to n, so
// their sines are the cosine and sine of one angle); inner places are only pushed onto the
// sphere, which keeps the patch symmetric in its three axes.
QVector3D patchDirection(const PatchPlace& p) {
    const auto s = [](int k) {
        return static_cast<float>(std::sin(qDegreesToRadians(kRoundCubeArcStepDegrees * k)));
    };
    return QVector3D(s(p.a), s(p.b), s(p.c)).normalized();
}

// Corner index from the signs of its centre: bit 0 for +X, bit 1 for +Y, bit 2 for +Z.
constexpr int cornerIndex(int sx, int sy, int sz) {
    return (sx > 0 ? 1 : 0) | (sy > 0 ? 2 : 0) | (sz > 0 ? 4 : 0);
}

constexpr int cornerSign(int corner, int axis) { return (corner >> axis) & 1 ? 1 : -1; }

uint32_t vertexIndex(int corner, const std::array<int, 3>& place) {
    return static_cast<uint32_t>(corner * kPatchVertices + patchIndex(place[0], place[1]));
}

void addTriangle(MeshData& mesh, uint32_t i0, uint32_t i1, uint32_t i2, bool mirrored) {
    // A mirror image of an outward triangle winds the other way round.
    if (mirrored)
        std::swap(i1, i2);
    mesh.indices.insert(mesh.indices.end(), {i0, i1, i2});
}

void addQuad(MeshData& mesh, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, bool mirrored) {
    addTriangle(mesh, i0, i1, i2, mirrored);
    addTriangle(mesh, i0, i2, i3, mirrored);
}

} // namespace

MeshData makeRoundCube() {
    MeshData mesh;
    mesh.vertices.reserve(kCorners * kPatchVertices);
    for (int corner = 0; corner < kCorners; ++corner) {
        const QVector3D sign(cornerSign(corner, 0), cornerSign(corner, 1), cornerSign(corner, 2));
        const QVector3D centre = sign * kRoundCubeFlatHalf;
        for (int a = 0; a <= kArcN; ++a) {
            for (int b = 0; a + b <= kArcN; ++b) {
                const QVector3D normal = sign * patchDirection({a, b, kArcN - a - b});
                mesh.vertices.push_back({centre + normal * kRoundCubeCornerRadius, normal});
            }
        }
    }

    // Corner patches. In the positive octant the triangle (X, Y, Z) faces out, and so do the grid's
    // "up" triangles (a+1, b, c) (a, b+1, c) (a, b, c+1) and its "down" triangles
    // (a, b+1, c+1) (a+1, b, c+1) (a+1, b+1, c).
    for (int corner = 0; corner < kCorners; ++corner) {
        const bool mirrored =
            cornerSign(corner, 0) * cornerSign(corner, 1) * cornerSign(corner, 2) < 0;
        for (int a = 0; a < kArcN; ++a) {
            for (int b = 0; a + b < kArcN; ++b) {
                const int c = kArcN - 1 - a - b;
                addTriangle(mesh, vertexIndex(corner, {a + 1, b, c}),
                            vertexIndex(corner, {a, b + 1, c}), vertexIndex(corner, {a, b, c + 1}),
                            mirrored);
                if (c > 0) {
                    addTriangle(mesh, vertexIndex(corner, {a, b + 1, c}),
                                vertexIndex(corner, {a + 1, b, c}),
                                vertexIndex(corner, {a + 1, b + 1, c - 1}), mirrored);
                }
            }
        }
    }

    // Edge strips and flat faces, per axis e with (e, p, q) in cyclic order so that p x q = e.
    for (int e = 0; e < 3; ++e) {
        const int p = (e + 1) % 3;
        const int q = (e + 2) % 3;
        const auto corner = [&](int se, int sp, int sq) {
            std::array<int, 3> s{};
            s[e] = se;
            s[p] = sp;
            s[q] = sq;
            return cornerIndex(s[0], s[1], s[2]);
        };
        const auto place = [&](int onE, int onP, int onQ) {
            std::array<int, 3> k{};
            k[e] = onE;
            k[p] = onP;
            k[q] = onQ;
            return k;
        };

        // The four edges parallel to e: from the corner at -e to the one at +e, along the arc
        // from the p side (i = 0) to the q side (i = n).
        for (int sp : {-1, 1}) {
            for (int sq : {-1, 1}) {
                const int from = corner(-1, sp, sq);
                const int to = corner(1, sp, sq);
                for (int i = 0; i < kArcN; ++i) {
                    const auto here = place(0, kArcN - i, i);
                    const auto next = place(0, kArcN - i - 1, i + 1);
                    addQuad(mesh, vertexIndex(from, here), vertexIndex(from, next),
                            vertexIndex(to, next), vertexIndex(to, here), sp * sq < 0);
                }
            }
        }

        // The two faces across e: counter-clockwise in (p, q) seen from +e.
        for (int se : {-1, 1}) {
            const auto pole = place(kArcN, 0, 0);
            addQuad(mesh, vertexIndex(corner(se, -1, -1), pole),
                    vertexIndex(corner(se, 1, -1), pole), vertexIndex(corner(se, 1, 1), pole),
                    vertexIndex(corner(se, -1, 1), pole), se < 0);
            QVector3D normal, u, v;
            normal[e] = static_cast<float>(se);
            u[p] = 1;
            v[q] = 1;
            mesh.flatFaces.push_back({normal * 0.5f, normal, u, v, kRoundCubeFlatHalf, 1});
        }
    }
    return mesh;
}

MeshData makeSphere(int segments, int rings) {
    Q_ASSERT_X(segments >= 3 && rings >= 2, "MakeSphere", "needs segments >= 3 and rings >= 2");
    constexpr float kRadius = 0.5f;
    MeshData mesh;
    // Pole at -Y (the top in the scene frame), then rings 1..rings-1 of `segments` vertices each,
    // then the pole at +Y.
    const auto ringVertex = [segments](int ring, int segment) {
        return static_cast<uint32_t>(1 + (ring - 1) * segments + segment % segments);
    };
    mesh.vertices.push_back({{0, -kRadius, 0}, {0, -1, 0}});
    for (int ring = 1; ring < rings; ++ring) {
        const double polar = M_PI * ring / rings;
        for (int segment = 0; segment < segments; ++segment) {
            const double around = 2 * M_PI * segment / segments;
            const QVector3D normal(static_cast<float>(std::sin(polar) * std::cos(around)),
                                   static_cast<float>(-std::cos(polar)),
                                   static_cast<float>(std::sin(polar) * std::sin(around)));
            mesh.vertices.push_back({normal * kRadius, normal});
        }
    }
    const auto bottom = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({{0, kRadius, 0}, {0, 1, 0}});

    for (int s = 0; s < segments; ++s) {
        mesh.indices.insert(mesh.indices.end(), {0u, ringVertex(1, s), ringVertex(1, s + 1)});
        for (int ring = 1; ring + 1 < rings; ++ring) {
            const uint32_t u0 = ringVertex(ring, s), u1 = ringVertex(ring, s + 1);
            const uint32_t l0 = ringVertex(ring + 1, s), l1 = ringVertex(ring + 1, s + 1);
            mesh.indices.insert(mesh.indices.end(), {u0, l0, l1, u0, l1, u1});
        }
        mesh.indices.insert(mesh.indices.end(),
                            {bottom, ringVertex(rings - 1, s + 1), ringVertex(rings - 1, s)});
    }
    return mesh;
}

std::array<QVector3D, 8> unitBoxCorners() {
    std::array<QVector3D, 8> corners;
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = QVector3D(i & 1 ? kUnitHalf : -kUnitHalf, i & 2 ? kUnitHalf : -kUnitHalf,
                               i & 4 ? kUnitHalf : -kUnitHalf);
    return corners;
}

std::shared_ptr<const MeshData> sharedRoundCubeMesh() {
    static const auto mesh = std::make_shared<const MeshData>(makeRoundCube());
    return mesh;
}

std::shared_ptr<const MeshData> sharedSphereMesh() {
    static const auto mesh = std::make_shared<const MeshData>(makeSphere());
    return mesh;
}
