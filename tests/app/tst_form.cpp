// The main window on screen: its parts and layout, the press path from the pointer to a roll, the
// landing handler, the timer that ends the tone, and the seeding of each window's generator.
#include <QtTest>

#include <QCheckBox>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QTimer>

#include "app/mainwindow.h"
#include "app/leakcheck.h"
#include "app/toolbar.h"
#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "roll/dieroller.h"
#include "scene3d/angleanimation.h"
#include "scene3d/light.h"
#include "scene3d/material.h"
#include "scene3d/viewport3d.h"
#include "sound/toneplayer.h"
#include "tests/support/dieimage.h"
#include "tests/support/parts.h"
#include "tests/support/projection.h"
#include "tests/support/rollerseam.h"
#include "tests/support/seeds.h"
#include "tests/support/testmain.h"
#include "tests/support/viewseam.h"
#include "tests/support/windowfixture.h"

using namespace std::chrono_literals;

namespace {

// The layout the window is required to have, in pixels: the product is held to these figures,
// not read from them.
namespace required {
constexpr QSize kClientSize{400, 500};
constexpr int kToolBarHeight = 48;
constexpr QRect kSoundBox{20, 5, 121, 38};
// CLOSE keeps its size and its distance from the right edge at any width.
constexpr QSize kCloseSize{93, 38};
constexpr int kCloseRightMargin = 20;
} // namespace required

// Mouse events as the window system delivers them: to the widget's window, at `at` in the
// widget.
void sendMouse(QEvent::Type type, QWidget* widget, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QWidget* top = widget->window();
    const QPoint inTop = widget->mapTo(top, at);
    QMouseEvent event(type, inTop, top->mapToGlobal(inTop), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &event);
}

// `button` went down while all of `held` are down.
void sendPress(QWidget* widget, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    sendMouse(QEvent::MouseButtonPress, widget, at, button, held);
}

void sendRelease(QWidget* widget, QPoint at, Qt::MouseButton button, Qt::MouseButtons stillHeld) {
    sendMouse(QEvent::MouseButtonRelease, widget, at, button, stillHeld);
}

void click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), at));
}

} // namespace

class TestForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { leakcheck::pinLoadedGLDrivers(); }
    void init();
    void cleanup() { m_fixture.reset(); }
    void createdState();
    void partsAnswerToTheirComponentNames();
    void toolbarBoxes_data();
    void toolbarBoxes();
    void pressOnDieRolls_data();
    void pressOnDieRolls();
    void pressOnBarOrBackgroundDoesNotRoll();
    void pressOnThePressPipDoesNothing();
    void lowWindowSendsBarPressToDie();
    void landingTone_data();
    void landingTone();
    void closeButtonClosesLikeCloseControl();
    void restingFaceShowsRolledValue_data();
    void restingFaceShowsRolledValue();
    void windowsOpenedInTurnRollDifferentSequences();

private:
    MainWindow& window() const { return m_fixture->window(); }
    const WindowParts& parts() const { return m_fixture->parts(); }
    DieRoller& roller() const { return m_fixture->roller(); }
    Viewport3D* view() const { return parts().viewport; }
    QPoint dieCentre() const { return view()->rect().center(); }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestForm::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->open());
}

void TestForm::createdState() {
    QCOMPARE(window().windowTitle(), QStringLiteral("Zarvel"));
    QCOMPARE(window().size(), required::kClientSize);
    QCOMPARE(view()->geometry(), window().rect());
    QCOMPARE(DieRollerSeam::face(roller()), 0);
    QVERIFY(!roller().isRolling());
    QVERIFY(parts().soundCheck->isChecked());
    QCOMPARE(parts().soundCheck->text(), QStringLiteral("SOUND"));
    QCOMPARE(parts().closeButton->text(), QStringLiteral("CLOSE"));
    // The timer that tells the tone sounding is the player's, and the view is lit by the light.
    QCOMPARE(parts().toneTimer->parent(), parts().tonePlayer);
    QVERIFY(!parts().toneTimer->isActive());
    QCOMPARE(parts().toneTimer->interval(), 500);
    QCOMPARE(view()->light(), parts().light);
    const RollerRig& rig = parts().rig;
    for (auto* a : {rig.sweepAnimation, rig.spinAnimation, rig.tumbleAnimation})
        QCOMPARE(a->state(), QAbstractAnimation::Stopped);
    // The die hangs under the roller's rig, which hangs in the view's scene.
    QCOMPARE(parts().die.body->parent(), roller().tumblePivot());
    QCOMPARE(rig.tumblePivot, roller().tumblePivot());
    QCOMPARE(rig.sweepPivot->parent(), view()->root());
    // Everything is owned by the window.
    const auto ownedByWindow = [&](const QObject* o) {
        for (const QObject* p = o->parent(); p; p = p->parent())
            if (p == &window())
                return true;
        return false;
    };
    const std::initializer_list<const QObject*> owned{
        parts().die.pressPip, parts().die.blackPipMaterial,
        parts().toneTimer,    parts().light,
        parts().soundCheck,   rig.spinAnimation,
        parts().tonePlayer,   &roller()};
    for (const QObject* o : owned)
        QVERIFY2(ownedByWindow(o), qPrintable(o->objectName()));
    for (QWidget* w :
         {static_cast<QWidget*>(parts().soundCheck), static_cast<QWidget*>(parts().closeButton)}) {
        QCOMPARE(w->font().pixelSize(), 20);
        QVERIFY(w->font().bold());
    }
    // Tab order: SOUND, then CLOSE.
    QCOMPARE(parts().soundCheck->nextInFocusChain(), static_cast<QWidget*>(parts().closeButton));
}

// Anyone who knows the parts by their component names finds them with findChild: each name in
// the product's tables belongs to one object of the window, of the kind the name stands for.
void TestForm::partsAnswerToTheirComponentNames() {
    QList<std::pair<const char*, const QMetaObject*>> names{
        {MainWindow::kViewportName, &Viewport3D::staticMetaObject},
        {MainWindow::kToolBarName, &ToolBar::staticMetaObject},
        {MainWindow::kSoundCheckName, &QCheckBox::staticMetaObject},
        {MainWindow::kCloseButtonName, &QPushButton::staticMetaObject},
        {TonePlayer::kToneTimerName, &QTimer::staticMetaObject},
        {MainWindow::kResultNoticeName, &QWidget::staticMetaObject},
        {view::kLightName, &Light::staticMetaObject},
        {DieModel::kBodyName, &RoundCube::staticMetaObject},
        {DieModel::kBodyMaterialName, &Material::staticMetaObject},
        {DieModel::kRedPipMaterialName, &Material::staticMetaObject},
        {DieModel::kBlackPipMaterialName, &Material::staticMetaObject},
        {DieRoller::kTumblePivotName, &TransformNode::staticMetaObject},
        {DieRoller::kSpinPivotName, &TransformNode::staticMetaObject},
        {DieRoller::kSweepPivotName, &TransformNode::staticMetaObject},
        {DieRoller::kTumbleAnimationName, &AngleAnimation::staticMetaObject},
        {DieRoller::kSpinAnimationName, &AngleAnimation::staticMetaObject},
        {DieRoller::kSweepAnimationName, &AngleAnimation::staticMetaObject},
    };
    for (const char* anchor : DieModel::kFaceAnchorNames)
        names.append({anchor, &TransformNode::staticMetaObject});
    for (const char* pip : DieModel::kPipNames)
        names.append({pip, &Sphere::staticMetaObject});
    for (const auto& [name, kind] : names) {
        const auto found = window().findChildren<QObject*>(QLatin1String(name));
        QVERIFY2(
            found.size() == 1 && found.first()->metaObject()->inherits(kind),
            qPrintable(QStringLiteral("%1: %2 found").arg(QLatin1String(name)).arg(found.size())));
    }
    QCOMPARE(parts().die.pressPip->objectName(), QLatin1String(DieModel::kPipNames[9])); // Sphere10
}

void TestForm::toolbarBoxes_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("400") << 400;
    QTest::newRow("800") << 800;
    QTest::newRow("300") << 300;
}

void TestForm::toolbarBoxes() {
    QFETCH(int, width);
    const int height = required::kClientSize.height();
    window().resize(width, height);
    QTRY_COMPARE(parts().toolBar->width(), width);
    QCOMPARE(parts().toolBar->geometry(), QRect(0, 0, width, required::kToolBarHeight));
    QCOMPARE(view()->size(), QSize(width, height));
    QCOMPARE(parts().soundCheck->geometry(), required::kSoundBox);
    const QPoint closeAt(width - required::kCloseRightMargin - required::kCloseSize.width(),
                         required::kSoundBox.top());
    QCOMPARE(parts().closeButton->geometry(), QRect(closeAt, required::kCloseSize));
}

void TestForm::pressOnDieRolls_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::MouseButtons>("held");
    QTest::addColumn<bool>("rolls");
    QTest::newRow("left") << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << true;
    QTest::newRow("right") << Qt::RightButton << Qt::MouseButtons(Qt::RightButton) << false;
    QTest::newRow("middle") << Qt::MiddleButton << Qt::MouseButtons(Qt::MiddleButton) << false;
    // What rolls is the left button being held, whichever button went down.
    QTest::newRow("right while left held")
        << Qt::RightButton << (Qt::LeftButton | Qt::RightButton) << true;
    QTest::newRow("middle while left held")
        << Qt::MiddleButton << (Qt::LeftButton | Qt::MiddleButton) << true;
    QTest::newRow("right while middle held")
        << Qt::RightButton << (Qt::MiddleButton | Qt::RightButton) << false;
}

void TestForm::pressOnDieRolls() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::MouseButtons, held);
    QFETCH(bool, rolls);
    QSignalSpy started(&roller(), &DieRoller::rollStarted);
    sendPress(view(), dieCentre(), button, held);
    QCOMPARE(roller().isRolling(), rolls);
    QCOMPARE(started.size(), rolls ? 1 : 0);
    sendRelease(view(), dieCentre(), button, held & ~Qt::MouseButtons(button));
    if (!rolls) {
        QCOMPARE(DieRollerSeam::face(roller()), 0);
        return;
    }
    const int n = DieRollerSeam::face(roller());
    QVERIFY(n >= 1 && n <= 6);
    QCOMPARE(started.first().first().toInt(), n);
    // A second press during the roll changes nothing.
    click(view(), dieCentre());
    QCOMPARE(DieRollerSeam::face(roller()), n);
    QCOMPARE(started.size(), 1);
    m_fixture->landRoll();
    QVERIFY(!roller().isRolling());
}

void TestForm::pressOnBarOrBackgroundDoesNotRoll() {
    // The bar's empty middle, the background beside the die and below it.
    for (QPoint p : {QPoint(200, 24), QPoint(15, 300), QPoint(200, 480)}) {
        click(view(), p);
        QVERIFY2(!roller().isRolling(), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {},
                      parts().toolBar->mapTo(&window(), QPoint(200, 24)));
    QVERIFY(!roller().isRolling());
    QCOMPARE(DieRollerSeam::face(roller()), 0);
}

void TestForm::pressOnThePressPipDoesNothing() {
    // At rest face 4 is seen edge-on; the ray toward its press pip passes through the body first,
    // yet the pip, a descendant that takes presses, wins and does nothing with it.
    Sphere* pip = parts().die.pressPip;
    const QVector3D centre = pip->worldMatrix().map(QVector3D());
    const QPointF at = projectToView(view()->camera(), centre, QSizeF(view()->size())).value();
    QCOMPARE(ViewSeam::objectAt(*view(), at), pip);
    click(view(), at.toPoint());
    QVERIFY(!roller().isRolling());
    QCOMPARE(DieRollerSeam::face(roller()), 0);
}

void TestForm::lowWindowSendsBarPressToDie() {
    window().resize(400, 100);
    QTRY_COMPARE(view()->height(), 100);
    // The die now lies under the bar: a press on the bar reaches the die first. Through the
    // window, as the window system delivers it.
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {},
                      parts().toolBar->mapTo(&window(), QPoint(200, 30)));
    QVERIFY(roller().isRolling());
}

void TestForm::landingTone_data() {
    QTest::addColumn<bool>("soundAtPress");
    QTest::addColumn<bool>("soundAtLanding");
    QTest::newRow("checked") << true << true;
    QTest::newRow("unchecked during the roll") << true << false;
    QTest::newRow("checked during the roll") << false << true;
    QTest::newRow("unchecked") << false << false;
}

void TestForm::landingTone() {
    QFETCH(bool, soundAtPress);
    QFETCH(bool, soundAtLanding);
    parts().soundCheck->setChecked(soundAtPress);
    click(view(), dieCentre());
    QVERIFY(roller().isRolling());
    m_fixture->clock().advanceBy(500ms);
    parts().soundCheck->setChecked(soundAtLanding);
    m_fixture->landRoll();
    QCOMPARE(parts().toneTimer->isActive(), soundAtLanding);
    if (!soundAtLanding)
        return;
    // Unchecking while the tone sounds does not shorten it; the timer ends it.
    parts().soundCheck->setChecked(false);
    QVERIFY(parts().toneTimer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!parts().toneTimer->isActive(), 2000);
}

void TestForm::closeButtonClosesLikeCloseControl() {
    click(view(), dieCentre());
    QVERIFY(roller().isRolling());
    QTest::mouseClick(parts().closeButton, Qt::LeftButton);
    QVERIFY(!window().isVisible());
}

void TestForm::restingFaceShowsRolledValue_data() {
    QTest::addColumn<int>("value");
    for (int n = 1; n <= 6; ++n)
        QTest::addRow("%d", n) << n;
}

void TestForm::restingFaceShowsRolledValue() {
    QFETCH(int, value);
    DieRollerSeam::random(roller()).seed(seedForFirstFace(value));
    click(view(), dieCentre());
    QCOMPARE(DieRollerSeam::face(roller()), value);
    m_fixture->landRoll();
    const QImage frame = ViewSeam::grabFramebuffer(*view());
    const auto front =
        dieimage::countBlobs(frame, dieimage::faceRegion(view()->camera(), QSizeF(view()->size()),
                                                         view()->devicePixelRatio(), {0, 0, -1}));
    QCOMPARE(front.dark + front.red, value);
    QCOMPARE(front.red, value == 1 ? 1 : 0);
}

// Each window seeds its own generator as it is made. Two made one after the other, as a user
// closing the program and starting it again would, must not roll the same faces: a generator
// left unseeded, or seeded from a clock too coarse to tell the two apart, would. The windows stay
// hidden: the seeding is the constructor's, and a hidden window draws no frame per tick.
void TestForm::windowsOpenedInTurnRollDifferentSequences() {
    constexpr int kRolls = 20;
    const auto rollInTurn = [this] {
        MainWindow window;
        DieRoller& roller = *findOnlyPart<DieRoller>(window);
        QList<int> faces;
        for (int i = 0; i < kRolls; ++i) {
            if (!roller.roll())
                return QList<int>{};
            faces << DieRollerSeam::face(roller);
            // Coarse ticks: only the end of each roll matters here.
            m_fixture->clock().runUntilIdle(250ms);
        }
        return faces;
    };
    const QList<int> first = rollInTurn();
    const QList<int> second = rollInTurn();
    QCOMPARE(first.size(), kRolls);
    QCOMPARE(second.size(), kRolls);
    QStringList faces;
    for (int face : first)
        faces << QString::number(face);
    // Two fair sequences agree throughout once in 6^20 times.
    QVERIFY2(first != second, qPrintable(QStringLiteral("both rolled %1").arg(faces.join(u' '))));
}

ZARVEL_TEST_MAIN(TestForm, QApplication)
#include "tst_form.moc"
