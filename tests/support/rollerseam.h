#pragma once
// What tests and the bench read of the roller that the product never asks for: the generator
// (seeded, it makes a known sequence of faces and spins; copied, it tells what the next roll will
// draw) and the face the latest roll drew. Header only, so the bench, built without the tests,
// uses it too.

#include <QRandomGenerator>

#include "roll/dieroller.h"

struct DieRollerSeam {
    static QRandomGenerator& random(DieRoller& roller) { return roller.m_random; }
    // From the roll's start on; 0 before the first.
    static int face(const DieRoller& roller) { return roller.m_face; }
};
