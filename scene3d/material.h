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

    QColor diffuse() const { return m_diffuse; }
    void setDiffuse(const QColor& color) { m_diffuse = color; }
    QColor ambient() const { return m_ambient; }
    void setAmbient(const QColor& color) { m_ambient = color; }
    QColor specular() const { return m_specular; }
    void setSpecular(const QColor& color) { m_specular = color; }
    QColor emissive() const { return m_emissive; }
    void setEmissive(const QColor& color) { m_emissive = color; }
    // Blinn-Phong exponent: larger is a smaller, sharper highlight.
    float shininess() const { return m_shininess; }
    void setShininess(float exponent) { m_shininess = exponent; }

private:
    QColor m_diffuse = QColor::fromRgba(0xFFFFFFFF);
    QColor m_ambient = QColor::fromRgba(0xFF202020);
    QColor m_specular = QColor::fromRgba(0xFF606060);
    // Fully transparent black: the surface gives off no light of its own.
    QColor m_emissive = QColor::fromRgba(0x00000000);
    float m_shininess = 30;
};
