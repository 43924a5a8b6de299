// Zarvel: rolls one die in a 3D scene.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

#include "gldrivers.h"
#include "viewport3d.h"
#include "zarvelform.h"

namespace {

// Until the application object stands, Qt's complaints about a missing display or platform
// plugin end in an abort with a core dump and a screenful of advice. Say it in one line instead
// and leave with a plain failure code.
QString g_startupReason;

void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (g_startupReason.isEmpty() && type != QtDebugMsg && type != QtInfoMsg)
        g_startupReason = message.section(u'\n', 0, 0);
    if (type == QtFatalMsg) {
        QString reason = g_startupReason.trimmed();
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            reason = QStringLiteral("no display (DISPLAY is not set)");
        std::fprintf(stderr, "zarvel: cannot open a window: %s\n", qPrintable(reason));
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    QApplication::setApplicationName(QStringLiteral("zarvel"));
    QApplication::setApplicationVersion(QStringLiteral(ZARVEL_VERSION));
    // Ties the window to its launcher, so a desktop shows the launcher's name and icon for it.
    QApplication::setDesktopFileName(QStringLiteral("org.zarvel.Zarvel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zarvel/org.zarvel.Zarvel.svg")));

    QString whyNot;
    const bool haveOpenGL = TViewport3D::ProbeOpenGL(&whyNot);
#if defined(__SANITIZE_ADDRESS__)
    // The probe has loaded the driver; keep it for the leak checker to name (see gldrivers.h).
    PinLoadedGLDrivers();
#endif
    if (!haveOpenGL) {
        std::fprintf(stderr, "zarvel: %s\n", qPrintable(whyNot));
        return EXIT_FAILURE;
    }

    ZarvelForm = new TZarvelForm;
    ZarvelForm->show();
    const int status = app.exec();
    delete ZarvelForm;
    ZarvelForm = nullptr;
    return status;
}
