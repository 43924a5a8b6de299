#pragma once
// Seeds that make the program's generator draw a chosen face first, so a test can roll that face
// through the real press handler.

#include <QRandomGenerator>

inline quint32 seedForFirstFace(int value) {
    for (quint32 seed = 0;; ++seed) {
        if (QRandomGenerator(seed).bounded(6) + 1 == value)
            return seed;
    }
}
