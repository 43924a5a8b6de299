// The die as drawn, read back from the real GL framebuffer: the pips each face shows, the red one
// only on face 1, and the die's size on screen as the view widens.
//
// Pips are counted as connected blobs of dark (or red) pixels whose centre lies inside the picture
// of one face's flat part, found by projecting its corners through the view's camera. The centre,
// not the whole blob: a pip near a face's far edge stands out above it, and pips of the side faces
// that peek out past the silhouette lie well outside the front face.

#include <QPolygonF>
#include <QTest>

#include <memory>
#include <vector>

#include "gldrivers.h"
#include "diemodel.h"
#include "viewport3d.h"

namespace {

constexpr QSize kViewSize{400, 500};
constexpr QRgb kPaleTurquoise = 0xFFAFEEEE;
constexpr float kFlatHalf = 2.52f;
constexpr float kHalfEdge = 3;
// Smaller blobs are anti-aliasing crumbs, not pips: a pip covers hundreds of pixels here.
constexpr int kMinBlobPixels = 20;

enum class TPixelClass { Other, Dark, Red };

TPixelClass classify(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r < 80 && g < 80 && b < 80)
        return TPixelClass::Dark;
    if (r > 120 && r > 2 * g && r > 2 * b)
        return TPixelClass::Red;
    return TPixelClass::Other;
}

struct TBlobCount {
    int Dark = 0, Red = 0;
};

TBlobCount countBlobs(const QImage& image, const QPolygonF& region) {
    const int w = image.width(), h = image.height();
    std::vector<char> seen(static_cast<std::size_t>(w * h), 0);
    TBlobCount count;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            const TPixelClass cls = classify(image.pixel(x0, y0));
            if (cls == TPixelClass::Other || seen[static_cast<std::size_t>(y0 * w + x0)])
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
                ++(cls == TPixelClass::Dark ? count.Dark : count.Red);
        }
    }
    return count;
}

// Rows and columns that hold anything but background.
QRect silhouette(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kPaleTurquoise)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestDieRender : public QObject {
    Q_OBJECT

    std::unique_ptr<TViewport3D> m_view;
    std::unique_ptr<QObject> m_owner;
    TDummy* m_pose = nullptr;
    TDieModel m_die;

    // The flat part of the face whose outward axis is `axis` (sign included), as seen.
    QPolygonF faceRegion(QVector3D axis) const {
        const QVector3D centre = axis * kHalfEdge;
        // Two directions across the face.
        const QVector3D u = std::abs(axis.x()) > 0 ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0);
        const QVector3D v = QVector3D::crossProduct(axis, u);
        QPolygonF polygon;
        for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            const auto at = m_view->Camera().Project(centre + (u * a + v * b) * kFlatHalf,
                                                     QSizeF(m_view->size()));
            polygon << at.value() * m_view->devicePixelRatio();
        }
        return polygon;
    }

    QImage frame() {
        const QImage image = m_view->grabFramebuffer();
        // For a person to look at: ZARVEL_SCREENSHOTS names a folder to keep every frame in.
        if (const QString dir = qEnvironmentVariable("ZARVEL_SCREENSHOTS"); !dir.isEmpty()) {
            QString name = QString::fromLatin1(QTest::currentTestFunction());
            if (const char* tag = QTest::currentDataTag())
                name += u'-' + QString::fromLatin1(tag).replace(u' ', u'-');
            image.save(QStringLiteral("%1/%2.png").arg(dir, name));
        }
        return image;
    }

private Q_SLOTS:
    void init() {
        m_view = std::make_unique<TViewport3D>();
        m_view->resize(kViewSize);
        m_owner = std::make_unique<QObject>();
        BuildLight(m_view->Root());
        m_pose = new TDummy(m_view->Root());
        m_die = BuildDieModel(m_pose, m_owner.get());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(QTest::qWaitFor([&] { return m_view->FramesDrawn() > 0; }));
        QVERIFY2(m_view->GLError().isEmpty(), qPrintable(m_view->GLError()));
    }
    void cleanup() {
        m_view.reset();
        m_owner.reset();
    }
    void cleanupTestCase() { PinLoadedGLDrivers(); }

    // Seen slightly from above at rest: face 1 with its red pip, and face 2 on top with two.
    void atRest() {
        const QImage image = frame();
        for (QPoint corner :
             {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
              QPoint(image.width() - 1, image.height() - 1)})
            QCOMPARE(image.pixel(corner), kPaleTurquoise);
        const TBlobCount front = countBlobs(image, faceRegion({0, 0, -1}));
        QCOMPARE(front.Red, 1);
        QCOMPARE(front.Dark, 0);
        const TBlobCount top = countBlobs(image, faceRegion({0, -1, 0}));
        QCOMPARE(top.Red, 0);
        QCOMPARE(top.Dark, 2);
        // One upload of the round cube and one shared by the 21 pips.
        QCOMPARE(m_view->UploadedMeshCount(), 2u);
    }

    // The turn that brings face n toward the viewer.
    void faceTowardViewer_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("axis");
        QTest::addColumn<float>("degrees");
        QTest::newRow("face 1") << 1 << int(TAxis::Y) << 0.0f;
        QTest::newRow("face 2") << 2 << int(TAxis::X) << 90.0f;
        QTest::newRow("face 3") << 3 << int(TAxis::Y) << 270.0f;
        QTest::newRow("face 4") << 4 << int(TAxis::Y) << 90.0f;
        QTest::newRow("face 5") << 5 << int(TAxis::X) << 270.0f;
        QTest::newRow("face 6") << 6 << int(TAxis::Y) << 180.0f;
    }
    void faceTowardViewer() {
        QFETCH(int, face);
        QFETCH(int, axis);
        QFETCH(float, degrees);
        m_pose->SetRotationAngle(static_cast<TAxis>(axis), degrees);
        const TBlobCount front = countBlobs(frame(), faceRegion({0, 0, -1}));
        QCOMPARE(front.Dark + front.Red, face);
        QCOMPARE(front.Red, face == 1 ? 1 : 0);
    }

    // The vertical field of view is fixed: a wider view shows more background at the sides and
    // the die at the same size.
    void keepsApparentHeightWhenWider() {
        const QRect narrow = silhouette(frame());
        m_view->resize(800, 500);
        QVERIFY(QTest::qWaitFor(
            [&] { return m_view->grabFramebuffer().width() == 800 * m_view->devicePixelRatio(); }));
        const QRect wide = silhouette(frame());
        QCOMPARE_LE(std::abs(wide.height() - narrow.height()), 1);
        QCOMPARE_LE(std::abs(wide.width() - narrow.width()), 1);
        QCOMPARE_LE(std::abs(wide.center().x() - 2 * narrow.center().x()), 1);
        QCOMPARE_LE(std::abs(wide.center().y() - narrow.center().y()), 1);
        QCOMPARE_GT(narrow.height(), 0);
    }
};

QTEST_MAIN(TestDieRender)
#include "tst_dierender.moc"
