// Scene-node rotation rules, the easing the roll uses, the angle animation and the clocks.
#include <QtTest>

#include <QEasingCurve>
#include <QParallelAnimationGroup>

#include "scene3d/angleanimation.h"
#include "scene3d/animationdriver.h"
#include "scene3d/object3d.h"
#include "tests/support/manualclock.h"

using namespace std::chrono_literals;

namespace {

bool fuzzyQuat(const QQuaternion& a, const QQuaternion& b, float eps = 1e-6f) {
    // q and -q are the same turn.
    return std::abs(std::abs(QQuaternion::dotProduct(a, b)) - 1.0f) < eps;
}

} // namespace

class TestNodesAnimation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void easingOutBack();
    void angleWritesTurnByTheReducedChange_data();
    void angleWritesTurnByTheReducedChange();
    void orientationDoesNotDriftOverManyWrites();
    void resetAndPlacedOrientation();
    void worldTransformScalesRotatesTranslatesThenParent();
    void animationLifecycle();
    void lastTickWritesTheEndExactly_data();
    void lastTickWritesTheEndExactly();
    void stoppedAnimationWritesNothing();
    void groupLandsTogetherAndClockStops();
    void tickDriverRunsOnlyWhileAnimating();
};

void TestNodesAnimation::easingOutBack() {
    // The roll's curve: Penner's back ease-out, E(u) = 1 + (s + 1)(u - 1)^3 + s(u - 1)^2.
    const QEasingCurve curve(QEasingCurve::OutBack);
    QCOMPARE(curve.overshoot(), 1.70158);
    QCOMPARE(curve.valueForProgress(0), 0.0);
    QCOMPARE(curve.valueForProgress(1), 1.0);
    double firstOne = -1, peak = 0, peakAt = 0;
    for (int i = 0; i <= 100000; ++i) {
        const double u = i / 100000.0;
        const double e = curve.valueForProgress(u);
        const double v = u - 1, s = 1.70158;
        QVERIFY(std::abs(e - (1 + (s + 1) * v * v * v + s * v * v)) < 1e-12);
        if (firstOne < 0 && e >= 1.0)
            firstOne = u;
        if (e > peak) {
            peak = e;
            peakAt = u;
        }
    }
    QVERIFY2(std::abs(firstOne - 0.37) < 0.005, qPrintable(QString::number(firstOne)));
    QVERIFY2(std::abs(peak - 1.100) < 0.0005, qPrintable(QString::number(peak)));
    QVERIFY2(std::abs(peakAt - 0.58) < 0.005, qPrintable(QString::number(peakAt)));
}

void TestNodesAnimation::angleWritesTurnByTheReducedChange_data() {
    QTest::addColumn<int>("axis");
    QTest::addColumn<QList<float>>("writes");
    QTest::addColumn<float>("readBack");
    QTest::newRow("450 reads back 90") << 2 << QList<float>{450} << 90.0f;
    QTest::newRow("negative reduced") << 0 << QList<float>{-90} << 270.0f;
    QTest::newRow("large spin") << 2 << QList<float>{16110} << 270.0f;
    QTest::newRow("animated past 360") << 1 << QList<float>{100, 250, 370, 420} << 60.0f;
    // A change that reduces to 0 turns nothing; the angle is still kept reduced.
    QTest::newRow("full turn is no turn") << 1 << QList<float>{360} << 0.0f;
    QTest::newRow("from 360 down") << 1 << QList<float>{360, 300, 270} << 270.0f;
    // A spin whose next-to-last tick already rounded to its end: the last write turns nothing and
    // must not leave 16110 behind, or the next spin would start 44 turns up and run backwards.
    QTest::newRow("end written twice") << 2 << QList<float>{16000, 16110, 16110} << 270.0f;
    QTest::newRow("end reached again") << 2 << QList<float>{16110, 270, 16110} << 270.0f;
}

void TestNodesAnimation::angleWritesTurnByTheReducedChange() {
    QFETCH(int, axis);
    QFETCH(QList<float>, writes);
    QFETCH(float, readBack);
    TransformNode node;
    const auto a = static_cast<Axis>(axis);
    for (float w : writes)
        node.setRotationAngle(a, w);
    QCOMPARE(node.rotationAngle(a), readBack);
    QVERIFY(fuzzyQuat(node.orientation(), axisRotation(a, readBack)));
}

void TestNodesAnimation::orientationDoesNotDriftOverManyWrites() {
    TransformNode node;
    float angle = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        angle += 0.7f + static_cast<float>(i % 13);
        node.setRotationAngle(Axis::Z, angle);
        angle = node.rotationAngle(Axis::Z);
    }
    QVERIFY(angle >= 0 && angle < 360);
    QVERIFY(fuzzyQuat(node.orientation(), axisRotation(Axis::Z, angle)));
    QCOMPARE(node.orientation().length(), 1.0f);
}

void TestNodesAnimation::resetAndPlacedOrientation() {
    TransformNode node;
    node.setRotationAngle(Axis::X, 30);
    node.setRotationAngle(Axis::Y, 45);
    // Turns are about the node's own axes: first X, then Y in the turned frame.
    QVERIFY(fuzzyQuat(node.orientation(), axisRotation(Axis::X, 30) * axisRotation(Axis::Y, 45)));
    node.resetRotationAngle();
    QCOMPARE(node.rotationAngle(), QVector3D(0, 0, 0));
    QCOMPARE(node.orientation(), QQuaternion());

    const QQuaternion placed(0.70710677f, 0.70710677f, 0, 0);
    node.setOrientation(placed);
    QCOMPARE(node.rotationAngle(), QVector3D(0, 0, 0));
    node.setRotationAngle(Axis::Z, 90);
    QVERIFY(fuzzyQuat(node.orientation(), placed * axisRotation(Axis::Z, 90)));
}

void TestNodesAnimation::worldTransformScalesRotatesTranslatesThenParent() {
    TransformNode parent;
    parent.setPosition({10, 0, 0});
    auto* child = new TransformNode(&parent);
    child->setScale({2, 1, 1});
    child->setRotationAngle(Axis::Z, 90); // +X toward +Y
    child->setPosition({0, 0, 5});
    const QVector3D p = child->worldMatrix().map(QVector3D(1, 0, 0));
    QVERIFY2((p - QVector3D(10, 2, 5)).length() < 1e-5f,
             qPrintable(QStringLiteral("%1 %2 %3").arg(p.x()).arg(p.y()).arg(p.z())));
    // The cache follows a change of an ancestor.
    parent.setRotationAngle(Axis::Y, 90); // +Z toward +X
    const QVector3D q = child->worldMatrix().map(QVector3D(1, 0, 0));
    QVERIFY((q - QVector3D(15, 2, 0)).length() < 1e-5f);
    QCOMPARE(parent.children3D().size(), std::size_t{1});
    QCOMPARE(child->parent(), &parent);

    QSignalSpy changes(&parent, &Object3D::sceneChanged);
    QSignalSpy childSignals(child, &Object3D::sceneChanged);
    child->setRotationAngle(Axis::X, 10);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(childSignals.count(), 0); // only the root says so
    child->setRotationAngle(Axis::X, 370); // no turn, nothing to redraw
    QCOMPARE(changes.count(), 1);
}

void TestNodesAnimation::animationLifecycle() {
    ManualAnimationDriver clock;
    clock.install();
    TransformNode node;
    AngleAnimation anim(&node, Axis::X);
    anim.setDuration(1000);
    anim.setEasingCurve(QEasingCurve::OutBack);
    anim.setAngles(10, 20);
    QSignalSpy finished(&anim, &QAbstractAnimation::finished);

    anim.start();
    QCOMPARE(anim.state(), QAbstractAnimation::Running);
    QCOMPARE(node.rotationAngle(Axis::X), 10.0f); // time 0 is written at once

    clock.advanceBy(580ms);
    const double e = QEasingCurve(QEasingCurve::OutBack).valueForProgress(0.58);
    QVERIFY(std::abs(node.rotationAngle(Axis::X) - static_cast<float>(10 + 10 * e)) < 1e-4f);
    QVERIFY(node.rotationAngle(Axis::X) > 20.9f); // the overshoot
    clock.advanceBy(419ms);
    QCOMPARE(anim.state(), QAbstractAnimation::Running);
    QCOMPARE(finished.count(), 0);
    clock.advanceBy(10ms); // past the end: clamped
    QCOMPARE(anim.state(), QAbstractAnimation::Stopped);
    QCOMPARE(node.rotationAngle(Axis::X), 20.0f);
    QCOMPARE(finished.count(), 1);

    // The clock stops once nothing runs, and a tick then moves nothing.
    QVERIFY(!clock.isRunning());
    node.setRotationAngle(Axis::X, 0);
    clock.advanceBy(10ms);
    QCOMPARE(node.rotationAngle(Axis::X), 0.0f);
    QCOMPARE(finished.count(), 1);
}

void TestNodesAnimation::lastTickWritesTheEndExactly_data() {
    QTest::addColumn<float>("from");
    QTest::addColumn<float>("to");
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<float>("readBack");
    QTest::newRow("even 10 ms ticks") << 270.0f << 16110.0f << QList<int>(100, 10) << 270.0f;
    QTest::newRow("late last tick") << 0.0f << 16110.0f << QList<int>{999, 1} << 270.0f;
    QTest::newRow("one long stall") << 360.0f << 90.0f << QList<int>{5000} << 90.0f;
    QTest::newRow("sweep") << -180.0f << 0.0f << QList<int>{333, 333, 333, 1} << 0.0f;
}

void TestNodesAnimation::lastTickWritesTheEndExactly() {
    QFETCH(float, from);
    QFETCH(float, to);
    QFETCH(QList<int>, ticks);
    QFETCH(float, readBack);
    ManualAnimationDriver clock;
    clock.install();
    TransformNode node;
    AngleAnimation anim(&node, Axis::Z);
    anim.setDuration(1000);
    anim.setEasingCurve(QEasingCurve::OutBack);
    anim.setAngles(from, to);
    anim.start();
    for (int i = 0; i < ticks.size(); ++i) {
        QCOMPARE(anim.state(), QAbstractAnimation::Running);
        clock.advanceBy(std::chrono::milliseconds(ticks[i]));
    }
    QCOMPARE(anim.state(), QAbstractAnimation::Stopped);
    QCOMPARE(node.rotationAngle(Axis::Z), readBack);
    QVERIFY(fuzzyQuat(node.orientation(), axisRotation(Axis::Z, to)));
}

void TestNodesAnimation::stoppedAnimationWritesNothing() {
    // Qt recomputes a stopped animation's value when its start or end changes; that must not
    // turn the node between rolls.
    ManualAnimationDriver clock;
    clock.install();
    TransformNode node;
    AngleAnimation anim(&node, Axis::Y);
    anim.setDuration(100);
    anim.setAngles(0, 90);
    anim.start();
    clock.runUntilIdle();
    QCOMPARE(node.rotationAngle(Axis::Y), 90.0f);
    node.resetRotationAngle();
    QSignalSpy changes(&node, &Object3D::sceneChanged);
    anim.setAngles(360, 270);
    anim.setAxis(Axis::X);
    QCOMPARE(node.rotationAngle(), QVector3D(0, 0, 0));
    QCOMPARE(changes.count(), 0);

    // Nor once its node is gone.
    auto* doomed = new TransformNode;
    AngleAnimation orphan(doomed, Axis::X);
    orphan.setDuration(100);
    orphan.setAngles(0, 90);
    orphan.start();
    delete doomed;
    clock.runUntilIdle();
    QCOMPARE(orphan.state(), QAbstractAnimation::Stopped);
}

void TestNodesAnimation::groupLandsTogetherAndClockStops() {
    ManualAnimationDriver clock;
    clock.install();
    TransformNode a, b;
    QParallelAnimationGroup group;
    auto* first = new AngleAnimation(&a, Axis::X);
    auto* second = new AngleAnimation(&b, Axis::Z);
    for (AngleAnimation* anim : {first, second}) {
        anim->setDuration(1000);
        anim->setEasingCurve(QEasingCurve::OutBack);
        group.addAnimation(anim);
    }
    first->setAngles(360, 90);
    second->setAngles(0, 16110);
    int finishedOnTick = -1;
    int tick = 0;
    connect(&group, &QAbstractAnimation::finished, this, [&] {
        finishedOnTick = tick;
        // Both are at their ends when the group says it is done.
        QCOMPARE(a.rotationAngle(Axis::X), 90.0f);
        QCOMPARE(b.rotationAngle(Axis::Z), 270.0f);
        QCOMPARE(first->state(), QAbstractAnimation::Stopped);
        QCOMPARE(second->state(), QAbstractAnimation::Stopped);
    });
    group.start();
    QCOMPARE(a.rotationAngle(Axis::X), 0.0f); // 360 reduced: the start pose is written at once
    QCOMPARE(b.rotationAngle(Axis::Z), 0.0f);
    do {
        ++tick;
        clock.advanceBy(10ms);
    } while (clock.isRunning() && tick < 1000);
    // 100 ticks of 10 ms end a 1 s roll on the 100th, not one later.
    QCOMPARE(finishedOnTick, 100);
    QCOMPARE(tick, 100);
    QVERIFY(!clock.isRunning());
}

void TestNodesAnimation::tickDriverRunsOnlyWhileAnimating() {
    TickAnimationDriver clock;
    clock.install();
    TransformNode node;
    AngleAnimation anim(&node, Axis::X);
    anim.setDuration(50);
    anim.setAngles(0, 90);
    QVERIFY(!clock.isRunning());
    QSignalSpy finished(&anim, &QAbstractAnimation::finished);
    anim.start();
    QTRY_VERIFY(clock.isRunning());
    QVERIFY(finished.wait(2000));
    QCOMPARE(node.rotationAngle(Axis::X), 90.0f);
    // Idle again: the 10 ms timer is off, so a still scene costs nothing.
    QTRY_VERIFY(!clock.isRunning());
    clock.uninstall();
}

QTEST_GUILESS_MAIN(TestNodesAnimation)
#include "tst_nodes_animation.moc"
