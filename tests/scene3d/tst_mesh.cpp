// The mesh generators: closed, outward, and the shapes they claim to be.

#include <QTest>
#include <QtMath>

#include <cmath>
#include <map>
#include <utility>

#include "scene3d/mesh.h"

namespace {

constexpr float kEps = 1e-5f;

std::size_t triangleCount(const MeshData& mesh) { return mesh.indices.size() / 3; }

QVector3D faceNormal(const MeshData& mesh, std::size_t triangle) {
    const QVector3D& a = mesh.vertices[mesh.indices[3 * triangle]].position;
    const QVector3D& b = mesh.vertices[mesh.indices[3 * triangle + 1]].position;
    const QVector3D& c = mesh.vertices[mesh.indices[3 * triangle + 2]].position;
    return QVector3D::crossProduct(b - a, c - a);
}

QVector3D centroid(const MeshData& mesh, std::size_t triangle) {
    QVector3D sum;
    for (int k = 0; k < 3; ++k)
        sum += mesh.vertices[mesh.indices[3 * triangle + k]].position;
    return sum / 3;
}

// Empty when every directed edge occurs once and its reverse once: no holes, no edge shared by
// more than two triangles, and neighbours wound the same way round.
QString closedness(const MeshData& mesh) {
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
        for (int k = 0; k < 3; ++k)
            ++directed[{mesh.indices[3 * t + k], mesh.indices[3 * t + (k + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        const int reverse = back == directed.end() ? 0 : back->second;
        if (count != 1 || reverse != 1)
            return QStringLiteral("edge %1-%2 used %3 times, its reverse %4 times")
                .arg(edge.first).arg(edge.second).arg(count).arg(reverse);
    }
    return {};
}

// Both shapes are convex around the origin, so "outward" means facing away from it.
QString outwardness(const MeshData& mesh) {
    for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
        const QVector3D n = faceNormal(mesh, t);
        if (n.length() < kEps)
            return QStringLiteral("triangle %1 is degenerate").arg(t);
        if (QVector3D::dotProduct(n, centroid(mesh, t)) <= 0)
            return QStringLiteral("triangle %1 faces inward").arg(t);
        for (int k = 0; k < 3; ++k) {
            const QVector3D& vn = mesh.vertices[mesh.indices[3 * t + k]].normal;
            if (std::abs(vn.length() - 1) > kEps || QVector3D::dotProduct(vn, n) <= 0)
                return QStringLiteral("triangle %1 has a vertex normal that is not unit or points "
                                      "against its face").arg(t);
        }
    }
    return {};
}

} // namespace

class TestMesh : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closedAndOutward_data() {
        QTest::addColumn<int>("shape");
        QTest::newRow("round cube") << 0;
        QTest::newRow("sphere 16x12") << 1;
        QTest::newRow("sphere 3x2") << 2;
    }
    void closedAndOutward() {
        QFETCH(int, shape);
        const MeshData mesh = shape == 0   ? makeRoundCube()
                               : shape == 1 ? makeSphere()
                                            : makeSphere(3, 2);
        QVERIFY(!mesh.indices.empty());
        QCOMPARE(mesh.indices.size() % 3, 0u);
        for (uint32_t i : mesh.indices)
            QVERIFY(i < mesh.vertices.size());
        const QString open = closedness(mesh);
        QVERIFY2(open.isEmpty(), qPrintable(open));
        const QString inward = outwardness(mesh);
        QVERIFY2(inward.isEmpty(), qPrintable(inward));
        // A closed triangulated surface of genus 0 has V - E + F = 2.
        const auto faces = static_cast<long>(triangleCount(mesh));
        QCOMPARE(static_cast<long>(mesh.vertices.size()) - faces * 3 / 2 + faces, 2L);
    }

    // The die's body at its size of 6: flat faces spanning -2.52..2.52, rounds of radius 0.48.
    void roundCubeAtDieSize() {
        constexpr float kSize = 6, kFlat = 2.52f, kRadius = 0.48f;
        const MeshData mesh = makeRoundCube();
        float reach = 0, flatReach = 0;
        for (const MeshVertex& v : mesh.vertices) {
            const QVector3D p = v.position * kSize;
            // Every vertex lies on the sphere of radius 0.48 about its corner's centre, in the
            // direction of its normal: that makes faces, strips and corner patches meet exactly.
            const QVector3D centre = p - v.normal * kRadius;
            for (int axis = 0; axis < 3; ++axis) {
                QVERIFY2(std::abs(std::abs(centre[axis]) - kFlat) < 1e-4f, "vertex off its round");
                QVERIFY(std::abs(p[axis]) <= kSize / 2 + 1e-4f);
                reach = std::max(reach, std::abs(p[axis]));
            }
            // On a flat face the normal is the face's axis and the vertex is a corner of the
            // flat part.
            for (int axis = 0; axis < 3; ++axis) {
                if (std::abs(std::abs(v.normal[axis]) - 1) < kEps) {
                    QCOMPARE_LE(std::abs(std::abs(p[axis]) - kSize / 2), 1e-4f);
                    for (int other : {(axis + 1) % 3, (axis + 2) % 3})
                        flatReach = std::max(flatReach, std::abs(p[other]));
                }
            }
        }
        QCOMPARE_LE(std::abs(reach - kSize / 2), 1e-4f);
        QCOMPARE_LE(std::abs(flatReach - kFlat), 1e-4f);
    }

    // Where a normal lies in a plane between two axes (an edge's arc) it is sampled at 0, 30, 60
    // or 90 degrees, so the edges are three strips each and meet the corner patches.
    void roundCubeArcSamples() {
        const MeshData mesh = makeRoundCube();
        int onArcs = 0;
        for (const MeshVertex& v : mesh.vertices) {
            for (int axis = 0; axis < 3; ++axis) {
                if (std::abs(v.normal[axis]) > kEps)
                    continue;
                const float u = std::abs(v.normal[(axis + 1) % 3]);
                const float w = std::abs(v.normal[(axis + 2) % 3]);
                const double degrees = qRadiansToDegrees(std::atan2(w, u));
                const double nearestSample = std::round(degrees / 30) * 30;
                QVERIFY2(std::abs(degrees - nearestSample) < 1e-3,
                         qPrintable(QStringLiteral("arc sample at %1 degrees").arg(degrees)));
                ++onArcs;
            }
        }
        // 12 edges x 2 ends x 4 samples, the 0 and 90 degree samples each counted on both arcs
        // through a face corner.
        QCOMPARE(onArcs, 12 * 2 * 4);
    }

    void sphereHasDiameterOne() {
        const MeshData mesh = makeSphere();
        for (const MeshVertex& v : mesh.vertices) {
            QCOMPARE_LE(std::abs(v.position.length() - 0.5f), kEps);
            QCOMPARE_LE((v.normal - v.position * 2).length(), kEps);
        }
        // 16 around, 12 from pole to pole: 11 rings of 16 and two poles.
        QCOMPARE(mesh.vertices.size(), 2u + 11u * 16u);
        QCOMPARE(triangleCount(mesh), 2u * 16u + 10u * 16u * 2u);
    }

    // The smallest sphere is an octahedron: its vertices are known exactly.
    void tinySphereIsOctahedron() {
        const MeshData mesh = makeSphere(4, 2);
        const QVector3D expected[] = {{0, -0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f},
                                      {-0.5f, 0, 0}, {0, 0, -0.5f}, {0, 0.5f, 0}};
        QCOMPARE(mesh.vertices.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i)
            QCOMPARE_LE((mesh.vertices[i].position - expected[i]).length(), kEps);
        QCOMPARE(triangleCount(mesh), 8u);
    }

    void sharedMeshesAreMadeOnce() {
        QCOMPARE(sharedSphereMesh().get(), sharedSphereMesh().get());
        QCOMPARE(sharedRoundCubeMesh().get(), sharedRoundCubeMesh().get());
    }
};

QTEST_APPLESS_MAIN(TestMesh)
#include "tst_mesh.moc"
