// The die model as built: its tree, where every pip ends up on the die, its materials and light,
// and which object a press goes to.

#include <QTest>

#include <memory>

#include <array>

#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "scene3d/light.h"
#include "scene3d/picking.h"
#include "tests/support/parts.h"

// Builds the die under a pose node, without a window, and checks the result against literal
// values. One group of tests walks the object tree and compares parents, order, names, matrices
// and materials; another casts rays through pick() to see which object a press reaches. They share
// the root, owner, pose and die, which init() builds anew and cleanup() destroys around every test
// function and data row, so a pose turned in one row does not reach the next.
Q_DECLARE_METATYPE(Ray)

namespace {

// Allowance for float rounding in computed positions and lengths.
constexpr float kEps = 1e-4f;

// Where the built-in camera's eye is, in world terms.
const QVector3D kEye(0, -6.840f, -18.794f);

// The direction has length 1, so distances along the ray are world units. For the target (0, 0,
// 0), 20 units from the eye, it is about (0, 0.342, 0.940). The target must differ from the eye.
Ray fromEye(QVector3D target) { return {kEye, (target - kEye).normalized()}; }

} // namespace

class TestDieModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TransformNode> m_root;
    std::unique_ptr<QObject> m_owner;
    TransformNode* m_pose = nullptr;
    RoundCube* m_built = nullptr;
    DieParts m_die;


private Q_SLOTS:
    void init() {
        m_root = std::make_unique<TransformNode>();
        m_owner = std::make_unique<QObject>();
        m_pose = new TransformNode(m_root.get());
        m_built = buildDieModel(m_pose, m_owner.get());
        m_die = findDie(*m_root, *m_owner);
    }
    void cleanup() {
        m_root.reset();
        m_owner.reset();
    }

    void body() {
        RoundCube* cube = m_die.body;
        QVERIFY(cube);
        QCOMPARE(cube->parent(), m_pose);
        QCOMPARE(cube->size(), QVector3D(kDieEdge, kDieEdge, kDieEdge));
        QCOMPARE(cube->worldMatrix(), QMatrix4x4());
        QCOMPARE(cube->material(), m_die.bodyMaterial);
        QVERIFY(cube->takesPresses());
        const auto& anchors = m_die.faceAnchors;
        QCOMPARE(cube->children3D(), std::vector<Object3D*>(anchors.begin(), anchors.end()));
        for (const TransformNode* anchor : anchors)
            QVERIFY(!anchor->takesPresses());
        // Every pip sits under the anchor of its own face, face by face in pips[] order: face n's
        // n pips follow those of faces 1 to n - 1.
        std::size_t pip = 0;
        for (int face = 1; face <= DieModel::kFaces; ++face)
            for (int k = 0; k < face; ++k, ++pip)
                QCOMPARE(m_die.pips[pip]->parent(), anchors[std::size_t(face - 1)]);
        QCOMPARE(pip, m_die.pips.size());
    }

    // Every name of the table answers to one part of its kind (findDie ends the run on a name
    // that answers to none or to two): the body returned is the one named, and the pip that
    // takes presses is the tenth.
    void objectNames() {
        QCOMPARE(m_die.body, m_built);
        QCOMPARE(m_die.pressPip, m_die.pips[9]);
    }

    // Every pip's centre on the die and the die axis its group flattens, as the die is laid out.
    void pips_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<QVector3D>("centre");
        QTest::addColumn<int>("flattenedAxis");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("takesPresses");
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
        int number = 0;
        for (const Row& row : rows) {
            ++number;
            // The tenth, the fourth pip of face 4, is the one that takes presses.
            QTest::addRow("pip %d", number) << row.face << row.centre << row.axis << (number == 1)
                                            << (number == 10);
        }
    }
    void pips() {
        QFETCH(int, face);
        QFETCH(QVector3D, centre);
        QFETCH(int, flattenedAxis);
        QFETCH(bool, red);
        QFETCH(bool, takesPresses);
        const int number = QString::fromLatin1(QTest::currentDataTag()).mid(4).toInt();
        Sphere* pip = m_die.pips[std::size_t(number - 1)];
        QVERIFY(pip);
        QCOMPARE(pip->parent(), m_die.faceAnchors[std::size_t(face - 1)]);
        QCOMPARE(pip->material(), red ? m_die.redPipMaterial : m_die.blackPipMaterial);
        QCOMPARE(pip->takesPresses(), takesPresses);
        QCOMPARE(pip->size(), QVector3D(1, 1, 1));
        const QMatrix4x4 m = pip->meshMatrix();
        QCOMPARE_LE((m.map(QVector3D()) - centre).length(), kEps);
        // The unit sphere spans 1 across the face and 0.5 along the face's axis.
        for (int axis = 0; axis < 3; ++axis) {
            QVector3D unit;
            unit[axis] = 1;
            const QVector3D extent = m.mapVector(unit);
            const QVector3D worldExtent(std::abs(extent.x()), std::abs(extent.y()),
                                        std::abs(extent.z()));
            if (axis == 2) {
                QVector3D expected;
                expected[flattenedAxis] = 0.5f;
                QCOMPARE_LE((worldExtent - expected).length(), kEps);
            } else {
                QCOMPARE_LE(std::abs(extent.length() - 1), kEps);
                QCOMPARE_LE(std::abs(worldExtent[flattenedAxis]), kEps);
            }
        }
    }

    void materials_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QRgb>("diffuse");
        QTest::newRow("white body") << 0 << QRgb(0xFFFFFFFF);
        QTest::newRow("red pip") << 1 << QRgb(0xFFFF0000);
        QTest::newRow("black pips") << 2 << QRgb(0xFF000000);
    }
    void materials() {
        QFETCH(int, which);
        QFETCH(QRgb, diffuse);
        const Material* material = std::array{m_die.bodyMaterial, m_die.redPipMaterial,
                                              m_die.blackPipMaterial}[std::size_t(which)];
        QVERIFY(material);
        QCOMPARE(material->parent(), m_owner.get());
        QCOMPARE(material->diffuse().rgba(), diffuse);
        QCOMPARE(material->ambient().rgba(), QRgb(0xFF202020));
        QCOMPARE(material->specular().rgba(), QRgb(0xFF606060));
        QCOMPARE(material->emissive().rgba(), QRgb(0x00000000));
        QCOMPARE(material->shininess(), 30.0f);
    }

    void light() {
        Light* light = view::buildLight(m_root.get());
        QCOMPARE(m_root->findChild<Light*>(QLatin1String(view::kLightName)), light);
        QCOMPARE(light->parent(), m_root.get());
        QVERIFY(light->enabled());
        QCOMPARE(light->color().rgba(), QRgb(0xFFFFF8DC));
        // Toward the right, downward and away from the viewer.
        QCOMPARE_LE((light->worldDirection() - QVector3D(0.373f, 0.448f, 0.812f)).length(), 1e-3f);
    }

    // poseY turns the die about Y before the ray is cast: -90 carries face 4 to the back.
    void presses_data() {
        QTest::addColumn<float>("poseY");
        QTest::addColumn<Ray>("ray");
        QTest::addColumn<int>("expected"); // 0 nothing, 1 the body, 2 the press pip
        QTest::newRow("die centre") << 0.0f << fromEye({0, 0, 0}) << 1;
        QTest::newRow("red pip") << 0.0f << fromEye({0, 0, -3.25f}) << 1;
        QTest::newRow("top pip") << 0.0f << fromEye({-1.5f, -3.25f, -1.5f}) << 1;
        QTest::newRow("face 4 pip beside the press pip")
            << 0.0f << Ray{{20, 1.5f, -1.5f}, {-1, 0, 0}} << 1;
        QTest::newRow("press pip seen directly") << 0.0f << Ray{{20, 1.5f, 1.5f}, {-1, 0, 0}} << 2;
        QTest::newRow("press pip through the body")
            << 0.0f << Ray{{-20, 1.5f, 1.5f}, {1, 0, 0}} << 2;
        QTest::newRow("press pip with face 4 at the back")
            << -90.0f << fromEye({-1.5f, 1.5f, 3}) << 2;
        QTest::newRow("beside the die") << 0.0f << fromEye({20, 0, 0}) << 0;
    }
    void presses() {
        QFETCH(float, poseY);
        QFETCH(Ray, ray);
        QFETCH(int, expected);
        m_pose->setRotationAngle(Axis::Y, poseY);
        const auto hit = pick(m_root.get(), ray);
        const Object3D* want =
            std::array<Object3D*, 3>{nullptr, m_die.body, m_die.pressPip}[std::size_t(expected)];
        QCOMPARE(hit ? hit->object : nullptr, want);
    }

    // From the right the ray meets the press pip's dome 0.25 proud of the face; from the left it
    // passes through the body and meets the pip's buried half 0.25 inside it.
    void pressPipDistances() {
        // The pip spans x from 2.75 to 3.25. From x = 20 the distance is 20 - 3.25 = 16.75; from x
        // = -20 it is 20 + 2.75 = 22.75.
        const auto outside = pick(m_root.get(), {{20, 1.5f, 1.5f}, {-1, 0, 0}});
        const auto inside = pick(m_root.get(), {{-20, 1.5f, 1.5f}, {1, 0, 0}});
        // Both hits must exist before their distances are read.
        QVERIFY(outside && inside);
        QCOMPARE_LE(std::abs(outside->distance - 16.75f), kEps);
        QCOMPARE_LE(std::abs(inside->distance - 22.75f), kEps);
    }
};

QTEST_APPLESS_MAIN(TestDieModel)
#include "tst_diemodel.moc"
