#include "scene3d/viewwindow.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QThread>

#include <future>

#include "scene3d/camera.h"
#include "scene3d/light.h"
#include "scene3d/logging.h"
#include "scene3d/renderer.h"

ViewWindow::ViewWindow(QWindow* parent)
    : QWindow(parent), m_renderer(std::make_unique<Renderer>()) {
    setSurfaceType(QWindow::OpenGLSurface);
    setFormat(Renderer::requiredFormat());
    setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
}

ViewWindow::~ViewWindow() { releaseGL(); }

void ViewWindow::setScene(Object3D* root, const Camera* camera) {
    m_root = root;
    m_camera = camera;
    renderLater();
}

Light* ViewWindow::light() const { return m_light; }

void ViewWindow::setLight(Light* light) {
    if (light == m_light)
        return;
    m_light = light;
    renderLater();
}

void ViewWindow::setBackgroundColor(const QColor& color) {
    if (color == m_background)
        return;
    m_background = color;
    renderLater();
}

void ViewWindow::setSampleCount(int samples) {
    m_renderer->setSampleCount(samples);
    renderLater();
}

void ViewWindow::setPictureSize(QSize size) {
    if (size == m_pictureSize)
        return;
    m_pictureSize = size;
    renderLater();
}

namespace {

// The probe's context, until the first window of its format on its thread takes it, so that a
// start makes one context, not two. The application deletes it if none does.
QPointer<QOpenGLContext> g_probedContext;

std::unique_ptr<QOpenGLContext> takeProbedContext(const QSurfaceFormat& format) {
    std::unique_ptr<QOpenGLContext> context;
    if (g_probedContext && format == Renderer::requiredFormat() &&
        g_probedContext->thread() == QThread::currentThread()) {
        context.reset(g_probedContext.data());
        context->setParent(nullptr);
        g_probedContext.clear();
    }
    return context;
}

// The verdict and, when the driver meets the format, its context, made on the thread that
// probes and moved to the application's.
struct ProbeResult {
    QString whyNot;
    std::unique_ptr<QOpenGLContext> context;
};

ProbeResult probe() {
    ProbeResult result;
    const auto fail = [&result](const QString& why) {
        result.whyNot = why;
        return std::move(result);
    };
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(Renderer::requiredFormat());
    if (!context->create())
        return fail(QStringLiteral("no OpenGL context could be created"));
    // The samples belong to the renderer's framebuffer object, not to any context or surface: a
    // multisampled offscreen surface would make llvmpipe set up a pbuffer nobody draws into.
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return fail(QStringLiteral("an OpenGL context could not be made current"));
    const QSurfaceFormat got = context->format();
    const auto* renderer =
        reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    context->doneCurrent();
    if (const QString unmet = Renderer::unmetRequirement(got); !unmet.isEmpty()) {
        return fail(QStringLiteral("%1 (driver: %2)")
                        .arg(unmet, QString::fromLatin1(renderer ? renderer : "unknown")));
    }
    QThread* application = QCoreApplication::instance()->thread();
    if (context->thread() != application) {
        context->shareGroup()->moveToThread(application);
        context->moveToThread(application);
    }
    result.context = std::move(context);
    return result;
}

std::future<ProbeResult> g_startedProbe;

} // namespace

void ViewWindow::startProbingOpenGL() {
    if (!g_startedProbe.valid())
        g_startedProbe = std::async(std::launch::async, probe);
}

bool ViewWindow::probeOpenGL(QString* whyNot) {
    ProbeResult result = g_startedProbe.valid() ? g_startedProbe.get() : probe();
    if (!result.context) {
        if (whyNot)
            *whyNot = result.whyNot;
        return false;
    }
    delete g_probedContext.data();
    result.context->setParent(QCoreApplication::instance());
    g_probedContext = result.context.release();
    return true;
}

void ViewWindow::renderLater() {
    m_frameWanted = true;
    requestUpdate();
}

bool ViewWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::UpdateRequest:
        // Not when an expose has drawn the frame since it was asked for.
        if (m_frameWanted)
            renderNow();
        return true;
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            releaseGL();
        break;
    default:
        break;
    }
    return QWindow::event(event);
}

void ViewWindow::exposeEvent(QExposeEvent*) {
    if (isShown())
        renderNow();
}

bool ViewWindow::isShown() const {
    // Qt 6.4's Wayland plugin sends a subsurface its expose event only as the subsurface is shown,
    // before the compositor has configured the window around it, and never again; later Qt passes
    // a window's exposure on to its subsurfaces (QWaylandWindow::updateExposure). So a shown
    // window in an exposed parent counts as exposed, and the view asks for a frame when its
    // window is exposed. Can go with Qt 6.4.
    const QWindow* top = parent();
    return isExposed() || (isVisible() && handle() && top && top->isExposed());
}

bool ViewWindow::makeCurrent() {
    if (!handle())
        return false;
    if (!m_context) {
        auto context = takeProbedContext(requestedFormat());
        if (!context) {
            context = std::make_unique<QOpenGLContext>();
            context->setFormat(requestedFormat());
        }
        if (!context->isValid() && !context->create()) {
            fail(QStringLiteral("no OpenGL context could be created"));
            return false;
        }
        m_context = std::move(context);
        m_glError.clear();
    }
    if (!m_context->makeCurrent(this))
        return false;
    if (!m_renderer->ready() && m_glError.isEmpty()) {
        QString why;
        if (!m_renderer->initialize(m_context.get(), &why))
            fail(why);
    }
    return true;
}

void ViewWindow::releaseGL() {
    if (!m_renderer->ready() || !makeCurrent())
        return;
    m_renderer->release();
    m_context->doneCurrent();
}

void ViewWindow::fail(const QString& why) {
    if (why != m_glError)
        qCWarning(lcScene3d, "drawing nothing: %s", qUtf8Printable(why));
    m_glError = why;
}

void ViewWindow::renderNow() {
    m_frameWanted = false;
    if (!m_root || !m_camera || !isShown() || !makeCurrent())
        return;
    ++m_framesDrawn;
    // The whole picture's viewport, its top rows past the window's top edge.
    const QSize pixels = pictureSize() * devicePixelRatio();
    QOpenGLFunctions* gl = m_context->functions();
    gl->glViewport(0, 0, pixels.width(), pixels.height());
    if (m_renderer->ready()) {
        m_renderer->render(m_root, m_light, *m_camera, m_background, pictureSize());
    } else {
        gl->glClearColor(float(m_background.redF()), float(m_background.greenF()),
                         float(m_background.blueF()), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    m_context->swapBuffers(this);
}
