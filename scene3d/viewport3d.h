#pragma once
// The 3D view: a widget that shows a scene tree through its camera, in a GL window of its own
// (viewwindow.h), and hands presses on 3D objects to them.
//
// Scene: root() is the scene's root node; 3D objects are made as QObject children of it or of nodes
// below it. Any change below it asks for one frame; nothing is drawn while the scene is still.
//
// Camera: the view's own, outside the scene, looking at the scene's origin from a distance and an
// elevation its owner sets (setCameraPlacement); world +X points right on the screen. The
// horizontal extent follows the widget's aspect ratio.
//
// Surface: a native window always lies above the widgets beside it, so a widget laid over the
// view's top edge (a toolbar) is kept clear of it with setCoveredTop: the GL window then starts
// below that band, and shows there exactly what a window over the whole view would.
//
// Presses: a press is tested against the 3D objects before anything else, even when it lands on a
// 2D widget drawn over the picture (a toolbar: a child of the view, or a sibling laid over it).
// The view sees every press at the window it is shown in, before any widget: the object picked
// (see picking.h) emits Object3D::pressed and the press goes no further, whether anything listens
// or not. Only a press that meets no 3D object taking presses reaches the widget under it.

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "scene3d/camera.h"
#include "scene3d/picking.h"

class Light;
class QMouseEvent;
class QWindow;
class ViewWindow;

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
    // Every frame starts with the colour buffer cleared to it.
    void setBackgroundColor(const QColor& color);

    // The eye `distance` scene units from the origin, `elevationDegrees` above the horizontal
    // plane through it, looking at it.
    void setCameraPlacement(float distance, float elevationDegrees);
    // See Camera::setLens.
    void setCameraLens(float fieldOfViewDegrees, float nearPlane, float farPlane);

    // The rows at the top of the view that a widget laid over it covers; the GL window shows the
    // rest. In logical pixels; 0 by default.
    void setCoveredTop(int rows);

    // Samples per pixel the scene is drawn with (see Renderer::render); from the next frame on.
    void setSampleCount(int samples);

    // See ViewWindow::probeOpenGL and startProbingOpenGL.
    static bool probeOpenGL(QString* whyNot = nullptr);
    static void startProbingOpenGL();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct ViewSeam;
    std::optional<PickHit> pickAt(QPointF widgetPos) const;
    void placeSurface();
    bool filterPress(QMouseEvent* event);

    Object3D* m_root;
    TransformNode* m_cameraPivot;
    Camera* m_camera;
    ViewWindow* m_window;
    QWidget* m_container;
    int m_coveredTop = 0;
    // The window whose presses the view sees first; see eventFilter().
    QPointer<QWindow> m_pressWindow;
};
