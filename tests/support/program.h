#pragma once
// The real program driven from outside, as a user meets it: a process whose window is found on
// the X server, pressed with XTest, watched through screen grabs and closed with the window's
// close control (through x11::Connection, xdisplay.h). Needs a QGuiApplication in the test (for
// the grabs) and the X display the program uses. Its waits run the test's event loop, so that a
// recording taken meanwhile keeps up with the sound server.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/mainwindow.h"
#include "app/toolbar.h"
#include "die/diemodel.h"
#include "die/viewsettings.h"

namespace x11 {
class Connection;
}

class ZarvelProcess {
public:
    // Points of the window at the size it opens at, in window coordinates, from the product's
    // layout: the view fills the window with the die in its middle, the toolbar lies over its top.
    static constexpr QSize kSize = MainWindow::kClientSize;
    static constexpr QPoint kDieCentre{kSize.width() / 2, kSize.height() / 2};
    static constexpr QPoint kCloseButton{
        kSize.width() - MainWindow::kToolBarMargins.right() - MainWindow::kCloseWidth / 2,
        ToolBar::kHeight / 2};
    static constexpr QPoint kBarMiddle{kSize.width() / 2, ToolBar::kHeight / 2}; // SOUND | CLOSE
    static constexpr QPoint kBackground{MainWindow::kToolBarMargins.left(), kDieCentre.y()};
    // A square on the die at rest: its edge as seen at the distance of its centre.
    static inline const QRect kDieBox = [] {
        const double viewHeight = 2 * double(view::kCameraDistance) *
                                  std::tan(double(view::kFieldOfViewDegrees) / 2 *
                                           std::numbers::pi / 180);
        const int side = int(std::lround(kDieEdge / viewHeight * kSize.height()));
        QRect box(0, 0, side, side);
        box.moveCenter(kDieCentre);
        return box;
    }();
    // Halfway from the die's box to the window's bottom edge.
    static inline const QPoint kBelowDie{kDieCentre.x(), (kDieBox.bottom() + kSize.height()) / 2};

    // The program runs in the test's environment with the variables in `unset` removed, then
    // changed by `set` ("NAME=value"). It is the build's own, or with ZARVEL_LAUNCH set in the
    // test's environment, that launcher's Exec line run as a desktop runs it (the package test
    // starts the installed program so).
    ZarvelProcess(QStringList set = {}, QStringList unset = {});
    ~ZarvelProcess();
    ZarvelProcess(const ZarvelProcess&) = delete;
    ZarvelProcess& operator=(const ZarvelProcess&) = delete;

    // Starts the program and waits until its window shows a still die. False, with the reason,
    // if it does not.
    bool start(QString* why);
    // Only starts the program, for a session the driver cannot see into (a Wayland one, seen
    // through the compositor's screenshots). False, with the reason, if it does not start.
    bool launch(QString* why);

    // Presses and releases `button` (1 left, 2 middle, 3 right) at a point of the window.
    void click(QPoint at, int button = 1) const;
    // The window's X id.
    unsigned long windowId() const { return m_windowId; }
    // The window's box on the screen, as the X server has it now.
    QRect geometry() const;
    // Resizes the window and waits until the X server reports that size; false if it never does.
    bool resize(QSize size, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    // A grab of part of the window, from the screen.
    QImage grab(QRect box = kDieBox) const;
    // Whether two grabs of the die box `gap` apart differ.
    bool dieMoving(std::chrono::milliseconds gap = std::chrono::milliseconds(40)) const;
    // Waits until the die moves; the time it took, or -1 if it did not within `limit`.
    qint64 waitForMotion(std::chrono::milliseconds limit) const;
    // Waits until the die has stood still for `still`; false if it did not within `limit`.
    bool waitForRest(std::chrono::milliseconds limit,
                     std::chrono::milliseconds still = std::chrono::milliseconds(150)) const;

    // The size of the icon the window carries for the desktop (_NET_WM_ICON); empty if none.
    QSize iconSize() const;
    // WM_DELETE_WINDOW, as a window manager's close control sends it.
    bool closeWindow() const;
    // Waits for the program to end; false if it still runs after `limit`.
    bool waitForExit(std::chrono::milliseconds limit);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }
    qint64 pid() const { return m_process.processId(); }
    // Everything the program wrote to stderr so far.
    QString standardError();

private:
    QProcess m_process;
    std::unique_ptr<x11::Connection> m_x;
    unsigned long m_windowId = 0;
    QPoint m_origin; // of the window on the screen
    QByteArray m_stderr;
};

// What the driver needs of the X server it finds in DISPLAY (to be there, with XTest); the reason
// a test skips when something is missing, empty when all is there.
QString missingDriverTool();
