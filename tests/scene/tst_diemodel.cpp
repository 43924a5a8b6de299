// The die model as built: its tree, where every pip ends up on the die, its materials and light,
// and which object a press goes to.

#include <QTest>

#include <memory>

#include "diemodel.h"
#include "picking.h"

// Lets a Ray be stored in a test data column and fetched again in presses().
Q_DECLARE_METATYPE(Ray)

namespace {

// Absolute tolerance for the float results of chained matrices, small against a die 6 units wide.
constexpr float kEps = 1e-4f;

// Where the built-in camera's eye is, in world terms.
const QVector3D kEye(0, -6.840f, -18.794f);

// The direction has length 1, so distances along the ray are in world units. Aimed at the origin
// from 20 units away it is about (0, 0.342, 0.940). The target must differ from the eye, or there
// is no direction.
Ray fromEye(QVector3D target) { return {kEye, (target - kEye).normalized()}; }

} // namespace

// init() and cleanup() run around every test and every data row, so a test may turn the pose or
// add a light without affecting the next.
class TestDieModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TransformNode> m_root;
    // Parent of the materials, which are not nodes of the scene tree.
    std::unique_ptr<QObject> m_owner;
    // Owned by m_root through its parent. This and the pointers in m_die dangle after cleanup()
    // until init() sets them again.
    TransformNode* m_pose = nullptr;
    DieModel m_die;

    // Searches the whole tree below the root and gives null when no object has both the type and
    // the name.
    template <typename T> T* find(const QString& name) const {
        return m_root->findChild<T*>(name);
    }

private Q_SLOTS:
    void init() {
        m_root = std::make_unique<TransformNode>();
        m_owner = std::make_unique<QObject>();
        m_pose = new TransformNode(m_root.get());
        m_die = buildDieModel(m_pose, m_owner.get());
    }
    // The tree goes first, so the cube and pips are gone before the materials they point to. Left
    // to the members' own destruction, m_owner would go first, being declared later.
    void cleanup() {
        m_root.reset();
        m_owner.reset();
    }

    void body() {
        RoundCube* cube = m_die.RoundCube1;
        QVERIFY(cube);
        QCOMPARE(cube->objectName(), QStringLiteral("RoundCube1"));
        QCOMPARE(cube->parent3D(), m_pose);
        QCOMPARE(cube->size(), QVector3D(6, 6, 6));
        // With an identity matrix the 6-unit cube is centred on the origin, so its faces lie at -3
        // and 3 on each axis.
        QCOMPARE(cube->worldMatrix(), QMatrix4x4());
        QCOMPARE(cube->material(), m_die.LightMaterialSource1);
        QVERIFY(cube->hitTest);
        QVERIFY(!cube->onMouseDown);
        const auto groups = m_die.faceGroups();
        // Compares whole lists, so an extra child or a changed order of the groups fails as well.
        QCOMPARE(cube->children3D(), std::vector<Object3D*>(groups.begin(), groups.end()));
        for (std::size_t i = 0; i < groups.size(); ++i) {
            QCOMPARE(groups[i]->objectName(), QStringLiteral("Dummy%1").arg(i + 1));
            // The groups only place pips; a press has to resolve to the cube or to a pip.
            QVERIFY(!groups[i]->hitTest);
        }
    }

    // Every pip's centre on the die and the die axis its group flattens, as the die is laid out.
    void pips_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<QVector3D>("centre");
        QTest::addColumn<int>("flattenedAxis");
        QTest::addColumn<QString>("material");
        QTest::addColumn<bool>("hitTest");
        const QString red = QStringLiteral("LightMaterialSource2");
        const QString black = QStringLiteral("LightMaterialSource3");
        // axis is 0 for X, 1 for Y and 2 for Z, and is later used to index a QVector3D.
        struct Row { int face; QVector3D centre; int axis; };
        const Row rows[] = {
            {1, {0, 0, -3}, 2},
            {2, {1.5f, -3, 1.5f}, 1}, {2, {-1.5f, -3, -1.5f}, 1},
            {3, {-3, 1.5f, -1.5f}, 0}, {3, {-3, -1.5f, 1.5f}, 0}, {3, {-3, 0, 0}, 0},
            {4, {3, 1.5f, -1.5f}, 0}, {4, {3, -1.5f, 1.5f}, 0}, {4, {3, -1.5f, -1.5f}, 0},
            {4, {3, 1.5f, 1.5f}, 0},
            {5, {1.5f, 3, 1.5f}, 1}, {5, {-1.5f, 3, -1.5f}, 1}, {5, {1.5f, 3, -1.5f}, 1},
            {5, {-1.5f, 3, 1.5f}, 1}, {5, {0, 3, 0}, 1},
            {6, {1.5f, 1.5f, 3}, 2}, {6, {-1.5f, -1.5f, 3}, 2}, {6, {1.5f, -1.5f, 3}, 2},
            {6, {-1.5f, 1.5f, 3}, 2}, {6, {1.5f, 0, 3}, 2}, {6, {-1.5f, 0, 3}, 2},
        };
        // Numbers the rows from 1 to make the names Sphere1 to Sphere21, so the order of the rows
        // above is significant.
        int number = 0;
        for (const Row& row : rows) {
            ++number;
            // Sphere1 is the one red pip, and Sphere10, the last of face 4, the one pip that takes
            // presses.
            QTest::addRow("Sphere%d", number) << row.face << row.centre << row.axis
                                              << (number == 1 ? red : black) << (number == 10);
        }
    }
    void pips() {
        QFETCH(int, face);
        QFETCH(QVector3D, centre);
        QFETCH(int, flattenedAxis);
        QFETCH(QString, material);
        QFETCH(bool, hitTest);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        auto* pip = find<Sphere>(name);
        QVERIFY(pip);
        // mid(6) drops the word Sphere: "Sphere10" leaves 10, which is index 9 in the list.
        QCOMPARE(m_die.pips()[name.mid(6).toInt() - 1], pip);
        QCOMPARE(pip->parent3D()->objectName(), QStringLiteral("Dummy%1").arg(face));
        QCOMPARE(pip->material()->objectName(), material);
        QCOMPARE(pip->hitTest, hitTest);
        QCOMPARE(pip->size(), QVector3D(1, 1, 1));
        const QMatrix4x4 m = pip->meshMatrix();
        // Mapping the mesh's origin gives the pip's centre, which lies on the face itself, so half
        // of the pip is sunk into the body.
        QCOMPARE_LE((m.map(QVector3D()) - centre).length(), kEps);
        // The unit sphere spans 1 across the face and 0.5 along the face's axis.
        for (int axis = 0; axis < 3; ++axis) {
            QVector3D unit;
            unit[axis] = 1;
            const QVector3D extent = m.mapVector(unit);
            // Signs are dropped because a group may be turned either way round; a pip looks the
            // same in both cases.
            const QVector3D worldExtent(std::abs(extent.x()), std::abs(extent.y()),
                                        std::abs(extent.z()));
            // The mesh's own Z is the thin direction. For Sphere2, on face 2, it must map to 0.5
            // along Y and nothing along X or Z.
            if (axis == 2) {
                QVector3D expected;
                expected[flattenedAxis] = 0.5f;
                QCOMPARE_LE((worldExtent - expected).length(), kEps);
            } else {
                // The other two directions keep length 1 and stay in the plane of the face; how
                // they are turned within that plane is left free.
                QCOMPARE_LE(std::abs(extent.length() - 1), kEps);
                QCOMPARE_LE(std::abs(worldExtent[flattenedAxis]), kEps);
            }
        }
    }

    void materials_data() {
        QTest::addColumn<QString>("name");
        // QRgb packs alpha, red, green and blue from the high byte down, so the comparisons in
        // materials() cover alpha too.
        QTest::addColumn<QRgb>("diffuse");
        QTest::newRow("white body") << QStringLiteral("LightMaterialSource1") << QRgb(0xFFFFFFFF);
        QTest::newRow("red pip") << QStringLiteral("LightMaterialSource2") << QRgb(0xFFFF0000);
        QTest::newRow("black pips") << QStringLiteral("LightMaterialSource3") << QRgb(0xFF000000);
    }
    void materials() {
        QFETCH(QString, name);
        QFETCH(QRgb, diffuse);
        // Searching direct children only also proves that the materials are parented to the owner
        // given to buildDieModel().
        auto* material =
            m_owner->findChild<Material*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(material);
        QCOMPARE(material->diffuse.rgba(), diffuse);
        // Ambient, specular, emissive and shininess are the same for all three materials; only the
        // diffuse colour tells them apart.
        QCOMPARE(material->ambient.rgba(), QRgb(0xFF202020));
        QCOMPARE(material->specular.rgba(), QRgb(0xFF606060));
        QCOMPARE(material->emissive.rgba(), QRgb(0x00000000));
        QCOMPARE(material->shininess, 30.0f);
    }

    void light() {
        // The light is built here and not in init(), since the other tests do not need one.
        Light* light = buildLight(m_root.get());
        QCOMPARE(light->objectName(), QStringLiteral("Light1"));
        QCOMPARE(light->parent3D(), m_root.get());
        QCOMPARE(light->lightType(), LightType::Directional);
        QVERIFY(light->enabled());
        QCOMPARE(light->color().rgba(), QRgb(0xFFFFF8DC));
        // Toward the right, downward and away from the viewer.
        QCOMPARE_LE((light->worldDirection() - QVector3D(0.373f, 0.448f, 0.812f)).length(), 1e-3f);
    }

    // poseY turns the die about Y before the ray is cast: -90 carries face 4 to the back.
    void presses_data() {
        QTest::addColumn<float>("poseY");
        QTest::addColumn<Ray>("ray");
        QTest::addColumn<QString>("expected");
        QTest::newRow("die centre") << 0.0f << fromEye({0, 0, 0}) << QStringLiteral("RoundCube1");
        // Sphere1 does not take presses, so the ray passes on to the cube behind it.
        QTest::newRow("red pip") << 0.0f << fromEye({0, 0, -3.25f}) << QStringLiteral("RoundCube1");
        QTest::newRow("top pip") << 0.0f << fromEye({-1.5f, -3.25f, -1.5f})
                                 << QStringLiteral("RoundCube1");
        QTest::newRow("face 4 pip beside Sphere10")
            << 0.0f << Ray{{20, 1.5f, -1.5f}, {-1, 0, 0}} << QStringLiteral("RoundCube1");
        QTest::newRow("Sphere10 seen directly")
            << 0.0f << Ray{{20, 1.5f, 1.5f}, {-1, 0, 0}} << QStringLiteral("Sphere10");
        // The body's near side is 17 units away and the pip 22.75, yet the pip is expected: being
        // nearer does not let the cube win over its own pip.
        QTest::newRow("Sphere10 through the body")
            << 0.0f << Ray{{-20, 1.5f, 1.5f}, {1, 0, 0}} << QStringLiteral("Sphere10");
        // Turning (3, 1.5, 1.5) by -90 degrees about Y gives (-1.5, 1.5, 3), the point aimed at,
        // so the press reaches the pip through the die.
        QTest::newRow("Sphere10 with face 4 at the back")
            << -90.0f << fromEye({-1.5f, 1.5f, 3}) << QStringLiteral("Sphere10");
        // An empty name stands for no hit; presses() turns an empty result into the same value.
        QTest::newRow("beside the die") << 0.0f << fromEye({20, 0, 0}) << QString();
    }
    void presses() {
        QFETCH(float, poseY);
        QFETCH(Ray, ray);
        QFETCH(QString, expected);
        // Must come before the pick, which is made against the turned die.
        m_pose->setRotationAngle(Axis::Y, poseY);
        const auto hit = pick(m_root.get(), ray);
        QCOMPARE(hit ? hit->object->objectName() : QString(), expected);
    }

    // From the right the ray meets Sphere10's dome 0.25 proud of the face; from the left it passes
    // through the body and meets the pip's buried half 0.25 inside it.
    void sphere10Distances() {
        const auto outside = pick(m_root.get(), {{20, 1.5f, 1.5f}, {-1, 0, 0}});
        const auto inside = pick(m_root.get(), {{-20, 1.5f, 1.5f}, {1, 0, 0}});
        QVERIFY(outside && inside);
        // The dome's top is at x = 3.25, and 20 - 3.25 = 16.75.
        QCOMPARE_LE(std::abs(outside->distance - 16.75f), kEps);
        // The buried side is at x = 2.75, which is 22.75 from the start at -20.
        QCOMPARE_LE(std::abs(inside->distance - 22.75f), kEps);
    }
};

// Creates no application object: the tests call the builder and the picker directly and need
// neither events nor a window.
QTEST_APPLESS_MAIN(TestDieModel)
#include "tst_diemodel.moc"
