// Zarvel: rolls one die in a 3D scene.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

#include "gldrivers.h"
#include "processexit.h"
#include "viewport3d.h"
#include "zarvelform.h"

namespace {

// Until the application object stands, Qt's complaints about a missing display or platform
// plugin end in an abort with a core dump and a screenful of advice. Say it in one line instead
// and leave with a plain failure code.
QString g_startupReason;
QtMessageHandler g_defaultHandler = nullptr;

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

// With no sound server Qt Multimedia says so in its own words, and then the tone player says what
// that means for the program (tones stay silent). One line is enough: drop Qt's. Called from any
// thread, the audio thread included.
void runtimeMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed")))
        return;
    g_defaultHandler(type, context, message);
}

int run(int argc, char* argv[]) {
    g_defaultHandler = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(runtimeMessages);
    QApplication::setApplicationName(QStringLiteral("zarvel"));
    QApplication::setApplicationVersion(QStringLiteral(ZARVEL_VERSION));
    // Ties the window to its launcher, so a desktop shows the launcher's name and icon for it.
    QApplication::setDesktopFileName(QStringLiteral("org.zarvel.Zarvel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zarvel/org.zarvel.Zarvel.svg")));

    QString whyNot;
    const bool haveOpenGL = Viewport3D::probeOpenGL(&whyNot);
#if defined(__SANITIZE_ADDRESS__)
    // The probe has loaded the driver; keep it for the leak checker to name (see gldrivers.h).
    pinLoadedGLDrivers();
#endif
    if (!haveOpenGL) {
        std::fprintf(stderr, "zarvel: %s\n", qPrintable(whyNot));
        return EXIT_FAILURE;
    }

    g_mainWindow = new MainWindow;
    g_mainWindow->show();
    const int status = QApplication::exec();
    delete g_mainWindow;
    g_mainWindow = nullptr;
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    // Also when the tone player had to leave its audio thread behind, stuck in a call to a sound
    // server that stopped answering: the audio library's teardown would then free the locks that
    // thread still holds, and abort.
    exitSkippingLibraryTeardown(run(argc, argv));
}
