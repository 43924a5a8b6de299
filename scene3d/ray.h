#pragma once
// A ray in world space: the points Origin + t * Direction for t >= 0.

#include <QVector3D>

struct Ray {
    QVector3D origin;
    // A unit vector, so that t is a distance in scene units.
    QVector3D direction;

    QVector3D pointAt(float t) const { return origin + direction * t; }
};
