#pragma once
// The GL window a 3D view presents its pictures in: it owns its OpenGL context and the renderer,
// and draws the scene it is given when it is exposed and, at most once for any number of asks,
// at the update request that renderLater() schedules. The window system presents each frame as
// drawn; nothing composes it with the widgets' backing store.
//
// It takes no input and no focus: the window system gives presses and keys over it to the
// widgets' window beneath. The picture is the whole view's: the window may show only its lower
// part (setPictureSize), the projection still covering the rows above its top edge.
//
// Its GL objects are freed before its platform surface goes, and made again with the next one.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <memory>

class Camera;
class Light;
class Object3D;
class QOpenGLContext;
class Renderer;

class ViewWindow : public QWindow {
    Q_OBJECT
public:
    explicit ViewWindow(QWindow* parent = nullptr);
    ~ViewWindow() override;

    // Every mesh below `root`, seen through `camera`; both outlive the window.
    void setScene(Object3D* root, const Camera* camera);
    // The light the scene is drawn under; unlit while there is none.
    Light* light() const;
    void setLight(Light* light);
    // Every frame starts with the colour buffer cleared to it.
    void setBackgroundColor(const QColor& color);
    // Samples per pixel the scene is drawn with (see Renderer::render).
    void setSampleCount(int samples);
    // The whole picture's size in logical pixels, its bottom edge on the window's: the rows it
    // has more than the window lie above the window's top edge. The window's own size until set.
    void setPictureSize(QSize size);

    // Makes a context of Renderer::requiredFormat() and says whether it really meets it; when
    // not, *whyNot says what the driver gave instead. A context that meets it is kept for the
    // first window of that format to draw with. Needs a QGuiApplication.
    static bool probeOpenGL(QString* whyNot = nullptr);
    // Starts the probe on a thread of its own, so that the driver loads while the caller goes on;
    // probeOpenGL() then waits for it and answers.
    static void startProbingOpenGL();

public Q_SLOTS:
    void renderLater();

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    friend struct ViewSeam;
    bool isShown() const;
    void renderNow();
    // The context current on the window, made first when needed, and the renderer initialised in
    // it; false when there is nothing to draw with yet.
    bool makeCurrent();
    void releaseGL();
    // Says why the view draws nothing, once per cause.
    void fail(const QString& why);
    QSize pictureSize() const { return m_pictureSize.isValid() ? m_pictureSize : size(); }

    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<Renderer> m_renderer;
    Object3D* m_root = nullptr;
    const Camera* m_camera = nullptr;
    QPointer<Light> m_light;
    QColor m_background = Qt::black;
    QSize m_pictureSize;
    bool m_frameWanted = false;
    // Empty while GL works; otherwise why the window draws nothing but the background.
    QString m_glError;
    quint64 m_framesDrawn = 0;
};
