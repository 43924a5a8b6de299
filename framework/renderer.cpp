/*
 * Draws a tree of nodes with one shader program, uploading each distinct mesh the first time it is
 * drawn. initialize() checks the context, builds the program and looks up its uniforms; render()
 * sets the state shared by the frame and walks the tree; release() drops the uploads, the program
 * and the function table. The function table and the program are stored together as the last step
 * of initialize(), so a failed attempt leaves neither. All three need the context current.
 */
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
#include "meshocclusion.h"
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

// With 4-byte floats a vertex takes 24 bytes, which is the stride given to both attribute pointers
// in gpuMesh().
static_assert(sizeof(MeshVertex) == 2 * kVec3 * sizeof(float),
              "the vertex buffer layout assumes two packed vec3 per vertex");

// A mesh without a material (or whose material was deleted) draws with the material's defaults.
const Material& defaultMaterial() {
    // Made on first use and shared by every mesh that has no material of its own.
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
    // Counts indices, not triangles: 12 triangles give 36.
    int indexCount = 0;
};

Renderer::Renderer() = default;

Renderer::~Renderer() {
    Q_ASSERT_X(!m_program && m_meshes.empty(), "Renderer",
               "destroyed holding GL objects: Release() was not called with its context current");
}

bool Renderer::initialize(QOpenGLContext* context, QString* whyNot) {
    // Dropping earlier objects first means that each failure below leaves the renderer unready
    // instead of holding an old program.
    release();
    const auto fail = [whyNot](const QString& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    const QSurfaceFormat format = context->format();
    // Pairs compare major version first, so 3.2 is refused and 4.0 passes; a 3.3 context without
    // the core profile is refused too.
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
    // Held locally until it has linked, so an early return destroys it while the context is still
    // current.
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceFile(QOpenGLShader::Vertex, kVertexShader) ||
        !program->addShaderFromSourceFile(QOpenGLShader::Fragment, kFragmentShader) ||
        !program->link()) {
        return fail(QStringLiteral("the shaders do not build: ") + program->log());
    }
    // Locations exist only after linking. A name that is not active in the program yields -1, and
    // setting a uniform at -1 has no effect.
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
    // Destroying the Qt wrappers deletes their GL objects in the current context.
    m_meshes.clear();
    m_program.reset();
    m_gl = nullptr;
}

void Renderer::render(Object3D* root, const Camera& camera, const QColor& background,
                       QSize viewSize) {
    // An empty size stops here, which also keeps a zero height out of the aspect division below.
    if (!ready() || viewSize.isEmpty())
        return;
    m_gl->glClearColor(
        static_cast<float>(background.redF()), static_cast<float>(background.greenF()),
        static_cast<float>(background.blueF()), static_cast<float>(background.alphaF()));
    m_gl->glClearDepth(1.0);
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Tested after the clear, so a null root still shows the background.
    if (!root)
        return;

    m_gl->glEnable(GL_DEPTH_TEST);
    m_gl->glDepthFunc(GL_LESS);
    // Meshes are closed and wound counter-clockwise seen from outside; the camera's turn into
    // GL's eye frame keeps that winding on screen.
    m_gl->glEnable(GL_CULL_FACE);
    m_gl->glCullFace(GL_BACK);

    // Converted before dividing: 800 x 600 gives 1.33, where integer division would give 1.
    const float aspect =
        static_cast<float>(viewSize.width()) / static_cast<float>(viewSize.height());
    m_program->bind();
    m_program->setUniformValue(m_uniforms.viewProjection,
                               camera.projectionMatrix(aspect) * camera.viewMatrix());
    m_program->setUniformValue(m_uniforms.eyePosition, camera.eyePosition());
    m_program->setUniformValue(m_uniforms.ambientLight, kAmbientLight);
    // With no enabled light, the direction and colour uniforms keep their earlier values and only
    // the flag changes.
    const Light* light = findFirstLight(root);
    m_program->setUniformValue(m_uniforms.lightEnabled, light != nullptr);
    if (light) {
        m_program->setUniformValue(m_uniforms.lightDirection, light->worldDirection());
        m_program->setUniformValue(m_uniforms.lightColor, rgb(light->color()));
    }
    // Set before the walk, because drawTree() tests hidden meshes against this eye position.
    m_eye = camera.eyePosition();
    m_meshesDrawn = 0;
    drawTree(root, nullptr);
    m_program->release();
    // Undoes the clockwise setting that a mirrored mesh drawn last would leave behind.
    m_gl->glFrontFace(GL_CCW);
}

// Walks depth first, passing down the nearest drawn ancestor that has flat faces. The pointer is
// this call's own copy, so replacing it affects the node's subtree and not its siblings. A hidden
// mesh is skipped, but its children are still visited and tested against the same occluder.
void Renderer::drawTree(Object3D* node, const MeshNode* occluder) {
    if (const MeshNode* mesh = node->asMesh()) {
        // The occluder is drawn before what it hides is tested, and only a drawn mesh hides.
        const bool hidden = m_skipsHidden && occluder &&
                            hiddenBehindFlatFace(*occluder->data(), occluder->meshMatrix(),
                                                 mesh->meshMatrix(), m_eye);
        if (!hidden) {
            drawMesh(*mesh);
            ++m_meshesDrawn;
            // A drawn mesh without flat faces leaves the ancestor's occluder in force for its
            // children.
            if (!mesh->data()->flatFaces.empty())
                occluder = mesh;
        }
    }
    for (Object3D* child : node->children3D())
        drawTree(child, occluder);
}

// Relies on render() having bound the program and set the camera and light uniforms.
void Renderer::drawMesh(const MeshNode& mesh) {
    GpuMesh& gpu = gpuMesh(mesh);
    const QMatrix4x4 model = mesh.meshMatrix();
    const Material* own = mesh.material();
    const Material& material = own ? *own : defaultMaterial();
    m_program->setUniformValue(m_uniforms.model, model);
    // The inverse transpose keeps normals perpendicular under uneven scaling: a scale of (2, 1, 1)
    // turns (1, 1, 0) into (0.5, 1, 0), before any renormalising.
    m_program->setUniformValue(m_uniforms.normalMatrix, model.normalMatrix());
    m_program->setUniformValue(m_uniforms.diffuse, rgb(material.diffuse()));
    m_program->setUniformValue(m_uniforms.ambient, rgb(material.ambient()));
    m_program->setUniformValue(m_uniforms.specular, rgb(material.specular()));
    // Emissive alone is passed with its alpha; the other three colours lose theirs.
    m_program->setUniformValue(m_uniforms.emissive, rgba(material.emissive()));
    m_program->setUniformValue(m_uniforms.shininess, material.shininess());
    // A mirroring placement turns the outward winding inside out.
    m_gl->glFrontFace(model.determinant() < 0 ? GL_CW : GL_CCW);
    gpu.vao.bind();
    // The null pointer means offset 0 in the index buffer recorded by the vertex array.
    m_gl->glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    gpu.vao.release();
}

Renderer::GpuMesh& Renderer::gpuMesh(const MeshNode& mesh) {
    const std::shared_ptr<const MeshData>& data = mesh.data();
    // Looking up a new key inserts an empty slot, which is filled below. Nodes sharing one mesh
    // data object share one upload.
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
    // Each attribute pointer records the vertex buffer bound at the time of the call, so that
    // buffer must stay bound until both are set.
    m_gl->glVertexAttribPointer(kPositionAttribute, kVec3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    m_gl->glEnableVertexAttribArray(kNormalAttribute);
    m_gl->glVertexAttribPointer(kNormalAttribute, kVec3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    // The vertex array is unbound first and the index buffer is left alone, since unbinding the
    // index buffer earlier would remove it from the array's state.
    gpu.vao.release();
    gpu.vertices.release();
    return gpu;
}

int Renderer::boundFramebufferSamples() {
    if (!m_gl)
        return 0;
    // Starts at 0 so that a query that writes nothing still returns a defined value.
    GLint samples = 0;
    m_gl->glGetIntegerv(GL_SAMPLES, &samples);
    return samples;
}
