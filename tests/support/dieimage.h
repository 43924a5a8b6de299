#pragma once
// Reading the die off a rendered frame: pips are counted as connected blobs of dark (or red)
// pixels whose centre lies inside the picture of one face's flat part, found by projecting its
// corners through the view's camera. The centre, not the whole blob: a pip near a face's far edge
// stands out above it, and pips of the side faces that peek out past the silhouette lie well
// outside the front face.

#include <QImage>
#include <QPolygonF>

#include <cmath>
#include <utility>
#include <vector>

#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "scene3d/camera.h"
#include "scene3d/meshes.h"
#include "tests/support/projection.h"

namespace dieimage {

inline constexpr QRgb kPaleTurquoise = view::kBackground;
inline constexpr float kHalfEdge = kDieEdge / 2;
inline constexpr float kFlatHalf = kRoundCubeFlatHalf * kDieEdge;
// Smaller blobs are anti-aliasing crumbs, not pips: a pip covers hundreds of pixels here.
inline constexpr int kMinBlobPixels = 20;

enum class PixelClass { Other, Dark, Red };

inline PixelClass classify(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r < 80 && g < 80 && b < 80)
        return PixelClass::Dark;
    if (r > 120 && r > 2 * g && r > 2 * b)
        return PixelClass::Red;
    return PixelClass::Other;
}

struct BlobCount {
    int dark = 0, red = 0;
};

inline BlobCount countBlobs(const QImage& image, const QPolygonF& region) {
    const int w = image.width(), h = image.height();
    std::vector<char> seen(static_cast<std::size_t>(w * h), 0);
    BlobCount count;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            const PixelClass cls = classify(image.pixel(x0, y0));
            if (cls == PixelClass::Other || seen[static_cast<std::size_t>(y0 * w + x0)])
                continue;
            // Flood fill, 4-connected.
            int pixels = 0;
            QPointF sum;
            std::vector<QPoint> stack{{x0, y0}};
            seen[static_cast<std::size_t>(y0 * w + x0)] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++pixels;
                sum += QPointF(p) + QPointF(0.5, 0.5);
                for (QPoint n :
                     {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h)
                        continue;
                    auto& mark = seen[static_cast<std::size_t>(n.y() * w + n.x())];
                    if (!mark && classify(image.pixel(n)) == cls) {
                        mark = 1;
                        stack.push_back(n);
                    }
                }
            }
            if (pixels >= kMinBlobPixels && region.containsPoint(sum / pixels, Qt::OddEvenFill))
                ++(cls == PixelClass::Dark ? count.dark : count.red);
        }
    }
    return count;
}

// Rows and columns that hold anything but background.
inline QRect silhouette(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kPaleTurquoise)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The flat part of the face whose outward axis (in world terms, sign included) is `axis`, as
// seen through `camera` in a view of `size` logical pixels drawn at `dpr` device pixels each.
inline QPolygonF faceRegion(const Camera& camera, QSizeF size, qreal dpr, QVector3D axis) {
    const QVector3D centre = axis * kHalfEdge;
    // Two directions across the face.
    const QVector3D u = std::abs(axis.x()) > 0 ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0);
    const QVector3D v = QVector3D::crossProduct(axis, u);
    QPolygonF polygon;
    for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        polygon << projectToView(camera, centre + (u * a + v * b) * kFlatHalf, size).value() * dpr;
    return polygon;
}

} // namespace dieimage
