#include "die/diemodel.h"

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

// Faces in order 1..6: each anchor's place and orientation, and the name it answers to.
struct FaceAnchorRow {
    const char* name = nullptr;
    QVector3D position;
    const QQuaternion* orientation = nullptr;
};

const FaceAnchorRow kFaceAnchorTable[] = {
    {"Dummy1", {0, 0, -kHalfEdge}, &kFacingZ},
    {"Dummy2", {0, -kHalfEdge, 0}, &kFacingY},
    {"Dummy3", {-kHalfEdge, 0, 0}, &kFacingX},
    {"Dummy4", {kHalfEdge, 0, 0}, &kFacingX},
    {"Dummy5", {0, kHalfEdge, 0}, &kFacingY},
    {"Dummy6", {0, 0, kHalfEdge}, &kFacingZ},
};

enum class PipColour { Red, Black };

// Face by face: a face-n row comes n times, in pips[] order.
struct PipRow {
    const char* name;
    int face;
    // Grid steps from the face centre in the anchor's x and y.
    int stepX, stepY;
    PipColour colour;
    bool takesPresses;
};

const PipRow kPipTable[] = {
    {"Sphere1", 1, 0, 0, PipColour::Red, false},
    {"Sphere2", 2, 1, 1, PipColour::Black, false},
    {"Sphere3", 2, -1, -1, PipColour::Black, false},
    {"Sphere4", 3, 1, 1, PipColour::Black, false},
    {"Sphere5", 3, -1, -1, PipColour::Black, false},
    {"Sphere6", 3, 0, 0, PipColour::Black, false},
    {"Sphere7", 4, 1, 1, PipColour::Black, false},
    {"Sphere8", 4, -1, -1, PipColour::Black, false},
    {"Sphere9", 4, 1, -1, PipColour::Black, false},
    {"Sphere10", 4, -1, 1, PipColour::Black, true},
    {"Sphere11", 5, 1, 1, PipColour::Black, false},
    {"Sphere12", 5, -1, -1, PipColour::Black, false},
    {"Sphere13", 5, 1, -1, PipColour::Black, false},
    {"Sphere14", 5, -1, 1, PipColour::Black, false},
    {"Sphere15", 5, 0, 0, PipColour::Black, false},
    {"Sphere16", 6, 1, 1, PipColour::Black, false},
    {"Sphere17", 6, -1, -1, PipColour::Black, false},
    {"Sphere18", 6, 1, -1, PipColour::Black, false},
    {"Sphere19", 6, -1, 1, PipColour::Black, false},
    {"Sphere20", 6, 1, 0, PipColour::Black, false},
    {"Sphere21", 6, -1, 0, PipColour::Black, false},
};
static_assert(std::size(kPipTable) == DieModel::kPips);
static_assert(std::size(kFaceAnchorTable) == DieModel::kFaces);

constexpr const char* kBodyName = "RoundCube1";
constexpr const char* kBodyMaterialName = "LightMaterialSource1";
constexpr const char* kRedPipMaterialName = "LightMaterialSource2";
constexpr const char* kBlackPipMaterialName = "LightMaterialSource3";
constexpr const char* kLightName = "Light1";

// Where face n's pips start in pips[]: 1 + 2 + ... + (n - 1).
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

std::span<Sphere* const> DieModel::pipsOfFace(int face) const {
    Q_ASSERT_X(face >= 1 && face <= kFaces, "DieModel::pipsOfFace", "faces are 1 to 6");
    return std::span<Sphere* const>(pips).subspan(static_cast<std::size_t>(firstPipOfFace(face)),
                                                  static_cast<std::size_t>(face));
}

DieModel buildDieModel(Object3D* parent, QObject* materialOwner) {
    DieModel die;
    die.bodyMaterial = makeMaterial(materialOwner, kBodyMaterialName, kWhite);
    die.redPipMaterial = makeMaterial(materialOwner, kRedPipMaterialName, kRed);
    die.blackPipMaterial = makeMaterial(materialOwner, kBlackPipMaterialName, kBlack);

    die.body = new RoundCube(parent);
    die.body->setObjectName(QLatin1String(kBodyName));
    die.body->setSize({kDieEdge, kDieEdge, kDieEdge});
    die.body->setMaterial(die.bodyMaterial);
    die.body->setTakesPresses(true);

    for (std::size_t i = 0; i < std::size(kFaceAnchorTable); ++i) {
        const FaceAnchorRow& row = kFaceAnchorTable[i];
        auto* anchor = new TransformNode(die.body);
        anchor->setObjectName(QLatin1String(row.name));
        anchor->setPosition(row.position);
        anchor->setOrientation(*row.orientation);
        anchor->setScale(kFaceAnchorScale);
        die.faceAnchors[i] = anchor;
    }
    for (std::size_t i = 0; i < std::size(kPipTable); ++i) {
        const PipRow& row = kPipTable[i];
        Q_ASSERT(firstPipOfFace(row.face) <= static_cast<int>(i) &&
                 static_cast<int>(i) < firstPipOfFace(row.face + 1));
        auto* pip = new Sphere(die.faceAnchors[static_cast<std::size_t>(row.face - 1)]);
        pip->setObjectName(QLatin1String(row.name));
        pip->setPosition({static_cast<float>(row.stepX) * kPipPitch,
                          static_cast<float>(row.stepY) * kPipPitch, 0});
        pip->setSize(kPipSize);
        pip->setMaterial(row.colour == PipColour::Red ? die.redPipMaterial : die.blackPipMaterial);
        pip->setTakesPresses(row.takesPresses);
        if (row.takesPresses)
            die.pressPip = pip;
        die.pips[i] = pip;
    }
    return die;
}

Light* buildLight(Object3D* parent) {
    auto* light = new Light(parent);
    light->setObjectName(QLatin1String(kLightName));
    light->setLightType(LightType::Directional);
    light->setEnabled(true);
    light->setColor(QColor::fromRgba(kCornsilk));
    light->setOrientation(QQuaternion(kLightW, kLightX, kLightY, kLightZ));
    light->setPosition(kLightPosition);
    return light;
}
