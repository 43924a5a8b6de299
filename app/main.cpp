// Zarvel: rolls one die in a 3D scene.
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLayout>
#include <QPixmap>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/commandline.h"
#include "app/desktopsession.h"
#include "app/leakcheck.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/processexit.h"
#include "scene3d/animationdriver.h"
#include "scene3d/viewport3d.h"

namespace {

// The launcher's icon, pre-rendered (desktop/rendericons.cpp): from the SVG, Qt would load Qt Svg
// and its icon engine at every start only to draw it. Read as PNG with no format detection, which
// would load every image format plug-in to ask whether it reads PNG before Qt's own reader.
QIcon windowIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/zarvel/icons"));
    for (const QString& name : sizes.entryList(QDir::Files)) {
        QImageReader reader(sizes.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

int run(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("zarvel"));
    QApplication::setApplicationVersion(QStringLiteral(ZARVEL_VERSION));
    if (const std::optional<int> answered = commandline::answerWithoutWindow(argc, argv))
        return *answered;
    messages::installStartupHandler();
    desktopsession::chooseWindowSystem(argc, argv);
    desktopsession::keepAccessibleToLateScreenReaders();
    QApplication app(argc, argv);
    messages::installRuntimeHandler();
    if (!commandline::accept())
        return EXIT_FAILURE;
    // The driver loads on a thread of its own while the window is made; the verdict is still
    // waited for before anything is shown.
    Viewport3D::startProbingOpenGL();
    // Ties the window to its launcher, so a desktop shows the launcher's name and icon for it.
    QApplication::setDesktopFileName(QStringLiteral(ZARVEL_APP_ID));
    QApplication::setWindowIcon(windowIcon());

    TickAnimationDriver animationClock;
    animationClock.install();
    MainWindow window;
    // Laid out while the driver loads: the style and the toolbar's fonts are loaded now, not
    // between showing the window and its first frame.
    window.layout()->activate();

    QString whyNot;
    const bool haveOpenGL = Viewport3D::probeOpenGL(&whyNot);
    // The probe has loaded the driver; keep it for the leak checker to name.
    leakcheck::pinLoadedGLDrivers();
    if (!haveOpenGL) {
        std::fprintf(stderr, "zarvel: %s\n", qPrintable(whyNot));
        return EXIT_FAILURE;
    }
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // Also when the tone player had to leave its audio thread behind, stuck in a call to a sound
    // server that stopped answering: see processexit.h.
    processexit::exitSkippingLibraryTeardown(run(argc, argv));
}
