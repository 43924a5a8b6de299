#include "rollrig.h"

#include "faceangles.h"
#include "random.h"

namespace {

TFloatAnimation* makeAnimation(TObject3D* parent, TFrameClock* clock, const char* name) {
    auto* animation = new TFloatAnimation(parent, clock);
    animation->setObjectName(QLatin1String(name));
    animation->Duration = kRollDuration;
    animation->Interpolation = TInterpolationType::Back;
    animation->AnimationType = TAnimationType::Out;
    return animation;
}

TDummy* makeNode(QObject* parent, const char* name) {
    auto* node = new TDummy(parent);
    node->setObjectName(QLatin1String(name));
    return node;
}

} // namespace

TRollRig BuildRollRig(TObject3D* parent, TFrameClock* clock) {
    TRollRig rig;
    rig.Dummy9 = makeNode(parent, "Dummy9");
    rig.Dummy8 = makeNode(rig.Dummy9, "Dummy8");
    rig.Dummy7 = makeNode(rig.Dummy8, "Dummy7");

    rig.FloatAnimation1 = makeAnimation(rig.Dummy7, clock, "FloatAnimation1");

    rig.FloatAnimation2 = makeAnimation(rig.Dummy8, clock, "FloatAnimation2");
    rig.FloatAnimation2->PropertyName = QStringLiteral("RotationAngle.Z");

    rig.FloatAnimation3 = makeAnimation(rig.Dummy9, clock, "FloatAnimation3");
    rig.FloatAnimation3->PropertyName = QStringLiteral("RotationAngle.Y");
    return rig;
}

bool PressRoll(TRollRig& rig, TRandom& random, TShiftState shift, std::int32_t& diceNumber) {
    if (rig.FloatAnimation1->Running() || rig.FloatAnimation2->Running() ||
        !shift.Contains(TShiftFlag::Left))
        return false;

    const int n = random.Random(kFaceCount) + 1;

    rig.Dummy7->ResetRotationAngle();
    // Idle here; stopping drops the binding so the new PropertyName takes effect at Start.
    rig.FloatAnimation1->Stop();
    rig.FloatAnimation1->StartValue = kTumbleStart;
    const TFaceAngle& angle = FaceAngles[static_cast<std::size_t>(n - 1)];
    if (TumblesAboutX(n)) {
        rig.FloatAnimation1->PropertyName = QStringLiteral("RotationAngle.X");
        rig.FloatAnimation1->StopValue = static_cast<float>(angle.X);
    } else {
        rig.FloatAnimation1->PropertyName = QStringLiteral("RotationAngle.Y");
        rig.FloatAnimation1->StopValue = static_cast<float>(angle.Y);
    }

    rig.FloatAnimation2->StartFromCurrent = true;
    const int k = random.Random(kSpinQuarterTurns);
    rig.FloatAnimation2->StopValue = kQuarterTurn * static_cast<float>(k);

    diceNumber = n;

    rig.FloatAnimation3->StartValue = kSweepStart;
    rig.FloatAnimation3->StopValue = kSweepStop;

    rig.FloatAnimation1->Start();
    rig.FloatAnimation2->Start();
    rig.FloatAnimation3->Start();
    return true;
}
