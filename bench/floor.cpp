// The floor: the least a program on Zarvel's stack can do, so that Zarvel's figures can be read as
// a ratio to what the stack itself costs. A Qt Widgets window of Zarvel's size holding one
// QOpenGLWidget with Zarvel's surface format (OpenGL 3.3 core, 24-bit depth, 4 samples).
//
//   zarvel_floor clear   clears to Zarvel's background once per expose and never draws again
//   zarvel_floor spin    redraws a lit sphere on a 10 ms timer, Zarvel's frame clock, for ever
//
// The shaders are inline on purpose: the floor carries no resource system, no files, nothing
// that the stack does not need.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>
#include <QVBoxLayout>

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

QSurfaceFormat zarvelFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSamples(4);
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

class FloorView : public QOpenGLWidget, protected QOpenGLFunctions_3_3_Core {
public:
    explicit FloorView(bool spin) : m_spin(spin) {
        setFormat(zarvelFormat());
        if (m_spin) {
            m_timer.setInterval(kFrameInterval);
            m_timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
                m_angle += kDegreesPerFrame;
                update();
            });
            m_timer.start();
        }
    }
    ~FloorView() override {
        makeCurrent();
        m_vao.destroy();
        m_vertices.destroy();
        m_program.reset();
        doneCurrent();
    }

protected:
    void initializeGL() override {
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

    void paintGL() override {
        glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!m_spin)
            return;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        QMatrix4x4 model;
        model.rotate(m_angle, 0.3f, 1, 0.2f);
        model.scale(1, 0.8f, 1); // not round, so that turning it changes the picture
        QMatrix4x4 projection;
        projection.perspective(45, float(width()) / float(height()), 1, 100);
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
    QTimer m_timer;
    float m_angle = 0;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    QOpenGLVertexArrayObject m_vao;
    QOpenGLBuffer m_vertices{QOpenGLBuffer::VertexBuffer};
    int m_count = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The smallest program on Zarvel's stack."));
    parser.addHelpOption();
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
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zarvel floor"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FloorView(spin));
    window.resize(kWindowSize);
    window.show();
    return app.exec();
}
