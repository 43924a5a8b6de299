#include "app/mainwindow.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dieaccessible.h"
#include "app/toolbar.h"
#include "die/viewsettings.h"
#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "sound/toneplayer.h"
#include "sound/toneresource.h"

namespace {

// The names the window's parts answer to in findChild.
constexpr const char* kViewportName = "Viewport3D1";
constexpr const char* kToolBarName = "ToolBar1";
constexpr const char* kSoundCheckName = "cbSOUND";
constexpr const char* kCloseButtonName = "Button1";
constexpr const char* kToneTimerName = "Timer1";

constexpr QMargins kToolBarMargins{20, 5, 20, 5};
constexpr int kSoundWidth = 121;
constexpr int kCloseWidth = 93;
constexpr int kControlFontPixels = 20;

bool isRollKey(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Space || key.key() == Qt::Key_Return ||
            key.key() == Qt::Key_Enter) &&
           key.modifiers() == Qt::NoModifier;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      m_viewport(new Viewport3D(this)),
      m_light(buildLight(m_viewport->root())),
      m_roller(new DieRoller(m_viewport->root(), this)),
      m_die(buildDieModel(m_roller->tumblePivot(), this)),
      m_toolBar(new ToolBar(kToolBarMargins, 0, m_viewport)),
      m_soundCheck(new QCheckBox(tr("SOUND"))),
      m_closeButton(new QPushButton(tr("CLOSE"))),
      m_toneTimer(new QTimer(this)),
      m_tonePlayer(new TonePlayer(this)) {
    setWindowTitle(tr("Zarvel"));
    resize(kClientSize);
    m_roller->random().seedFromClock();

    m_viewport->setObjectName(QLatin1String(kViewportName));
    m_toolBar->setObjectName(QLatin1String(kToolBarName));
    m_soundCheck->setObjectName(QLatin1String(kSoundCheckName));
    m_closeButton->setObjectName(QLatin1String(kCloseButtonName));
    m_toneTimer->setObjectName(QLatin1String(kToneTimerName));

    view::apply(*m_viewport);
    // The window may be made as small as the user likes; the bar's controls then overflow it.
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSizeConstraint(QLayout::SetNoConstraint);
    windowLayout->addWidget(m_viewport);
    // The bar lies over the top of the picture, which goes on behind it.
    auto* overlay = new QVBoxLayout(m_viewport);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->setSizeConstraint(QLayout::SetNoConstraint);
    overlay->addWidget(m_toolBar);
    overlay->addStretch();

    QFont controlFont = font();
    controlFont.setPixelSize(kControlFontPixels);
    controlFont.setBold(true);
    m_soundCheck->setFont(controlFont);
    m_soundCheck->setChecked(true);
    m_closeButton->setFont(controlFont);
    m_toolBar->addLeft(m_soundCheck, kSoundWidth);
    m_toolBar->addRight(m_closeButton, kCloseWidth);

    m_toneTimer->setInterval(kToneLength);
    // A coarse timer may fire 5 % late, which the ear hears as a longer tone.
    m_toneTimer->setTimerType(Qt::PreciseTimer);

    // The die can be rolled from the keyboard too: the view takes the focus after CLOSE.
    // The factory goes first: Qt keeps the first interface made for a widget.
    DieAccessible::install(m_viewport, m_roller);
    m_viewport->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_soundCheck, m_closeButton);
    setTabOrder(m_closeButton, m_viewport);
    // The die is what the window is for, so it has the focus from the start: Space rolls at once,
    // a screen reader first names the die, and the first click on it moves no focus (which
    // would repaint the toolbar in the frame that should show the die moving).
    m_viewport->setFocus(Qt::OtherFocusReason);
    m_viewport->setAccessibleName(tr("Die"));
    m_viewport->setAccessibleDescription(tr("Press to roll"));
    m_viewport->installEventFilter(this);

    connect(m_die.body, &Object3D::pressed, m_roller,
            [this](Qt::MouseButton, Qt::MouseButtons held) { m_roller->press(held); });
    connect(m_roller, &DieRoller::rollStarted, this, &MainWindow::onRollStarted);
    connect(m_roller, &DieRoller::landed, this, &MainWindow::onLanded);
    connect(m_toneTimer, &QTimer::timeout, this, &MainWindow::stopTone);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

MainWindow::~MainWindow() = default;

void MainWindow::onRollStarted(int face) {
    // The stream is opened while the die rolls, so that the landing's tone starts with the
    // landing rather than once the server has made a stream. Not at once: the first frames of the
    // roll would share the cores with it. SOUND is asked again on landing: it may change meanwhile.
    QTimer::singleShot(kPrepareToneAfter, this, [this, face] {
        if (m_soundCheck->isChecked() && m_roller->isRolling())
            m_tonePlayer->prepare(loadToneClip(face));
    });
}

void MainWindow::onLanded(int face) {
    // Screen readers speak a changed description of the focused object; setting it sends the
    // DescriptionChanged event that tells them.
    m_viewport->setAccessibleDescription(tr("Showing %1").arg(face));
    if (!m_soundCheck->isChecked())
        return;
    m_tonePlayer->play(loadToneClip(face), kToneLength);
    m_toneTimer->start();
}

void MainWindow::stopTone() {
    m_toneTimer->stop();
    m_tonePlayer->stop();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isRollKey(*key)) {
            // Holding the key down must not queue rolls; each press counts once.
            if (!key->isAutoRepeat())
                m_roller->roll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
