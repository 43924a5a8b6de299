#pragma once
// The die: a white 6-unit cube with rounded edges, six face groups and 21 pips, and the light it is
// seen under.
//
// All positions are in the die body's own frame, which at rest is the scene frame: +X right, +Y
// down, +Z away from the viewer. The faces, with opposite faces adding up to 7:
//   1 toward the viewer (-Z)   2 on top (-Y)     3 on the left (-X)
//   4 on the right (+X)        5 underneath (+Y) 6 at the back (+Z)
// Each face group sits at the centre of its face with its local Z axis along the face's axis and
// scale (1, 1, 0.5) on it, so the unit spheres under it become pips 0.5 across the face and 0.25
// proud of it. Face 1's single pip is red, every other pip black.
//
// Only the body takes presses, and Sphere10 on face 4: it takes them and does nothing with them,
// so a press whose ray meets it goes nowhere, even from behind the body (see picking.h).

#include <array>

#include "meshes.h"
#include "light.h"
#include "material.h"
#include "object3d.h"

struct DieModel {
    RoundCube* RoundCube1 = nullptr;
    Material* LightMaterialSource1 = nullptr; // white body
    Material* LightMaterialSource2 = nullptr; // red pip of face 1
    Material* LightMaterialSource3 = nullptr; // black pips
    // dummyN is the group of face N.
    TransformNode *Dummy1 = nullptr, *Dummy2 = nullptr, *Dummy3 = nullptr, *Dummy4 = nullptr,
           *Dummy5 = nullptr, *Dummy6 = nullptr;

    Sphere *Sphere1 = nullptr, *Sphere2 = nullptr, *Sphere3 = nullptr, *Sphere4 = nullptr,
            *Sphere5 = nullptr, *Sphere6 = nullptr, *Sphere7 = nullptr, *Sphere8 = nullptr,
            *Sphere9 = nullptr, *Sphere10 = nullptr, *Sphere11 = nullptr, *Sphere12 = nullptr,
            *Sphere13 = nullptr, *Sphere14 = nullptr, *Sphere15 = nullptr, *Sphere16 = nullptr,
            *Sphere17 = nullptr, *Sphere18 = nullptr, *Sphere19 = nullptr, *Sphere20 = nullptr,
            *Sphere21 = nullptr;

    static constexpr int kFaces = 6;
    static constexpr int kPips = 21;
    // faceGroups()[n - 1] is the group of face n; pips()[i - 1] is Sphere<i>.
    std::array<TransformNode*, kFaces> faceGroups() const;
    std::array<Sphere*, kPips> pips() const;
};

inline constexpr float kDieEdge = 6;

// Builds the die body under `parent` and its materials as QObject children of `materialOwner`.
// Every object's objectName is its field name. The body's onMouseDown is left for the caller.
DieModel buildDieModel(Object3D* parent, QObject* materialOwner);

// Light1: directional, Cornsilk, shining toward the right, downward and away from the viewer.
Light* buildLight(Object3D* parent);
