#pragma once
// Draws a scene tree through a camera into the framebuffer that is current. With the view's GL
// window (viewwindow.h) it is the only code that touches GL.
//
// Every GL object it makes belongs to the one context it was initialised in. All of them are freed
// by release(), which runs with that context current, is safe to call at any time and any number
// of times, and leaves the renderer ready for initialize() in a new context.

#include <QColor>
#include <QMatrix4x4>
#include <QSize>
#include <QString>
#include <QSurfaceFormat>
#include <QVector3D>

#include <memory>
#include <unordered_map>

class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;
class Camera;
class Light;
class MeshNode;
class Object3D;
struct MeshData;

class Renderer {
public:
    // The light that reaches every surface whatever it faces; see assets/shaders/lit.frag.
    static constexpr QVector3D kAmbientLight{1, 1, 1};

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // What the renderer needs of OpenGL: the 3.3 core profile and a depth buffer. The samples
    // are its own framebuffer's, not the context's.
    static QSurfaceFormat requiredFormat();
    // Empty when a context of `format` meets requiredFormat(); otherwise what falls short.
    static QString unmetRequirement(const QSurfaceFormat& format);

    // Needs `context` current. False, with the reason, when it cannot run the shaders (the
    // context falls short of requiredFormat(), or they do not build); the renderer then stays
    // unready.
    bool initialize(QOpenGLContext* context, QString* whyNot);
    bool ready() const { return m_program != nullptr; }
    void release();

    // Clears colour to `background` and depth to the far plane, then draws every mesh below
    // `root` under `light` (unlit when it is null or disabled), into `target` (null: the
    // surface's own framebuffer) and the GL viewport set now. viewSize gives the aspect ratio.
    // The viewport may reach past the target's edges: what falls outside is left out. With
    // samples, the scene is drawn into a multisampled framebuffer of the renderer's own and
    // resolved into the target.
    void render(Object3D* root, const Light* light, const Camera& camera, const QColor& background,
                QSize viewSize, QOpenGLFramebufferObject* target = nullptr);

    // Samples per pixel the scene is drawn with; 0 draws straight into the bound framebuffer.
    void setSampleCount(int samples) { m_samples = samples; }
    // GL_SAMPLES of the framebuffer the latest frame was drawn into: the multisampled one when
    // there is one, else the one bound now.
    int drawingSamples();

    // Distinct mesh data uploaded so far.
    std::size_t uploadedMeshCount() const { return m_meshes.size(); }

    // A mesh behind a flat face of a convex mesh above it in the tree is left out of the frame
    // (see meshocclusion.h): drawn, none of its samples would pass the depth test, yet llvmpipe
    // would transform and bin its triangles, a sixth to a third of a roll's CPU. On by default;
    // off draws every mesh, to compare the pictures.
    void setSkipsHiddenMeshes(bool skips) { m_skipsHidden = skips; }
    // Meshes drawn in the latest frame.
    int meshesDrawn() const { return m_meshesDrawn; }

private:
    struct GpuMesh;

    GpuMesh& gpuMesh(const MeshNode& mesh);
    // The multisampled framebuffer at this size and m_samples, made or remade as needed; null if
    // the driver cannot make it complete.
    QOpenGLFramebufferObject* multisampled(QSize pixels);
    void releaseMultisampled();
    // `occluder`: the nearest mesh above `node` that lists flat faces and was drawn, or null.
    void drawTree(Object3D* node, const MeshNode* occluder);
    void drawMesh(const MeshNode& mesh);
    // Draws every mesh below `root` into the bound framebuffer, cleared already.
    void drawScene(Object3D* root, const Light* light, const Camera& camera, QSize viewSize);

    QOpenGLFunctions_3_3_Core* m_gl = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unordered_map<const MeshData*, std::unique_ptr<GpuMesh>> m_meshes;
    std::unique_ptr<QOpenGLFramebufferObject> m_multisampled;
    int m_multisampledSamples = 0; // asked of it: Qt may give it more
    int m_samples = 0;
    bool m_multisampleWarned = false;
    QVector3D m_eye;
    bool m_skipsHidden = true;
    int m_meshesDrawn = 0;

    struct Uniforms {
        int model = -1, normalMatrix = -1, viewProjection = -1;
        int eyePosition = -1, ambientLight = -1;
        int lightEnabled = -1, lightDirection = -1, lightColor = -1;
        int diffuse = -1, ambient = -1, specular = -1, emissive = -1, shininess = -1;
    } m_uniforms;
};
