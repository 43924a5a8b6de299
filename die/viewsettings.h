#pragma once
// How the die is seen: the background, where the camera stands and how finely edges are smoothed.

#include <QRgb>

class Viewport3D;

namespace view {

inline constexpr QRgb kBackground = 0xFFAFEEEE; // PaleTurquoise, ARGB
// The eye 20 units from the die's centre and 20 degrees above it: slightly from above.
inline constexpr float kCameraDistance = 20;
inline constexpr float kCameraElevationDegrees = 20;
// Vertical, in degrees; the die's 6 units then fill about a third of the view's height.
inline constexpr float kFieldOfViewDegrees = 45;
inline constexpr float kNearPlane = 1;
inline constexpr float kFarPlane = 1000;
// Multisampling: 4 samples smooth the die's outline at a cost llvmpipe can carry.
inline constexpr int kSamples = 4;

// Sets all of the above on `view`, before it is first shown.
void apply(Viewport3D& view);

} // namespace view
