#pragma once
// The tone clips embedded in the program (assets/RESOURCE_1.wav .. RESOURCE_6.wav, made by
// zarvel_make_clips from makeToneClip and committed so that the program does not compute them at
// start-up).

#include "sound/pcm16wav.h"

#include <QByteArray>
#include <QStringView>

// The clip image named "Resource_1" .. "Resource_6", the name compared without regard to case.
// Empty for any other name.
QByteArray loadToneResource(QStringView name);

// The clip for die face `value`, 1 to 6, parsed once for the whole run. Outside that range, or if
// the embedded image does not parse, an empty clip (no frames, which plays nothing) and a warning
// naming the value.
const Pcm16Wav& toneClip(int value);
