#pragma once
// The 3D view: a widget that shows a scene tree through its built-in camera and hands presses on
// 3D objects to them.
//
// Scene: root() is the scene's root node; 3D objects are made as QObject children of it or of nodes
// below it. Any change below it schedules one repaint; nothing is drawn while the scene is still.
//
// Camera: the view's own, outside the scene, looking at the scene's origin from a distance and an
// elevation its owner sets (setCameraPlacement); world +X points right on the screen. The
// horizontal extent follows the widget's aspect ratio.
//
// Presses: a press is tested against the 3D objects before anything else, even when it lands on a
// 2D child widget of the view (a toolbar drawn over the picture). The object picked (see picking.h)
// emits Object3D::pressed and the press goes no further, whether anything listens or not. Only a
// press that meets no 3D object taking presses reaches the child widget, or the view itself.

#include <QColor>
#include <QOpenGLWidget>
#include <QPointF>
#include <QString>
#include <QSurfaceFormat>

#include <memory>
#include <optional>

#include "scene3d/camera.h"
#include "scene3d/picking.h"
#include "scene3d/ray.h"

class QMouseEvent;
class Renderer;

class Viewport3D : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit Viewport3D(QWidget* parent = nullptr);
    ~Viewport3D() override;

    Object3D* root() const { return m_root; }
    const Camera& camera() const { return *m_camera; }

    // Background: every frame starts with the colour buffer cleared to it.
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    // The eye `distance` scene units from the origin, `elevationDegrees` above the horizontal
    // plane through it, looking at it.
    void setCameraPlacement(float distance, float elevationDegrees);
    // See Camera::setLens.
    void setCameraLens(float fieldOfViewDegrees, float nearPlane, float farPlane);

    // Samples per pixel the scene is drawn with (see Renderer::render); from the next frame on.
    int sampleCount() const;
    void setSampleCount(int samples);

    // The ray from the eye through a point given in widget coordinates.
    Ray pickRay(QPointF widgetPos) const;
    std::optional<PickHit> pickAt(QPointF widgetPos) const;
    // The object a press at this point would go to; null when it would go to the 2D widgets.
    Object3D* objectAt(QPointF widgetPos) const;

    // What the view asks of OpenGL: 3.3 core profile and a depth buffer. The samples are the
    // renderer's own framebuffer's, not the context's.
    static QSurfaceFormat requiredFormat();
    // Makes a throw-away offscreen context of requiredFormat() and says
    // whether it really is OpenGL 3.3 core or later; when not, *whyNot says what the driver gave
    // instead. Needs a QGuiApplication.
    static bool probeOpenGL(QString* whyNot = nullptr);

    // Frames drawn so far. The paint QOpenGLWidget makes in a resize while the window is not on
    // screen draws nothing and does not count (see resizeEvent).
    quint64 framesDrawn() const { return m_framesDrawn; }
    // GL_SAMPLES of the framebuffer the view draws into; 0 before GL is up or when it is unusable.
    int framebufferSamples();
    // Distinct mesh data on the GPU: meshes sharing their data share one upload.
    std::size_t uploadedMeshCount() const;
    // See Renderer::setSkipsHiddenMeshes: on by default, off to compare pictures.
    void setSkipsHiddenMeshes(bool skips);
    // Meshes drawn in the latest frame; those hidden behind a convex mesh are not.
    int meshesDrawn() const;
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
    TransformNode* m_cameraPivot;
    Camera* m_camera;
    QColor m_background = Qt::black;
    std::unique_ptr<Renderer> m_renderer;
    QString m_glError;
    quint64 m_framesDrawn = 0;
    bool m_inResize = false;
    // Set when the view's window is shown on a Wayland session; see event().
    bool m_redrawAfterFirstSwap = false;
};
