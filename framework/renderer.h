#pragma once
// Draws a scene tree through a camera into the framebuffer that is current. With the viewport it
// is the only code that touches GL.
//
// Every GL object it makes belongs to the one context it was initialised in. All of them are freed
// by Release(), which runs with that context current, is safe to call at any time and any number
// of times, and leaves the renderer ready for Initialize() in a new context.

#include <QColor>
#include <QSize>
#include <QString>
#include <QVector3D>

#include <memory>
#include <unordered_map>

class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;
class TCamera;
class TCustomMesh;
class TObject3D;
struct TMeshData;

class TRenderer {
public:
    // The light that reaches every surface whatever it faces; see assets/shaders/lit.frag.
    static constexpr QVector3D kAmbientLight{1, 1, 1};

    TRenderer();
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // Needs `context` current. False, with the reason, when it cannot run the shaders (no
    // OpenGL 3.3 core profile, or they do not build); the renderer then stays unready.
    bool Initialize(QOpenGLContext* context, QString* whyNot);
    bool Ready() const { return m_program != nullptr; }
    void Release();

    // Clears colour to `background` and depth to the far plane, then draws every mesh below
    // `root` lit by the first enabled light in it. viewSize gives the aspect ratio.
    void Render(TObject3D* root, const TCamera& camera, const QColor& background, QSize viewSize);

    // GL_SAMPLES of the framebuffer bound now; 0 for one without multisampling.
    int BoundFramebufferSamples();

    // Distinct mesh data uploaded so far.
    std::size_t UploadedMeshCount() const { return m_meshes.size(); }

private:
    struct TGpuMesh;

    TGpuMesh& gpuMesh(const TCustomMesh& mesh);
    void drawTree(TObject3D* node);
    void drawMesh(const TCustomMesh& mesh);

    QOpenGLFunctions_3_3_Core* m_gl = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    std::unordered_map<const TMeshData*, std::unique_ptr<TGpuMesh>> m_meshes;

    struct TUniforms {
        int Model = -1, NormalMatrix = -1, ViewProjection = -1;
        int EyePosition = -1, AmbientLight = -1;
        int LightEnabled = -1, LightDirection = -1, LightColor = -1;
        int Diffuse = -1, Ambient = -1, Specular = -1, Emissive = -1, Shininess = -1;
    } m_uniforms;
};
