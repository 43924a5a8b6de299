#pragma once
// The roller's generator, which the product offers nothing for: seeded, it makes a known sequence
// of faces and spins; copied, it tells what the next roll will draw. Header only, so the bench,
// built without the tests, uses it too.

#include <QRandomGenerator>

#include "roll/dieroller.h"

struct DieRollerSeam {
    static QRandomGenerator& random(DieRoller& roller) { return roller.m_random; }
};
