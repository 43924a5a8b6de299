#include "rollrig.h"

#include "faceangles.h"
#include "random.h"

namespace {

FloatAnimation* makeAnimation(Object3D* parent, FrameClock* clock, const char* name) {
    auto* animation = new FloatAnimation(parent, clock);
    animation->setObjectName(QLatin1String(name));
    animation->duration = kRollDuration;
    animation->interpolation = InterpolationType::Back;
    animation->animationType = AnimationType::Out;
    return animation;
}

TransformNode* makeNode(QObject* parent, const char* name) {
    auto* node = new TransformNode(parent);
    node->setObjectName(QLatin1String(name));
    return node;
}

} // namespace

RollRig buildRollRig(Object3D* parent, FrameClock* clock) {
    RollRig rig;
    rig.Dummy9 = makeNode(parent, "Dummy9");
    rig.Dummy8 = makeNode(rig.Dummy9, "Dummy8");
    rig.Dummy7 = makeNode(rig.Dummy8, "Dummy7");

    rig.FloatAnimation1 = makeAnimation(rig.Dummy7, clock, "FloatAnimation1");

    rig.FloatAnimation2 = makeAnimation(rig.Dummy8, clock, "FloatAnimation2");
    rig.FloatAnimation2->propertyName = QStringLiteral("RotationAngle.Z");

    rig.FloatAnimation3 = makeAnimation(rig.Dummy9, clock, "FloatAnimation3");
    rig.FloatAnimation3->propertyName = QStringLiteral("RotationAngle.Y");
    return rig;
}

bool pressRoll(RollRig& rig, RandomSource& random, ShiftState shift, std::int32_t& face) {
    if (rig.FloatAnimation1->running() || rig.FloatAnimation2->running() ||
        !shift.contains(ShiftFlag::Left))
        return false;

    const int n = random.bounded(kFaceCount) + 1;

    rig.Dummy7->resetRotationAngle();
    // Idle here; stopping drops the binding so the new propertyName takes effect at Start.
    rig.FloatAnimation1->stop();
    rig.FloatAnimation1->startValue = kTumbleStart;
    const FaceAngle& angle = kFaceAngles[static_cast<std::size_t>(n - 1)];
    if (tumblesAboutX(n)) {
        rig.FloatAnimation1->propertyName = QStringLiteral("RotationAngle.X");
        rig.FloatAnimation1->stopValue = static_cast<float>(angle.X);
    } else {
        rig.FloatAnimation1->propertyName = QStringLiteral("RotationAngle.Y");
        rig.FloatAnimation1->stopValue = static_cast<float>(angle.Y);
    }

    rig.FloatAnimation2->startFromCurrent = true;
    const int k = random.bounded(kSpinQuarterTurns);
    rig.FloatAnimation2->stopValue = kQuarterTurn * static_cast<float>(k);

    face = n;

    rig.FloatAnimation3->startValue = kSweepStart;
    rig.FloatAnimation3->stopValue = kSweepStop;

    rig.FloatAnimation1->start();
    rig.FloatAnimation2->start();
    rig.FloatAnimation3->start();
    return true;
}
