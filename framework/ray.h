#pragma once
// A ray in world space: the points Origin + t * Direction for t >= 0.

#include <QVector3D>

struct TRay {
    QVector3D Origin;
    // A unit vector, so that t is a distance in scene units.
    QVector3D Direction;

    QVector3D PointAt(float t) const { return Origin + Direction * t; }
};
