#include "scene3d/renderer.h"

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLVertexArrayObject>
#include <QVector4D>

#include <cstddef>

#include "scene3d/camera.h"
#include "scene3d/light.h"
#include "scene3d/logging.h"
#include "scene3d/meshes.h"
#include "scene3d/meshocclusion.h"

namespace {

constexpr int kRequiredMajor = 3, kRequiredMinor = 3;
constexpr int kDepthBits = 24;

const QString kVertexShader = QStringLiteral(":/zarvel/shaders/lit.vert");
const QString kFragmentShader = QStringLiteral(":/zarvel/shaders/lit.frag");

// Attribute slots, as the vertex shader declares them.
constexpr int kPositionAttribute = 0;
constexpr int kNormalAttribute = 1;
constexpr int kVec3 = 3;

static_assert(sizeof(MeshVertex) == 2 * kVec3 * sizeof(float),
              "the vertex buffer layout assumes two packed vec3 per vertex");

// A mesh without a material (or whose material was deleted) draws with the material's defaults.
const Material& defaultMaterial() {
    static const Material material;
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

struct Renderer::GpuMesh {
    // Holds the data alive so that its address, the key of the upload cache, is never reused.
    std::shared_ptr<const MeshData> data;
    QOpenGLVertexArrayObject vao;
    QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indices{QOpenGLBuffer::IndexBuffer};
    int indexCount = 0;
};

Renderer::Renderer() = default;

Renderer::~Renderer() {
    Q_ASSERT_X(!m_program && m_meshes.empty() && !m_multisampled, "Renderer",
               "destroyed holding GL objects: release() was not called with its context current");
}

QSurfaceFormat Renderer::requiredFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(kRequiredMajor, kRequiredMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(kDepthBits);
    return format;
}

QString Renderer::unmetRequirement(const QSurfaceFormat& format) {
    const bool core = format.profile() == QSurfaceFormat::CoreProfile;
    if (core && format.version() >= qMakePair(kRequiredMajor, kRequiredMinor))
        return {};
    return QStringLiteral("OpenGL %1.%2 core profile is required, the context is OpenGL %3.%4 %5")
        .arg(kRequiredMajor)
        .arg(kRequiredMinor)
        .arg(format.majorVersion())
        .arg(format.minorVersion())
        .arg(core ? QStringLiteral("core profile") : QStringLiteral("without the core profile"));
}

bool Renderer::initialize(QOpenGLContext* context, QString* whyNot) {
    release();
    const auto fail = [whyNot](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    if (const QString unmet = unmetRequirement(context->format()); !unmet.isEmpty())
        return fail(unmet);
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
    if (!gl || !gl->initializeOpenGLFunctions())
        return fail(QStringLiteral("the OpenGL core functions could not be resolved"));

    auto program = std::make_unique<QOpenGLShaderProgram>();
    // From Qt's program binary cache when a start before has linked the same sources with the
    // same driver: Mesa's own shader cache does not spare the compile and link on the first
    // frame's path. A binary the driver refuses is compiled from the sources again.
    if (!program->addCacheableShaderFromSourceFile(QOpenGLShader::Vertex, kVertexShader) ||
        !program->addCacheableShaderFromSourceFile(QOpenGLShader::Fragment, kFragmentShader) ||
        !program->link()) {
        return fail(QStringLiteral("the shaders do not build: ") + program->log());
    }
    const auto at = [&program](const char* name) { return program->uniformLocation(name); };
    m_uniforms.model = at("uModel");
    m_uniforms.normalMatrix = at("uNormalMatrix");
    m_uniforms.viewProjection = at("uViewProjection");
    m_uniforms.eyePosition = at("uEyePosition");
    m_uniforms.ambientLight = at("uAmbientLight");
    m_uniforms.lightEnabled = at("uLightEnabled");
    m_uniforms.lightDirection = at("uLightDirection");
    m_uniforms.lightColor = at("uLightColor");
    m_uniforms.diffuse = at("uDiffuse");
    m_uniforms.ambient = at("uAmbient");
    m_uniforms.specular = at("uSpecular");
    m_uniforms.emissive = at("uEmissive");
    m_uniforms.shininess = at("uShininess");

    m_gl = gl;
    m_program = std::move(program);
    return true;
}

void Renderer::release() {
    releaseMultisampled();
    // Destroying the Qt wrappers deletes their GL objects in the current context.
    m_meshes.clear();
    m_program.reset();
    m_gl = nullptr;
}

void Renderer::render(Object3D* root, const Light* light, const Camera& camera,
                      const QColor& background, QSize viewSize,
                      QOpenGLFramebufferObject* targetObject) {
    if (!ready() || viewSize.isEmpty())
        return;
    const GLuint target = targetObject
                              ? targetObject->handle()
                              : QOpenGLContext::currentContext()->defaultFramebufferObject();
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
    GLint viewport[4] = {};
    m_gl->glGetIntegerv(GL_VIEWPORT, viewport);
    const QRect pixels(viewport[0], viewport[1], viewport[2], viewport[3]);
    m_gl->glClearColor(
        static_cast<float>(background.redF()), static_cast<float>(background.greenF()),
        static_cast<float>(background.blueF()), static_cast<float>(background.alphaF()));
    m_gl->glClearDepth(1.0);

    QOpenGLFramebufferObject* samples =
        root && m_samples > 0 ? multisampled(QSize(pixels.right() + 1, pixels.bottom() + 1))
                              : nullptr;
    if (samples)
        samples->bind();
    else // also when the multisampled framebuffer could not be made: it unbound the target
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, target);
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (root)
        drawScene(root, light, camera, viewSize);
    if (!samples)
        return;
    // Qt names the surface's own framebuffer by a null object. The rectangle is in GL's window
    // coordinates; the blit leaves out what lies past the target.
    QOpenGLFramebufferObject::blitFramebuffer(targetObject, pixels, samples, pixels,
                                              GL_COLOR_BUFFER_BIT, GL_NEAREST, 0, 0,
                                              QOpenGLFramebufferObject::RestoreFrameBufferBinding);
}

void Renderer::drawScene(Object3D* root, const Light* light, const Camera& camera, QSize viewSize) {
    const float aspect =
        static_cast<float>(viewSize.width()) / static_cast<float>(viewSize.height());
    m_gl->glEnable(GL_DEPTH_TEST);
    m_gl->glDepthFunc(GL_LESS);
    // Meshes are closed and wound counter-clockwise seen from outside; the camera's turn into
    // GL's eye frame keeps that winding on screen.
    m_gl->glEnable(GL_CULL_FACE);
    m_gl->glCullFace(GL_BACK);

    m_program->bind();
    m_program->setUniformValue(m_uniforms.viewProjection,
                               camera.projectionMatrix(aspect) * camera.viewMatrix());
    m_program->setUniformValue(m_uniforms.eyePosition, camera.eyePosition());
    m_program->setUniformValue(m_uniforms.ambientLight, kAmbientLight);
    const bool lit = light && light->enabled();
    m_program->setUniformValue(m_uniforms.lightEnabled, lit);
    if (lit) {
        m_program->setUniformValue(m_uniforms.lightDirection, light->worldDirection());
        m_program->setUniformValue(m_uniforms.lightColor, rgb(light->color()));
    }
    m_eye = camera.eyePosition();
    m_meshesDrawn = 0;
    drawTree(root, nullptr);
    m_program->release();
    m_gl->glFrontFace(GL_CCW);
}

void Renderer::drawTree(Object3D* node, const MeshNode* occluder) {
    if (const MeshNode* mesh = node->asMesh()) {
        // The occluder is drawn before what it hides is tested, and only a drawn mesh hides.
        const bool hidden = m_skipsHidden && occluder &&
                            hiddenBehindFlatFace(*occluder->data(), occluder->meshMatrix(),
                                                 mesh->meshMatrix(), m_eye);
        if (!hidden) {
            drawMesh(*mesh);
            ++m_meshesDrawn;
            if (!mesh->data()->flatFaces.empty())
                occluder = mesh;
        }
    }
    for (Object3D* child : node->children3D())
        drawTree(child, occluder);
}

void Renderer::drawMesh(const MeshNode& mesh) {
    GpuMesh& gpu = gpuMesh(mesh);
    const QMatrix4x4 model = mesh.meshMatrix();
    const Material* own = mesh.material();
    const Material& material = own ? *own : defaultMaterial();
    m_program->setUniformValue(m_uniforms.model, model);
    m_program->setUniformValue(m_uniforms.normalMatrix, model.normalMatrix());
    m_program->setUniformValue(m_uniforms.diffuse, rgb(material.diffuse()));
    m_program->setUniformValue(m_uniforms.ambient, rgb(material.ambient()));
    m_program->setUniformValue(m_uniforms.specular, rgb(material.specular()));
    m_program->setUniformValue(m_uniforms.emissive, rgba(material.emissive()));
    m_program->setUniformValue(m_uniforms.shininess, material.shininess());
    // A mirroring placement turns the outward winding inside out.
    m_gl->glFrontFace(model.determinant() < 0 ? GL_CW : GL_CCW);
    gpu.vao.bind();
    m_gl->glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    gpu.vao.release();
}

Renderer::GpuMesh& Renderer::gpuMesh(const MeshNode& mesh) {
    const std::shared_ptr<const MeshData>& data = mesh.data();
    auto& slot = m_meshes[data.get()];
    if (slot)
        return *slot;
    slot = std::make_unique<GpuMesh>();
    GpuMesh& gpu = *slot;
    gpu.data = data;
    gpu.indexCount = static_cast<int>(data->indices.size());
    gpu.vao.create();
    gpu.vao.bind();
    gpu.vertices.create();
    gpu.vertices.bind();
    gpu.vertices.allocate(data->vertices.data(),
                          static_cast<int>(data->vertices.size() * sizeof(MeshVertex)));
    // The element buffer bound while the vertex array is bound becomes part of its state.
    gpu.indices.create();
    gpu.indices.bind();
    gpu.indices.allocate(data->indices.data(),
                         static_cast<int>(data->indices.size() * sizeof(uint32_t)));
    m_gl->glEnableVertexAttribArray(kPositionAttribute);
    m_gl->glVertexAttribPointer(kPositionAttribute, kVec3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    m_gl->glEnableVertexAttribArray(kNormalAttribute);
    m_gl->glVertexAttribPointer(kNormalAttribute, kVec3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    gpu.vao.release();
    gpu.vertices.release();
    return gpu;
}

QOpenGLFramebufferObject* Renderer::multisampled(QSize pixels) {
    if (m_multisampled && m_multisampled->size() == pixels && m_multisampledSamples == m_samples)
        return m_multisampled.get();
    releaseMultisampled();
    // 8-bit RGBA, so that the picture is the same to the bit as in every earlier build.
    QOpenGLFramebufferObjectFormat format;
    format.setSamples(m_samples);
    format.setInternalTextureFormat(GL_RGBA8);
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    auto made = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
    if (!made->isValid()) {
        if (!m_multisampleWarned)
            qCWarning(lcScene3d,
                      "drawing without multisampling: no complete framebuffer of %d samples",
                      m_samples);
        m_multisampleWarned = true;
        return nullptr;
    }
    m_multisampled = std::move(made);
    m_multisampledSamples = m_samples;
    return m_multisampled.get();
}

void Renderer::releaseMultisampled() { m_multisampled.reset(); }

int Renderer::drawingSamples() {
    if (!m_gl)
        return 0;
    GLint samples = 0;
    if (!m_multisampled) {
        m_gl->glGetIntegerv(GL_SAMPLES, &samples);
        return samples;
    }
    GLint bound = 0;
    m_gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    m_multisampled->bind();
    m_gl->glGetIntegerv(GL_SAMPLES, &samples);
    m_gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(bound));
    return samples;
}
