#pragma once
// Which tumble brings face n toward the viewer (-Z). With the face layout of the die (1 toward -Z,
// 2 toward -Y, 3 toward -X, 4 toward +X, 5 toward +Y, 6 toward +Z) a turn about X serves the faces
// on top and underneath, a turn about Y the others.

#include <array>
#include <cstdint>

struct FaceAngle {
    std::int32_t x; // degrees about the tumble node's X axis, used for faces 2 and 5
    std::int32_t y; // degrees about its Y axis, used for faces 1, 3, 4 and 6
};

inline constexpr int kFaceCount = 6;

// Indexed by face value - 1.
inline constexpr std::array<FaceAngle, kFaceCount> kFaceAngles{{
    {0, 0},   // 1
    {90, 0},  // 2
    {0, 270}, // 3
    {0, 90},  // 4
    {270, 0}, // 5
    {0, 180}, // 6
}};

// Faces 2 and 5 lie on the X axis' great circle through -Z; the rest on Y's.
constexpr bool tumblesAboutX(int faceValue) { return faceValue == 2 || faceValue == 5; }
