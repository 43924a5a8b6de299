#pragma once
// What the first frame of a program must show to count as its start-up picture, read from a
// grabbed image of its window.

#include <X11/Xlib.h>
#include <functional>

namespace probe {

// Below Zarvel's toolbar: what the 3D view alone shows. The toolbar repaints for reasons of its
// own (focus moving to the view on a click), which must not count as the die moving.
constexpr int kSceneTopPx = 48;

using PictureTest = std::function<bool(const XImage&)>;

// The floor's first frame: the background in three corners (the spinning floor's mesh is in the
// middle).
bool showsBackground(const XImage& img);

// The die at rest: its white body (warm under the cornsilk light), the red pip of face 1 and the
// background, all below the toolbar.
bool showsDie(const XImage& img);

} // namespace probe
