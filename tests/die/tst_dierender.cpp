// The die as drawn, read back from the real GL framebuffer: the pips each face shows, the red one
// only on face 1, and the die's size on screen as the view widens (how pips are counted: see
// dieimage.h).

#include <QPolygonF>
#include <QTest>

#include <memory>
#include <vector>

#include "app/leakcheck.h"
#include "app/mainwindow.h"
#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "scene3d/light.h"
#include "scene3d/renderer.h"
#include "scene3d/viewport3d.h"
#include "tests/support/dieimage.h"
#include "tests/support/dieview.h"
#include "tests/support/parts.h"
#include "tests/support/projection.h"
#include "tests/support/viewseam.h"

using namespace dieimage;

namespace {

// The view at the size the window opens at.
constexpr QSize kViewSize = MainWindow::kClientSize;

} // namespace

class TestDieRender : public QObject {
    Q_OBJECT

    std::unique_ptr<Viewport3D> m_view;
    std::unique_ptr<QObject> m_owner;
    TransformNode* m_pose = nullptr;
    DieParts m_die;

    QPolygonF faceRegion(QVector3D axis) const {
        return dieimage::faceRegion(m_view->camera(), QSizeF(m_view->size()),
                                    m_view->devicePixelRatio(), axis);
    }

    QImage frame() {
        const QImage image = ViewSeam::grabFramebuffer(*m_view);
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
        m_view = makeDieView(kViewSize);
        m_owner = std::make_unique<QObject>();
        m_pose = new TransformNode(m_view->root());
        buildDieModel(m_pose, m_owner.get());
        m_die = findDie(*m_view->root(), *m_owner);
        QString why;
        QVERIFY2(showFirstFrame(*m_view, &why), qPrintable(why));
    }
    void cleanup() {
        m_view.reset();
        m_owner.reset();
    }
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }

    // Seen slightly from above at rest: face 1 with its red pip, and face 2 on top with two.
    void atRest() {
        const QImage image = frame();
        for (QPoint corner :
             {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
              QPoint(image.width() - 1, image.height() - 1)})
            QCOMPARE(image.pixel(corner), kPaleTurquoise);
        const BlobCount front = countBlobs(image, faceRegion({0, 0, -1}));
        QCOMPARE(front.red, 1);
        QCOMPARE(front.dark, 0);
        const BlobCount top = countBlobs(image, faceRegion({0, -1, 0}));
        QCOMPARE(top.red, 0);
        QCOMPARE(top.dark, 2);
        // One upload of the round cube and one shared by the 21 pips.
        QCOMPARE(ViewSeam::diagnostics(*m_view).uploadedMeshes, 2u);
    }

    // The colour of the body's flat faces, computed from the material and the light by the lighting
    // model (assets/shaders/lit.frag) and read back. Faces the light reaches get diffuse and
    // specular light; one turned from it keeps the ambient term alone. A cheaper frame must still
    // give these colours.
    void shading_data() {
        QTest::addColumn<int>("poseAxis");
        QTest::addColumn<float>("poseDegrees");
        QTest::addColumn<QVector3D>("faceNormal"); // in the die's own frame
        QTest::addColumn<bool>("lit");
        QTest::newRow("face 1 at rest") << int(Axis::Y) << 0.0f << QVector3D(0, 0, -1) << true;
        QTest::newRow("face 2 on top") << int(Axis::Y) << 0.0f << QVector3D(0, -1, 0) << true;
        QTest::newRow("face 3 turned to the viewer")
            << int(Axis::Y) << -60.0f << QVector3D(-1, 0, 0) << true;
        // The light travels right, down and away: a face toward +X, even one the viewer sees, is
        // in its shadow.
        QTest::newRow("face 4 turned to the viewer")
            << int(Axis::Y) << 20.0f << QVector3D(1, 0, 0) << false;
        QTest::newRow("face 1 turned right")
            << int(Axis::Y) << -70.0f << QVector3D(0, 0, -1) << false;
    }
    void shading() {
        QFETCH(int, poseAxis);
        QFETCH(float, poseDegrees);
        QFETCH(QVector3D, faceNormal);
        QFETCH(bool, lit);
        m_pose->setRotationAngle(static_cast<Axis>(poseAxis), poseDegrees);
        const QImage image = frame();

        // A point of the flat face between its pips, which lie on a 1.5 grid with radius 0.5.
        const QVector3D u = QVector3D::crossProduct(
            faceNormal, std::abs(faceNormal.y()) > 0.5f ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0));
        const QVector3D v = QVector3D::crossProduct(faceNormal, u);
        const QVector3D local = faceNormal * kHalfEdge + (u + v) * 0.75f;
        const QMatrix4x4& world = m_die.body->worldMatrix();
        const QVector3D point = world.map(local);
        const QVector3D n = world.mapVector(faceNormal).normalized();
        const auto at = projectToView(m_view->camera(), point, QSizeF(m_view->size()));
        QVERIFY(at);
        const QPoint pixel = (*at * m_view->devicePixelRatio()).toPoint();

        const Material& material = *m_die.bodyMaterial;
        const Light& light = *m_view->light();
        const QVector3D toLight = -light.worldDirection();
        const auto rgb = [](const QColor& c) {
            return QVector3D(float(c.redF()), float(c.greenF()), float(c.blueF()));
        };
        QVector3D expected = rgb(material.ambient()) * Renderer::kAmbientLight;
        const float lambert = std::max(0.0f, QVector3D::dotProduct(n, toLight));
        QCOMPARE(lambert > 0, lit);
        if (lambert > 0) {
            const QVector3D toEye = (m_view->camera().eyePosition() - point).normalized();
            const QVector3D half = (toLight + toEye).normalized();
            const float highlight =
                std::pow(std::max(0.0f, QVector3D::dotProduct(n, half)), material.shininess());
            expected += rgb(material.diffuse()) * rgb(light.color()) * lambert +
                        rgb(material.specular()) * rgb(light.color()) * highlight;
        }
        const QRgb got = image.pixel(pixel);
        const int want[3] = {qRound(std::min(expected.x(), 1.0f) * 255),
                             qRound(std::min(expected.y(), 1.0f) * 255),
                             qRound(std::min(expected.z(), 1.0f) * 255)};
        const int have[3] = {qRed(got), qGreen(got), qBlue(got)};
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(have[c] - want[c]) <= 2,
                     qPrintable(QStringLiteral("at (%1, %2): got %3 %4 %5, want %6 %7 %8")
                                    .arg(pixel.x()).arg(pixel.y())
                                    .arg(have[0]).arg(have[1]).arg(have[2])
                                    .arg(want[0]).arg(want[1]).arg(want[2])));
        if (!lit)
            QCOMPARE(got, material.ambient().rgba());
    }

    // The turn that brings face n toward the viewer.
    void faceTowardViewer_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("axis");
        QTest::addColumn<float>("degrees");
        QTest::newRow("face 1") << 1 << int(Axis::Y) << 0.0f;
        QTest::newRow("face 2") << 2 << int(Axis::X) << 90.0f;
        QTest::newRow("face 3") << 3 << int(Axis::Y) << 270.0f;
        QTest::newRow("face 4") << 4 << int(Axis::Y) << 90.0f;
        QTest::newRow("face 5") << 5 << int(Axis::X) << 270.0f;
        QTest::newRow("face 6") << 6 << int(Axis::Y) << 180.0f;
    }
    void faceTowardViewer() {
        QFETCH(int, face);
        QFETCH(int, axis);
        QFETCH(float, degrees);
        m_pose->setRotationAngle(static_cast<Axis>(axis), degrees);
        const BlobCount front = countBlobs(frame(), faceRegion({0, 0, -1}));
        QCOMPARE(front.dark + front.red, face);
        QCOMPARE(front.red, face == 1 ? 1 : 0);
    }

    // The vertical field of view is fixed: a wider view shows more background at the sides and
    // the die at the same size.
    void keepsApparentHeightWhenWider() {
        const QRect narrow = silhouette(frame());
        m_view->resize(800, 500);
        QVERIFY(QTest::qWaitFor([&] {
            return ViewSeam::grabFramebuffer(*m_view).width() == 800 * m_view->devicePixelRatio();
        }));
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
