// Picking: which object a ray goes to, on a bench of small scenes side by side in lanes along X.
// Every ray runs along +Z from z = -10 down one lane, so each row of the table exercises one rule.

#include <QTest>

#include <memory>

#include "scene3d/meshes.h"
#include "scene3d/picking.h"

Q_DECLARE_METATYPE(Ray)

namespace {

constexpr float kStartZ = -10;

Ray laneRay(float x, float length = 1) { return {{x, 0, kStartZ}, {0, 0, length}}; }

// Flat faces of a rounded cube are flat out to 0.42 of the edge from the centre, so rays down the
// middle of a lane meet them at exactly half the size.
RoundCube* cube(QObject* parent, const char* name, QVector3D position, QVector3D size,
                 bool takesPresses) {
    auto* c = new RoundCube(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setPosition(position);
    c->setSize(size);
    c->setTakesPresses(takesPresses);
    return c;
}

} // namespace

class TestPicking : public QObject {
    Q_OBJECT

    std::unique_ptr<TransformNode> m_root;

private Q_SLOTS:
    void initTestCase() {
        m_root = std::make_unique<TransformNode>();
        TransformNode* root = m_root.get();
        const QVector3D two{2, 2, 2};

        // Lane 0: one object that takes presses.
        cube(root, "Plain", {0, 0, 0}, two, true);

        // Lane 5: a part that takes presses, sunk into the back of its owner: the owner is nearer
        // but is not tested once the part was met.
        auto* owner = cube(root, "Owner", {5, 0, 0}, two, true);
        cube(owner, "SunkPart", {0, 0, 1}, {1, 1, 1}, true);

        // Lane 10: parts in front that do not take presses, under a node that does not either;
        // the owner behind them gets the ray.
        auto* body = cube(root, "Body", {10, 0, 0}, two, true);
        auto* group = new TransformNode(body);
        group->setTakesPresses(true); // draws nothing, so it cannot take presses anyway
        group->setPosition({0, 0, -1.5f});
        cube(group, "Decoration", {}, {1, 1, 1}, false);

        // Lane 15: a shell that does not take presses around one that does.
        auto* shell = cube(root, "Shell", {15, 0, 0}, two, false);
        cube(shell, "Kernel", {0, 0, 2}, {1, 1, 1}, true);

        // Lane 20: siblings, the far one made first: the nearer wins.
        cube(root, "Far", {20, 0, 4}, two, true);
        cube(root, "Near", {20, 0, 0}, two, true);

        // Lane 30: under a node scaled by 2, a unit cube reaches z = -1: distances stay in world
        // units.
        auto* scaled = new TransformNode(root);
        scaled->setPosition({30, 0, 0});
        scaled->setScale({2, 2, 2});
        cube(scaled, "ScaledByParent", {}, {1, 1, 1}, true);

        // Lane 35: the size stretches the mesh: depth 6 reaches z = -3.
        cube(root, "Deep", {35, 0, 0}, {2, 2, 6}, true);

        // Lane 40: the size does not stretch the children: a child placed 5 in front of a
        // 4-unit plate stays 5 in front.
        auto* plate = cube(root, "Plate", {40, 0, 0}, {4, 4, 4}, false);
        cube(plate, "Marker", {0, 0, -5}, {1, 1, 1}, true);

        // Lane 45: turned a quarter about Y, a long bar shows its end: depth 6 along X now.
        auto* bar = cube(root, "Bar", {45, 0, 0}, {6, 1, 1}, true);
        bar->setOrientation(axisRotation(Axis::Y, 90));
    }

    void cleanupTestCase() { m_root.reset(); }

    void picks_data() {
        QTest::addColumn<Ray>("ray");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<float>("distance");
        QTest::newRow("one object") << laneRay(0) << QStringLiteral("Plain") << 9.0f;
        QTest::newRow("direction need not be unit")
            << laneRay(0, 3) << QStringLiteral("Plain") << 9.0f;
        QTest::newRow("part behind its owner's front")
            << laneRay(5) << QStringLiteral("SunkPart") << 10.5f;
        QTest::newRow("non-takers skipped, owner hit")
            << laneRay(10) << QStringLiteral("Body") << 9.0f;
        QTest::newRow("child of a non-taker") << laneRay(15) << QStringLiteral("Kernel") << 11.5f;
        QTest::newRow("nearest sibling") << laneRay(20) << QStringLiteral("Near") << 9.0f;
        QTest::newRow("empty lane") << laneRay(25) << QString() << 0.0f;
        QTest::newRow("scaled parent") << laneRay(30) << QStringLiteral("ScaledByParent") << 9.0f;
        QTest::newRow("size stretches mesh") << laneRay(35) << QStringLiteral("Deep") << 7.0f;
        QTest::newRow("size spares children") << laneRay(40) << QStringLiteral("Marker") << 4.5f;
        QTest::newRow("turned mesh") << laneRay(45) << QStringLiteral("Bar") << 7.0f;
        QTest::newRow("pointing away") << Ray{{0, 0, kStartZ}, {0, 0, -1}} << QString() << 0.0f;
        QTest::newRow("passing beside") << Ray{{2, 0, kStartZ}, {0, 0, 1}} << QString() << 0.0f;
    }
    void picks() {
        QFETCH(Ray, ray);
        QFETCH(QString, expected);
        QFETCH(float, distance);
        const auto hit = pick(m_root.get(), ray);
        QCOMPARE(hit ? hit->object->objectName() : QString(), expected);
        if (!hit)
            return;
        QCOMPARE_LE(std::abs(hit->distance - distance), 1e-4f);
        const QVector3D expectedPoint = ray.origin + ray.direction.normalized() * distance;
        QCOMPARE_LE((hit->point - expectedPoint).length(), 1e-4f);
    }

    // A slanted ray meets the flat part of a face at a known point, 5 units along it: testing in
    // the mesh's scaled frame keeps distances in world units whatever the direction.
    void slantedRay() {
        TransformNode root;
        cube(&root, "Cube", {}, {2, 2, 2}, true);
        const QVector3D onFace(-1, 0.3f, 0.2f);
        const QVector3D direction = QVector3D(3, 4, 0) / 5;
        const auto hit = pick(&root, {onFace - direction * 5, direction});
        QVERIFY(hit);
        QCOMPARE_LE(std::abs(hit->distance - 5), 1e-4f);
        QCOMPARE_LE((hit->point - onFace).length(), 1e-4f);
    }

    void degeneratePlacementMisses() {
        TransformNode root;
        cube(&root, "Flat", {}, {2, 2, 0}, true);
        QVERIFY(!pick(&root, laneRay(0)));
    }
};

QTEST_APPLESS_MAIN(TestPicking)
#include "tst_picking.moc"
