#include "app/mainwindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "app/dieaccessible.h"
#include "app/toolbar.h"
#include "die/diemodel.h"
#include "die/viewsettings.h"
#include "roll/dieroller.h"
#include "scene3d/viewport3d.h"
#include "sound/toneclip.h"
#include "sound/toneplayer.h"

namespace {

constexpr int kControlFontPixels = 20;

bool isRollKey(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Space || key.key() == Qt::Key_Return ||
            key.key() == Qt::Key_Enter) &&
           key.modifiers() == Qt::NoModifier;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), m_viewport(new Viewport3D(this)) {
    // Made in turn: the order they are made in is the order of their parents' children, which
    // the renderer, picking and a screen reader walk.
    Light* light = view::buildLight(m_viewport->root());
    m_roller = new DieRoller(m_viewport->root(), this);
    RoundCube* dieBody = buildDieModel(m_roller->tumblePivot(), this);
    auto* toolBar = new ToolBar(kToolBarMargins, 0, this);
    m_soundCheck = new QCheckBox(tr("SOUND"));
    auto* closeButton = new QPushButton(tr("CLOSE"));
    m_tonePlayer = new TonePlayer(this);
    m_resultNotice = new QWidget(this);
    // Qt keeps the first interface made for a widget: the roles go before anything can ask.
    DieAccessible::install(m_viewport, m_roller);
    DieAccessible::setRole(this, QAccessible::Window);
    DieAccessible::setRole(toolBar, QAccessible::ToolBar);
    DieAccessible::setRole(m_resultNotice, QAccessible::Notification);
    setWindowTitle(tr("Zarvel"));
    resize(kClientSize);

    m_viewport->setObjectName(QLatin1String(kViewportName));
    toolBar->setObjectName(QLatin1String(kToolBarName));
    m_soundCheck->setObjectName(QLatin1String(kSoundCheckName));
    closeButton->setObjectName(QLatin1String(kCloseButtonName));
    m_resultNotice->setObjectName(QLatin1String(kResultNoticeName));

    view::apply(*m_viewport, light);
    // The window may be made as small as the user likes; the bar's controls then overflow it.
    // The bar lies over the top of the picture, which goes on behind it: one cell for both, the
    // bar made later and so drawn above. A sibling rather than a child of the view, so that a
    // screen reader finds SOUND and CLOSE beside the die, not inside it; presses over it still
    // meet the die first (Viewport3D).
    auto* windowLayout = new QGridLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSizeConstraint(QLayout::SetNoConstraint);
    windowLayout->addWidget(m_viewport, 0, 0);
    windowLayout->addWidget(toolBar, 0, 0, Qt::AlignTop);
    toolBar->raise();
    // The view's surface is a window of its own, which would lie over the bar: it starts below.
    m_viewport->setCoveredTop(ToolBar::kHeight);
    // Takes no room and draws nothing: it is shown only to be announced (see showFace).
    m_resultNotice->setGeometry(QRect());
    m_resultNotice->hide();

    QFont controlFont = font();
    controlFont.setPixelSize(kControlFontPixels);
    controlFont.setBold(true);
    m_soundCheck->setFont(controlFont);
    m_soundCheck->setChecked(true);
    closeButton->setFont(controlFont);
    toolBar->addLeft(m_soundCheck, kSoundWidth);
    toolBar->addRight(closeButton, kCloseWidth);

    // The die can be rolled from the keyboard too: the view takes the focus after CLOSE.
    m_viewport->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_soundCheck, closeButton);
    setTabOrder(closeButton, m_viewport);
    // The die is what the window is for, so it has the focus from the start: Space rolls at once,
    // a screen reader first names the die, and the first click on it moves no focus (which
    // would repaint the toolbar in the frame that should show the die moving).
    m_viewport->setFocus(Qt::OtherFocusReason);
    m_viewport->setAccessibleName(tr("Die"));
    m_viewport->setAccessibleDescription(tr("Showing %1").arg(kFaceAtStart));
    m_viewport->installEventFilter(this);

    m_roller->attach(dieBody);
    connect(m_roller, &DieRoller::rollStarted, this, &MainWindow::onRollStarted);
    connect(m_roller, &DieRoller::landed, this, &MainWindow::onLanded);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

MainWindow::~MainWindow() = default;

void MainWindow::onRollStarted(int face) {
    // The stream is opened while the die rolls, so that the landing's tone starts with the
    // landing rather than once the server has made a stream. Not at once: the first frames of the
    // roll would share the cores with it. SOUND is asked again on landing: it may change meanwhile.
    m_resultNotice->hide();
    QTimer::singleShot(kPrepareToneAfter, this, [this, face] {
        if (m_soundCheck->isChecked() && m_roller->isRolling())
            m_tonePlayer->prepare(toneClip(face));
    });
}

void MainWindow::onLanded(int face) {
    showFace(face);
    if (!m_soundCheck->isChecked())
        return;
    m_tonePlayer->play(toneClip(face));
}

void MainWindow::showFace(int face) {
    const QString shown = tr("Showing %1").arg(face);
    // For clients that read the die's description, or wait for it to change.
    m_viewport->setAccessibleDescription(shown);
    // What a screen reader speaks. Qt 6.4's AT-SPI bridge sends a changed name or description
    // with the object in place of the new text, which Orca 43 cannot speak; a notification that
    // appears Orca speaks at once, whatever has the focus. Hidden since the roll began, so each
    // landing is spoken once. This hidden widget can go with Qt 6.8, whose
    // QAccessibleAnnouncementEvent says a text to screen readers directly.
    m_resultNotice->setAccessibleName(shown);
    m_resultNotice->show();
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
