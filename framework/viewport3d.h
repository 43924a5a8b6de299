#pragma once
// The 3D view: a widget that shows a scene tree through its built-in camera and hands presses on
// 3D objects to them.
//
// Scene: root() is the scene's root node; 3D objects are made as QObject children of it or of nodes
// below it. Any change below it schedules one repaint; nothing is drawn while the scene is still.
//
// Camera, fixed: a camera node at (0, 0, -20) whose parent is turned -20 degrees about X at the
// origin, so the eye is 20 units from the origin and 20 degrees above the horizontal plane, looking
// at the origin; world +X points right on the screen. Vertical field of view 45 degrees, near 1,
// far 1000; the horizontal extent follows the widget's aspect ratio.
//
// Presses: a press is tested against the 3D objects before anything else, even when it lands on a
// 2D child widget of the view (a toolbar drawn over the picture). The object picked (see picking.h)
// gets it through its onMouseDown, or swallows it when it has none. Only a press that meets no 3D
// object taking presses reaches the child widget, or the view itself.

#include <QColor>
#include <QOpenGLWidget>
#include <QPointF>
#include <QString>
#include <QSurfaceFormat>

#include <memory>
#include <optional>

#include "camera.h"
#include "picking.h"
#include "ray.h"

class QMouseEvent;
class Renderer;

class Viewport3D : public QOpenGLWidget {
    Q_OBJECT
public:
    static constexpr QRgb kDefaultColor = 0xFFAFEEEE; // paleTurquoise, ARGB
    static constexpr float kCameraDistance = 20;
    static constexpr float kCameraElevationDegrees = 20;
    static constexpr int kSamples = 4;

    explicit Viewport3D(QWidget* parent = nullptr);
    ~Viewport3D() override;

    Object3D* root() const { return m_root; }
    const Camera& camera() const { return *m_camera; }

    // Background: every frame starts with the colour buffer cleared to it.
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The ray from the eye through a point given in widget coordinates.
    Ray pickRay(QPointF widgetPos) const;
    std::optional<PickHit> pickAt(QPointF widgetPos) const;
    // The object a press at this point would go to; null when it would go to the 2D widgets.
    Object3D* objectAt(QPointF widgetPos) const;

    // What the view asks of openGL: 3.3 core profile, a depth buffer and 4-sample multisampling.
    static QSurfaceFormat requiredFormat();
    // Makes a throw-away offscreen context of requiredFormat() without its samples and says
    // whether it really is openGL 3.3 core or later; when not, *whyNot says what the driver gave
    // instead. Needs a QGuiApplication.
    static bool probeOpenGL(QString* whyNot = nullptr);

    // Frames drawn so far. The paint QOpenGLWidget makes in a resize while the window is not on
    // screen draws nothing and does not count (see resizeEvent).
    quint64 framesDrawn() const { return m_framesDrawn; }
    // GL_SAMPLES of the framebuffer the view draws into; 0 before GL is up or when it is unusable.
    int framebufferSamples();
    // Distinct mesh data on the GPU: meshes sharing their data share one upload.
    std::size_t uploadedMeshCount() const;
    // Empty while GL works; otherwise why the view draws nothing.
    QString glError() const { return m_glError; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseGL();
    void watchWidgets(QObject* object);
    void unwatchWidgets(QObject* object);
    // True when a 3D object took the press (whether or not it had a handler).
    bool dispatchPress(const QMouseEvent& event, QPointF widgetPos);

    Object3D* m_root;
    Camera* m_camera;
    QColor m_color = QColor::fromRgba(kDefaultColor);
    std::unique_ptr<Renderer> m_renderer;
    QString m_glError;
    quint64 m_framesDrawn = 0;
    bool m_inResize = false;
};
