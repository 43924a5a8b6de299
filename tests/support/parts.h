#pragma once
// The program's parts as tests reach them from outside: with findChild, by the names the product's
// own tables give them (MainWindow's, DieRoller's, DieModel's, TonePlayer's and view::kLightName),
// and by type for the roller, the tone player and the roll's animation group, one of each. A part
// that is missing, or answers twice, ends the run there with its name, not as a null pointer
// later on.

#include <QCheckBox>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QTimer>

#include <array>

#include "app/mainwindow.h"
#include "app/toolbar.h"
#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "roll/dieroller.h"
#include "scene3d/angleanimation.h"
#include "scene3d/light.h"
#include "scene3d/viewport3d.h"
#include "sound/toneplayer.h"

// The one part in `found`, which are the T below `root` that are `what`.
template <typename T> T* onePart(const QList<T*>& found, const QString& what, const QObject& root) {
    if (found.size() != 1)
        qFatal("%lld %s %s below %s, not one", static_cast<long long>(found.size()),
               T::staticMetaObject.className(), qPrintable(what), root.metaObject()->className());
    return found.first();
}

// The one T below `root` named `name`.
template <typename T> T* findPart(const QObject& root, const char* name) {
    const QString named = QLatin1String(name);
    return onePart(root.findChildren<T*>(named), QStringLiteral("named ") + named, root);
}

// The one T below `root`, whatever its name.
template <typename T> T* findOnlyPart(const QObject& root) {
    return onePart(root.findChildren<T*>(), QStringLiteral("of any name"), root);
}

// The roller's rig: the pivots below `scene`, the animations below the roller.
struct RollerRig {
    RollerRig(const QObject& scene, const DieRoller& roller)
        : sweepPivot(findPart<TransformNode>(scene, DieRoller::kSweepPivotName)),
          spinPivot(findPart<TransformNode>(scene, DieRoller::kSpinPivotName)),
          tumblePivot(findPart<TransformNode>(scene, DieRoller::kTumblePivotName)),
          sweepAnimation(findPart<AngleAnimation>(roller, DieRoller::kSweepAnimationName)),
          spinAnimation(findPart<AngleAnimation>(roller, DieRoller::kSpinAnimationName)),
          tumbleAnimation(findPart<AngleAnimation>(roller, DieRoller::kTumbleAnimationName)),
          animation(findOnlyPart<QParallelAnimationGroup>(roller)) {}

    TransformNode* sweepPivot;
    TransformNode* spinPivot;
    TransformNode* tumblePivot;
    AngleAnimation* sweepAnimation;
    AngleAnimation* spinAnimation;
    AngleAnimation* tumbleAnimation;
    QParallelAnimationGroup* animation;
};

// The die's parts, in the order of DieModel's name table.
struct DieParts {
    RoundCube* body = nullptr;
    Material* bodyMaterial = nullptr;
    Material* redPipMaterial = nullptr;
    Material* blackPipMaterial = nullptr;
    // faceAnchors[n - 1] carries the pips of face n.
    std::array<TransformNode*, DieModel::kFaces> faceAnchors{};
    std::array<Sphere*, DieModel::kPips> pips{};
    Sphere* pressPip = nullptr; // the one pip that takes presses
};

// The die below `scene`, its materials below `materialOwner`, as buildDieModel made them.
inline DieParts findDie(const QObject& scene, const QObject& materialOwner) {
    DieParts die;
    die.body = findPart<RoundCube>(scene, DieModel::kBodyName);
    die.bodyMaterial = findPart<Material>(materialOwner, DieModel::kBodyMaterialName);
    die.redPipMaterial = findPart<Material>(materialOwner, DieModel::kRedPipMaterialName);
    die.blackPipMaterial = findPart<Material>(materialOwner, DieModel::kBlackPipMaterialName);
    for (std::size_t face = 0; face < die.faceAnchors.size(); ++face)
        die.faceAnchors[face] = findPart<TransformNode>(scene, DieModel::kFaceAnchorNames[face]);
    QList<Sphere*> takingPresses;
    for (std::size_t pip = 0; pip < die.pips.size(); ++pip) {
        die.pips[pip] = findPart<Sphere>(scene, DieModel::kPipNames[pip]);
        if (die.pips[pip]->takesPresses())
            takingPresses.append(die.pips[pip]);
    }
    die.pressPip = onePart(takingPresses, QStringLiteral("taking presses"), scene);
    return die;
}

// Everything the window holds that a test may look at or act on.
struct WindowParts {
    explicit WindowParts(const MainWindow& window)
        : viewport(findPart<Viewport3D>(window, MainWindow::kViewportName)),
          toolBar(findPart<ToolBar>(window, MainWindow::kToolBarName)),
          soundCheck(findPart<QCheckBox>(window, MainWindow::kSoundCheckName)),
          closeButton(findPart<QPushButton>(window, MainWindow::kCloseButtonName)),
          toneTimer(findPart<QTimer>(window, TonePlayer::kToneTimerName)),
          resultNotice(findPart<QWidget>(window, MainWindow::kResultNoticeName)),
          light(findPart<Light>(window, view::kLightName)), roller(findOnlyPart<DieRoller>(window)),
          tonePlayer(findOnlyPart<TonePlayer>(window)), rig(window, *roller), die(findDie(window, window)) {
    }

    Viewport3D* viewport;
    ToolBar* toolBar;
    QCheckBox* soundCheck;
    QPushButton* closeButton;
    QTimer* toneTimer;
    QWidget* resultNotice;
    Light* light;
    DieRoller* roller;
    TonePlayer* tonePlayer;
    RollerRig rig;
    DieParts die;
};
