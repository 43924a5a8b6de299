// When a mesh counts as hidden behind a flat face of a convex mesh: only when every ray from the eye
// to its box crosses that face well inside its flat part, or the box sits inside the solid.

#include <QTest>

#include "scene3d/mesh.h"
#include "scene3d/meshocclusion.h"

namespace {

QMatrix4x4 placed(QVector3D at, QVector3D scale) {
    QMatrix4x4 m;
    m.translate(at);
    m.scale(scale);
    return m;
}

} // namespace

class TestMeshOcclusion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundCubeListsItsFlatFaces() {
        const MeshData cube = makeRoundCube();
        QCOMPARE(cube.flatFaces.size(), 6u);
        for (const FlatFace& face : cube.flatFaces) {
            QCOMPARE(face.centre, face.normal * 0.5f);
            QCOMPARE(face.halfExtent, kRoundCubeFlatHalf);
            QCOMPARE(QVector3D::crossProduct(face.u, face.v).length(), 1.0f);
            QCOMPARE(QVector3D::dotProduct(face.u, face.normal), 0.0f);
            QCOMPARE(QVector3D::dotProduct(face.v, face.normal), 0.0f);
        }
        QVERIFY(makeSphere().flatFaces.empty());
    }

    // The occluder is the unit round cube at the origin unless said otherwise; the mesh a small box
    // proud of its +Z face, as a pip is.
    void hidden_data() {
        QTest::addColumn<QMatrix4x4>("occluder");
        QTest::addColumn<QVector3D>("meshAt");
        QTest::addColumn<QVector3D>("meshScale");
        QTest::addColumn<QVector3D>("eye");
        QTest::addColumn<bool>("hidden");
        const QMatrix4x4 unit;
        const QVector3D pip(0.1f, 0.1f, 0.05f);
        QTest::newRow("behind the face turned away") << unit << QVector3D(0, 0, 0.5f) << pip
                                                     << QVector3D(0, 0, -5) << true;
        QTest::newRow("on the face toward the eye") << unit << QVector3D(0, 0, 0.5f) << pip
                                                    << QVector3D(0, 0, 5) << false;
        QTest::newRow("eye in the face's plane") << unit << QVector3D(0, 0, 0.5f) << pip
                                                 << QVector3D(5, 0, 0.5f) << false;
        QTest::newRow("off the flat part") << unit << QVector3D(0.37f, 0, 0.5f) << pip
                                           << QVector3D(0, 0, -5) << false;
        // Just behind the plane and far to the side: the ray to the top of the box crosses the
        // plane beyond the cube, so the box shows above the silhouette.
        QTest::newRow("peeks over the edge") << unit << QVector3D(0, 0, 0.5f) << pip
                                             << QVector3D(10, 0, 0.3f) << false;
        QTest::newRow("obliquely behind") << unit << QVector3D(0, 0, 0.5f) << pip
                                          << QVector3D(2, 0, -5) << true;
        QTest::newRow("eye inside the occluder") << unit << QVector3D(0, 0, 0.5f) << pip
                                                 << QVector3D(0, 0, 0.3f) << false;
        QTest::newRow("deeper than the solid") << unit << QVector3D(0, 0, 0) << QVector3D(0.2f, 0.2f, 2.2f)
                                               << QVector3D(0, 0, -5) << false;
        QTest::newRow("inside the solid") << unit << QVector3D(0, 0, 0) << QVector3D(0.2f, 0.2f, 0.2f)
                                          << QVector3D(0, 0, -5) << true;
        // The die: a 6-unit body, a pip of face 6 seen from the camera's place.
        QTest::newRow("die's back face") << placed({}, {6, 6, 6}) << QVector3D(1.5f, 1.5f, 3)
                                         << QVector3D(1, 1, 0.5f) << QVector3D(0, -6.84f, -18.79f)
                                         << true;
        QTest::newRow("die's front face") << placed({}, {6, 6, 6}) << QVector3D(1.5f, 1.5f, -3)
                                          << QVector3D(1, 1, 0.5f) << QVector3D(0, -6.84f, -18.79f)
                                          << false;
    }
    void hidden() {
        QFETCH(QMatrix4x4, occluder);
        QFETCH(QVector3D, meshAt);
        QFETCH(QVector3D, meshScale);
        QFETCH(QVector3D, eye);
        QFETCH(bool, hidden);
        QCOMPARE(hiddenBehindFlatFace(makeRoundCube(), occluder, placed(meshAt, meshScale), eye),
                 hidden);
    }

    void nothingHidesBehindAMeshWithoutFlatFaces() {
        QVERIFY(!hiddenBehindFlatFace(makeSphere(), QMatrix4x4(),
                                      placed({0, 0, 0.5f}, {0.1f, 0.1f, 0.1f}), {0, 0, -5}));
    }
};

QTEST_GUILESS_MAIN(TestMeshOcclusion)
#include "tst_meshocclusion.moc"
