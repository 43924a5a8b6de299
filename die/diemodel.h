#pragma once
// The die: a white 6-unit cube with rounded edges, six face anchors and 21 pips.
//
// All positions are in the die body's own frame, which at rest is the scene frame: +X right, +Y
// down, +Z away from the viewer. The faces, with opposite faces adding up to 7:
//   1 toward the viewer (-Z)   2 on top (-Y)     3 on the left (-X)
//   4 on the right (+X)        5 underneath (+Y) 6 at the back (+Z)
// Each face anchor sits at the centre of its face with its local Z axis along the face's axis and
// scale (1, 1, 0.5) on it, so the unit spheres under it become pips 0.5 across the face and 0.25
// proud of it. Face 1's single pip is red, every other pip black.
//
// Only the body takes presses, and one pip of face 4 (the tenth, Sphere10): it takes them and does
// nothing with them, so a press whose ray meets it goes nowhere, even from behind the body (see
// picking.h).

#include <array>

#include "scene3d/meshes.h"
#include "scene3d/object3d.h"

struct DieModel {
    static constexpr int kFaces = 6;
    static constexpr int kPips = 21;

    // The names the parts answer to in findChild (their objectName): the body; its material
    // (white), face 1's pip's (red) and every other pip's (black); the face anchors, face 1 to 6;
    // the pips face by face, 1 to 6, and within a face in the order they are placed.
    static constexpr const char* kBodyName = "RoundCube1";
    static constexpr const char* kBodyMaterialName = "LightMaterialSource1";
    static constexpr const char* kRedPipMaterialName = "LightMaterialSource2";
    static constexpr const char* kBlackPipMaterialName = "LightMaterialSource3";
    static constexpr std::array<const char*, kFaces> kFaceAnchorNames{
        "Dummy1", "Dummy2", "Dummy3", "Dummy4", "Dummy5", "Dummy6"};
    static constexpr std::array<const char*, kPips> kPipNames{
        "Sphere1",  "Sphere2",  "Sphere3",  "Sphere4",  "Sphere5",  "Sphere6",  "Sphere7",
        "Sphere8",  "Sphere9",  "Sphere10", "Sphere11", "Sphere12", "Sphere13", "Sphere14",
        "Sphere15", "Sphere16", "Sphere17", "Sphere18", "Sphere19", "Sphere20", "Sphere21"};
};

inline constexpr float kDieEdge = 6;

// Builds the die body under `parent` and its materials as QObject children of `materialOwner`,
// each part named from the table above, and returns the body. What a press on it does is left to
// the caller: connect to its pressed.
RoundCube* buildDieModel(Object3D* parent, QObject* materialOwner);
