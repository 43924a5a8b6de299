#pragma once
// What tests and benchmarks ask of the 3D view that the program never does: what it has drawn,
// its picture read back, the ray and the object under a point, the samples of its framebuffer,
// the format its context is made with, and its hidden-mesh culling switched off. Header only, so
// the bench, built without the tests, uses it too.

#include <QImage>
#include <QObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointF>
#include <QString>
#include <QSurfaceFormat>

#include <algorithm>

#include "scene3d/light.h"
#include "scene3d/ray.h"
#include "scene3d/renderer.h"
#include "scene3d/viewport3d.h"
#include "scene3d/viewwindow.h"

struct ViewSeam {
    struct Diagnostics {
        // Frames drawn to the screen.
        quint64 framesDrawn = 0;
        // In the latest frame; those hidden behind a convex mesh are not drawn.
        int meshesDrawn = 0;
        // Distinct mesh data on the GPU: meshes sharing their data share one upload.
        std::size_t uploadedMeshes = 0;
        // Empty while GL works; otherwise why the view draws nothing.
        QString glError;
    };

    static ViewWindow& window(const Viewport3D& view) { return *view.m_window; }

    static Diagnostics diagnostics(const Viewport3D& view) {
        const ViewWindow& w = window(view);
        return {w.m_framesDrawn, w.m_renderer->meshesDrawn(), w.m_renderer->uploadedMeshCount(),
                w.m_glError};
    }

    // True while a frame asked for is not drawn yet.
    static bool framePending(const Viewport3D& view) { return window(view).m_frameWanted; }

    // The ray from the eye through a point given in widget coordinates, as a press casts it.
    static Ray pickRay(const Viewport3D& view, QPointF at) {
        return view.camera().rayThrough(at, QSizeF(view.size()));
    }

    // The object a press at this point would go to; null when it would go to the 2D widgets.
    static Object3D* objectAt(const Viewport3D& view, QPointF at) {
        const auto hit = view.pickAt(at);
        return hit ? hit->object : nullptr;
    }

    // The format the view's context is made with; Renderer::requiredFormat() by default. Set it
    // before the view is first shown.
    static void setFormat(Viewport3D& view, const QSurfaceFormat& format) {
        window(view).setFormat(format);
    }

    // See Renderer::setSkipsHiddenMeshes: on by default, off to compare pictures.
    static void setSkipsHiddenMeshes(Viewport3D& view, bool skips) {
        window(view).m_renderer->setSkipsHiddenMeshes(skips);
        window(view).renderLater();
    }

    // GL_SAMPLES of the framebuffer the view draws into; 0 before GL is up or when it is unusable.
    static int framebufferSamples(Viewport3D& view) {
        ViewWindow& w = window(view);
        if (!w.m_renderer->ready() || !w.makeCurrent())
            return 0;
        const int samples = w.m_renderer->drawingSamples();
        w.m_context->doneCurrent();
        return samples;
    }

    // The whole view's picture as it draws it now, at device resolution (the covered band
    // included), drawn again into a framebuffer of its own: 8-bit colour, and the samples the
    // format asks for resolved over the whole frame. Null before GL is up.
    static QImage grabFramebuffer(Viewport3D& view) {
        ViewWindow& w = window(view);
        if (!w.makeCurrent())
            return {};
        if (!w.m_renderer->ready()) {
            w.m_context->doneCurrent();
            return {};
        }
        const QSize pixels = w.pictureSize() * w.devicePixelRatio();
        QOpenGLFramebufferObjectFormat drawn;
        drawn.setSamples(std::max(w.requestedFormat().samples(), 0));
        drawn.setInternalTextureFormat(GL_RGBA8);
        drawn.setAttachment(QOpenGLFramebufferObject::Depth);
        QOpenGLFramebufferObject target(pixels, drawn);
        w.m_context->functions()->glViewport(0, 0, pixels.width(), pixels.height());
        w.m_renderer->render(w.m_root, w.m_light, *w.m_camera, w.m_background, w.pictureSize(),
                             &target);
        QImage image;
        if (target.format().samples() > 0) {
            QOpenGLFramebufferObjectFormat plain;
            plain.setInternalTextureFormat(GL_RGBA8);
            QOpenGLFramebufferObject resolved(pixels, plain);
            QOpenGLFramebufferObject::blitFramebuffer(&resolved, &target);
            image = resolved.toImage();
        } else {
            image = target.toImage();
        }
        w.m_context->doneCurrent();
        // The window has no alpha: read as it shows.
        image = image.convertToFormat(QImage::Format_RGB32);
        image.setDevicePixelRatio(w.devicePixelRatio());
        return image;
    }
};
