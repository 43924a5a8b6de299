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

bool fuzzyQuat(const QQuaternion& a, const QQuaternion& b, float eps = 1e-6f) {
    // q and -q are the same turn.
    return std::abs(std::abs(QQuaternion::dotProduct(a, b)) - 1.0f) < eps;
}

} // namespace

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
    QCOMPARE(easing::BackOut(0), 0.0);
    QCOMPARE(easing::BackOut(1), 1.0);
    double firstOne = -1, peak = 0, peakAt = 0;
    for (int i = 0; i <= 100000; ++i) {
        const double u = i / 100000.0;
        const double e = easing::BackOut(u);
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
    QCOMPARE(Interpolate(TInterpolationType::Back, TAnimationType::Out, 0.5), easing::BackOut(0.5));
    QCOMPARE(Interpolate(TInterpolationType::Linear, TAnimationType::In, 0.25), 0.25);
}

void TestNodesAnimation::angleWritesTurnByTheReducedChange_data() {
    QTest::addColumn<int>("axis");
    QTest::addColumn<QList<float>>("writes");
    QTest::addColumn<float>("readBack");
    QTest::newRow("450 reads back 90") << 2 << QList<float>{450} << 90.0f;
    QTest::newRow("negative reduced") << 0 << QList<float>{-90} << 270.0f;
    QTest::newRow("large spin") << 2 << QList<float>{16110} << 270.0f;
    QTest::newRow("animated past 360") << 1 << QList<float>{100, 250, 370, 420} << 60.0f;
    // A change that reduces to 0 turns nothing, so the angle is kept as written.
    QTest::newRow("full turn is no turn") << 1 << QList<float>{360} << 360.0f;
    QTest::newRow("from 360 down") << 1 << QList<float>{360, 300, 270} << 270.0f;
}

void TestNodesAnimation::angleWritesTurnByTheReducedChange() {
    QFETCH(int, axis);
    QFETCH(QList<float>, writes);
    QFETCH(float, readBack);
    TDummy node;
    const auto a = static_cast<TAxis>(axis);
    for (float w : writes)
        node.SetRotationAngle(a, w);
    QCOMPARE(node.RotationAngle(a), readBack);
    QVERIFY(fuzzyQuat(node.Orientation(), AxisRotation(a, readBack)));
}

void TestNodesAnimation::orientationDoesNotDriftOverManyWrites() {
    TDummy node;
    float angle = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        angle += 0.7f + static_cast<float>(i % 13);
        node.SetRotationAngle(TAxis::Z, angle);
        angle = node.RotationAngle(TAxis::Z);
    }
    QVERIFY(angle >= 0 && angle < 360);
    QVERIFY(fuzzyQuat(node.Orientation(), AxisRotation(TAxis::Z, angle)));
    QCOMPARE(node.Orientation().length(), 1.0f);
}

void TestNodesAnimation::resetAndPlacedOrientation() {
    TDummy node;
    node.SetRotationAngle(TAxis::X, 30);
    node.SetRotationAngle(TAxis::Y, 45);
    // Turns are about the node's own axes: first X, then Y in the turned frame.
    QVERIFY(fuzzyQuat(node.Orientation(), AxisRotation(TAxis::X, 30) * AxisRotation(TAxis::Y, 45)));
    node.ResetRotationAngle();
    QCOMPARE(node.RotationAngle(), QVector3D(0, 0, 0));
    QCOMPARE(node.Orientation(), QQuaternion());

    const QQuaternion placed(0.70710677f, 0.70710677f, 0, 0);
    node.SetOrientation(placed);
    QCOMPARE(node.RotationAngle(), QVector3D(0, 0, 0));
    node.SetRotationAngle(TAxis::Z, 90);
    QVERIFY(fuzzyQuat(node.Orientation(), placed * AxisRotation(TAxis::Z, 90)));
}

void TestNodesAnimation::worldTransformScalesRotatesTranslatesThenParent() {
    TDummy parent;
    parent.SetPosition({10, 0, 0});
    auto* child = new TDummy(&parent);
    child->SetScale({2, 1, 1});
    child->SetRotationAngle(TAxis::Z, 90); // +X toward +Y
    child->SetPosition({0, 0, 5});
    const QVector3D p = child->WorldMatrix().map(QVector3D(1, 0, 0));
    QVERIFY2((p - QVector3D(10, 2, 5)).length() < 1e-5f, qPrintable(QStringLiteral("%1 %2 %3").arg(p.x()).arg(p.y()).arg(p.z())));
    // The cache follows a change of an ancestor.
    parent.SetRotationAngle(TAxis::Y, 90); // +Z toward +X
    const QVector3D q = child->WorldMatrix().map(QVector3D(1, 0, 0));
    QVERIFY((q - QVector3D(15, 2, 0)).length() < 1e-5f);
    QCOMPARE(parent.Children3D().size(), std::size_t{1});
    QCOMPARE(child->Parent3D(), &parent);

    int changes = 0;
    parent.OnSceneChanged = [&] { ++changes; };
    child->SetRotationAngle(TAxis::X, 10);
    QCOMPARE(changes, 1);
}

void TestNodesAnimation::propertyPaths() {
    TDummy node;
    for (const char* path : {"RotationAngle.X", "RotationAngle.Y", "RotationAngle.Z", "Position.Y", "Scale.Z"})
        QVERIFY2(node.FindFloatProperty(QString::fromLatin1(path)).has_value(), path);
    for (const char* path : {"", "RotationAngle", "RotationAngle.W", "rotationangle.x", "Orientation.X", "RotationAngle.X.Y"})
        QVERIFY2(!node.FindFloatProperty(QString::fromLatin1(path)).has_value(), path);
    auto z = node.FindFloatProperty(u"RotationAngle.Z");
    z->set(450);
    QCOMPARE(z->get(), 90.0f);
}

void TestNodesAnimation::animationLifecycle() {
    TManualFrameClock clock;
    TDummy node;
    TFloatAnimation anim(&node, &clock);
    anim.PropertyName = QStringLiteral("Position.X");
    anim.StartValue = 10;
    anim.StopValue = 20;
    anim.Duration = 1s;
    anim.Interpolation = TInterpolationType::Back;
    anim.AnimationType = TAnimationType::Out;
    int finished = 0;
    anim.OnFinish = [&](QObject* sender) {
        QCOMPARE(sender, &anim);
        ++finished;
    };

    QVERIFY(!anim.Running());
    anim.Start();
    QVERIFY(anim.Running());
    QCOMPARE(node.Position().x(), 10.0f); // time 0 is written at once
    QVERIFY(!clock.Idle());

    clock.Advance(580ms);
    QCOMPARE(node.Position().x(), static_cast<float>(10 + 10 * easing::BackOut(0.58)));
    QVERIFY(node.Position().x() > 20.9f); // the overshoot
    clock.Advance(419ms);
    QVERIFY(anim.Running());
    QCOMPARE(finished, 0);
    clock.Advance(10ms); // past the end: clamped
    QVERIFY(!anim.Running());
    QCOMPARE(node.Position().x(), 20.0f);
    QCOMPARE(finished, 1);
    QVERIFY(clock.Idle());
    clock.Advance(10ms);
    QCOMPARE(finished, 1);
}

void TestNodesAnimation::stopJumpsToEndAndDropsBinding() {
    TManualFrameClock clock;
    TDummy node;
    TFloatAnimation anim(&node, &clock);
    anim.PropertyName = QStringLiteral("RotationAngle.X");
    anim.StartValue = 0;
    anim.StopValue = 90;
    anim.Duration = 1s;
    int finished = 0;
    anim.OnFinish = [&](QObject*) { ++finished; };

    anim.Start();
    clock.Advance(100ms);
    anim.Stop();
    QCOMPARE(node.RotationAngle(TAxis::X), 90.0f);
    QVERIFY(!anim.Running());
    QCOMPARE(finished, 1);
    QVERIFY(clock.Idle());

    // Idle: nothing happens, no finish.
    node.ResetRotationAngle();
    anim.Stop();
    QCOMPARE(finished, 1);
    QCOMPARE(node.RotationAngle(TAxis::X), 0.0f);

    // Without a Stop the binding stays, so a new PropertyName is not seen...
    anim.Start();
    clock.RunUntilIdle();
    anim.PropertyName = QStringLiteral("RotationAngle.Y");
    node.ResetRotationAngle();
    anim.Start();
    clock.RunUntilIdle();
    QCOMPARE(node.RotationAngle(), QVector3D(90, 0, 0));
    // ...until Stop drops it.
    anim.Stop();
    node.ResetRotationAngle();
    anim.Start();
    clock.RunUntilIdle();
    QCOMPARE(node.RotationAngle(), QVector3D(0, 90, 0));
}

void TestNodesAnimation::startFromCurrentAndRestart() {
    TManualFrameClock clock;
    TDummy node;
    node.SetRotationAngle(TAxis::Z, 450); // reads back 90
    TFloatAnimation anim(&node, &clock);
    anim.PropertyName = QStringLiteral("RotationAngle.Z");
    anim.StartFromCurrent = true;
    anim.StopValue = 180;
    anim.Duration = 100ms;
    anim.Start();
    QCOMPARE(anim.StartValue, 90.0f);
    clock.Advance(50ms);
    anim.Start(); // restart from the current value, without joining the clock twice
    QVERIFY(anim.StartValue > 90.0f);
    QCOMPARE(clock.RunUntilIdle(10ms), 10);
    QCOMPARE(node.RotationAngle(TAxis::Z), 180.0f);
}

void TestNodesAnimation::badPropertyNameNeverWrites() {
#ifdef QT_NO_DEBUG
    TManualFrameClock clock;
    TDummy node;
    TFloatAnimation anim(&node, &clock);
    anim.PropertyName = QStringLiteral("RotationAngle.W");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("names no float property")));
    anim.Start();
    QVERIFY(!anim.Running());
    QVERIFY(clock.Idle());
#else
    // Debug builds stop loudly; prove it in a child process.
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        std::signal(SIGABRT, SIG_DFL); // no crash report from the test runner for an expected abort
        TManualFrameClock clock;
        TDummy node;
        TFloatAnimation anim(&node, &clock);
        anim.PropertyName = QStringLiteral("RotationAngle.W");
        anim.Start();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    QVERIFY2(WIFSIGNALED(status) || WEXITSTATUS(status) != 0, "a bad PropertyName went unnoticed");
#endif
}

void TestNodesAnimation::finishRunsAfterLeavingClock() {
    TManualFrameClock clock;
    TDummy node;
    TFloatAnimation a(&node, &clock), b(&node, &clock);
    a.PropertyName = QStringLiteral("Position.X");
    b.PropertyName = QStringLiteral("Position.Y");
    a.Duration = b.Duration = 30ms;
    a.StopValue = b.StopValue = 1;
    bool checked = false;
    a.OnFinish = [&](QObject*) {
        QVERIFY(!a.Running());
        // A restart from the handler waits for the next tick instead of advancing in this one.
        b.Stop();
        b.Start();
        checked = true;
    };
    a.Start();
    b.Start();
    clock.Advance(40ms);
    QVERIFY(checked);
    QVERIFY(b.Running());
    QCOMPARE(node.Position().y(), 0.0f);
    clock.Advance(40ms);
    QVERIFY(!b.Running());
}

QTEST_GUILESS_MAIN(TestNodesAnimation)
#include "tst_nodes_animation.moc"
