#pragma once
// The roll: the rig that carries the die, the generator that draws the faces, and the face shown.
//
// The rig is three nested pivots, each turned for one second by its own eased animation; the die
// hangs under the innermost, so the tumble acts on it first, then the spin, then the sweep:
//
//   sweep pivot   half a turn about Y, -180 -> 0
//   spin pivot    about Z, from where the last spin left it to 90 k degrees, k in 0..179
//   tumble pivot  about X or Y, a full turn up (360) -> the angle that turns the face drawn
//                 toward the viewer (faceangles.h)
//
// The three run as one animation group, so they start together, land on the same tick and the
// roll ends once, with landed().

#include <QObject>
#include <QRandomGenerator>

#include <chrono>

class AngleAnimation;
class Object3D;
class QParallelAnimationGroup;
class TransformNode;

class DieRoller final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRollDuration{1000};
    // The tumble always starts a full turn up, so rolling the same face twice still moves.
    static constexpr float kTumbleStart = 360;
    static constexpr float kSweepStart = -180;
    static constexpr float kSweepEnd = 0;
    static constexpr int kSpinQuarterTurns = 180; // the spin ends at 90 k degrees, k in 0..179
    static constexpr float kQuarterTurn = 90;

    // The names the rig's parts answer to in findChild (their objectName), one each: the pivots
    // in the scene, the animations below the roller, in the one animation group it owns.
    static constexpr const char* kSweepPivotName = "Dummy9";
    static constexpr const char* kSpinPivotName = "Dummy8";
    static constexpr const char* kTumblePivotName = "Dummy7";
    static constexpr const char* kSweepAnimationName = "FloatAnimation3";
    static constexpr const char* kSpinAnimationName = "FloatAnimation2";
    static constexpr const char* kTumbleAnimationName = "FloatAnimation1";

    // Builds the rig under `sceneParent`; the die goes under tumblePivot() and is attach()ed. The
    // generator starts from the system's random source.
    explicit DieRoller(Object3D* sceneParent, QObject* parent = nullptr);
    ~DieRoller() override;

    // Where the die hangs.
    TransformNode* tumblePivot() const { return m_tumblePivot; }

    bool isRolling() const;

    // Presses on `die` (the object that takes them, below tumblePivot()) roll it (see press()).
    void attach(Object3D* die);

public Q_SLOTS:
    // Draws a face (then the spin, from the same generator) and starts the roll; does nothing
    // while a roll is running. Returns whether one started.
    bool roll();
    // A press on the die: it rolls when the left button is among those held, whichever button
    // went down. The arguments are those of Object3D::pressed.
    bool press(Qt::MouseButton button, Qt::MouseButtons held);

Q_SIGNALS:
    // A roll began; the die will come to rest showing `face`.
    void rollStarted(int face);
    // The die came to rest showing `face`, on the tick that ended the roll.
    void landed(int face);

private:
    // The one way in for tests and the bench (tests/support/rollerseam.h): the generator, to seed
    // it for a known sequence or copy it to know what the next roll draws, and the face drawn.
    friend struct DieRollerSeam;

    TransformNode* m_sweepPivot;
    TransformNode* m_spinPivot;
    TransformNode* m_tumblePivot;
    AngleAnimation* m_sweepAnimation;
    AngleAnimation* m_spinAnimation;
    AngleAnimation* m_tumbleAnimation;
    QParallelAnimationGroup* m_animation;
    QRandomGenerator m_random = QRandomGenerator::securelySeeded();
    int m_face = 0;
};
