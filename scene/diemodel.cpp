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

using TGroupField = TDummy* TDieModel::*;
using TPipField = TSphere* TDieModel::*;
using TMaterialField = TLightMaterialSource* TDieModel::*;

struct TFaceGroupRow {
    TGroupField Field = nullptr;
    const char* Name = nullptr;
    QVector3D Position;
    const QQuaternion* Orientation = nullptr;
};

const TFaceGroupRow kFaceGroups[] = {
    {&TDieModel::Dummy1, "Dummy1", {0, 0, -kHalfEdge}, &kFacingZ},
    {&TDieModel::Dummy2, "Dummy2", {0, -kHalfEdge, 0}, &kFacingY},
    {&TDieModel::Dummy3, "Dummy3", {-kHalfEdge, 0, 0}, &kFacingX},
    {&TDieModel::Dummy4, "Dummy4", {kHalfEdge, 0, 0}, &kFacingX},
    {&TDieModel::Dummy5, "Dummy5", {0, kHalfEdge, 0}, &kFacingY},
    {&TDieModel::Dummy6, "Dummy6", {0, 0, kHalfEdge}, &kFacingZ},
};

struct TPipRow {
    TPipField Field;
    const char* Name;
    TGroupField Group;
    // Grid steps from the face centre in the group's x and y.
    int StepX, StepY;
    TMaterialField Material;
    bool TakesPresses;
};

constexpr auto kRedPip = &TDieModel::LightMaterialSource2;
constexpr auto kBlackPip = &TDieModel::LightMaterialSource3;

const TPipRow kPipTable[] = {
    {&TDieModel::Sphere1, "Sphere1", &TDieModel::Dummy1, 0, 0, kRedPip, false},
    {&TDieModel::Sphere2, "Sphere2", &TDieModel::Dummy2, 1, 1, kBlackPip, false},
    {&TDieModel::Sphere3, "Sphere3", &TDieModel::Dummy2, -1, -1, kBlackPip, false},
    {&TDieModel::Sphere4, "Sphere4", &TDieModel::Dummy3, 1, 1, kBlackPip, false},
    {&TDieModel::Sphere5, "Sphere5", &TDieModel::Dummy3, -1, -1, kBlackPip, false},
    {&TDieModel::Sphere6, "Sphere6", &TDieModel::Dummy3, 0, 0, kBlackPip, false},
    {&TDieModel::Sphere7, "Sphere7", &TDieModel::Dummy4, 1, 1, kBlackPip, false},
    {&TDieModel::Sphere8, "Sphere8", &TDieModel::Dummy4, -1, -1, kBlackPip, false},
    {&TDieModel::Sphere9, "Sphere9", &TDieModel::Dummy4, 1, -1, kBlackPip, false},
    {&TDieModel::Sphere10, "Sphere10", &TDieModel::Dummy4, -1, 1, kBlackPip, true},
    {&TDieModel::Sphere11, "Sphere11", &TDieModel::Dummy5, 1, 1, kBlackPip, false},
    {&TDieModel::Sphere12, "Sphere12", &TDieModel::Dummy5, -1, -1, kBlackPip, false},
    {&TDieModel::Sphere13, "Sphere13", &TDieModel::Dummy5, 1, -1, kBlackPip, false},
    {&TDieModel::Sphere14, "Sphere14", &TDieModel::Dummy5, -1, 1, kBlackPip, false},
    {&TDieModel::Sphere15, "Sphere15", &TDieModel::Dummy5, 0, 0, kBlackPip, false},
    {&TDieModel::Sphere16, "Sphere16", &TDieModel::Dummy6, 1, 1, kBlackPip, false},
    {&TDieModel::Sphere17, "Sphere17", &TDieModel::Dummy6, -1, -1, kBlackPip, false},
    {&TDieModel::Sphere18, "Sphere18", &TDieModel::Dummy6, 1, -1, kBlackPip, false},
    {&TDieModel::Sphere19, "Sphere19", &TDieModel::Dummy6, -1, 1, kBlackPip, false},
    {&TDieModel::Sphere20, "Sphere20", &TDieModel::Dummy6, 1, 0, kBlackPip, false},
    {&TDieModel::Sphere21, "Sphere21", &TDieModel::Dummy6, -1, 0, kBlackPip, false},
};
static_assert(std::size(kPipTable) == TDieModel::kPips);
static_assert(std::size(kFaceGroups) == TDieModel::kFaces);

TLightMaterialSource* makeMaterial(QObject* owner, const char* name, QRgb diffuse) {
    auto* material = new TLightMaterialSource(owner);
    material->setObjectName(QString::fromLatin1(name));
    material->Diffuse = QColor::fromRgba(diffuse);
    material->Ambient = QColor::fromRgba(kMaterialAmbient);
    material->Specular = QColor::fromRgba(kMaterialSpecular);
    material->Emissive = QColor::fromRgba(kNoEmission);
    material->Shininess = kMaterialShininess;
    return material;
}

} // namespace

std::array<TDummy*, TDieModel::kFaces> TDieModel::FaceGroups() const {
    return {Dummy1, Dummy2, Dummy3, Dummy4, Dummy5, Dummy6};
}

std::array<TSphere*, TDieModel::kPips> TDieModel::Pips() const {
    std::array<TSphere*, kPips> pips{};
    for (std::size_t i = 0; i < pips.size(); ++i)
        pips[i] = this->*kPipTable[i].Field;
    return pips;
}

TDieModel BuildDieModel(TObject3D* parent, QObject* materialOwner) {
    TDieModel die;
    die.LightMaterialSource1 = makeMaterial(materialOwner, "LightMaterialSource1", kWhite);
    die.LightMaterialSource2 = makeMaterial(materialOwner, "LightMaterialSource2", kRed);
    die.LightMaterialSource3 = makeMaterial(materialOwner, "LightMaterialSource3", kBlack);

    die.RoundCube1 = new TRoundCube(parent);
    die.RoundCube1->setObjectName(QStringLiteral("RoundCube1"));
    die.RoundCube1->SetSize({kDieEdge, kDieEdge, kDieEdge});
    die.RoundCube1->SetMaterial(die.LightMaterialSource1);
    die.RoundCube1->HitTest = true;

    for (const TFaceGroupRow& entry : kFaceGroups) {
        auto* group = new TDummy(die.RoundCube1);
        group->setObjectName(QString::fromLatin1(entry.Name));
        group->SetPosition(entry.Position);
        group->SetOrientation(*entry.Orientation);
        group->SetScale(kFaceGroupScale);
        die.*entry.Field = group;
    }
    for (const TPipRow& entry : kPipTable) {
        auto* pip = new TSphere(die.*entry.Group);
        pip->setObjectName(QString::fromLatin1(entry.Name));
        pip->SetPosition({entry.StepX * kPipPitch, entry.StepY * kPipPitch, 0});
        pip->SetSize(kPipSize);
        pip->SetMaterial(die.*entry.Material);
        pip->HitTest = entry.TakesPresses;
        die.*entry.Field = pip;
    }
    return die;
}

TLight* BuildLight(TObject3D* parent) {
    auto* light = new TLight(parent);
    light->setObjectName(QStringLiteral("Light1"));
    light->SetLightType(TLightType::Directional);
    light->SetEnabled(true);
    light->SetColor(QColor::fromRgba(kCornsilk));
    light->SetOrientation(QQuaternion(kLightW, kLightX, kLightY, kLightZ));
    light->SetPosition(kLightPosition);
    return light;
}
