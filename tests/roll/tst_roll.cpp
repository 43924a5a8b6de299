// The roll: its guards, the draw, the rest pose for every face, the spin's carried-over angle and
// exactness over very many rolls.
#include <QtTest>

#include <array>

#include <QParallelAnimationGroup>

#include "roll/dieroller.h"
#include "roll/faceangles.h"
#include "scene3d/angleanimation.h"
#include "tests/support/manualclock.h"
#include "tests/support/parts.h"
#include "tests/support/rollerseam.h"

using namespace std::chrono_literals;

namespace {

// Outward normal of face n in the die's own frame (1 toward -Z, 2 -Y, 3 -X, 4 +X, 5 +Y, 6 +Z).
QVector3D faceNormal(int n) {
    static const std::array<QVector3D, 6> normals{
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return normals[static_cast<std::size_t>(n - 1)];
}

struct Fixture {
    ManualAnimationDriver clock;
    TransformNode root;
    DieRoller roller{&root};
    // What the program hangs there: the object whose presses roll.
    TransformNode* die = new TransformNode(roller.tumblePivot());
    // The rig found by its names; a name missing or answering twice ends the run (parts.h).
    RollerRig rig{root, roller};
    int starts = 0;
    int landings = 0;
    int lastLanded = 0;

    explicit Fixture(quint32 seed = 1) {
        clock.install();
        roller.attach(die);
        DieRollerSeam::random(roller).seed(seed);
        QObject::connect(&roller, &DieRoller::rollStarted, &roller, [this] { ++starts; });
        QObject::connect(&roller, &DieRoller::landed, &roller, [this](int face) {
            ++landings;
            lastLanded = face;
        });
    }
    // A press on the die, as the view delivers it; whether a roll started.
    bool press(Qt::MouseButtons held = Qt::LeftButton) {
        const int before = starts;
        Q_EMIT die->pressed(Qt::LeftButton, held, Qt::NoModifier);
        return starts > before;
    }
    // Coarse ticks are enough where only the rest pose matters.
    void land(std::chrono::milliseconds step = 10ms) { clock.runUntilIdle(step); }
    QVector3D restNormal(int n) const {
        return rig.sweepPivot->worldMatrix().mapVector(rig.spinPivot->localMatrix().mapVector(
            rig.tumblePivot->localMatrix().mapVector(faceNormal(n))));
    }
};

double chiSquare(const std::vector<int>& counts) {
    double total = 0;
    for (int c : counts)
        total += c;
    const double expected = total / static_cast<double>(counts.size());
    double chi = 0;
    for (int c : counts)
        chi += (c - expected) * (c - expected) / expected;
    return chi;
}

} // namespace

class TestRoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rigAtCreation();
    void guards_data();
    void guards();
    void pressDuringRollChangesNothing();
    void faceIsDrawnBeforeSpin();
    void restPoseShowsFaceForEveryValue();
    void spinStartsFromPreviousRestingAngle();
    void spinAfterALateLastTickStartsFromTheReducedAngle();
    void allThreeLandOnOneTick();
    void longRunStaysExactAndUniform();
    void unseededRollersDiffer();
};

void TestRoll::rigAtCreation() {
    Fixture f;
    const DieRoller& r = f.roller;
    const RollerRig& rig = f.rig;
    QCOMPARE(rig.sweepPivot->parent(), &f.root);
    QCOMPARE(rig.spinPivot->parent(), rig.sweepPivot);
    QCOMPARE(rig.tumblePivot->parent(), rig.spinPivot);
    QCOMPARE(r.tumblePivot(), rig.tumblePivot);
    const std::array<std::pair<AngleAnimation*, TransformNode*>, 3> turns{
        {{rig.sweepAnimation, rig.sweepPivot},
         {rig.spinAnimation, rig.spinPivot},
         {rig.tumbleAnimation, rig.tumblePivot}}};
    for (const auto& [animation, pivot] : turns) {
        QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
        QCOMPARE(animation->node(), pivot);
        QCOMPARE(animation->duration(), 1000);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutBack);
        QCOMPARE(animation->easingCurve().overshoot(), 1.70158);
        QCOMPARE(animation->group(), rig.animation);
    }
    QCOMPARE(rig.sweepAnimation->axis(), Axis::Y);
    QCOMPARE(rig.spinAnimation->axis(), Axis::Z);
    QVERIFY(!r.isRolling());
    QCOMPARE(DieRollerSeam::face(r), 0);
    QCOMPARE(rig.tumblePivot->worldMatrix(), QMatrix4x4());
}

void TestRoll::guards_data() {
    QTest::addColumn<Qt::MouseButtons>("held");
    QTest::addColumn<bool>("rolls");
    QTest::newRow("left") << Qt::MouseButtons(Qt::LeftButton) << true;
    QTest::newRow("right alone") << Qt::MouseButtons(Qt::RightButton) << false;
    QTest::newRow("middle alone") << Qt::MouseButtons(Qt::MiddleButton) << false;
    QTest::newRow("no button") << Qt::MouseButtons() << false;
    QTest::newRow("right while left held") << (Qt::RightButton | Qt::LeftButton) << true;
    QTest::newRow("middle while left held") << (Qt::MiddleButton | Qt::LeftButton) << true;
    QTest::newRow("back while left held") << (Qt::BackButton | Qt::LeftButton) << true;
}

void TestRoll::guards() {
    QFETCH(Qt::MouseButtons, held);
    QFETCH(bool, rolls);
    Fixture f;
    QCOMPARE(f.press(held), rolls);
    QCOMPARE(f.roller.isRolling(), rolls);
    QCOMPARE(DieRollerSeam::face(f.roller) != 0, rolls);
}

void TestRoll::pressDuringRollChangesNothing() {
    Fixture f;
    QVERIFY(f.press());
    f.clock.advanceBy(300ms);
    const int face = DieRollerSeam::face(f.roller);
    const QMatrix4x4 pose = f.rig.tumblePivot->worldMatrix();
    const float spinEnd = f.rig.spinAnimation->endAngle();
    const int time = f.rig.animation->currentTime();
    QRandomGenerator untouched = DieRollerSeam::random(f.roller);
    QSignalSpy started(&f.roller, &DieRoller::rollStarted);
    QVERIFY(!f.press());
    QVERIFY(!f.roller.roll()); // the keyboard's way in
    QCOMPARE(started.count(), 0);
    QCOMPARE(DieRollerSeam::face(f.roller), face);
    QCOMPARE(f.rig.tumblePivot->worldMatrix(), pose);
    QCOMPARE(f.rig.spinAnimation->endAngle(), spinEnd);
    QCOMPARE(f.rig.animation->currentTime(), time);
    // Nothing was drawn.
    QCOMPARE(DieRollerSeam::random(f.roller).bounded(1000), untouched.bounded(1000));
    f.land();
    QCOMPARE(f.landings, 1);
    QVERIFY(f.press()); // idle again
}

void TestRoll::faceIsDrawnBeforeSpin() {
    for (quint32 seed : {1u, 7u, 12345u}) {
        Fixture f(seed);
        QRandomGenerator expected = DieRollerSeam::random(f.roller);
        const int n = expected.bounded(6) + 1;
        const int k = expected.bounded(180);
        QSignalSpy started(&f.roller, &DieRoller::rollStarted);
        QVERIFY(f.press());
        QCOMPARE(DieRollerSeam::face(f.roller), n);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toInt(), n);
        QCOMPARE(f.rig.spinAnimation->endAngle(), 90.0f * static_cast<float>(k));
        const bool aboutX = n == 2 || n == 5;
        QCOMPARE(f.rig.tumbleAnimation->axis(), aboutX ? Axis::X : Axis::Y);
        // At the press the tumble is a full turn (the pose of 0) and the sweep shows the far side.
        QCOMPARE(f.rig.tumbleAnimation->startValue().toFloat(), 360.0f);
        QCOMPARE(f.rig.sweepPivot->rotationAngle(Axis::Y), 180.0f);
        QVERIFY((f.rig.tumblePivot->orientation().vector()).length() < 1e-6f);
    }
}

void TestRoll::restPoseShowsFaceForEveryValue() {
    Fixture f(99);
    std::array<bool, 6> seen{};
    for (int roll = 0;
         roll < 200 && !std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }); ++roll) {
        QVERIFY(f.press());
        f.land();
        const int n = DieRollerSeam::face(f.roller);
        QVERIFY(n >= 1 && n <= 6);
        QCOMPARE(f.lastLanded, n);
        seen[static_cast<std::size_t>(n - 1)] = true;
        const QVector3D normal = f.restNormal(n);
        QVERIFY2((normal - QVector3D(0, 0, -1)).length() < 1e-4f,
                 qPrintable(QStringLiteral("face %1 rests at %2 %3 %4")
                                .arg(n)
                                .arg(normal.x())
                                .arg(normal.y())
                                .arg(normal.z())));
        QCOMPARE(f.rig.sweepPivot->rotationAngle(Axis::Y), 0.0f);
        const Axis axis = tumblesAboutX(n) ? Axis::X : Axis::Y;
        const FaceAngle a = kFaceAngles[static_cast<std::size_t>(n - 1)];
        const float tumble = f.rig.tumblePivot->rotationAngle(axis);
        QVERIFY(tumble >= 0 && tumble < 360);
        QCOMPARE(tumble, reduceDegrees(static_cast<float>(axis == Axis::X ? a.x : a.y)));
        QVERIFY(std::abs(std::abs(QQuaternion::dotProduct(f.rig.tumblePivot->orientation(),
                                                          axisRotation(axis, tumble))) -
                         1) < 1e-6f);
    }
    QVERIFY(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

void TestRoll::spinStartsFromPreviousRestingAngle() {
    Fixture f(3);
    QVERIFY(f.press());
    QCOMPARE(f.rig.spinAnimation->startValue().toFloat(), 0.0f); // the first roll
    for (int roll = 0; roll < 20; ++roll) {
        f.land();
        const float rest = f.rig.spinPivot->rotationAngle(Axis::Z);
        QCOMPARE(rest, reduceDegrees(f.rig.spinAnimation->endAngle()));
        QVERIFY(rest == 0 || rest == 90 || rest == 180 || rest == 270);
        QVERIFY(f.press());
        QCOMPARE(f.rig.spinAnimation->startValue().toFloat(), rest);
    }
}

void TestRoll::spinAfterALateLastTickStartsFromTheReducedAngle() {
    // A busy machine delivers the last tick late: the roll must still end where it would have.
    Fixture f(5);
    QVERIFY(f.press());
    f.clock.advanceBy(999ms);
    f.clock.advanceBy(1ms);
    QVERIFY(!f.roller.isRolling());
    QCOMPARE(f.landings, 1);
    const float end = f.rig.spinAnimation->endAngle();
    QCOMPARE(f.rig.spinPivot->rotationAngle(Axis::Z), reduceDegrees(end));
    QVERIFY(f.press());
    QCOMPARE(f.rig.spinAnimation->startValue().toFloat(), reduceDegrees(end));
}

void TestRoll::allThreeLandOnOneTick() {
    Fixture f;
    QVERIFY(f.press());
    bool allStopped = false;
    QObject::connect(&f.roller, &DieRoller::landed, &f.roller, [&] {
        allStopped = f.rig.sweepAnimation->state() == QAbstractAnimation::Stopped &&
                     f.rig.spinAnimation->state() == QAbstractAnimation::Stopped &&
                     f.rig.tumbleAnimation->state() == QAbstractAnimation::Stopped &&
                     !f.roller.isRolling();
    });
    QCOMPARE(f.clock.runUntilIdle(10ms), 100);
    QVERIFY(allStopped);
    QCOMPARE(f.landings, 1);
}

void TestRoll::longRunStaysExactAndUniform() {
    constexpr int kRolls = 100'000;
    Fixture f(2026);
    std::vector<int> faces(6), spins(180);
    for (int roll = 0; roll < kRolls; ++roll) {
        QVERIFY(f.press());
        ++spins[static_cast<std::size_t>(f.rig.spinAnimation->endAngle() / 90.0f)];
        f.land(250ms);
        const int n = DieRollerSeam::face(f.roller);
        QVERIFY(n >= 1 && n <= 6);
        ++faces[static_cast<std::size_t>(n - 1)];
        const float spin = f.rig.spinPivot->rotationAngle(Axis::Z);
        QVERIFY(spin >= 0 && spin < 360);
        if ((f.restNormal(n) - QVector3D(0, 0, -1)).length() >= 1e-4f)
            QFAIL(qPrintable(
                QStringLiteral("roll %1: face %2 is not toward the viewer").arg(roll).arg(n)));
    }
    QCOMPARE(f.landings, kRolls);
    // Critical values at p = 0.001: 20.52 for 5 degrees of freedom, about 240 for 179.
    QVERIFY2(chiSquare(faces) < 20.52, qPrintable(QString::number(chiSquare(faces))));
    QVERIFY2(chiSquare(spins) < 240, qPrintable(QString::number(chiSquare(spins))));
}

void TestRoll::unseededRollersDiffer() {
    // Two programs started at the same instant must not roll the same faces: each roller's
    // generator starts from the system's random source, not from a clock they share.
    TransformNode root;
    DieRoller first(&root), second(&root);
    QVERIFY(DieRollerSeam::random(first).generate64() !=
            DieRollerSeam::random(second).generate64());
}

QTEST_GUILESS_MAIN(TestRoll)
#include "tst_roll.moc"
