#pragma once
// Whether a mesh is certainly hidden behind a flat face of a convex, opaque mesh, so that drawing
// it would change no pixel: every ray from the eye to any point of the mesh's box passes through
// the occluder's solid before it gets there, far enough in front that depth testing cannot tie.
//
// The test is conservative: false means only "not shown to be hidden". It works on the mesh's unit
// box (every generated mesh spans -0.5..0.5, see mesh.h) carried into the occluder's unit frame,
// where a flat face is an axis-aligned rectangle. A point of the box in front of the face's plane
// is hidden when the ray to it crosses the plane inside the rectangle; a point behind the plane is
// hidden when it lies inside the box the face sweeps inward. Both with kOcclusionMargin to spare.

#include <QMatrix4x4>
#include <QVector3D>

struct MeshData;

// Of the occluder's unit size: how far inside a face's rectangle (and above its inner bottom) the
// mesh must stay. The occluder's surface in front of the mesh is then at least that much nearer
// along every ray; a 24-bit depth buffer tells apart depths z^2 / (near * 2^24) apart, 2.4e-5
// units at 20 units from the eye with the near plane at 1, so no sample can tie.
inline constexpr float kOcclusionMargin = 0.01f;

// occluderMatrix and meshMatrix take each mesh's unit frame to the world (MeshNode::meshMatrix).
// False when the occluder lists no flat faces, or when the eye is inside the occluder's unit box.
bool hiddenBehindFlatFace(const MeshData& occluder, const QMatrix4x4& occluderMatrix,
                          const QMatrix4x4& meshMatrix, const QVector3D& eye);
