#pragma once
// Triangle meshes as plain data, and the generators of the shapes the scene layer draws.
//
// Conventions of every generated mesh:
// - Unit size centred at the origin: the shape spans -0.5..0.5 on each axis; a mesh component
//   scales it to its Width x Height x Depth.
// - Triangles are counter-clockwise seen from outside in the scene frame (+X right, +Y down,
//   +Z away): for every triangle (a, b, c), (b - a) x (c - a) points out of the shape.
// - Vertices carry unit normals. Where the surface is curved the normal is the curved surface's
//   (smooth shading); on flat parts it is the plane's.
// - Vertices are shared between the triangles that meet at them, so every edge of a closed mesh
//   is used by exactly two triangles, once in each direction.

#include <QVector3D>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct MeshVertex {
    QVector3D position;
    QVector3D normal;
};

// A flat rectangle on the surface of a convex mesh, in the mesh's unit frame: centred on
// `centre`, facing out along the unit `normal`, spanning halfExtent along the unit axes u and v
// (both perpendicular to the normal). The box that rectangle sweeps `depth` inward along -normal
// lies inside the mesh.
struct FlatFace {
    QVector3D centre;
    QVector3D normal;
    QVector3D u, v;
    float halfExtent = 0;
    float depth = 0;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    // Three indices into Vertices per triangle.
    std::vector<uint32_t> indices;
    // Only for a closed convex mesh: flat parts of its surface. What lies behind one of them, seen
    // from outside, is hidden by the mesh (see meshocclusion.h).
    std::vector<FlatFace> flatFaces;
};

// A unit cube whose edges and corners are rounded with radius kRoundCubeCornerRadius of the edge.
// Each face is one flat quad spanning -kRoundCubeFlatHalf..kRoundCubeFlatHalf; each edge is a
// quarter cylinder of three flat strips (its arc sampled every kRoundCubeArcStepDegrees); each
// corner is the octant of the sphere of the same radius, tessellated to meet those arcs exactly.
// Its six flat faces are listed in flatFaces, each one edge deep.
inline constexpr float kRoundCubeCornerRadius = 0.08f;
inline constexpr float kRoundCubeFlatHalf = 0.5f - kRoundCubeCornerRadius;
inline constexpr int kRoundCubeArcSegments = 3;
inline constexpr float kRoundCubeArcStepDegrees = 90.0f / kRoundCubeArcSegments;
MeshData makeRoundCube();

// A UV sphere of diameter 1: `segments` meridians around the polar axis (Y, poles at y = -0.5 and
// y = +0.5) and `rings` bands from pole to pole. Each pole is one vertex. Needs segments >= 3 and
// rings >= 2.
inline constexpr int kSphereSegments = 16;
inline constexpr int kSphereRings = 12;
MeshData makeSphere(int segments = kSphereSegments, int rings = kSphereRings);

// Half the edge of the unit box every generated mesh spans, and its eight corners.
inline constexpr float kUnitHalf = 0.5f;
std::array<QVector3D, 8> unitBoxCorners();

// The generated shapes, made once and shared by every component that shows them, so that a
// renderer uploads each only once.
std::shared_ptr<const MeshData> sharedRoundCubeMesh();
std::shared_ptr<const MeshData> sharedSphereMesh();
