#include "scene3d/viewport3d.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QWindow>

#include <algorithm>

#include "scene3d/light.h"
#include "scene3d/renderer.h"

namespace {

// Posted at low priority, as widgets post their repaints, so that input queued before it is
// handled first.
const QEvent::Type kFrameEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

// The GL window the view presents its frames in. It takes no input and no focus: the window
// system gives presses and keys over it to the widgets' window beneath, so they reach the view
// and its window's filter as they would without it.
class ViewSurface : public QWindow {
public:
    explicit ViewSurface(Viewport3D* view) : m_view(view) {
        setSurfaceType(QWindow::OpenGLSurface);
        setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed())
            m_view->drawFrame();
    }

private:
    Viewport3D* m_view;
};

Viewport3D::Viewport3D(QWidget* parent)
    : QWidget(parent), m_root(new TransformNode(this)), m_renderer(std::make_unique<Renderer>()),
      m_format(requiredFormat()), m_surface(new ViewSurface(this)),
      m_container(QWidget::createWindowContainer(m_surface, this)) {
    m_root->setObjectName(QStringLiteral("Root"));
    m_surface->setFormat(m_format);
    m_container->setFocusPolicy(Qt::NoFocus);
    m_container->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The camera rig is the view's own: it is not part of the scene, so it is neither drawn nor
    // picked, and scene changes never move it.
    m_cameraPivot = new TransformNode(this);
    m_cameraPivot->setObjectName(QStringLiteral("CameraPivot"));
    m_camera = new Camera(m_cameraPivot);
    m_camera->setObjectName(QStringLiteral("Camera"));

    connect(m_root, &Object3D::sceneChanged, this, &Viewport3D::scheduleFrame);
}

Viewport3D::~Viewport3D() {
    releaseGL();
    if (m_context)
        disconnect(m_context.get(), nullptr, this, nullptr);
    disconnect(m_root, nullptr, this, nullptr);
    // The container deletes the surface; the context must go before it.
    m_context.reset();
}

Light* Viewport3D::light() const { return m_light; }

void Viewport3D::setLight(Light* light) {
    if (light == m_light)
        return;
    m_light = light;
    scheduleFrame();
}

void Viewport3D::setBackgroundColor(const QColor& color) {
    if (color == m_background)
        return;
    m_background = color;
    scheduleFrame();
}

void Viewport3D::setCameraPlacement(float distance, float elevationDegrees) {
    m_cameraPivot->resetRotationAngle();
    m_cameraPivot->setRotationAngle(Axis::X, -elevationDegrees);
    m_camera->setPosition({0, 0, -distance});
    scheduleFrame();
}

void Viewport3D::setCameraLens(float fieldOfViewDegrees, float nearPlane, float farPlane) {
    m_camera->setLens(fieldOfViewDegrees, nearPlane, farPlane);
    scheduleFrame();
}

int Viewport3D::sampleCount() const { return m_renderer->sampleCount(); }

void Viewport3D::setSampleCount(int samples) {
    m_renderer->setSampleCount(samples);
    scheduleFrame();
}

Ray Viewport3D::pickRay(QPointF widgetPos) const {
    return m_camera->rayThrough(widgetPos, QSizeF(size()));
}

std::optional<PickHit> Viewport3D::pickAt(QPointF widgetPos) const {
    return pick(m_root, pickRay(widgetPos));
}

Object3D* Viewport3D::objectAt(QPointF widgetPos) const {
    const auto hit = pickAt(widgetPos);
    return hit ? hit->object : nullptr;
}

QSurfaceFormat Viewport3D::requiredFormat() { return Renderer::requiredFormat(); }

bool Viewport3D::probeOpenGL(QString* whyNot) {
    const auto fail = [whyNot](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    // The samples belong to the renderer's framebuffer object, not to any context or surface: a
    // multisampled offscreen surface would make llvmpipe set up a pbuffer nobody draws into.
    const QSurfaceFormat format = requiredFormat();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        return fail(QStringLiteral("no OpenGL context could be created"));
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return fail(QStringLiteral("an OpenGL context could not be made current"));
    const QSurfaceFormat got = context.format();
    const auto* renderer =
        reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    context.doneCurrent();
    if (const QString unmet = Renderer::unmetRequirement(got); !unmet.isEmpty()) {
        return fail(QStringLiteral("%1 (driver: %2)")
                        .arg(unmet, QString::fromLatin1(renderer ? renderer : "unknown")));
    }
    return true;
}

int Viewport3D::framebufferSamples() {
    if (!m_renderer->ready() || !makeCurrent())
        return 0;
    const int samples = m_renderer->drawingSamples();
    doneCurrent();
    return samples;
}

Viewport3D::Diagnostics Viewport3D::diagnostics() const {
    return {m_framesDrawn, m_renderer->meshesDrawn(), m_renderer->uploadedMeshCount(), m_glError};
}

void Viewport3D::setSkipsHiddenMeshes(bool skips) {
    m_renderer->setSkipsHiddenMeshes(skips);
    scheduleFrame();
}

void Viewport3D::setCoveredTop(int rows) {
    if (rows == m_coveredTop)
        return;
    m_coveredTop = rows;
    placeSurface();
}

void Viewport3D::setFormat(const QSurfaceFormat& format) {
    m_format = format;
    m_surface->setFormat(format);
}

void Viewport3D::placeSurface() {
    m_container->setGeometry(QRect(0, m_coveredTop, width(), std::max(0, height() - m_coveredTop)));
}

void Viewport3D::paintEvent(QPaintEvent*) {
    // The surface has the picture; a repaint of the widget asks for the frame it may be owed.
    if (m_frameWanted)
        scheduleFrame();
}

void Viewport3D::resizeEvent(QResizeEvent* event) {
    placeSurface();
    QWidget::resizeEvent(event);
    scheduleFrame();
}

void Viewport3D::scheduleFrame() {
    m_frameWanted = true;
    if (m_frameEventQueued)
        return;
    m_frameEventQueued = true;
    QCoreApplication::postEvent(this, new QEvent(kFrameEvent), Qt::LowEventPriority);
}

bool Viewport3D::makeCurrent() {
    if (!m_context || !m_context->isValid()) {
        // A context that was destroyed (lost, or its screen gone) took the renderer's objects with
        // it in releaseGL; a new one starts over.
        m_context = std::make_unique<QOpenGLContext>();
        m_context->setFormat(m_format);
        connect(m_context.get(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            releaseGL();
            scheduleFrame();
        });
        if (!m_context->create()) {
            m_context.reset();
            const QString why = QStringLiteral("no OpenGL context could be created");
            if (why != m_glError)
                qWarning("Viewport3D: drawing nothing: %s", qUtf8Printable(why));
            m_glError = why;
            return false;
        }
        m_glError.clear();
    }
    QSurface* surface = m_surface;
    if (!m_surface->handle()) {
        if (!m_offscreen) {
            m_offscreen = std::make_unique<QOffscreenSurface>();
            m_offscreen->setFormat(m_context->format());
            m_offscreen->create();
        }
        surface = m_offscreen.get();
    }
    if (!m_context->makeCurrent(surface))
        return false;
    if (!m_renderer->ready() && m_glError.isEmpty()) {
        QString why;
        if (!m_renderer->initialize(m_context.get(), &why)) {
            // Said once per cause, not at every attempt.
            if (why != m_glError)
                qWarning("Viewport3D: drawing nothing: %s", qUtf8Printable(why));
            m_glError = why;
        }
    }
    return true;
}

void Viewport3D::doneCurrent() {
    if (m_context)
        m_context->doneCurrent();
}

void Viewport3D::releaseGL() {
    if (!m_renderer->ready())
        return;
    // Called with the dying context current when it is destroyed; otherwise made current here.
    if (QOpenGLContext::currentContext() != m_context.get())
        makeCurrent();
    m_renderer->release();
    doneCurrent();
}

bool Viewport3D::surfaceShown() const {
    // Qt 6.4's Wayland plugin sends a subsurface its expose event only as the subsurface is shown,
    // before the compositor has configured the window around it, and never again; later Qt passes
    // a window's exposure on to its subsurfaces (QWaylandWindow::updateExposure). So a shown
    // surface in an exposed window counts as exposed, and the window's expose asks for a frame
    // (eventFilter). Can go with Qt 6.4.
    const QWindow* top = window()->windowHandle();
    return m_surface->isExposed() ||
           (m_surface->isVisible() && m_surface->handle() && top && top->isExposed());
}

void Viewport3D::drawFrame() {
    m_frameWanted = false;
    if (!surfaceShown() || !makeCurrent())
        return;
    ++m_framesDrawn;
    const qreal ratio = m_surface->devicePixelRatio();
    // The whole view's viewport, its top rows past the surface's top edge.
    const QSize pixels = size() * ratio;
    m_context->functions()->glViewport(0, 0, pixels.width(), pixels.height());
    if (m_renderer->ready()) {
        m_renderer->render(m_root, m_light, *m_camera, m_background, size());
    } else {
        QOpenGLFunctions* gl = m_context->functions();
        gl->glClearColor(float(m_background.redF()), float(m_background.greenF()),
                         float(m_background.blueF()), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    m_context->swapBuffers(m_surface);
}

QImage Viewport3D::grabFramebuffer() {
    if (!makeCurrent())
        return {};
    if (!m_renderer->ready()) {
        doneCurrent();
        return {};
    }
    const QSize pixels = size() * devicePixelRatio();
    // As the surface's: 8-bit colour, and the samples its format asks for, resolved over the
    // whole frame.
    QOpenGLFramebufferObjectFormat drawn;
    drawn.setSamples(std::max(m_format.samples(), 0));
    drawn.setInternalTextureFormat(GL_RGBA8);
    drawn.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject target(pixels, drawn);
    QOpenGLFunctions* gl = m_context->functions();
    gl->glViewport(0, 0, pixels.width(), pixels.height());
    ++m_framesDrawn;
    m_renderer->render(m_root, m_light, *m_camera, m_background, size(), &target);
    QImage image;
    if (target.format().samples() > 0) {
        QOpenGLFramebufferObjectFormat plain;
        plain.setInternalTextureFormat(GL_RGBA8);
        QOpenGLFramebufferObject resolved(pixels, plain);
        QOpenGLFramebufferObject::blitFramebuffer(&resolved, &target);
        image = resolved.toImage();
    } else {
        image = target.toImage();
    }
    doneCurrent();
    // The surface has no alpha: read as it shows.
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio());
    return image;
}

bool Viewport3D::dispatchPress(const QMouseEvent& event, QPointF widgetPos) {
    const auto hit = pickAt(widgetPos);
    if (!hit)
        return false;
    Q_EMIT hit->object->pressed(event.button(), event.buttons(), event.modifiers());
    return true;
}

void Viewport3D::mousePressEvent(QMouseEvent* event) {
    if (dispatchPress(*event, event->position())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool Viewport3D::event(QEvent* event) {
    if (event->type() == kFrameEvent) {
        m_frameEventQueued = false;
        // Not when an expose has drawn the frame since. With updates disabled, as for any widget,
        // the frame waits for the next change or paint once they are enabled again.
        if (m_frameWanted && updatesEnabled())
            drawFrame();
        return true;
    }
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
    // The window's expose stands in for the surface's (see surfaceShown).
    if (watched == m_pressWindow && event->type() == QEvent::Expose)
        scheduleFrame();
    // The one rule for presses over the picture: the window system delivers a press to the
    // widget under the pointer, so a widget drawn over the view (a child, or a sibling laid over
    // it) would have it before the scene. Seen at the window, before any widget, a press on such
    // a widget goes to the 3D object under it, if one takes presses, and no further. A press on
    // the view itself reaches mousePressEvent as usual.
    if (watched != m_pressWindow || (event->type() != QEvent::MouseButtonPress &&
                                     event->type() != QEvent::MouseButtonDblClick))
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* top = window();
    const QPointF inView = mapFrom(top, mouse->position());
    if (!rect().contains(inView.toPoint()))
        return false;
    QWidget* receiver = top->childAt(mouse->position().toPoint());
    if (!receiver || receiver == this)
        return false;
    // A second click in time reaches the window as a press and then a double-click event of its
    // own: the press went to the object, and the double click, the same press, goes no further.
    if (event->type() == QEvent::MouseButtonDblClick)
        return pickAt(inView).has_value();
    return dispatchPress(*mouse, inView);
}
