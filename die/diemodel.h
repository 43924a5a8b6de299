#pragma once
// The die: a white 6-unit cube with rounded edges, six face anchors and 21 pips, and the light it is
// seen under.
//
// All positions are in the die body's own frame, which at rest is the scene frame: +X right, +Y
// down, +Z away from the viewer. The faces, with opposite faces adding up to 7:
//   1 toward the viewer (-Z)   2 on top (-Y)     3 on the left (-X)
//   4 on the right (+X)        5 underneath (+Y) 6 at the back (+Z)
// Each face anchor sits at the centre of its face with its local Z axis along the face's axis and
// scale (1, 1, 0.5) on it, so the unit spheres under it become pips 0.5 across the face and 0.25
// proud of it. Face 1's single pip is red, every other pip black.
//
// Only the body takes presses, and one pip of face 4 (pressPip): it takes them and does nothing
// with them, so a press whose ray meets it goes nowhere, even from behind the body (see
// picking.h).

#include <array>
#include <span>

#include "scene3d/light.h"
#include "scene3d/material.h"
#include "scene3d/meshes.h"
#include "scene3d/object3d.h"

struct DieModel {
    static constexpr int kFaces = 6;
    static constexpr int kPips = 21;

    RoundCube* body = nullptr;
    Material* bodyMaterial = nullptr;    // white
    Material* redPipMaterial = nullptr;  // face 1's pip
    Material* blackPipMaterial = nullptr; // every other pip
    // faceAnchors[n - 1] carries the pips of face n, at the centre of that face.
    std::array<TransformNode*, kFaces> faceAnchors{};
    // Face by face, 1 to 6, and within a face in the order they were placed.
    std::array<Sphere*, kPips> pips{};
    // The pip that takes presses and does nothing with them (see above).
    Sphere* pressPip = nullptr;

    // The pips of face n, 1..6.
    std::span<Sphere* const> pipsOfFace(int face) const;
};

inline constexpr float kDieEdge = 6;

// Builds the die body under `parent` and its materials as QObject children of `materialOwner`.
// Each part's objectName is set from one table (diemodel.cpp). What a press on the body does is
// left to the caller: connect to body->pressed.
DieModel buildDieModel(Object3D* parent, QObject* materialOwner);

// The light: directional, Cornsilk, shining toward the right, downward and away from the viewer.
Light* buildLight(Object3D* parent);
