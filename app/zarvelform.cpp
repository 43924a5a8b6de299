#include "zarvelform.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "diemodel.h"
#include "floatanimation.h"
#include "light.h"
#include "material.h"
#include "meshes.h"
#include "dieaccessible.h"
#include "toneresource.h"
#include "toneplayer.h"
#include "toolbar.h"
#include "viewport3d.h"

MainWindow* g_mainWindow = nullptr;

namespace {

constexpr int kToolBarMargin = 20;
constexpr int kToolBarInset = 5;
constexpr int kSoundWidth = 121;
constexpr int kCloseWidth = 93;
constexpr int kControlFontPixels = 20;

} // namespace

MainWindow::MainWindow(FrameClock* clock, QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Zarvel"));
    resize(kClientSize);

    Viewport3D1 = new Viewport3D(this);
    Viewport3D1->setObjectName(QStringLiteral("Viewport3D1"));

    Light1 = buildLight(Viewport3D1->root());

    m_rig = buildRollRig(Viewport3D1->root(), clock);
    Dummy9 = m_rig.Dummy9;
    Dummy8 = m_rig.Dummy8;
    Dummy7 = m_rig.Dummy7;
    FloatAnimation1 = m_rig.FloatAnimation1;
    FloatAnimation2 = m_rig.FloatAnimation2;
    FloatAnimation3 = m_rig.FloatAnimation3;

    const DieModel die = buildDieModel(Dummy7, this);

    RoundCube1 = die.RoundCube1;
    LightMaterialSource1 = die.LightMaterialSource1;
    LightMaterialSource2 = die.LightMaterialSource2;
    LightMaterialSource3 = die.LightMaterialSource3;
    Dummy1 = die.Dummy1;
    Dummy2 = die.Dummy2;
    Dummy3 = die.Dummy3;
    Dummy4 = die.Dummy4;
    Dummy5 = die.Dummy5;
    Dummy6 = die.Dummy6;
    Sphere1 = die.Sphere1;
    Sphere2 = die.Sphere2;
    Sphere3 = die.Sphere3;
    Sphere4 = die.Sphere4;
    Sphere5 = die.Sphere5;
    Sphere6 = die.Sphere6;
    Sphere7 = die.Sphere7;
    Sphere8 = die.Sphere8;
    Sphere9 = die.Sphere9;
    Sphere10 = die.Sphere10;
    Sphere11 = die.Sphere11;
    Sphere12 = die.Sphere12;
    Sphere13 = die.Sphere13;
    Sphere14 = die.Sphere14;
    Sphere15 = die.Sphere15;
    Sphere16 = die.Sphere16;
    Sphere17 = die.Sphere17;
    Sphere18 = die.Sphere18;
    Sphere19 = die.Sphere19;
    Sphere20 = die.Sphere20;
    Sphere21 = die.Sphere21;

    ToolBar1 = new ToolBar(Viewport3D1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    QFont controlFont = font();
    controlFont.setPixelSize(kControlFontPixels);
    controlFont.setBold(true);

    cbSOUND = new QCheckBox(QStringLiteral("SOUND"));
    cbSOUND->setObjectName(QStringLiteral("cbSOUND"));
    cbSOUND->setFont(controlFont);
    cbSOUND->setChecked(true);
    ToolBar1->addControl(cbSOUND, Qt::AlignLeft, {kToolBarMargin, kToolBarInset, 0, kToolBarInset},
                         kSoundWidth);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kToneLength);
    // A coarse timer may fire 5 % late, which the ear hears as a longer tone.
    Timer1->setTimerType(Qt::PreciseTimer);

    Button1 = new QPushButton(QStringLiteral("CLOSE"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(controlFont);
    ToolBar1->addControl(Button1, Qt::AlignRight, {0, kToolBarInset, kToolBarMargin, kToolBarInset},
                         kCloseWidth);
    setTabOrder(cbSOUND, Button1);

    // The die can be rolled from the keyboard too: the view takes the focus after CLOSE.
    // The factory goes first: Qt keeps the first interface made for a widget.
    DieAccessible::install(Viewport3D1, [this] { rollFromKeyboard(); });
    Viewport3D1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(Button1, Viewport3D1);
    // The die is what the window is for, so it has the focus from the start: Space rolls at once,
    // a screen reader first names the die, and the first click on it moves no focus (which
    // would repaint the toolbar in the frame that should show the die moving).
    Viewport3D1->setFocus(Qt::OtherFocusReason);
    Viewport3D1->setAccessibleName(QStringLiteral("Die"));
    Viewport3D1->setAccessibleDescription(QStringLiteral("Press to roll"));
    Viewport3D1->installEventFilter(this);

    m_tonePlayer = new TonePlayer(this);

    RoundCube1->onMouseDown = [this](Object3D* sender, MouseButton button, ShiftState Shift,
                                     float X, float Y, QVector3D rayPos, QVector3D rayDir) {
        RoundCube1MouseDown(sender, button, Shift, X, Y, rayPos, rayDir);
    };
    FloatAnimation3->onFinish = [this](QObject* sender) { FloatAnimation3Finish(sender); };
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

    formCreate(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Viewport3D1->setGeometry(rect());
}

void MainWindow::formCreate(QObject*) { m_random.seedFromClock(); }

void MainWindow::RoundCube1MouseDown(Object3D*, MouseButton, ShiftState Shift, float, float,
                                      QVector3D, QVector3D) {
    pressRoll(m_rig, m_random, Shift, m_face);
}

void MainWindow::FloatAnimation3Finish(QObject*) {
    announceLanding();
    if (!cbSOUND->isChecked())
        return;
    m_tonePlayer->play(loadToneClip(m_face));
    Timer1->start();
}

void MainWindow::Timer1Timer(QObject*) {
    Timer1->stop();
    m_tonePlayer->stop();
}

void MainWindow::Button1Click(QObject*) { close(); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Viewport3D1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool rollKey = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                             key->key() == Qt::Key_Enter;
        if (rollKey && key->modifiers() == Qt::NoModifier) {
            // Holding the key down must not queue rolls; each press counts once.
            if (!key->isAutoRepeat())
                rollFromKeyboard();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::rollFromKeyboard() {
    // Exactly what a left press on the middle of the die would hand the handler.
    const QPointF centre = QRectF(Viewport3D1->rect()).center();
    const Ray ray = Viewport3D1->pickRay(centre);
    RoundCube1MouseDown(RoundCube1, MouseButton::Left, ShiftState{ShiftFlag::Left},
                        static_cast<float>(centre.x()), static_cast<float>(centre.y()), ray.origin,
                        ray.direction);
}

void MainWindow::announceLanding() {
    // Screen readers speak a changed description of the focused object; setting it sends the
    // descriptionChanged event that tells them.
    Viewport3D1->setAccessibleDescription(QStringLiteral("Showing %1").arg(m_face));
}
