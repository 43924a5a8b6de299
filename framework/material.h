#pragma once
// A lit surface material. The renderer reads it at every frame; nothing watches it, so a change
// after the scene is on screen shows at the next repaint (any scene change or an explicit
// update() of the view).
//
// Colours are ARGB. How the four colours combine with the light is stated where the renderer
// computes it (assets/shaders/lit.frag).

#include <QColor>
#include <QObject>

class TLightMaterialSource : public QObject {
    Q_OBJECT
public:
    explicit TLightMaterialSource(QObject* parent = nullptr) : QObject(parent) {}

    QColor Diffuse = QColor::fromRgba(0xFFFFFFFF);
    QColor Ambient = QColor::fromRgba(0xFF202020);
    QColor Specular = QColor::fromRgba(0xFF606060);
    // Fully transparent black: the surface gives off no light of its own.
    QColor Emissive = QColor::fromRgba(0x00000000);
    // Blinn-Phong exponent: larger is a smaller, sharper highlight.
    float Shininess = 30;
};
