// The real program on a Wayland session, seen through the compositor (headless Weston, screenshots
// by weston-screenshooter): natively, whether or not the session also offers XWayland, and through
// XWayland when the user asks Qt for xcb. Either way it shows the scene, the toolbar and the die
// in a window with a caption bar: the title and the window's controls. Through XWayland the close
// control's request ends it with exit code 0; natively there is nothing to press the close
// control with (Weston's headless seat has no pointer) and no other client may close the window.
//
// Needs ZARVEL_WAYLAND_DISPLAY (and ZARVEL_WAYLAND_XDISPLAY for XWayland): scripts/test.sh sets
// them; skips without. The program is started as every program test starts it (program.h), so
// with ZARVEL_LAUNCH, a launcher's Exec line, that is what runs (the package test starts the
// installed program so).
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include "app/mainwindow.h"
#include "die/viewsettings.h"
#include "tests/support/program.h"
#include "tests/support/xdisplay.h"

using namespace std::chrono_literals;

namespace {

constexpr QRgb kSceneColor = view::kBackground;            // the view's background
constexpr int kSceneWidth = MainWindow::kClientSize.width(); // the window's width, all of it scene
constexpr int kMinTitleRows = 6;         // rows a caption's title spans at the least
constexpr int kMarkContrast = 30;        // how much darker than its row a mark (text, a glyph) is
// Horizontal bands, from the scene's left edge: the toolbar has its sound check box in the first
// and nothing in the middle one, where a caption has its title; a caption has its controls in the
// last, within the rows of its title.
constexpr int kCheckBoxFrom = 30, kCheckBoxTo = 130;
constexpr int kTitleFrom = 140, kTitleTo = 260;
constexpr int kControlsFrom = 330;

bool near(QRgb a, QRgb b, int tolerance = 6) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// What a screenshot shows of the program's window, found by its scene's background colour.
struct WindowView {
    QRect scene;           // the scene's bounding box
    int top = 0;           // the window's first row: its caption's, or the toolbar's without one
    int barTop = 0;        // the first row of the toolbar's colour straight above the scene
    QRect title;           // marks in the title band above the scene: a caption's title, or none
    bool controls = false; // marks in the controls band beside the title
    bool checkBox = false; // marks in the check box band below the title: the toolbar's controls
    bool dieShown = false; // the die's ivory body and its red pip inside the scene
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
    // The toolbar: the rows straight above the scene in the colour of its lowest row. A caption
    // in the same colour (Qt's own, on Wayland) is counted in.
    const int column = scene.left() + 4;
    const QRgb bar = shot.pixel(column, scene.top() - 2);
    int barTop = scene.top() - 2;
    while (barTop > 0 && near(shot.pixel(column, barTop - 1), bar, 8))
        --barTop;
    view.barTop = barTop;
    // The window's top: the last bright row above the scene, in a column clear of any text.
    const int clear = scene.left() + (kCheckBoxTo + kTitleFrom) / 2;
    int top = scene.top();
    while (top > 0 && qGray(shot.pixel(clear, top - 1)) > 150)
        --top;
    view.top = top;
    const auto marked = [&](int row, int from, int to) {
        const int background = qGray(shot.pixel(clear, row));
        for (int x = scene.left() + from; x < scene.left() + to && x <= scene.right(); ++x) {
            if (qGray(shot.pixel(x, row)) < background - kMarkContrast)
                return true;
        }
        return false;
    };
    for (int row = top; row < scene.top(); ++row) {
        if (marked(row, kTitleFrom, kTitleTo))
            view.title |= QRect(scene.left() + kTitleFrom, row, kTitleTo - kTitleFrom, 1);
    }
    const int belowTitle = view.title.isEmpty() ? top : view.title.bottom() + 1;
    for (int row = top; row < belowTitle && !view.controls; ++row)
        view.controls = marked(row, kControlsFrom, kSceneWidth);
    for (int row = belowTitle; row < scene.top() && !view.checkBox; ++row)
        view.checkBox = marked(row, kCheckBoxFrom, kCheckBoxTo);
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

// A caption bar: a title above the toolbar, with the window's controls beside it.
bool hasCaption(const WindowView& v) {
    return v.title.height() >= kMinTitleRows && v.controls && v.checkBox;
}

QString describe(const WindowView& v) {
    return QStringLiteral("scene %1x%2 at %3,%4; window from row %5, toolbar colour from row %6; "
                          "title %7; controls %8; check box %9; die %10")
        .arg(v.scene.width())
        .arg(v.scene.height())
        .arg(v.scene.x())
        .arg(v.scene.y())
        .arg(v.top)
        .arg(v.barTop)
        .arg(v.title.isEmpty()
                 ? QStringLiteral("none")
                 : QStringLiteral("rows %1-%2").arg(v.title.top()).arg(v.title.bottom()))
        .arg(v.controls ? QStringLiteral("shown") : QStringLiteral("missing"))
        .arg(v.checkBox ? QStringLiteral("shown") : QStringLiteral("missing"))
        .arg(v.dieShown ? QStringLiteral("shown") : QStringLiteral("missing"));
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void nativeWindowHasCaptionSceneToolbarAndDie_data();
    void nativeWindowHasCaptionSceneToolbarAndDie();
    void xwaylandWindowHasCaptionAndClosesWithZero();

private:
    // Starts the program in the session a Wayland desktop gives its programs, changed by `set`.
    bool startZarvel(const QString& xDisplay, QStringList set, QString* why);
    // Screenshots until the window shows the die and a caption bar; the last view.
    std::optional<WindowView> waitForWindow(std::chrono::milliseconds limit);
    QString noWindow() {
        return QStringLiteral("no window with the scene; the program said: ") +
               m_zarvel->standardError();
    }
    QImage screenshot();

    QString m_display;
    QTemporaryDir m_shots;
    std::unique_ptr<ZarvelProcess> m_zarvel;
};

void TestWayland::initTestCase() {
    m_display = qEnvironmentVariable("ZARVEL_WAYLAND_DISPLAY");
    if (m_display.isEmpty())
        QSKIP(
            "ZARVEL_WAYLAND_DISPLAY is not set: no Weston to test on (scripts/test.sh starts one)");
    if (QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter")).isEmpty())
        QSKIP("weston-screenshooter is not installed (scripts/deps.sh test installs weston)");
}

void TestWayland::cleanup() {
    m_zarvel.reset(); // ends it, if it still runs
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

bool TestWayland::startZarvel(const QString& xDisplay, QStringList set, QString* why) {
    // Less DISPLAY unless `xDisplay` names one.
    set << QStringLiteral("WAYLAND_DISPLAY=") + m_display
        << QStringLiteral("XDG_SESSION_TYPE=wayland");
    if (!xDisplay.isEmpty())
        set << QStringLiteral("DISPLAY=") + xDisplay;
    m_zarvel = std::make_unique<ZarvelProcess>(
        set, QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY")});
    return m_zarvel->launch(why);
}

std::optional<WindowView> TestWayland::waitForWindow(std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    std::optional<WindowView> view;
    while (!deadline.hasExpired() && m_zarvel->running()) {
        view = findWindow(screenshot());
        if (view && view->dieShown && hasCaption(*view))
            return view;
        QTest::qWait(200);
    }
    return view;
}

void TestWayland::nativeWindowHasCaptionSceneToolbarAndDie_data() {
    QTest::addColumn<bool>("offersXWayland");
    QTest::newRow("no XWayland") << false;
    // As GNOME, KDE Plasma and sway sessions are: the program still opens a native window.
    QTest::newRow("XWayland offered") << true;
}

void TestWayland::nativeWindowHasCaptionSceneToolbarAndDie() {
    QFETCH(bool, offersXWayland);
    const QString xDisplay = qEnvironmentVariable("ZARVEL_WAYLAND_XDISPLAY");
    if (offersXWayland && xDisplay.isEmpty())
        QSKIP("ZARVEL_WAYLAND_XDISPLAY is not set: this Weston has no XWayland");
    QString why;
    QVERIFY2(startZarvel(offersXWayland ? xDisplay : QString(), {}, &why), qPrintable(why));
    const std::optional<WindowView> view = waitForWindow(30s);
    QVERIFY2(view && view->dieShown, qPrintable(view ? describe(*view) : noWindow()));
    qInfo("native Wayland: %s", qPrintable(describe(*view)));
    // Qt's caption and window edges lie beside the picture, not over it.
    QCOMPARE(view->scene.width(), kSceneWidth);
    QVERIFY2(view->scene.top() - view->barTop > 30, qPrintable(describe(*view)));
    QVERIFY2(hasCaption(*view), qPrintable(describe(*view)));
    // Qt's own caption, in the toolbar's colour; the frame Weston gives an XWayland window is
    // darker.
    QCOMPARE(view->barTop, view->top);
}

void TestWayland::xwaylandWindowHasCaptionAndClosesWithZero() {
    const QString xDisplay = qEnvironmentVariable("ZARVEL_WAYLAND_XDISPLAY");
    if (xDisplay.isEmpty())
        QSKIP("ZARVEL_WAYLAND_XDISPLAY is not set: this Weston has no XWayland (scripts/deps.sh "
              "test installs xwayland)");
    QString why;
    // XWayland is the user's choice to make.
    QVERIFY2(startZarvel(xDisplay, {QStringLiteral("QT_QPA_PLATFORM=xcb")}, &why), qPrintable(why));
    const std::optional<WindowView> view = waitForWindow(30s);
    QVERIFY2(view && view->dieShown, qPrintable(view ? describe(*view) : noWindow()));
    qInfo("XWayland: %s", qPrintable(describe(*view)));
    QCOMPARE(view->scene.width(), kSceneWidth);
    QVERIFY2(hasCaption(*view), qPrintable(describe(*view)));

    // What the caption's close control sends. Weston's headless seat has no pointer to click it
    // with, and XTest on its XWayland crashes the X server.
    const x11::Connection xwayland(qPrintable(xDisplay));
    QVERIFY2(xwayland.valid(), qPrintable(xDisplay));
    const std::vector<x11::Window> windows = xwayland.windowsTitled("Zarvel");
    QVERIFY(!windows.empty());
    for (const x11::Window window : windows)
        xwayland.close(window);
    QVERIFY(m_zarvel->waitForExit(10s));
    QCOMPARE(m_zarvel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_zarvel->exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
