#include "scene3d/viewport3d.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "scene3d/light.h"
#include "scene3d/renderer.h"

Viewport3D::Viewport3D(QWidget* parent)
    : QOpenGLWidget(parent), m_root(new TransformNode(this)), m_renderer(std::make_unique<Renderer>()) {
    m_root->setObjectName(QStringLiteral("Root"));
    setFormat(requiredFormat());

    // The camera rig is the view's own: it is not part of the scene, so it is neither drawn nor
    // picked, and scene changes never move it.
    m_cameraPivot = new TransformNode(this);
    m_cameraPivot->setObjectName(QStringLiteral("CameraPivot"));
    m_camera = new Camera(m_cameraPivot);
    m_camera->setObjectName(QStringLiteral("Camera"));

    connect(m_root, &Object3D::sceneChanged, this, qOverload<>(&QWidget::update));
}

Viewport3D::~Viewport3D() {
    releaseGL();
    // QOpenGLWidget's destructor destroys the context after this object is no longer a
    // Viewport3D; it must not call back into releaseGL then.
    if (QOpenGLContext* gl = context())
        disconnect(gl, nullptr, this, nullptr);
    disconnect(m_root, nullptr, this, nullptr);
}

Light* Viewport3D::light() const { return m_light; }

void Viewport3D::setLight(Light* light) {
    if (light == m_light)
        return;
    m_light = light;
    update();
}

void Viewport3D::setBackgroundColor(const QColor& color) {
    if (color == m_background)
        return;
    m_background = color;
    update();
}

void Viewport3D::setCameraPlacement(float distance, float elevationDegrees) {
    m_cameraPivot->resetRotationAngle();
    m_cameraPivot->setRotationAngle(Axis::X, -elevationDegrees);
    m_camera->setPosition({0, 0, -distance});
    update();
}

void Viewport3D::setCameraLens(float fieldOfViewDegrees, float nearPlane, float farPlane) {
    m_camera->setLens(fieldOfViewDegrees, nearPlane, farPlane);
    update();
}

int Viewport3D::sampleCount() const { return m_renderer->sampleCount(); }

void Viewport3D::setSampleCount(int samples) {
    m_renderer->setSampleCount(samples);
    update();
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
    // multisampled offscreen surface made llvmpipe set up a 4-sample pbuffer the program never
    // uses, 65 ms of its start-up.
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
    if (!m_renderer->ready())
        return 0;
    makeCurrent();
    const int samples = m_renderer->drawingSamples();
    doneCurrent();
    return samples;
}

Viewport3D::Diagnostics Viewport3D::diagnostics() const {
    return {m_framesDrawn, m_renderer->meshesDrawn(), m_renderer->uploadedMeshCount(), m_glError};
}

void Viewport3D::setSkipsHiddenMeshes(bool skips) {
    m_renderer->setSkipsHiddenMeshes(skips);
    update();
}


void Viewport3D::initializeGL() {
    // Runs again when the widget's context is recreated (re-parenting to another window): the old
    // context's objects went with releaseGL on its destruction.
    m_renderer->release();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &Viewport3D::releaseGL,
            Qt::UniqueConnection);
    QString why;
    if (m_renderer->initialize(context(), &why)) {
        m_glError.clear();
        return;
    }
    // Said once per cause, not at every attempt.
    if (why != m_glError)
        qWarning("Viewport3D: drawing nothing: %s", qUtf8Printable(why));
    m_glError = why;
}

void Viewport3D::releaseGL() {
    if (!m_renderer->ready())
        return;
    makeCurrent();
    m_renderer->release();
    doneCurrent();
}

void Viewport3D::paintGL() {
    const QWindow* window = this->window()->windowHandle();
    if (m_inResize && !(window && window->isExposed()))
        return;
    ++m_framesDrawn;
    m_renderer->render(m_root, m_light, *m_camera, m_background, size());
}

void Viewport3D::resizeEvent(QResizeEvent* event) {
    // QOpenGLWidget paints as part of every resize. Before the window is on screen that frame is
    // never shown, since the expose that follows paints again; drawing the scene for it made the
    // first frame wait for two full multisampled frames instead of one.
    m_inResize = true;
    QOpenGLWidget::resizeEvent(event);
    m_inResize = false;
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
    QOpenGLWidget::mousePressEvent(event);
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
    return QOpenGLWidget::event(event);
}

bool Viewport3D::eventFilter(QObject* watched, QEvent* event) {
    // The one rule for presses over the picture: the window system delivers a press to the
    // widget under the pointer, so a widget drawn over the view (a child, or a sibling laid over
    // it) would have it before the scene. Seen at the window, before any widget, a press on such
    // a widget goes to the 3D object under it, if one takes presses, and no further. A press on
    // the view itself reaches mousePressEvent as usual.
    if (watched != m_pressWindow || (event->type() != QEvent::MouseButtonPress &&
                                     event->type() != QEvent::MouseButtonDblClick))
        return QOpenGLWidget::eventFilter(watched, event);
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
