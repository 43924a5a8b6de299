#include "renderer.h"

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLVertexArrayObject>

#include <cstddef>

#include "camera.h"
#include "meshes.h"
#include "light.h"

// Q_INIT_RESOURCE must be used outside any namespace; the shaders live in a static library, whose
// resource initialiser the linker would otherwise drop.
static void initShaderResources() { Q_INIT_RESOURCE(shaders); }

namespace {

const QString kVertexShader = QStringLiteral(":/zarvel/shaders/lit.vert");
const QString kFragmentShader = QStringLiteral(":/zarvel/shaders/lit.frag");

// Attribute slots, as the vertex shader declares them.
constexpr int kPositionAttribute = 0;
constexpr int kNormalAttribute = 1;
constexpr int kVec3 = 3;

static_assert(sizeof(TMeshVertex) == 2 * kVec3 * sizeof(float),
              "the vertex buffer layout assumes two packed vec3 per vertex");

// A mesh without a material (or whose material was deleted) draws with the material's defaults.
const TLightMaterialSource& defaultMaterial() {
    static const TLightMaterialSource material;
    return material;
}

QVector3D rgb(const QColor& c) {
    return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
            static_cast<float>(c.blueF())};
}

QVector4D rgba(const QColor& c) {
    return {rgb(c), static_cast<float>(c.alphaF())};
}

} // namespace

struct TRenderer::TGpuMesh {
    // Holds the data alive so that its address, the key of the upload cache, is never reused.
    std::shared_ptr<const TMeshData> Data;
    QOpenGLVertexArrayObject Vao;
    QOpenGLBuffer Vertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer Indices{QOpenGLBuffer::IndexBuffer};
    int IndexCount = 0;
};

TRenderer::TRenderer() = default;

TRenderer::~TRenderer() {
    Q_ASSERT_X(!m_program && m_meshes.empty(), "TRenderer",
               "destroyed holding GL objects: Release() was not called with its context current");
}

bool TRenderer::Initialize(QOpenGLContext* context, QString* whyNot) {
    Release();
    const auto fail = [whyNot](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    const QSurfaceFormat format = context->format();
    if (format.version() < qMakePair(3, 3) || format.profile() != QSurfaceFormat::CoreProfile) {
        return fail(QStringLiteral("the context is OpenGL %1.%2 %3, not 3.3 core")
                        .arg(format.majorVersion())
                        .arg(format.minorVersion())
                        .arg(format.profile() == QSurfaceFormat::CoreProfile
                                 ? QStringLiteral("core")
                                 : QStringLiteral("compatibility")));
    }
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
    if (!gl || !gl->initializeOpenGLFunctions())
        return fail(QStringLiteral("the OpenGL 3.3 core functions could not be resolved"));

    initShaderResources();
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceFile(QOpenGLShader::Vertex, kVertexShader) ||
        !program->addShaderFromSourceFile(QOpenGLShader::Fragment, kFragmentShader) ||
        !program->link()) {
        return fail(QStringLiteral("the shaders do not build: ") + program->log());
    }
    const auto at = [&program](const char* name) { return program->uniformLocation(name); };
    m_uniforms.Model = at("uModel");
    m_uniforms.NormalMatrix = at("uNormalMatrix");
    m_uniforms.ViewProjection = at("uViewProjection");
    m_uniforms.EyePosition = at("uEyePosition");
    m_uniforms.AmbientLight = at("uAmbientLight");
    m_uniforms.LightEnabled = at("uLightEnabled");
    m_uniforms.LightDirection = at("uLightDirection");
    m_uniforms.LightColor = at("uLightColor");
    m_uniforms.Diffuse = at("uDiffuse");
    m_uniforms.Ambient = at("uAmbient");
    m_uniforms.Specular = at("uSpecular");
    m_uniforms.Emissive = at("uEmissive");
    m_uniforms.Shininess = at("uShininess");

    m_gl = gl;
    m_program = std::move(program);
    return true;
}

void TRenderer::Release() {
    // Destroying the Qt wrappers deletes their GL objects in the current context.
    m_meshes.clear();
    m_program.reset();
    m_gl = nullptr;
}

void TRenderer::Render(TObject3D* root, const TCamera& camera, const QColor& background,
                       QSize viewSize) {
    if (!Ready() || viewSize.isEmpty())
        return;
    m_gl->glClearColor(
        static_cast<float>(background.redF()), static_cast<float>(background.greenF()),
        static_cast<float>(background.blueF()), static_cast<float>(background.alphaF()));
    m_gl->glClearDepth(1.0);
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!root)
        return;

    m_gl->glEnable(GL_DEPTH_TEST);
    m_gl->glDepthFunc(GL_LESS);
    // Meshes are closed and wound counter-clockwise seen from outside; the camera's turn into
    // GL's eye frame keeps that winding on screen.
    m_gl->glEnable(GL_CULL_FACE);
    m_gl->glCullFace(GL_BACK);

    const float aspect =
        static_cast<float>(viewSize.width()) / static_cast<float>(viewSize.height());
    m_program->bind();
    m_program->setUniformValue(m_uniforms.ViewProjection,
                               camera.ProjectionMatrix(aspect) * camera.ViewMatrix());
    m_program->setUniformValue(m_uniforms.EyePosition, camera.EyePosition());
    m_program->setUniformValue(m_uniforms.AmbientLight, kAmbientLight);
    const TLight* light = FindFirstLight(root);
    m_program->setUniformValue(m_uniforms.LightEnabled, light != nullptr);
    if (light) {
        m_program->setUniformValue(m_uniforms.LightDirection, light->WorldDirection());
        m_program->setUniformValue(m_uniforms.LightColor, rgb(light->Color()));
    }
    drawTree(root);
    m_program->release();
    m_gl->glFrontFace(GL_CCW);
}

void TRenderer::drawTree(TObject3D* node) {
    if (const TCustomMesh* mesh = node->AsMesh())
        drawMesh(*mesh);
    for (TObject3D* child : node->Children3D())
        drawTree(child);
}

void TRenderer::drawMesh(const TCustomMesh& mesh) {
    TGpuMesh& gpu = gpuMesh(mesh);
    const QMatrix4x4 model = mesh.MeshMatrix();
    const TLightMaterialSource* own = mesh.Material();
    const TLightMaterialSource& material = own ? *own : defaultMaterial();
    m_program->setUniformValue(m_uniforms.Model, model);
    m_program->setUniformValue(m_uniforms.NormalMatrix, model.normalMatrix());
    m_program->setUniformValue(m_uniforms.Diffuse, rgb(material.Diffuse));
    m_program->setUniformValue(m_uniforms.Ambient, rgb(material.Ambient));
    m_program->setUniformValue(m_uniforms.Specular, rgb(material.Specular));
    m_program->setUniformValue(m_uniforms.Emissive, rgba(material.Emissive));
    m_program->setUniformValue(m_uniforms.Shininess, material.Shininess);
    // A mirroring placement turns the outward winding inside out.
    m_gl->glFrontFace(model.determinant() < 0 ? GL_CW : GL_CCW);
    gpu.Vao.bind();
    m_gl->glDrawElements(GL_TRIANGLES, gpu.IndexCount, GL_UNSIGNED_INT, nullptr);
    gpu.Vao.release();
}

TRenderer::TGpuMesh& TRenderer::gpuMesh(const TCustomMesh& mesh) {
    const std::shared_ptr<const TMeshData>& data = mesh.Data();
    auto& slot = m_meshes[data.get()];
    if (slot)
        return *slot;
    slot = std::make_unique<TGpuMesh>();
    TGpuMesh& gpu = *slot;
    gpu.Data = data;
    gpu.IndexCount = static_cast<int>(data->Indices.size());
    gpu.Vao.create();
    gpu.Vao.bind();
    gpu.Vertices.create();
    gpu.Vertices.bind();
    gpu.Vertices.allocate(data->Vertices.data(),
                          static_cast<int>(data->Vertices.size() * sizeof(TMeshVertex)));
    // The element buffer bound while the vertex array is bound becomes part of its state.
    gpu.Indices.create();
    gpu.Indices.bind();
    gpu.Indices.allocate(data->Indices.data(),
                         static_cast<int>(data->Indices.size() * sizeof(uint32_t)));
    m_gl->glEnableVertexAttribArray(kPositionAttribute);
    m_gl->glVertexAttribPointer(kPositionAttribute, kVec3, GL_FLOAT, GL_FALSE, sizeof(TMeshVertex),
                                reinterpret_cast<const void*>(offsetof(TMeshVertex, Position)));
    m_gl->glEnableVertexAttribArray(kNormalAttribute);
    m_gl->glVertexAttribPointer(kNormalAttribute, kVec3, GL_FLOAT, GL_FALSE, sizeof(TMeshVertex),
                                reinterpret_cast<const void*>(offsetof(TMeshVertex, Normal)));
    gpu.Vao.release();
    gpu.Vertices.release();
    return gpu;
}

int TRenderer::BoundFramebufferSamples() {
    if (!m_gl)
        return 0;
    GLint samples = 0;
    m_gl->glGetIntegerv(GL_SAMPLES, &samples);
    return samples;
}
