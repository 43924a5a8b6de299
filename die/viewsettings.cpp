/*
 * Hands the header's constants to a viewport's setters in one call, so that callers need no
 * numbers of their own.
 */
#include "die/viewsettings.h"

#include <QColor>

#include "scene3d/viewport3d.h"

namespace view {

void apply(Viewport3D& view) {
    view.setBackgroundColor(QColor::fromRgba(kBackground));
    view.setCameraPlacement(kCameraDistance, kCameraElevationDegrees);
    view.setCameraLens(kFieldOfViewDegrees, kNearPlane, kFarPlane);
    view.setSampleCount(kSamples);
}

} // namespace view
