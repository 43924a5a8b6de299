// The floors: the least a program on Zarvel's stack can do, so that Zarvel's figures can be read as
// a ratio to what the stack itself costs. A Qt Widgets window of Zarvel's size holding one GL view
// with Zarvel's surface format (OpenGL 3.3 core, 24-bit depth) and 4 samples:
//   - by default a QOpenGLWidget (its samples on Qt's framebuffer object), the anchor the figures
//     have always been taken against;
//   - with --window, a QWindow with its own context in QWidget::createWindowContainer, presented
//     as drawn, as Zarvel's view is; it draws into a 4-sample framebuffer object and resolves it
//     into the window's.
//
//   zarvel_floor [--window] clear   clears to Zarvel's background once per expose, never again
//   zarvel_floor [--window] spin    redraws a lit sphere on a 10 ms timer, Zarvel's frame clock
//
// The shaders are inline on purpose: the floor carries no resource system, no files, nothing
// that the stack does not need.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr QSize kWindowSize{400, 500};
constexpr float kBackground[] = {0xAF / 255.0f, 0xEE / 255.0f, 0xEE / 255.0f, 1}; // PaleTurquoise
constexpr std::chrono::milliseconds kFrameInterval{10};
constexpr int kSegments = 32, kRings = 24; // about the vertex count of Zarvel's die and pips
constexpr float kDegreesPerFrame = 2;
constexpr int kSamples = 4;

QSurfaceFormat zarvelFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    return format;
}

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
    vNormal = uNormalMatrix * aPosition;
    gl_Position = uMvp * vec4(aPosition, 1.0);
})";

const char* const kFragmentShader = R"(#version 330 core
in vec3 vNormal;
out vec4 fragColor;
void main() {
    float lambert = max(dot(normalize(vNormal), normalize(vec3(0.4, 0.5, 0.8))), 0.0);
    fragColor = vec4(vec3(0.15) + vec3(0.85) * lambert, 1.0);
})";

// A unit UV sphere; on a sphere the position is the normal.
std::vector<QVector3D> sphereTriangles() {
    std::vector<QVector3D> out;
    const auto at = [](int ring, int segment) {
        const float theta = std::numbers::pi_v<float> * float(ring) / kRings;
        const float phi = 2 * std::numbers::pi_v<float> * float(segment) / kSegments;
        return QVector3D(std::sin(theta) * std::cos(phi), std::cos(theta),
                         std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const QVector3D a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            out.insert(out.end(), {a, c, b, a, d, c});
        }
    }
    return out;
}

// What either view draws, into the framebuffer bound now.
class FloorScene : protected QOpenGLFunctions_3_3_Core {
public:
    explicit FloorScene(bool spin) : m_spin(spin) {}

    void initialize() {
        initializeOpenGLFunctions();
        if (!m_spin)
            return;
        m_program = std::make_unique<QOpenGLShaderProgram>();
        m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
        m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
        m_program->link();
        const std::vector<QVector3D> triangles = sphereTriangles();
        m_count = int(triangles.size());
        m_vao.create();
        m_vao.bind();
        m_vertices.create();
        m_vertices.bind();
        m_vertices.allocate(triangles.data(), int(triangles.size() * sizeof(QVector3D)));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QVector3D), nullptr);
        m_vao.release();
    }

    void release() {
        m_vao.destroy();
        m_vertices.destroy();
        m_program.reset();
    }

    void paint(QSize size, float angle) {
        glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!m_spin)
            return;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        QMatrix4x4 model;
        model.rotate(angle, 0.3f, 1, 0.2f);
        model.scale(1, 0.8f, 1); // not round, so that turning it changes the picture
        QMatrix4x4 projection;
        projection.perspective(45, float(size.width()) / float(size.height()), 1, 100);
        QMatrix4x4 view;
        view.translate(0, 0, -4);
        m_program->bind();
        m_program->setUniformValue("uMvp", projection * view * model);
        m_program->setUniformValue("uNormalMatrix", model.normalMatrix());
        m_vao.bind();
        glDrawArrays(GL_TRIANGLES, 0, m_count);
        m_vao.release();
        m_program->release();
    }

private:
    bool m_spin;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    QOpenGLVertexArrayObject m_vao;
    QOpenGLBuffer m_vertices{QOpenGLBuffer::VertexBuffer};
    int m_count = 0;
};

// Turns the angle on Zarvel's frame clock and asks for a frame each time.
template <typename Redraw> void startSpinning(QTimer& timer, float& angle, Redraw redraw) {
    timer.setInterval(kFrameInterval);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&angle, redraw] {
        angle += kDegreesPerFrame;
        redraw();
    });
    timer.start();
}

class FloorView : public QOpenGLWidget {
public:
    explicit FloorView(bool spin) : m_scene(spin) {
        QSurfaceFormat format = zarvelFormat();
        format.setSamples(kSamples);
        setFormat(format);
        if (spin)
            startSpinning(m_timer, m_angle, [this] { update(); });
    }
    ~FloorView() override {
        makeCurrent();
        m_scene.release();
        doneCurrent();
    }

protected:
    void initializeGL() override { m_scene.initialize(); }
    void paintGL() override { m_scene.paint(size(), m_angle); }

private:
    FloorScene m_scene;
    QTimer m_timer;
    float m_angle = 0;
};

// Frames are posted as widgets post their repaints, drawn into a multisampled framebuffer and
// resolved into the window's own.
class FloorSurface : public QWindow {
public:
    explicit FloorSurface(bool spin) : m_scene(spin) {
        setSurfaceType(QWindow::OpenGLSurface);
        setFormat(zarvelFormat());
        setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        m_context.setFormat(zarvelFormat());
        m_context.create();
        if (spin)
            startSpinning(m_timer, m_angle, [this] { requestFrame(); });
    }
    ~FloorSurface() override {
        if (m_multisampled && m_context.makeCurrent(this)) {
            m_multisampled.reset();
            m_scene.release();
            m_context.doneCurrent();
        }
    }

    // Qt 6.4's Wayland plugin never tells a subsurface that its window was exposed (see
    // Viewport3D): the window it lies in says so.
    void parentExposed() { requestFrame(); }

protected:
    void exposeEvent(QExposeEvent*) override { requestFrame(); }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest)
            return QWindow::event(event);
        m_pending = false;
        draw();
        return true;
    }

private:
    void requestFrame() {
        if (m_pending)
            return;
        m_pending = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

    void draw() {
        if (!isVisible() || !handle() || !m_context.makeCurrent(this))
            return;
        const QSize pixels = size() * devicePixelRatio();
        if (!m_multisampled || m_multisampled->size() != pixels) {
            if (!m_multisampled)
                m_scene.initialize();
            QOpenGLFramebufferObjectFormat format;
            format.setSamples(kSamples);
            format.setInternalTextureFormat(GL_RGBA8);
            format.setAttachment(QOpenGLFramebufferObject::Depth);
            m_multisampled = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
        }
        m_multisampled->bind();
        m_context.functions()->glViewport(0, 0, pixels.width(), pixels.height());
        m_scene.paint(size(), m_angle);
        QOpenGLFramebufferObject::blitFramebuffer(nullptr, m_multisampled.get());
        m_context.swapBuffers(this);
    }

    FloorScene m_scene;
    QOpenGLContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_multisampled;
    QTimer m_timer;
    float m_angle = 0;
    bool m_pending = false;
};

// Passes the window's expose on to the surface inside it.
class SurfaceHost : public QWidget {
public:
    explicit SurfaceHost(FloorSurface* surface) : m_surface(surface) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Show && windowHandle())
            windowHandle()->installEventFilter(this);
        return QWidget::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            m_surface->parentExposed();
        return QWidget::eventFilter(watched, event);
    }

private:
    FloorSurface* m_surface;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The smallest program on Zarvel's stack."));
    parser.addHelpOption();
    const QCommandLineOption windowOption(
        QStringLiteral("window"),
        QStringLiteral("A GL window in a window container instead of a QOpenGLWidget."));
    parser.addOption(windowOption);
    parser.addPositionalArgument(QStringLiteral("mode"),
                                 QStringLiteral("clear: clear once per expose; spin: redraw every 10 ms."),
                                 QStringLiteral("clear|spin"));
    parser.process(app);
    const QStringList modes = parser.positionalArguments();
    const QString mode = modes.size() == 1 ? modes.first() : QString();
    if (mode != QStringLiteral("clear") && mode != QStringLiteral("spin")) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    const bool spin = mode == QStringLiteral("spin");
    std::unique_ptr<QWidget> window;
    QWidget* view = nullptr;
    if (parser.isSet(windowOption)) {
        auto* surface = new FloorSurface(spin);
        window = std::make_unique<SurfaceHost>(surface);
        view = QWidget::createWindowContainer(surface);
    } else {
        window = std::make_unique<QWidget>();
        view = new FloorView(spin);
    }
    window->setWindowTitle(QStringLiteral("Zarvel floor"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->resize(kWindowSize);
    window->show();
    return app.exec();
}
