#pragma once
// The 3D view: a widget that shows a scene tree through its built-in camera and hands presses on
// 3D objects to them.
//
// Surface: the picture goes to a GL window of the view's own, which the window system presents as
// it is drawn; nothing composes it with the widgets' backing store. A native window always lies
// above the widgets beside it, so a widget laid over the view's top edge (a toolbar) is kept
// clear of it with setCoveredTop: the surface then starts below that band, and shows there
// exactly what a surface over the whole view would (the projection stays the whole view's).
//
// Scene: root() is the scene's root node; 3D objects are made as QObject children of it or of nodes
// below it. Any change below it schedules one repaint; nothing is drawn while the scene is still.
//
// Camera: the view's own, outside the scene, looking at the scene's origin from a distance and an
// elevation its owner sets (setCameraPlacement); world +X points right on the screen. The
// horizontal extent follows the widget's aspect ratio.
//
// Presses: a press is tested against the 3D objects before anything else, even when it lands on a
// 2D widget drawn over the picture (a toolbar: a child of the view, or a sibling laid over it);
// the window system's presses reach the window first, where the view sees them. The object picked
// (see picking.h) emits Object3D::pressed and the press goes no further, whether anything listens
// or not. Only a press that meets no 3D object taking presses reaches the widget, or the view.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QSurfaceFormat>

#include <memory>
#include <optional>

#include "scene3d/camera.h"
#include "scene3d/picking.h"
#include "scene3d/ray.h"

class Light;
class QMouseEvent;
class QOffscreenSurface;
class QOpenGLContext;
class QWindow;
class Renderer;
class ViewSurface;

class Viewport3D : public QWidget {
    Q_OBJECT
public:
    explicit Viewport3D(QWidget* parent = nullptr);
    ~Viewport3D() override;

    Object3D* root() const { return m_root; }
    const Camera& camera() const { return *m_camera; }

    // The light the scene is drawn under, a node of the scene; unlit while there is none.
    Light* light() const;
    void setLight(Light* light);

    // Background: every frame starts with the colour buffer cleared to it.
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    // The eye `distance` scene units from the origin, `elevationDegrees` above the horizontal
    // plane through it, looking at it.
    void setCameraPlacement(float distance, float elevationDegrees);
    // See Camera::setLens.
    void setCameraLens(float fieldOfViewDegrees, float nearPlane, float farPlane);

    // The rows at the top of the view that a widget laid over it covers; the surface shows the
    // rest. In logical pixels; 0 by default.
    int coveredTop() const { return m_coveredTop; }
    void setCoveredTop(int rows);

    // Samples per pixel the scene is drawn with (see Renderer::render); from the next frame on.
    int sampleCount() const;
    void setSampleCount(int samples);

    std::optional<PickHit> pickAt(QPointF widgetPos) const;
    // The object a press at this point would go to; null when it would go to the 2D widgets.
    Object3D* objectAt(QPointF widgetPos) const;

    // What the view asks of OpenGL: the renderer's Renderer::requiredFormat().
    static QSurfaceFormat requiredFormat();
    // Makes a throw-away offscreen context of requiredFormat() and says whether it really meets
    // it; when not, *whyNot says what the driver gave instead. Needs a QGuiApplication.
    static bool probeOpenGL(QString* whyNot = nullptr);

    // ---- For tests and benchmarks: the program itself calls nothing below. ----

    // The ray from the eye through a point given in widget coordinates, as pickAt casts it.
    Ray pickRay(QPointF widgetPos) const;

    // The format the view's context and surface are made with; requiredFormat() by default.
    // Takes effect when the context is next made: set it before the view is first shown.
    QSurfaceFormat format() const { return m_format; }
    void setFormat(const QSurfaceFormat& format);

    // The whole view's picture as it draws it now, at device resolution (the covered band
    // included), drawn again into a framebuffer of its own; null before GL is up.
    QImage grabFramebuffer();

    // What the view has done so far.
    struct Diagnostics {
        // Frames drawn, to the screen or for grabFramebuffer.
        quint64 framesDrawn = 0;
        // In the latest frame; those hidden behind a convex mesh are not drawn.
        int meshesDrawn = 0;
        // Distinct mesh data on the GPU: meshes sharing their data share one upload.
        std::size_t uploadedMeshes = 0;
        // Empty while GL works; otherwise why the view draws nothing.
        QString glError;
    };
    Diagnostics diagnostics() const;
    // GL_SAMPLES of the framebuffer the view draws into; 0 before GL is up or when it is unusable.
    // Not a diagnostic field: asking makes the view's context current.
    int framebufferSamples();
    // See Renderer::setSkipsHiddenMeshes: on by default, off to compare pictures.
    void setSkipsHiddenMeshes(bool skips);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ViewSurface;
    // One frame for any number of changes, drawn once the events queued before it are handled.
    void scheduleFrame();
    void drawFrame();
    bool surfaceShown() const;
    // Makes the context current on the surface (or, when the surface is not made yet, on an
    // offscreen one), making the context and the renderer first when needed; false when there
    // is no context to draw with.
    bool makeCurrent();
    void doneCurrent();
    void placeSurface();
    void releaseGL();
    // True when a 3D object took the press (whether or not it had a handler).
    bool dispatchPress(const QMouseEvent& event, QPointF widgetPos);

    Object3D* m_root;
    TransformNode* m_cameraPivot;
    Camera* m_camera;
    QPointer<Light> m_light;
    QColor m_background = Qt::black;
    std::unique_ptr<Renderer> m_renderer;
    QString m_glError;
    quint64 m_framesDrawn = 0;
    QSurfaceFormat m_format;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_offscreen;
    ViewSurface* m_surface;
    QWidget* m_container;
    int m_coveredTop = 0;
    bool m_frameWanted = false;
    bool m_frameEventQueued = false;
    // The window whose presses the view sees first; see eventFilter().
    QPointer<QWindow> m_pressWindow;
};
