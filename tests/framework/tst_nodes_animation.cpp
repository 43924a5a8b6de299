// Scene-node rotation rules, the easing curve and the float animation's lifecycle.
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "easing.h"
#include "floatanimation.h"
#include "frameclock.h"
#include "object3d.h"

using namespace std::chrono_literals;

namespace {

// For unit quaternions the dot product is the cosine of half the angle between the two turns, so
// the default eps accepts about 0.16 degrees of difference. Both arguments must have unit length,
// since a longer one could reach 1 at a wrong angle.
bool fuzzyQuat(const QQuaternion& a, const QQuaternion& b, float eps = 1e-6f) {
    // q and -q are the same turn.
    return std::abs(std::abs(QQuaternion::dotProduct(a, b)) - 1.0f) < eps;
}

} // namespace

// Each slot builds its own nodes, clock and animations, so no state passes from one test to the
// next. Qt Test pairs a slot with the one of the same name ending in _data.
class TestNodesAnimation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void easingBackOut();
    void angleWritesTurnByTheReducedChange_data();
    void angleWritesTurnByTheReducedChange();
    void orientationDoesNotDriftOverManyWrites();
    void resetAndPlacedOrientation();
    void worldTransformScalesRotatesTranslatesThenParent();
    void propertyPaths();
    void animationLifecycle();
    void stopJumpsToEndAndDropsBinding();
    void startFromCurrentAndRestart();
    void badPropertyNameNeverWrites();
    void finishRunsAfterLeavingClock();
};

void TestNodesAnimation::easingBackOut() {
    QCOMPARE(easing::backOut(0), 0.0);
    QCOMPARE(easing::backOut(1), 1.0);
    // -1 marks that the curve has not reached 1 yet.
    double firstOne = -1, peak = 0, peakAt = 0;
    // Steps of 0.00001 are far finer than the tolerances below, so a miss comes from the curve and
    // not from the sampling.
    for (int i = 0; i <= 100000; ++i) {
        const double u = i / 100000.0;
        const double e = easing::backOut(u);
        // Only the first crossing counts: the curve passes 1 near 0.37, peaks near 0.58 and comes
        // back to 1 at the end.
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
    QCOMPARE(interpolate(InterpolationType::Back, AnimationType::Out, 0.5), easing::backOut(0.5));
    QCOMPARE(interpolate(InterpolationType::Linear, AnimationType::In, 0.25), 0.25);
}

void TestNodesAnimation::angleWritesTurnByTheReducedChange_data() {
    QTest::addColumn<int>("axis");
    QTest::addColumn<QList<float>>("writes");
    QTest::addColumn<float>("readBack");
    QTest::newRow("450 reads back 90") << 2 << QList<float>{450} << 90.0f;
    QTest::newRow("negative reduced") << 0 << QList<float>{-90} << 270.0f;
    // 16110 is 44 full turns (15840) plus 270.
    QTest::newRow("large spin") << 2 << QList<float>{16110} << 270.0f;
    QTest::newRow("animated past 360") << 1 << QList<float>{100, 250, 370, 420} << 60.0f;
    // A change that reduces to 0 turns nothing, so the angle is kept as written.
    QTest::newRow("full turn is no turn") << 1 << QList<float>{360} << 360.0f;
    // The first write leaves 360 stored, as in the row above, so the next change is -60 and the
    // angle has to come back into range from there.
    QTest::newRow("from 360 down") << 1 << QList<float>{360, 300, 270} << 270.0f;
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
    // The stored angle and the orientation must describe the same turn. In the 360 row the node
    // has not turned, while a rotation by 360 can come out with scalar cos 180 = -1, which the
    // sign-blind comparison accepts.
    QVERIFY(fuzzyQuat(node.orientation(), axisRotation(a, readBack)));
}

void TestNodesAnimation::orientationDoesNotDriftOverManyWrites() {
    TransformNode node;
    float angle = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        angle += 0.7f + static_cast<float>(i % 13);
        node.setRotationAngle(Axis::Z, angle);
        // Continuing from the value read back keeps the angle small: 355 + 7.7 is written as 362.7
        // and goes on from 2.7. A plain running sum would pass 6 million, where neighbouring
        // floats are half a degree apart and the steps themselves would be rounded.
        angle = node.rotationAngle(Axis::Z);
    }
    QVERIFY(angle >= 0 && angle < 360);
    QVERIFY(fuzzyQuat(node.orientation(), axisRotation(Axis::Z, angle)));
    // Rounding that piled up over a million multiplications would show as a length away from 1.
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

    // A quarter turn about X: scalar and x are both cos 45.
    const QQuaternion placed(0.70710677f, 0.70710677f, 0, 0);
    node.setOrientation(placed);
    // A placed orientation is not split into angles. They read 0 and count from the placed pose,
    // so the write of 90 below is a change of 90 on top of it.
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
    // The point goes (1,0,0), scaled to (2,0,0), turned to (0,2,0), moved to (0,2,5), then moved
    // by the parent to (10,2,5). Another order gives another point.
    const QVector3D p = child->worldMatrix().map(QVector3D(1, 0, 0));
    QVERIFY2((p - QVector3D(10, 2, 5)).length() < 1e-5f, qPrintable(QStringLiteral("%1 %2 %3").arg(p.x()).arg(p.y()).arg(p.z())));
    // The cache follows a change of an ancestor.
    parent.setRotationAngle(Axis::Y, 90); // +Z toward +X
    // The parent's turn takes (0,2,5) to (5,2,0) before its position adds 10 to x. The first
    // worldMatrix call had filled the child's cache, so a stale matrix would still give (10,2,5).
    const QVector3D q = child->worldMatrix().map(QVector3D(1, 0, 0));
    QVERIFY((q - QVector3D(15, 2, 0)).length() < 1e-5f);
    QCOMPARE(parent.children3D().size(), std::size_t{1});
    QCOMPARE(child->parent3D(), &parent);

    int changes = 0;
    // Set after the writes above, so just the child's next write is counted; it must reach the
    // parent's handler once.
    parent.onSceneChanged = [&] { ++changes; };
    child->setRotationAngle(Axis::X, 10);
    QCOMPARE(changes, 1);
}

void TestNodesAnimation::propertyPaths() {
    TransformNode node;
    for (const char* path : {"RotationAngle.X", "RotationAngle.Y", "RotationAngle.Z", "Position.Y", "Scale.Z"})
        QVERIFY2(node.findFloatProperty(QString::fromLatin1(path)).has_value(), path);
    // Near misses: no path, a whole vector, an unknown component, wrong case, a property that
    // offers no floats and one part too many.
    for (const char* path : {"", "RotationAngle", "RotationAngle.W", "rotationangle.x", "Orientation.X", "RotationAngle.X.Y"})
        QVERIFY2(!node.findFloatProperty(QString::fromLatin1(path)).has_value(), path);
    auto z = node.findFloatProperty(u"RotationAngle.Z");
    // Writing through the path follows the same reduction as setRotationAngle.
    z->set(450);
    QCOMPARE(z->get(), 90.0f);
}

void TestNodesAnimation::animationLifecycle() {
    ManualFrameClock clock;
    TransformNode node;
    FloatAnimation anim(&node, &clock);
    anim.propertyName = QStringLiteral("Position.X");
    anim.startValue = 10;
    anim.stopValue = 20;
    anim.duration = 1s;
    anim.interpolation = InterpolationType::Back;
    anim.animationType = AnimationType::Out;
    int finished = 0;
    // A failed check in here leaves only the lambda, so the count stays behind as well.
    anim.onFinish = [&](QObject* sender) {
        QCOMPARE(sender, &anim);
        ++finished;
    };

    QVERIFY(!anim.running());
    anim.start();
    QVERIFY(anim.running());
    QCOMPARE(node.position().x(), 10.0f); // time 0 is written at once
    QVERIFY(!clock.idle());

    // 0.58 of the duration is where the curve peaks at about 1.1, so x is near 10 + 10 * 1.1 = 21,
    // beyond stopValue.
    clock.advance(580ms);
    QCOMPARE(node.position().x(), static_cast<float>(10 + 10 * easing::backOut(0.58)));
    QVERIFY(node.position().x() > 20.9f); // the overshoot
    // 999 ms in total, one short of the end.
    clock.advance(419ms);
    QVERIFY(anim.running());
    QCOMPARE(finished, 0);
    clock.advance(10ms); // past the end: clamped
    QVERIFY(!anim.running());
    QCOMPARE(node.position().x(), 20.0f);
    QCOMPARE(finished, 1);
    QVERIFY(clock.idle());
    clock.advance(10ms);
    QCOMPARE(finished, 1);
}

void TestNodesAnimation::stopJumpsToEndAndDropsBinding() {
    ManualFrameClock clock;
    TransformNode node;
    FloatAnimation anim(&node, &clock);
    anim.propertyName = QStringLiteral("RotationAngle.X");
    anim.startValue = 0;
    anim.stopValue = 90;
    anim.duration = 1s;
    int finished = 0;
    anim.onFinish = [&](QObject*) { ++finished; };

    anim.start();
    clock.advance(100ms);
    // Stopping at a tenth of the way writes stopValue, reports the finish and leaves the clock.
    anim.stop();
    QCOMPARE(node.rotationAngle(Axis::X), 90.0f);
    QVERIFY(!anim.running());
    QCOMPARE(finished, 1);
    QVERIFY(clock.idle());

    // Idle: nothing happens, no finish.
    node.resetRotationAngle();
    // The angle was reset first, so a stray write of stopValue would show as 90.
    anim.stop();
    QCOMPARE(finished, 1);
    QCOMPARE(node.rotationAngle(Axis::X), 0.0f);

    // Without a Stop the binding stays, so a new propertyName is not seen...
    anim.start();
    clock.runUntilIdle();
    anim.propertyName = QStringLiteral("RotationAngle.Y");
    node.resetRotationAngle();
    anim.start();
    clock.runUntilIdle();
    QCOMPARE(node.rotationAngle(), QVector3D(90, 0, 0));
    // ...until Stop drops it.
    anim.stop();
    node.resetRotationAngle();
    anim.start();
    clock.runUntilIdle();
    QCOMPARE(node.rotationAngle(), QVector3D(0, 90, 0));
}

void TestNodesAnimation::startFromCurrentAndRestart() {
    ManualFrameClock clock;
    TransformNode node;
    node.setRotationAngle(Axis::Z, 450); // reads back 90
    FloatAnimation anim(&node, &clock);
    anim.propertyName = QStringLiteral("RotationAngle.Z");
    anim.startFromCurrent = true;
    anim.stopValue = 180;
    anim.duration = 100ms;
    anim.start();
    // start() overwrites startValue with the property's current value, the reduced 90 and not 450.
    QCOMPARE(anim.startValue, 90.0f);
    clock.advance(50ms);
    anim.start(); // restart from the current value, without joining the clock twice
    QVERIFY(anim.startValue > 90.0f);
    // Ten steps of 10 ms are the full 100 ms again; carrying on with the remaining 50 ms would
    // take five.
    QCOMPARE(clock.runUntilIdle(10ms), 10);
    QCOMPARE(node.rotationAngle(Axis::Z), 180.0f);
}

// The bad name is handled differently by build: with QT_NO_DEBUG start() warns and leaves the
// animation idle, otherwise the process is expected to die, which needs a child to observe.
void TestNodesAnimation::badPropertyNameNeverWrites() {
#ifdef QT_NO_DEBUG
    ManualFrameClock clock;
    TransformNode node;
    FloatAnimation anim(&node, &clock);
    anim.propertyName = QStringLiteral("RotationAngle.W");
    // Must come before start(); Qt Test also fails the test if the announced message never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("names no float property")));
    anim.start();
    QVERIFY(!anim.running());
    QVERIFY(clock.idle());
#else
    // Debug builds stop loudly; prove it in a child process.
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // Keeps the child's expected message out of the test's output.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        std::signal(SIGABRT, SIG_DFL); // no crash report from the test runner for an expected abort
        ManualFrameClock clock;
        TransformNode node;
        FloatAnimation anim(&node, &clock);
        anim.propertyName = QStringLiteral("RotationAngle.W");
        anim.start();
        // Reached only if start() returned, and 0 tells the parent so. _exit skips the exit
        // handlers and buffered output copied from the parent by fork.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    QVERIFY2(WIFSIGNALED(status) || WEXITSTATUS(status) != 0, "a bad PropertyName went unnoticed");
#endif
}

void TestNodesAnimation::finishRunsAfterLeavingClock() {
    ManualFrameClock clock;
    TransformNode node;
    // Both share one clock and one duration, so they come due in the same tick, with a started
    // first.
    FloatAnimation a(&node, &clock), b(&node, &clock);
    a.propertyName = QStringLiteral("Position.X");
    b.propertyName = QStringLiteral("Position.Y");
    a.duration = b.duration = 30ms;
    a.stopValue = b.stopValue = 1;
    bool checked = false;
    a.onFinish = [&](QObject*) {
        QVERIFY(!a.running());
        // A restart from the handler waits for the next tick instead of advancing in this one.
        b.stop();
        // start() writes startValue at once, so y is 0 again after the stop.
        b.start();
        checked = true;
    };
    a.start();
    b.start();
    clock.advance(40ms);
    // Proves that the handler ran to its end; a failed check inside it would return before setting
    // the flag.
    QVERIFY(checked);
    QVERIFY(b.running());
    // Had the restarted b been given this tick's 40 ms, it would have passed its 30 ms and y would
    // be 1.
    QCOMPARE(node.position().y(), 0.0f);
    clock.advance(40ms);
    QVERIFY(!b.running());
}

QTEST_GUILESS_MAIN(TestNodesAnimation)
#include "tst_nodes_animation.moc"
