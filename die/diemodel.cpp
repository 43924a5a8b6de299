#include "die/diemodel.h"

#include "scene3d/material.h"

namespace {

constexpr float kHalfEdge = kDieEdge / 2;
// The anchors flatten the unit-sphere pips to half their depth along the face's axis.
constexpr QVector3D kFaceAnchorScale{1, 1, 0.5f};
constexpr QVector3D kPipSize{1, 1, 1};
// Pips sit on a 3 x 3 grid of this pitch around the face centre.
constexpr float kPipPitch = 1.5f;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kMaterialAmbient = 0xFF202020;
constexpr QRgb kMaterialSpecular = 0xFF606060;
constexpr QRgb kNoEmission = 0x00000000;
constexpr float kMaterialShininess = 30;

// A quarter turn about X carries local +Z onto -Y and +Y; one about Y carries it onto -X and +X.
constexpr float kHalfSqrt2 = 0.70710677f;
const QQuaternion kFacingZ;
const QQuaternion kFacingY(kHalfSqrt2, kHalfSqrt2, 0, 0); // (scalar, x, y, z)
const QQuaternion kFacingX(kHalfSqrt2, 0, kHalfSqrt2, 0);

// Faces in order 1..6: each anchor's place and orientation.
struct FaceAnchorRow {
    QVector3D position;
    const QQuaternion* orientation = nullptr;
};

const FaceAnchorRow kFaceAnchorTable[] = {
    {{0, 0, -kHalfEdge}, &kFacingZ},
    {{0, -kHalfEdge, 0}, &kFacingY},
    {{-kHalfEdge, 0, 0}, &kFacingX},
    {{kHalfEdge, 0, 0}, &kFacingX},
    {{0, kHalfEdge, 0}, &kFacingY},
    {{0, 0, kHalfEdge}, &kFacingZ},
};

enum class PipColour { Red, Black };

// Face by face: a face-n row comes n times, in kPipNames order.
struct PipRow {
    int face;
    // Grid steps from the face centre in the anchor's x and y.
    int stepX, stepY;
    PipColour colour;
    bool takesPresses;
};

const PipRow kPipTable[] = {
    {1, 0, 0, PipColour::Red, false},
    {2, 1, 1, PipColour::Black, false},
    {2, -1, -1, PipColour::Black, false},
    {3, 1, 1, PipColour::Black, false},
    {3, -1, -1, PipColour::Black, false},
    {3, 0, 0, PipColour::Black, false},
    {4, 1, 1, PipColour::Black, false},
    {4, -1, -1, PipColour::Black, false},
    {4, 1, -1, PipColour::Black, false},
    {4, -1, 1, PipColour::Black, true},
    {5, 1, 1, PipColour::Black, false},
    {5, -1, -1, PipColour::Black, false},
    {5, 1, -1, PipColour::Black, false},
    {5, -1, 1, PipColour::Black, false},
    {5, 0, 0, PipColour::Black, false},
    {6, 1, 1, PipColour::Black, false},
    {6, -1, -1, PipColour::Black, false},
    {6, 1, -1, PipColour::Black, false},
    {6, -1, 1, PipColour::Black, false},
    {6, 1, 0, PipColour::Black, false},
    {6, -1, 0, PipColour::Black, false},
};
static_assert(std::size(kPipTable) == DieModel::kPips);
static_assert(std::size(kFaceAnchorTable) == DieModel::kFaces);


// Where face n's pips start in kPipNames: 1 + 2 + ... + (n - 1).
constexpr int firstPipOfFace(int face) { return (face - 1) * face / 2; }

Material* makeMaterial(QObject* owner, const char* name, QRgb diffuse) {
    auto* material = new Material(owner);
    material->setObjectName(QString::fromLatin1(name));
    material->setDiffuse(QColor::fromRgba(diffuse));
    material->setAmbient(QColor::fromRgba(kMaterialAmbient));
    material->setSpecular(QColor::fromRgba(kMaterialSpecular));
    material->setEmissive(QColor::fromRgba(kNoEmission));
    material->setShininess(kMaterialShininess);
    return material;
}

} // namespace

RoundCube* buildDieModel(Object3D* parent, QObject* materialOwner) {
    Material* bodyMaterial = makeMaterial(materialOwner, DieModel::kBodyMaterialName, kWhite);
    Material* redPipMaterial = makeMaterial(materialOwner, DieModel::kRedPipMaterialName, kRed);
    Material* blackPipMaterial =
        makeMaterial(materialOwner, DieModel::kBlackPipMaterialName, kBlack);

    auto* body = new RoundCube(parent);
    body->setObjectName(QLatin1String(DieModel::kBodyName));
    body->setSize({kDieEdge, kDieEdge, kDieEdge});
    body->setMaterial(bodyMaterial);
    body->setTakesPresses(true);

    std::array<TransformNode*, DieModel::kFaces> faceAnchors{};
    for (std::size_t i = 0; i < std::size(kFaceAnchorTable); ++i) {
        const FaceAnchorRow& row = kFaceAnchorTable[i];
        auto* anchor = new TransformNode(body);
        anchor->setObjectName(QLatin1String(DieModel::kFaceAnchorNames[i]));
        anchor->setPosition(row.position);
        anchor->setOrientation(*row.orientation);
        anchor->setScale(kFaceAnchorScale);
        faceAnchors[i] = anchor;
    }
    for (std::size_t i = 0; i < std::size(kPipTable); ++i) {
        const PipRow& row = kPipTable[i];
        Q_ASSERT(firstPipOfFace(row.face) <= static_cast<int>(i) &&
                 static_cast<int>(i) < firstPipOfFace(row.face + 1));
        auto* pip = new Sphere(faceAnchors[static_cast<std::size_t>(row.face - 1)]);
        pip->setObjectName(QLatin1String(DieModel::kPipNames[i]));
        pip->setPosition({static_cast<float>(row.stepX) * kPipPitch,
                          static_cast<float>(row.stepY) * kPipPitch, 0});
        pip->setSize(kPipSize);
        pip->setMaterial(row.colour == PipColour::Red ? redPipMaterial : blackPipMaterial);
        pip->setTakesPresses(row.takesPresses);
    }
    return body;
}
