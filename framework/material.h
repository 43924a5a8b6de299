#pragma once
// A lit surface material. The renderer reads it at every frame; nothing watches it, so a change
// after the scene is on screen shows at the next repaint (any scene change or an explicit
// update() of the view).
//
// Colours are ARGB. How the four colours combine with the light is stated where the renderer
// computes it (assets/shaders/lit.frag).

#include <QColor>
#include <QObject>

class Material : public QObject {
    Q_OBJECT
public:
    explicit Material(QObject* parent = nullptr) : QObject(parent) {}

    QColor diffuse = QColor::fromRgba(0xFFFFFFFF);
    QColor ambient = QColor::fromRgba(0xFF202020);
    QColor specular = QColor::fromRgba(0xFF606060);
    // Fully transparent black: the surface gives off no light of its own.
    QColor emissive = QColor::fromRgba(0x00000000);
    // Blinn-Phong exponent: larger is a smaller, sharper highlight.
    float shininess = 30;
};
