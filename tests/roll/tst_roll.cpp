// The roll: its guards, the draw, the rest pose for every face, the spin's carried-over angle and
// exactness over very many rolls.
#include <QtTest>

#include <array>

#include "faceangles.h"
#include "frameclock.h"
#include "random.h"
#include "rollrig.h"

using namespace std::chrono_literals;

namespace {

// Outward normal of face n in the die's own frame (1 toward -Z, 2 -Y, 3 -X, 4 +X, 5 +Y, 6 +Z).
QVector3D faceNormal(int n) {
    static const std::array<QVector3D, 6> normals{{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    return normals[static_cast<std::size_t>(n - 1)];
}

const ShiftState kLeft{ShiftFlag::Left};

struct Fixture {
    ManualFrameClock clock;
    TransformNode root;
    RollRig rig = buildRollRig(&root, &clock);
    RandomSource random;
    std::int32_t face = 0;
    int landings = 0;

    explicit Fixture(std::uint64_t seed = 1) {
        random.seed(seed);
        rig.FloatAnimation3->onFinish = [this](QObject*) { ++landings; };
    }
    bool press(ShiftState shift = kLeft) { return pressRoll(rig, random, shift, face); }
    // Coarse ticks are enough where only the rest pose matters.
    void land(std::chrono::nanoseconds step = 10ms) { clock.runUntilIdle(step); }
    QVector3D restNormal(int n) const {
        return rig.Dummy9->worldMatrix().mapVector(rig.Dummy8->localMatrix().mapVector(rig.Dummy7->localMatrix().mapVector(faceNormal(n))));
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
    void allThreeLandOnOneTick();
    void longRunStaysExactAndUniform();
    void generatorIsUniform();
};

void TestRoll::rigAtCreation() {
    Fixture f;
    QCOMPARE(f.rig.Dummy8->parent3D(), f.rig.Dummy9);
    QCOMPARE(f.rig.Dummy7->parent3D(), f.rig.Dummy8);
    for (FloatAnimation* a : {f.rig.FloatAnimation1, f.rig.FloatAnimation2, f.rig.FloatAnimation3}) {
        QVERIFY(!a->running());
        QCOMPARE(a->duration, std::chrono::nanoseconds(1s));
        QCOMPARE(a->interpolation, InterpolationType::Back);
        QCOMPARE(a->animationType, AnimationType::Out);
    }
    QCOMPARE(f.rig.FloatAnimation1->parent(), f.rig.Dummy7);
    QCOMPARE(f.rig.FloatAnimation2->parent(), f.rig.Dummy8);
    QCOMPARE(f.rig.FloatAnimation3->parent(), f.rig.Dummy9);
    QCOMPARE(f.rig.Dummy7->worldMatrix(), QMatrix4x4());
}

void TestRoll::guards_data() {
    QTest::addColumn<ShiftState>("shift");
    QTest::addColumn<bool>("rolls");
    QTest::newRow("left") << kLeft << true;
    QTest::newRow("right alone") << ShiftState{ShiftFlag::Right} << false;
    QTest::newRow("middle alone") << ShiftState{ShiftFlag::Middle} << false;
    QTest::newRow("shift key, no button") << ShiftState{ShiftFlag::Shift} << false;
    QTest::newRow("right while left held") << ShiftState{ShiftFlag::Right, ShiftFlag::Left} << true;
    QTest::newRow("middle while left held") << ShiftState{ShiftFlag::Middle, ShiftFlag::Left} << true;
    QTest::newRow("ctrl+left") << ShiftState{ShiftFlag::Ctrl, ShiftFlag::Left} << true;
}

void TestRoll::guards() {
    QFETCH(ShiftState, shift);
    QFETCH(bool, rolls);
    Fixture f;
    QCOMPARE(f.press(shift), rolls);
    QCOMPARE(f.rig.FloatAnimation3->running(), rolls);
    QCOMPARE(f.face != 0, rolls);
}

void TestRoll::pressDuringRollChangesNothing() {
    Fixture f;
    QVERIFY(f.press());
    f.clock.advance(300ms);
    const std::int32_t dice = f.face;
    const QMatrix4x4 pose = f.rig.Dummy7->worldMatrix();
    const float spinStop = f.rig.FloatAnimation2->stopValue;
    RandomSource untouched = f.random;
    QVERIFY(!f.press());
    QCOMPARE(f.face, dice);
    QCOMPARE(f.rig.Dummy7->worldMatrix(), pose);
    QCOMPARE(f.rig.FloatAnimation2->stopValue, spinStop);
    QCOMPARE(f.random.bounded(1000), untouched.bounded(1000)); // nothing was drawn
    f.land();
    QCOMPARE(f.landings, 1);
    QVERIFY(f.press()); // idle again
}

void TestRoll::faceIsDrawnBeforeSpin() {
    for (std::uint64_t seed : {1u, 7u, 12345u}) {
        Fixture f(seed);
        RandomSource expected = f.random;
        const int n = expected.bounded(6) + 1;
        const int k = expected.bounded(180);
        QVERIFY(f.press());
        QCOMPARE(f.face, n);
        QCOMPARE(f.rig.FloatAnimation2->stopValue, 90.0f * static_cast<float>(k));
        const bool aboutX = n == 2 || n == 5;
        QCOMPARE(f.rig.FloatAnimation1->propertyName, aboutX ? QStringLiteral("RotationAngle.X") : QStringLiteral("RotationAngle.Y"));
        // At the press the tumble is a full turn (the pose of 0) and the sweep shows the far side.
        QCOMPARE(f.rig.FloatAnimation1->startValue, 360.0f);
        QCOMPARE(f.rig.Dummy9->rotationAngle(Axis::Y), 180.0f);
        QVERIFY((f.rig.Dummy7->orientation().vector()).length() < 1e-6f);
    }
}

void TestRoll::restPoseShowsFaceForEveryValue() {
    Fixture f(99);
    std::array<bool, 6> seen{};
    for (int roll = 0; roll < 200 && !std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }); ++roll) {
        QVERIFY(f.press());
        f.land();
        const int n = f.face;
        QVERIFY(n >= 1 && n <= 6);
        seen[static_cast<std::size_t>(n - 1)] = true;
        const QVector3D normal = f.restNormal(n);
        QVERIFY2((normal - QVector3D(0, 0, -1)).length() < 1e-4f, qPrintable(QStringLiteral("face %1 rests at %2 %3 %4").arg(n).arg(normal.x()).arg(normal.y()).arg(normal.z())));
        QCOMPARE(f.rig.Dummy9->rotationAngle(Axis::Y), 0.0f);
        const Axis axis = tumblesAboutX(n) ? Axis::X : Axis::Y;
        const FaceAngle a = kFaceAngles[static_cast<std::size_t>(n - 1)];
        const float tumble = f.rig.Dummy7->rotationAngle(axis);
        QVERIFY(tumble >= 0 && tumble < 360);
        QCOMPARE(tumble, reduceDegrees(static_cast<float>(axis == Axis::X ? a.X : a.Y)));
        QVERIFY(std::abs(std::abs(QQuaternion::dotProduct(f.rig.Dummy7->orientation(), axisRotation(axis, tumble))) - 1) < 1e-6f);
    }
    QVERIFY(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

void TestRoll::spinStartsFromPreviousRestingAngle() {
    Fixture f(3);
    QVERIFY(f.press());
    QCOMPARE(f.rig.FloatAnimation2->startValue, 0.0f); // the first roll
    for (int roll = 0; roll < 20; ++roll) {
        f.land();
        const float rest = f.rig.Dummy8->rotationAngle(Axis::Z);
        QCOMPARE(rest, reduceDegrees(f.rig.FloatAnimation2->stopValue));
        QVERIFY(rest == 0 || rest == 90 || rest == 180 || rest == 270);
        QVERIFY(f.press());
        QCOMPARE(f.rig.FloatAnimation2->startValue, rest);
    }
}

void TestRoll::allThreeLandOnOneTick() {
    Fixture f;
    QVERIFY(f.press());
    bool allStopped = false;
    f.rig.FloatAnimation3->onFinish = [&](QObject*) {
        allStopped = !f.rig.FloatAnimation1->running() && !f.rig.FloatAnimation2->running();
        ++f.landings;
    };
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
        ++spins[static_cast<std::size_t>(f.rig.FloatAnimation2->stopValue / 90.0f)];
        f.land(250ms);
        const int n = f.face;
        QVERIFY(n >= 1 && n <= 6);
        ++faces[static_cast<std::size_t>(n - 1)];
        const float spin = f.rig.Dummy8->rotationAngle(Axis::Z);
        QVERIFY(spin >= 0 && spin < 360);
        if ((f.restNormal(n) - QVector3D(0, 0, -1)).length() >= 1e-4f)
            QFAIL(qPrintable(QStringLiteral("roll %1: face %2 is not toward the viewer").arg(roll).arg(n)));
    }
    QCOMPARE(f.landings, kRolls);
    // Critical values at p = 0.001: 20.52 for 5 degrees of freedom, about 240 for 179.
    QVERIFY2(chiSquare(faces) < 20.52, qPrintable(QString::number(chiSquare(faces))));
    QVERIFY2(chiSquare(spins) < 240, qPrintable(QString::number(chiSquare(spins))));
}

void TestRoll::generatorIsUniform() {
    // A generator that folds its range with a modulo favours the low values of a range that does
    // not divide it; rejection keeps 0..n-1 flat for every n.
    RandomSource random;
    random.seed(42);
    for (int n : {2, 3, 6, 7, 180}) {
        std::vector<int> counts(static_cast<std::size_t>(n));
        for (int i = 0; i < 200 * n; ++i) {
            const int r = random.bounded(n);
            QVERIFY(r >= 0 && r < n);
            ++counts[static_cast<std::size_t>(r)];
        }
        // p = 0.001 bound, loose enough for every n here: df + 4.5 sqrt(2 df).
        const double df = n - 1;
        QVERIFY2(chiSquare(counts) < df + 4.5 * std::sqrt(2 * df), qPrintable(QStringLiteral("n=%1").arg(n)));
    }
    // Two seeds from the clock differ.
    RandomSource a, b;
    a.seedFromClock();
    b.seedFromClock();
    QVERIFY(a.bounded(1 << 30) != b.bounded(1 << 30) || a.bounded(1 << 30) != b.bounded(1 << 30));
}

QTEST_GUILESS_MAIN(TestRoll)
#include "tst_roll.moc"
