// The real program on a Wayland session, seen through the compositor (headless Weston, screenshots
// by weston-screenshooter): natively when there is no X display, and through XWayland when the
// session offers one, as GNOME, KDE Plasma and sway sessions do. Either way it shows the scene,
// the toolbar and the die; through XWayland its window has a caption bar with the title, and the
// close control's request ends it with exit code 0.
//
// Needs ZARVEL_WAYLAND_DISPLAY (and ZARVEL_WAYLAND_XDISPLAY for XWayland): scripts/test.sh sets
// them; skips without. With ZARVEL_LAUNCH, a launcher's Exec line, that is what it starts (the
// package test starts the installed program so).
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr QRgb kSceneColor = 0xFFAFEEEE; // the view's background
constexpr int kSceneWidth = 400;         // the window's width, all of it scene
constexpr int kMinCaption = 12;          // bright rows a caption bar has at the least

bool near(QRgb a, QRgb b, int tolerance = 6) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// What a screenshot shows of the program's window, found by its scene's background colour.
struct WindowView {
    QRect scene;      // the scene's bounding box
    int barTop = 0;   // the first row of the toolbar above it
    int captionRows = 0;   // bright rows above the toolbar: a caption bar, or none
    bool captionText = false; // dark pixels (a title) in the middle of those rows
    bool dieShown = false;    // the die's ivory body and its red pip inside the scene
};

std::optional<WindowView> findWindow(const QImage& shot) {
    QRect scene;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (near(shot.pixel(x, y), kSceneColor, 3))
                scene |= QRect(x, y, 1, 1);
        }
    }
    if (scene.width() < kSceneWidth * 9 / 10)
        return std::nullopt;
    WindowView view;
    view.scene = scene;
    // The toolbar: the rows straight above the scene in the colour of its lowest row.
    const int column = scene.left() + 4;
    const QRgb bar = shot.pixel(column, scene.top() - 2);
    int barTop = scene.top() - 2;
    while (barTop > 0 && near(shot.pixel(column, barTop - 1), bar, 8))
        --barTop;
    view.barTop = barTop;
    const int middle = scene.center().x();
    int rows = 0;
    for (int row = barTop - 1; row >= 0 && qGray(shot.pixel(middle, row)) > 150; --row)
        ++rows;
    view.captionRows = rows;
    for (int row = barTop - rows; row < barTop && !view.captionText; ++row) {
        for (int x = middle - 60; x < middle + 60; ++x)
            view.captionText = view.captionText || qGray(shot.pixel(x, row)) < 110;
    }
    int ivory = 0, red = 0;
    for (int yy = scene.top(); yy <= scene.bottom(); ++yy) {
        for (int x = scene.left(); x <= scene.right(); ++x) {
            const QRgb p = shot.pixel(x, yy);
            ivory += qRed(p) > 220 && qGreen(p) > 210 && qBlue(p) > 180 && qBlue(p) < 235;
            red += qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    }
    view.dieShown = ivory > 10000 && red > 200;
    return view;
}

QString describe(const WindowView& v) {
    return QStringLiteral("scene %1x%2 at %3,%4; toolbar from row %5; %6 caption rows%7; die %8")
        .arg(v.scene.width())
        .arg(v.scene.height())
        .arg(v.scene.x())
        .arg(v.scene.y())
        .arg(v.barTop)
        .arg(v.captionRows)
        .arg(v.captionText ? QStringLiteral(" with text") : QString())
        .arg(v.dieShown ? QStringLiteral("shown") : QStringLiteral("missing"));
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void nativeWindowShowsSceneToolbarAndDie();
    void xwaylandWindowHasCaptionAndClosesWithZero();

private:
    bool startZarvel(const QProcessEnvironment& env, QString* why);
    // Screenshots until the window shows a still die; the last view.
    std::optional<WindowView> waitForWindow(std::chrono::milliseconds limit);
    QImage screenshot();

    QString m_display;
    QTemporaryDir m_shots;
    QProcess m_zarvel;
};

void TestWayland::initTestCase() {
    m_display = qEnvironmentVariable("ZARVEL_WAYLAND_DISPLAY");
    if (m_display.isEmpty())
        QSKIP("ZARVEL_WAYLAND_DISPLAY is not set: no Weston to test on (scripts/test.sh starts one)");
    if (QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter")).isEmpty())
        QSKIP("weston-screenshooter is not installed (scripts/deps.sh test installs weston)");
}

void TestWayland::cleanup() {
    if (m_zarvel.state() != QProcess::NotRunning) {
        m_zarvel.kill();
        m_zarvel.waitForFinished(5000);
    }
    // The compositor may still show the window for a moment: the next case must not find it.
    QTRY_VERIFY_WITH_TIMEOUT(!findWindow(screenshot()), 10000);
}

QImage TestWayland::screenshot() {
    QDir dir(m_shots.path());
    for (const QString& old : dir.entryList({QStringLiteral("*.png")}))
        dir.remove(old);
    QProcess shooter;
    shooter.setWorkingDirectory(m_shots.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_display);
    shooter.setProcessEnvironment(env);
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return {};
    const QStringList shots = dir.entryList({QStringLiteral("*.png")});
    return shots.isEmpty() ? QImage() : QImage(dir.filePath(shots.first()));
}

bool TestWayland::startZarvel(const QProcessEnvironment& env, QString* why) {
    m_zarvel.setProcessEnvironment(env);
    m_zarvel.setProcessChannelMode(QProcess::ForwardedChannels);
    // ZARVEL_LAUNCH: a launcher's Exec line to start instead, run as a desktop runs it.
    const QString launch = qEnvironmentVariable("ZARVEL_LAUNCH");
    if (launch.isEmpty())
        m_zarvel.start(QStringLiteral(ZARVEL_EXECUTABLE), {});
    else
        m_zarvel.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec ") + launch});
    if (!m_zarvel.waitForStarted()) {
        *why = m_zarvel.errorString();
        return false;
    }
    return true;
}

std::optional<WindowView> TestWayland::waitForWindow(std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    std::optional<WindowView> view;
    while (!deadline.hasExpired() && m_zarvel.state() == QProcess::Running) {
        view = findWindow(screenshot());
        if (view && view->dieShown)
            return view;
        QTest::qWait(200);
    }
    return view;
}

// The session a Wayland desktop gives its programs, less DISPLAY unless `xDisplay` names one.
static QProcessEnvironment waylandSession(const QString& display, const QString& xDisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    if (!xDisplay.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), xDisplay);
    return env;
}

void TestWayland::nativeWindowShowsSceneToolbarAndDie() {
    QString why;
    QVERIFY2(startZarvel(waylandSession(m_display, {}), &why), qPrintable(why));
    const std::optional<WindowView> view = waitForWindow(30s);
    QVERIFY2(view && view->dieShown, view ? qPrintable(describe(*view)) : "no window with the scene");
    qInfo("native Wayland: %s", qPrintable(describe(*view)));
    // Qt lays the decoration's side margins over the picture's edges: 3 px of it are covered.
    QVERIFY2(view->scene.width() >= kSceneWidth - 4, qPrintable(describe(*view)));
    QVERIFY2(view->scene.top() - view->barTop > 30, qPrintable(describe(*view)));
    // Qt 6.4 draws no client-side caption for a window holding an OpenGL widget: on a compositor
    // that leaves decorations to the client, such as this one, the window has none.
    QEXPECT_FAIL("", "Qt 6.4 gives a window with an OpenGL widget no client-side caption bar", Continue);
    QVERIFY2(view->captionRows >= kMinCaption && view->captionText, qPrintable(describe(*view)));
}

void TestWayland::xwaylandWindowHasCaptionAndClosesWithZero() {
    const QString xDisplay = qEnvironmentVariable("ZARVEL_WAYLAND_XDISPLAY");
    if (xDisplay.isEmpty())
        QSKIP("ZARVEL_WAYLAND_XDISPLAY is not set: this Weston has no XWayland (scripts/deps.sh "
              "test installs xwayland)");
    QString why;
    QVERIFY2(startZarvel(waylandSession(m_display, xDisplay), &why), qPrintable(why));
    const std::optional<WindowView> view = waitForWindow(30s);
    QVERIFY2(view && view->dieShown, view ? qPrintable(describe(*view)) : "no window with the scene");
    qInfo("XWayland: %s", qPrintable(describe(*view)));
    QCOMPARE(view->scene.width(), kSceneWidth);
    QVERIFY2(view->captionRows >= kMinCaption && view->captionText, qPrintable(describe(*view)));

    // What the caption's close control sends. Weston's headless seat has no pointer to click it
    // with, and XTest on its XWayland crashes the X server.
    QProcess close;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xDisplay);
    close.setProcessEnvironment(env);
    close.start(QStringLiteral(XWINDOW_TOOL), {QStringLiteral("close"), QStringLiteral("Zarvel")});
    QVERIFY(close.waitForFinished(10000));
    QCOMPARE(close.exitCode(), 0);
    QVERIFY(m_zarvel.waitForFinished(10000));
    QCOMPARE(m_zarvel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_zarvel.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
