// Pips behind the die's body are left out of the frame, and the picture is exactly the one with
// every pip drawn, from poses that turn faces away by a little and by a lot.

#include <QTest>

#include <memory>

#include "app/leakcheck.h"
#include "app/mainwindow.h"
#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "scene3d/viewport3d.h"
#include "tests/support/dieview.h"
#include "tests/support/viewseam.h"

namespace {

// The view at the size the window opens at.
constexpr QSize kViewSize = MainWindow::kClientSize;
constexpr int kMeshes = 1 + DieModel::kPips;

} // namespace

class TestHiddenPips : public QObject {
    Q_OBJECT

    std::unique_ptr<Viewport3D> m_view;
    std::unique_ptr<QObject> m_owner;
    TransformNode* m_tilt = nullptr;
    TransformNode* m_turn = nullptr;

    QImage frame(bool skipping) {
        ViewSeam::setSkipsHiddenMeshes(*m_view, skipping);
        return ViewSeam::grabFramebuffer(*m_view);
    }

private Q_SLOTS:
    void initTestCase() {
        m_view = makeDieView(kViewSize);
        m_owner = std::make_unique<QObject>();
        m_tilt = new TransformNode(m_view->root());
        m_turn = new TransformNode(m_tilt);
        buildDieModel(m_turn, m_owner.get());
        QString why;
        QVERIFY2(showFirstFrame(*m_view, &why), qPrintable(why));
    }
    void cleanupTestCase() {
        m_view.reset();
        m_owner.reset();
        leakcheck::pinLoadedGLDrivers();
    }

    // At rest faces 1 and 2 face the viewer. Of the side faces 3 and 4 only the pips at the front
    // edge stand out of the silhouette (one of face 3, two of face 4); the rest of theirs, and all
    // of faces 5 and 6, are behind the body.
    void atRestDrawsTheVisibleFaces() {
        frame(true);
        QCOMPARE(ViewSeam::diagnostics(*m_view).meshesDrawn, 1 + 1 + 2 + 1 + 2);
        frame(false);
        QCOMPARE(ViewSeam::diagnostics(*m_view).meshesDrawn, kMeshes);
    }

    void samePicture_data() {
        QTest::addColumn<float>("tilt"); // about X, degrees
        QTest::addColumn<float>("turn"); // about Y, then
        for (float tilt : {0.0f, 20.0f, 69.0f, 70.0f, 71.0f, 110.0f, 160.0f}) {
            for (float turn : {0.0f, 1.0f, 30.0f, 45.0f, 89.0f, 90.0f, 91.0f, 100.0f, 135.0f,
                               180.0f, 269.0f, 315.0f}) {
                QTest::addRow("tilt %g turn %g", double(tilt), double(turn)) << tilt << turn;
            }
        }
    }
    void samePicture() {
        QFETCH(float, tilt);
        QFETCH(float, turn);
        m_tilt->setRotationAngle(Axis::X, tilt);
        m_turn->setRotationAngle(Axis::Y, turn);
        const QImage skipping = frame(true);
        const int drawn = ViewSeam::diagnostics(*m_view).meshesDrawn;
        const QImage all = frame(false);
        QCOMPARE(ViewSeam::diagnostics(*m_view).meshesDrawn, kMeshes);
        QCOMPARE_LT(drawn, kMeshes);
        QCOMPARE(skipping, all);
    }
};

QTEST_MAIN(TestHiddenPips)
#include "tst_hiddenpips.moc"
