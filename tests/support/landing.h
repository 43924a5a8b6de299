#pragma once
// What a landing of the real program sounds like, read from a recording of the sink it plays on.

#include <QList>
#include <QString>

#include "tests/support/program.h"

struct LandingSound {
    bool rolled = false;  // the die moved after the press and came to rest
    int tones = 0;        // runs of sound in the recording a fifth of a second long or more
    double hz = 0;        // pitch of the first
    double seconds = 0;   // length of the first
};

// Presses the die, waits for the landing and the tone after it, and reports what `sink` (on the
// server PULSE_SERVER names) played meanwhile.
LandingSound rollAndListen(const ZarvelProcess& zarvel, const QString& sink);

// Whether `hz` is the pitch of one of the six faces' tones, within 2 Hz.
bool isFaceTone(double hz);
