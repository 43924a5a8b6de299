#include "roll/dieroller.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>

#include "roll/faceangles.h"
#include "scene3d/angleanimation.h"

namespace {

// The names the rig's parts answer to in findChild, one row each.
constexpr const char* kSweepPivotName = "Dummy9";
constexpr const char* kSpinPivotName = "Dummy8";
constexpr const char* kTumblePivotName = "Dummy7";
constexpr const char* kSweepAnimationName = "FloatAnimation3";
constexpr const char* kSpinAnimationName = "FloatAnimation2";
constexpr const char* kTumbleAnimationName = "FloatAnimation1";

TransformNode* makePivot(QObject* parent, const char* name) {
    auto* pivot = new TransformNode(parent);
    pivot->setObjectName(QLatin1String(name));
    return pivot;
}

AngleAnimation* makeAnimation(TransformNode* pivot, Axis axis, const char* name) {
    auto* animation = new AngleAnimation(pivot, axis);
    animation->setObjectName(QLatin1String(name));
    animation->setDuration(static_cast<int>(DieRoller::kRollDuration.count()));
    // Penner's back ease-out with its usual overshoot, 1.70158: 10 % past the end, then back.
    animation->setEasingCurve(QEasingCurve::OutBack);
    return animation;
}

} // namespace

DieRoller::DieRoller(Object3D* sceneParent, QObject* parent)
    : QObject(parent),
      m_sweepPivot(makePivot(sceneParent, kSweepPivotName)),
      m_spinPivot(makePivot(m_sweepPivot, kSpinPivotName)),
      m_tumblePivot(makePivot(m_spinPivot, kTumblePivotName)),
      m_sweepAnimation(makeAnimation(m_sweepPivot, Axis::Y, kSweepAnimationName)),
      m_spinAnimation(makeAnimation(m_spinPivot, Axis::Z, kSpinAnimationName)),
      m_tumbleAnimation(makeAnimation(m_tumblePivot, Axis::Y, kTumbleAnimationName)),
      m_animation(new QParallelAnimationGroup(this)) {
    // The group owns them and starts them in this order, so each writes its start angle at once.
    m_animation->addAnimation(m_tumbleAnimation);
    m_animation->addAnimation(m_spinAnimation);
    m_animation->addAnimation(m_sweepAnimation);
    connect(m_animation, &QAbstractAnimation::finished, this, [this] { Q_EMIT landed(m_face); });
}

// The pivots belong to the scene and may go first; the animations then write nowhere.
DieRoller::~DieRoller() = default;

bool DieRoller::isRolling() const { return m_animation->state() != QAbstractAnimation::Stopped; }

bool DieRoller::press(Qt::MouseButtons held) {
    if (!held.testFlag(Qt::LeftButton))
        return false;
    return roll();
}

bool DieRoller::roll() {
    if (isRolling())
        return false;

    const int face = m_random.bounded(kFaceCount) + 1;

    m_tumblePivot->resetRotationAngle();
    const FaceAngle& angle = kFaceAngles[static_cast<std::size_t>(face - 1)];
    if (tumblesAboutX(face)) {
        m_tumbleAnimation->setAxis(Axis::X);
        m_tumbleAnimation->setAngles(kTumbleStart, static_cast<float>(angle.x));
    } else {
        m_tumbleAnimation->setAxis(Axis::Y);
        m_tumbleAnimation->setAngles(kTumbleStart, static_cast<float>(angle.y));
    }

    const int k = m_random.bounded(kSpinQuarterTurns);
    m_spinAnimation->setAngles(m_spinPivot->rotationAngle(Axis::Z),
                               kQuarterTurn * static_cast<float>(k));

    m_face = face;
    m_sweepAnimation->setAngles(kSweepStart, kSweepEnd);

    m_animation->start();
    Q_EMIT rollStarted(face);
    return true;
}
