#include "viewport3d.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

#include "renderer.h"

namespace {

constexpr int kDepthBits = 24;
constexpr auto kRequiredVersion = std::make_pair(3, 3);

std::optional<TMouseButton> toButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::Left;
    case Qt::RightButton:
        return TMouseButton::Right;
    case Qt::MiddleButton:
        return TMouseButton::Middle;
    default:
        return std::nullopt;
    }
}

TShiftState toShift(const QMouseEvent& event) {
    TShiftState shift;
    const Qt::MouseButtons buttons = event.buttons();
    if (buttons & Qt::LeftButton)
        shift |= TShiftFlag::Left;
    if (buttons & Qt::RightButton)
        shift |= TShiftFlag::Right;
    if (buttons & Qt::MiddleButton)
        shift |= TShiftFlag::Middle;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        shift |= TShiftFlag::Shift;
    if (modifiers & Qt::AltModifier)
        shift |= TShiftFlag::Alt;
    if (modifiers & Qt::ControlModifier)
        shift |= TShiftFlag::Ctrl;
    return shift;
}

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

TViewport3D::TViewport3D(QWidget* parent)
    : QOpenGLWidget(parent), m_root(new TDummy(this)), m_renderer(std::make_unique<TRenderer>()) {
    m_root->setObjectName(QStringLiteral("Root"));
    setFormat(RequiredFormat());

    // The camera rig is the view's own: it is not part of the scene, so it is neither drawn nor
    // picked, and scene changes never move it.
    auto* pivot = new TDummy(this);
    pivot->setObjectName(QStringLiteral("CameraPivot"));
    pivot->SetRotationAngle(TAxis::X, -kCameraElevationDegrees);
    m_camera = new TCamera(pivot);
    m_camera->setObjectName(QStringLiteral("Camera"));
    m_camera->SetPosition({0, 0, -kCameraDistance});

    m_root->OnSceneChanged = [this] { update(); };
}

TViewport3D::~TViewport3D() {
    releaseGL();
    // QOpenGLWidget's destructor destroys the context after this object is no longer a
    // TViewport3D; it must not call back into releaseGL then.
    if (QOpenGLContext* gl = context())
        disconnect(gl, nullptr, this, nullptr);
    m_root->OnSceneChanged = nullptr;
}

void TViewport3D::SetColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

TRay TViewport3D::PickRay(QPointF widgetPos) const {
    return m_camera->RayThrough(widgetPos, QSizeF(size()));
}

std::optional<TPickHit> TViewport3D::PickAt(QPointF widgetPos) const {
    return Pick(m_root, PickRay(widgetPos));
}

TObject3D* TViewport3D::ObjectAt(QPointF widgetPos) const {
    const auto hit = PickAt(widgetPos);
    return hit ? hit->Object : nullptr;
}

QSurfaceFormat TViewport3D::RequiredFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(kRequiredVersion.first, kRequiredVersion.second);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(kDepthBits);
    format.setSamples(kSamples);
    return format;
}

bool TViewport3D::ProbeOpenGL(QString* whyNot) {
    const auto fail = [whyNot](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    // The samples belong to the view's framebuffer object, not to its context (QOpenGLWidget
    // moves them there), so the probe asks for none: a multisampled offscreen surface made
    // llvmpipe set up a 4-sample pbuffer the program never uses, 65 ms of its start-up.
    QSurfaceFormat format = RequiredFormat();
    format.setSamples(0);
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

int TViewport3D::FramebufferSamples() {
    if (!m_renderer->Ready())
        return 0;
    // makeCurrent binds the widget's own framebuffer, the one that carries the samples.
    makeCurrent();
    const int samples = m_renderer->BoundFramebufferSamples();
    doneCurrent();
    return samples;
}

std::size_t TViewport3D::UploadedMeshCount() const { return m_renderer->UploadedMeshCount(); }

void TViewport3D::initializeGL() {
    // Runs again when the widget's context is recreated (re-parenting to another window): the old
    // context's objects went with releaseGL on its destruction.
    m_renderer->Release();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TViewport3D::releaseGL,
            Qt::UniqueConnection);
    QString why;
    if (!isRequired(context()->format())) {
        why = QStringLiteral("OpenGL 3.3 core profile is required, the context is ") +
              describe(context()->format());
    } else if (m_renderer->Initialize(context(), &why)) {
        m_glError.clear();
        return;
    }
    // Said once per cause, not at every attempt.
    if (why != m_glError)
        qWarning("TViewport3D: drawing nothing: %s", qUtf8Printable(why));
    m_glError = why;
}

void TViewport3D::releaseGL() {
    if (!m_renderer->Ready())
        return;
    makeCurrent();
    m_renderer->Release();
    doneCurrent();
}

void TViewport3D::paintGL() {
    const QWindow* window = this->window()->windowHandle();
    if (m_inResize && !(window && window->isExposed()))
        return;
    ++m_framesDrawn;
    m_renderer->Render(m_root, *m_camera, m_color, size());
}

void TViewport3D::resizeEvent(QResizeEvent* event) {
    // QOpenGLWidget paints as part of every resize. Before the window is on screen that frame is
    // never shown, since the expose that follows paints again; drawing the scene for it made the
    // first frame wait for two full multisampled frames instead of one.
    m_inResize = true;
    QOpenGLWidget::resizeEvent(event);
    m_inResize = false;
}

bool TViewport3D::dispatchPress(const QMouseEvent& event, QPointF widgetPos) {
    const auto button = toButton(event.button());
    if (!button)
        return false;
    const auto hit = PickAt(widgetPos);
    if (!hit)
        return false;
    // A copy, so that a handler may replace or clear its own OnMouseDown while it runs.
    const TMouseEvent3D handler = hit->Object->OnMouseDown;
    if (handler) {
        const TRay ray = PickRay(widgetPos);
        handler(hit->Object, *button, toShift(event), static_cast<float>(widgetPos.x()),
                static_cast<float>(widgetPos.y()), ray.Origin, ray.Direction);
    }
    return true;
}

void TViewport3D::mousePressEvent(QMouseEvent* event) {
    if (dispatchPress(*event, event->position())) {
        event->accept();
        return;
    }
    QOpenGLWidget::mousePressEvent(event);
}

bool TViewport3D::event(QEvent* event) {
    // QOpenGLWidget moves the sample count out of its format when it first makes its context, so a
    // context made again after a move to another window would have no multisampling. Between the
    // old context's end and the next show the format can be set again.
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::Show) && !context())
        setFormat(RequiredFormat());
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        watchWidgets(static_cast<QChildEvent*>(event)->child());
    else if (event->type() == QEvent::ChildRemoved)
        unwatchWidgets(static_cast<QChildEvent*>(event)->child());
    return QOpenGLWidget::event(event);
}

void TViewport3D::watchWidgets(QObject* object) {
    // Qt delivers a press to the widget under the pointer first, so each descendant widget is
    // filtered, and so are the widgets later added below it.
    if (!object || !object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject* child : object->children())
        watchWidgets(child);
}

void TViewport3D::unwatchWidgets(QObject* object) {
    if (!object || !object->isWidgetType())
        return;
    object->removeEventFilter(this);
    for (QObject* child : object->children())
        unwatchWidgets(child);
}

bool TViewport3D::eventFilter(QObject* watched, QEvent* event) {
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
