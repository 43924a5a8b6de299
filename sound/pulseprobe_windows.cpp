#include "sound/pulseprobe.h"

// On Windows the tones go to the Windows audio service through Qt Multimedia's WASAPI back end.
// That service is part of the system, with no server of its own to wait for: the question is
// answered at once, and a system with no output device is found by Qt (a null default output),
// which leaves the tones silent.
bool pulseServerAnswers(std::chrono::milliseconds, QByteArray*) {
    return true;
}
