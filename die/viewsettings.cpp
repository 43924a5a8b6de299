#include "die/viewsettings.h"

#include <QColor>
#include <QQuaternion>

#include "scene3d/light.h"
#include "scene3d/viewport3d.h"

namespace view {

namespace {

constexpr QRgb kCornsilk = 0xFFFFF8DC;
// Written (X, Y, Z, W); it shines along world (0.373, 0.448, 0.812).
constexpr float kLightX = -0.228812590241432f, kLightY = 0.203474164009094f,
                kLightZ = 0.0304527711123228f, kLightW = 0.951480507850647f;

} // namespace

Light* buildLight(Object3D* parent) {
    auto* light = new Light(parent);
    light->setObjectName(QLatin1String(kLightName));
    light->setColor(QColor::fromRgba(kCornsilk));
    light->setOrientation(QQuaternion(kLightW, kLightX, kLightY, kLightZ));
    return light;
}

void apply(Viewport3D& view, Light* light) {
    view.setLight(light);
    view.setBackgroundColor(QColor::fromRgba(kBackground));
    view.setCameraPlacement(kCameraDistance, kCameraElevationDegrees);
    view.setCameraLens(kFieldOfViewDegrees, kNearPlane, kFarPlane);
    view.setSampleCount(kSamples);
}

} // namespace view
