#include "diemodel.h"

namespace {

constexpr float kHalfEdge = kDieEdge / 2;
// The groups flatten the unit-sphere pips to half their depth along the face's axis.
constexpr QVector3D kFaceGroupScale{1, 1, 0.5f};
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

constexpr QRgb kCornsilk = 0xFFFFF8DC;
// Written (X, Y, Z, W); it shines along world (0.373, 0.448, 0.812).
constexpr float kLightX = -0.228812590241432f, kLightY = 0.203474164009094f,
                kLightZ = 0.0304527711123228f, kLightW = 0.951480507850647f;
// Has no effect on a directional light; kept so the light sits where it was placed.
constexpr QVector3D kLightPosition{-7.307f, -3.680f, 0};

// A quarter turn about X carries local +Z onto -Y and +Y; one about Y carries it onto -X and +X.
constexpr float kHalfSqrt2 = 0.70710677f;
const QQuaternion kFacingZ;
const QQuaternion kFacingY(kHalfSqrt2, kHalfSqrt2, 0, 0); // (scalar, x, y, z)
const QQuaternion kFacingX(kHalfSqrt2, 0, kHalfSqrt2, 0);

using GroupField = TransformNode* DieModel::*;
using PipField = Sphere* DieModel::*;
using TMaterialField = Material* DieModel::*;

struct FaceGroupRow {
    GroupField field = nullptr;
    const char* name = nullptr;
    QVector3D position;
    const QQuaternion* orientation = nullptr;
};

const FaceGroupRow kFaceGroups[] = {
    {&DieModel::Dummy1, "Dummy1", {0, 0, -kHalfEdge}, &kFacingZ},
    {&DieModel::Dummy2, "Dummy2", {0, -kHalfEdge, 0}, &kFacingY},
    {&DieModel::Dummy3, "Dummy3", {-kHalfEdge, 0, 0}, &kFacingX},
    {&DieModel::Dummy4, "Dummy4", {kHalfEdge, 0, 0}, &kFacingX},
    {&DieModel::Dummy5, "Dummy5", {0, kHalfEdge, 0}, &kFacingY},
    {&DieModel::Dummy6, "Dummy6", {0, 0, kHalfEdge}, &kFacingZ},
};

struct PipRow {
    PipField field;
    const char* name;
    GroupField group;
    // Grid steps from the face centre in the group's x and y.
    int stepX, stepY;
    TMaterialField material;
    bool takesPresses;
};

constexpr auto kRedPip = &DieModel::LightMaterialSource2;
constexpr auto kBlackPip = &DieModel::LightMaterialSource3;

const PipRow kPipTable[] = {
    {&DieModel::Sphere1, "Sphere1", &DieModel::Dummy1, 0, 0, kRedPip, false},
    {&DieModel::Sphere2, "Sphere2", &DieModel::Dummy2, 1, 1, kBlackPip, false},
    {&DieModel::Sphere3, "Sphere3", &DieModel::Dummy2, -1, -1, kBlackPip, false},
    {&DieModel::Sphere4, "Sphere4", &DieModel::Dummy3, 1, 1, kBlackPip, false},
    {&DieModel::Sphere5, "Sphere5", &DieModel::Dummy3, -1, -1, kBlackPip, false},
    {&DieModel::Sphere6, "Sphere6", &DieModel::Dummy3, 0, 0, kBlackPip, false},
    {&DieModel::Sphere7, "Sphere7", &DieModel::Dummy4, 1, 1, kBlackPip, false},
    {&DieModel::Sphere8, "Sphere8", &DieModel::Dummy4, -1, -1, kBlackPip, false},
    {&DieModel::Sphere9, "Sphere9", &DieModel::Dummy4, 1, -1, kBlackPip, false},
    {&DieModel::Sphere10, "Sphere10", &DieModel::Dummy4, -1, 1, kBlackPip, true},
    {&DieModel::Sphere11, "Sphere11", &DieModel::Dummy5, 1, 1, kBlackPip, false},
    {&DieModel::Sphere12, "Sphere12", &DieModel::Dummy5, -1, -1, kBlackPip, false},
    {&DieModel::Sphere13, "Sphere13", &DieModel::Dummy5, 1, -1, kBlackPip, false},
    {&DieModel::Sphere14, "Sphere14", &DieModel::Dummy5, -1, 1, kBlackPip, false},
    {&DieModel::Sphere15, "Sphere15", &DieModel::Dummy5, 0, 0, kBlackPip, false},
    {&DieModel::Sphere16, "Sphere16", &DieModel::Dummy6, 1, 1, kBlackPip, false},
    {&DieModel::Sphere17, "Sphere17", &DieModel::Dummy6, -1, -1, kBlackPip, false},
    {&DieModel::Sphere18, "Sphere18", &DieModel::Dummy6, 1, -1, kBlackPip, false},
    {&DieModel::Sphere19, "Sphere19", &DieModel::Dummy6, -1, 1, kBlackPip, false},
    {&DieModel::Sphere20, "Sphere20", &DieModel::Dummy6, 1, 0, kBlackPip, false},
    {&DieModel::Sphere21, "Sphere21", &DieModel::Dummy6, -1, 0, kBlackPip, false},
};
static_assert(std::size(kPipTable) == DieModel::kPips);
static_assert(std::size(kFaceGroups) == DieModel::kFaces);

Material* makeMaterial(QObject* owner, const char* name, QRgb diffuse) {
    auto* material = new Material(owner);
    material->setObjectName(QString::fromLatin1(name));
    material->diffuse = QColor::fromRgba(diffuse);
    material->ambient = QColor::fromRgba(kMaterialAmbient);
    material->specular = QColor::fromRgba(kMaterialSpecular);
    material->emissive = QColor::fromRgba(kNoEmission);
    material->shininess = kMaterialShininess;
    return material;
}

} // namespace

std::array<TransformNode*, DieModel::kFaces> DieModel::faceGroups() const {
    return {Dummy1, Dummy2, Dummy3, Dummy4, Dummy5, Dummy6};
}

std::array<Sphere*, DieModel::kPips> DieModel::pips() const {
    std::array<Sphere*, kPips> pips{};
    for (std::size_t i = 0; i < pips.size(); ++i)
        pips[i] = this->*kPipTable[i].field;
    return pips;
}

DieModel buildDieModel(Object3D* parent, QObject* materialOwner) {
    DieModel die;
    die.LightMaterialSource1 = makeMaterial(materialOwner, "LightMaterialSource1", kWhite);
    die.LightMaterialSource2 = makeMaterial(materialOwner, "LightMaterialSource2", kRed);
    die.LightMaterialSource3 = makeMaterial(materialOwner, "LightMaterialSource3", kBlack);

    die.RoundCube1 = new RoundCube(parent);
    die.RoundCube1->setObjectName(QStringLiteral("RoundCube1"));
    die.RoundCube1->setSize({kDieEdge, kDieEdge, kDieEdge});
    die.RoundCube1->setMaterial(die.LightMaterialSource1);
    die.RoundCube1->hitTest = true;

    for (const FaceGroupRow& entry : kFaceGroups) {
        auto* group = new TransformNode(die.RoundCube1);
        group->setObjectName(QString::fromLatin1(entry.name));
        group->setPosition(entry.position);
        group->setOrientation(*entry.orientation);
        group->setScale(kFaceGroupScale);
        die.*entry.field = group;
    }
    for (const PipRow& entry : kPipTable) {
        auto* pip = new Sphere(die.*entry.group);
        pip->setObjectName(QString::fromLatin1(entry.name));
        pip->setPosition({entry.stepX * kPipPitch, entry.stepY * kPipPitch, 0});
        pip->setSize(kPipSize);
        pip->setMaterial(die.*entry.material);
        pip->hitTest = entry.takesPresses;
        die.*entry.field = pip;
    }
    return die;
}

Light* buildLight(Object3D* parent) {
    auto* light = new Light(parent);
    light->setObjectName(QStringLiteral("Light1"));
    light->setLightType(LightType::Directional);
    light->setEnabled(true);
    light->setColor(QColor::fromRgba(kCornsilk));
    light->setOrientation(QQuaternion(kLightW, kLightX, kLightY, kLightZ));
    light->setPosition(kLightPosition);
    return light;
}
