#include "scene3d/viewport3d.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "scene3d/renderer.h"

namespace {

constexpr int kDepthBits = 24;
constexpr auto kRequiredVersion = std::make_pair(3, 3);

QString describe(const QSurfaceFormat& format) {
    const bool core = format.profile() == QSurfaceFormat::CoreProfile;
    return QStringLiteral("OpenGL %1.%2 %3")
        .arg(format.majorVersion())
        .arg(format.minorVersion())
        .arg(core ? QStringLiteral("core profile") : QStringLiteral("without the core profile"));
}

bool isRequired(const QSurfaceFormat& format) {
    return format.version() >= kRequiredVersion && format.profile() == QSurfaceFormat::CoreProfile;
}

} // namespace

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
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (!m_redrawAfterFirstSwap)
            return;
        m_redrawAfterFirstSwap = false;
        const QWindow* window = this->window()->windowHandle();
        if (window && !window->frameMargins().isNull())
            update();
    });
}

Viewport3D::~Viewport3D() {
    releaseGL();
    // QOpenGLWidget's destructor destroys the context after this object is no longer a
    // Viewport3D; it must not call back into releaseGL then.
    if (QOpenGLContext* gl = context())
        disconnect(gl, nullptr, this, nullptr);
    disconnect(m_root, nullptr, this, nullptr);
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

QSurfaceFormat Viewport3D::requiredFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(kRequiredVersion.first, kRequiredVersion.second);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(kDepthBits);
    return format;
}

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
    if (!isRequired(got)) {
        return fail(QStringLiteral("OpenGL 3.3 core profile is required, the driver (%1) gave %2")
                        .arg(QString::fromLatin1(renderer ? renderer : "unknown"), describe(got)));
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

std::size_t Viewport3D::uploadedMeshCount() const { return m_renderer->uploadedMeshCount(); }

void Viewport3D::setSkipsHiddenMeshes(bool skips) {
    m_renderer->setSkipsHiddenMeshes(skips);
    update();
}

int Viewport3D::meshesDrawn() const { return m_renderer->meshesDrawn(); }

void Viewport3D::initializeGL() {
    // Runs again when the widget's context is recreated (re-parenting to another window): the old
    // context's objects went with releaseGL on its destruction.
    m_renderer->release();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &Viewport3D::releaseGL,
            Qt::UniqueConnection);
    QString why;
    if (!isRequired(context()->format())) {
        why = QStringLiteral("OpenGL 3.3 core profile is required, the context is ") +
              describe(context()->format());
    } else if (m_renderer->initialize(context(), &why)) {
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
    m_renderer->render(m_root, *m_camera, m_background, size());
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
    // On Wayland, a window that Qt gives a client-side caption shows its first frame in a buffer
    // of the window's size without the caption (measured with Mesa's llvmpipe): the buffer is
    // taken when Qt first makes the window's GL surface current, before the window has its
    // caption, while Qt draws the caption and edges for the larger size. The caption falls
    // outside the buffer and the left and bottom edges cover 3 px of the picture. The next frame's
    // buffer has the right size, and a still scene draws no next frame of its own: one more, once.
    if (event->type() == QEvent::Show &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        m_redrawAfterFirstSwap = true;
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        watchWidgets(static_cast<QChildEvent*>(event)->child());
    else if (event->type() == QEvent::ChildRemoved)
        unwatchWidgets(static_cast<QChildEvent*>(event)->child());
    return QOpenGLWidget::event(event);
}

void Viewport3D::watchWidgets(QObject* object) {
    // Qt delivers a press to the widget under the pointer first, so each descendant widget is
    // filtered, and so are the widgets later added below it.
    if (!object || !object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject* child : object->children())
        watchWidgets(child);
}

void Viewport3D::unwatchWidgets(QObject* object) {
    if (!object || !object->isWidgetType())
        return;
    object->removeEventFilter(this);
    for (QObject* child : object->children())
        unwatchWidgets(child);
}

bool Viewport3D::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        watchWidgets(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::ChildRemoved:
        unwatchWidgets(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && isAncestorOf(widget)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (dispatchPress(*mouse, widget->mapTo(this, mouse->position())))
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QOpenGLWidget::eventFilter(watched, event);
}
