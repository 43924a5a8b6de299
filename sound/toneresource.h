#pragma once
// The tone clips embedded in the program, at :/tones/RESOURCE_1.wav .. RESOURCE_6.wav (made by
// zarvel_make_clips and committed in assets/, so that the program does not compute them at
// start-up).

#include "sound/toneclip.h"

// The clip for die face `value`, 1 to 6, read once for the whole run. Outside that range, or if
// the embedded image is not a clip, an empty clip (no frames, which plays nothing) and a warning
// naming the value.
const ToneClip& toneClip(int value);
