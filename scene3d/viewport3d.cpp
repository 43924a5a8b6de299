#include "scene3d/viewport3d.h"

#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

#include "scene3d/light.h"
#include "scene3d/viewwindow.h"

Viewport3D::Viewport3D(QWidget* parent)
    : QWidget(parent), m_root(new TransformNode(this)), m_window(new ViewWindow),
      m_container(QWidget::createWindowContainer(m_window, this)) {
    m_root->setObjectName(QStringLiteral("Root"));
    m_container->setFocusPolicy(Qt::NoFocus);
    m_container->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The camera rig is the view's own: it is not part of the scene, so it is neither drawn nor
    // picked, and scene changes never move it.
    m_cameraPivot = new TransformNode(this);
    m_cameraPivot->setObjectName(QStringLiteral("CameraPivot"));
    m_camera = new Camera(m_cameraPivot);
    m_camera->setObjectName(QStringLiteral("Camera"));

    m_window->setScene(m_root, m_camera);
    connect(m_root, &Object3D::sceneChanged, m_window, &ViewWindow::renderLater);
}

// The container deletes the GL window, which frees its GL objects, while the scene it draws is
// still there.
Viewport3D::~Viewport3D() { delete m_container; }

Light* Viewport3D::light() const { return m_window->light(); }

void Viewport3D::setLight(Light* light) { m_window->setLight(light); }

void Viewport3D::setBackgroundColor(const QColor& color) { m_window->setBackgroundColor(color); }

void Viewport3D::setCameraPlacement(float distance, float elevationDegrees) {
    m_cameraPivot->resetRotationAngle();
    m_cameraPivot->setRotationAngle(Axis::X, -elevationDegrees);
    m_camera->setPosition({0, 0, -distance});
    m_window->renderLater();
}

void Viewport3D::setCameraLens(float fieldOfViewDegrees, float nearPlane, float farPlane) {
    m_camera->setLens(fieldOfViewDegrees, nearPlane, farPlane);
    m_window->renderLater();
}

void Viewport3D::setSampleCount(int samples) { m_window->setSampleCount(samples); }

bool Viewport3D::probeOpenGL(QString* whyNot) { return ViewWindow::probeOpenGL(whyNot); }

void Viewport3D::startProbingOpenGL() { ViewWindow::startProbingOpenGL(); }

std::optional<PickHit> Viewport3D::pickAt(QPointF widgetPos) const {
    return pick(m_root, m_camera->rayThrough(widgetPos, QSizeF(size())));
}

void Viewport3D::setCoveredTop(int rows) {
    if (rows == m_coveredTop)
        return;
    m_coveredTop = rows;
    placeSurface();
}

void Viewport3D::placeSurface() {
    m_window->setPictureSize(size());
    m_container->setGeometry(QRect(0, m_coveredTop, width(), std::max(0, height() - m_coveredTop)));
}

void Viewport3D::resizeEvent(QResizeEvent* event) {
    placeSurface();
    QWidget::resizeEvent(event);
    m_window->renderLater();
}

bool Viewport3D::event(QEvent* event) {
    // The window's events are filtered from the moment the view is on screen in it; a view moved
    // into another window follows it there.
    if (event->type() == QEvent::Show) {
        QWindow* window = this->window()->windowHandle();
        if (window != m_pressWindow) {
            if (m_pressWindow)
                m_pressWindow->removeEventFilter(this);
            m_pressWindow = window;
            if (window)
                window->installEventFilter(this);
        }
    }
    return QWidget::event(event);
}

bool Viewport3D::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pressWindow)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Expose:
        // Stands in for the GL window's own (see ViewWindow::isShown).
        m_window->renderLater();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return filterPress(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

bool Viewport3D::filterPress(QMouseEvent* event) {
    // The one rule for presses over the picture: the window system delivers a press to the
    // widget under the pointer, so a widget drawn over the view (a child, or a sibling laid over
    // it) would have it before the scene. Seen here, at the window, a press anywhere on the view
    // goes to the 3D object under it, if one takes presses, and no further.
    QWidget* top = window();
    const QPointF inView = mapFrom(top, event->position());
    if (!rect().contains(inView.toPoint()))
        return false;
    const auto hit = pickAt(inView);
    if (!hit)
        return false;
    // A second click in time reaches the window as a press and then a double-click event of its
    // own: the press went to the object, and the double click, the same press, goes no further.
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    // Taken here, the press never reaches the view as a widget: it gets the focus a click on it
    // would give.
    QWidget* receiver = top->childAt(event->position().toPoint());
    if ((receiver ? receiver : top) == this && (focusPolicy() & Qt::ClickFocus))
        setFocus(Qt::MouseFocusReason);
    Q_EMIT hit->object->pressed(event->button(), event->buttons(), event->modifiers());
    return true;
}
