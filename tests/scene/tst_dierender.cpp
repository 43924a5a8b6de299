// The die as drawn, read back from the real GL framebuffer: the pips each face shows, the red one
// only on face 1, and the die's size on screen as the view widens (how pips are counted: see
// dieimage.h).

#include <QPolygonF>
#include <QTest>

#include <memory>
#include <vector>

#include "dieimage.h"
#include "gldrivers.h"
#include "diemodel.h"
#include "viewport3d.h"

using namespace dieimage;

namespace {

constexpr QSize kViewSize{400, 500};

} // namespace

class TestDieRender : public QObject {
    Q_OBJECT

    std::unique_ptr<Viewport3D> m_view;
    std::unique_ptr<QObject> m_owner;
    TransformNode* m_pose = nullptr;
    DieModel m_die;

    QPolygonF faceRegion(QVector3D axis) const {
        return dieimage::faceRegion(m_view->camera(), QSizeF(m_view->size()), m_view->devicePixelRatio(), axis);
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
        m_view = std::make_unique<Viewport3D>();
        m_view->resize(kViewSize);
        m_owner = std::make_unique<QObject>();
        buildLight(m_view->root());
        m_pose = new TransformNode(m_view->root());
        m_die = buildDieModel(m_pose, m_owner.get());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(QTest::qWaitFor([&] { return m_view->framesDrawn() > 0; }));
        QVERIFY2(m_view->glError().isEmpty(), qPrintable(m_view->glError()));
    }
    void cleanup() {
        m_view.reset();
        m_owner.reset();
    }
    void cleanupTestCase() { pinLoadedGLDrivers(); }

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
        QCOMPARE(m_view->uploadedMeshCount(), 2u);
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
