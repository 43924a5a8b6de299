#pragma once
// The roll rig: three nested rotation nodes that carry the die, and the three eased animations
// that turn them for one second per roll.
//
//   Dummy9  sweep:  half a turn about Y, -180 -> 0           (FloatAnimation3, fires the landing)
//   Dummy8  spin:   about Z, from its resting angle to 90 k  (FloatAnimation2)
//   Dummy7  tumble: about X or Y, 360 -> the face's angle    (FloatAnimation1)
//
// The die body hangs under Dummy7, so the tumble acts on it first, then the spin, then the sweep.

#include <chrono>
#include <cstdint>

#include "floatanimation.h"
#include "object3d.h"

class FrameClock;
class RandomSource;

struct RollRig {
    TransformNode* Dummy9 = nullptr;
    TransformNode* Dummy8 = nullptr;
    TransformNode* Dummy7 = nullptr;
    FloatAnimation* FloatAnimation1 = nullptr;
    FloatAnimation* FloatAnimation2 = nullptr;
    FloatAnimation* FloatAnimation3 = nullptr;
};

inline constexpr std::chrono::seconds kRollDuration{1};
// The tumble always starts a full turn up, so rolling the same face twice still moves.
inline constexpr float kTumbleStart = 360;
inline constexpr float kSweepStart = -180;
inline constexpr float kSweepStop = 0;
inline constexpr int kSpinQuarterTurns = 180; // the spin ends at 90 k degrees, k in 0..179
inline constexpr float kQuarterTurn = 90;

// Builds the rig under `parent`, its animations on `clock` (null: the program's timer clock).
RollRig buildRollRig(Object3D* parent, FrameClock* clock = nullptr);

// The press on the die. Ignored while the tumble or the spin runs, or when the left button is not
// held; otherwise draws the face value (then the spin, from the same generator), stores it in
// `diceNumber` and starts the three animations. Returns whether a roll started.
bool pressRoll(RollRig& rig, RandomSource& random, ShiftState shift, std::int32_t& face);
