/*
 * Serves a process from before its application object is made until it exits. The window system
 * choice and the startup handler have to come before that object; the runtime handler then takes
 * over and forwards to the handler saved in g_defaultHandler. Driver pinning follows once OpenGL
 * has loaded its driver, and the exit function comes last, as it does not return. The leak
 * checker's parts are compiled only under AddressSanitizer.
 */
#include "app/platform.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <cstring>
#endif

namespace platform {
namespace {

QString g_startupReason;
QtMessageHandler g_defaultHandler = nullptr;

bool platformNamed(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    }
    return false;
}

void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // A message that starts with a line break has an empty first line, so the next one can still
    // fill the reason.
    if (g_startupReason.isEmpty() && type != QtDebugMsg && type != QtInfoMsg)
        g_startupReason = message.section(u'\n', 0, 0);
    if (type == QtFatalMsg) {
        QString reason = g_startupReason.trimmed();
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            reason = QStringLiteral("no display (DISPLAY is not set)");
        std::fprintf(stderr, "zarvel: cannot open a window: %s\n", qPrintable(reason));
        // Qt aborts once the handler of a fatal message returns, so the process has to end here.
        std::_Exit(EXIT_FAILURE);
    }
}

void runtimeMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed")))
        return;
    g_defaultHandler(type, context, message);
}

} // namespace

void chooseWindowSystem(int argc, char* argv[]) {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland && !platformNamed(argc, argv))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

void showWindow(QWidget& window) {
    window.show();
}

void installStartupMessageHandler() {
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    // The second installer gets startupMessages back as the previous handler; saving that would
    // send runtime messages to a handler that prints only fatal ones.
    if (!g_defaultHandler)
        g_defaultHandler = previous;
}

void installRuntimeMessageHandler() {
    const QtMessageHandler previous = qInstallMessageHandler(runtimeMessages);
    if (!g_defaultHandler)
        g_defaultHandler = previous;
}

void exitSkippingLibraryTeardown(int status) {
#if defined(__SANITIZE_ADDRESS__)
    // Exits with the leak checker's own failure code when it finds a leak, as exit would.
    __lsan_do_leak_check();
#endif
    // _Exit need not write out stdio buffers, so all output streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

void pinLoadedGLDrivers() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero continues the walk to the next object; any other value would end it.
            return 0;
        },
        nullptr);
#endif
}

} // namespace platform
