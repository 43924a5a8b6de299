#include "app/desktopsession.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstring>

namespace desktopsession {
namespace {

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

} // namespace

void chooseWindowSystem(int argc, char* argv[]) {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland && !platformNamed(argc, argv))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

void keepAccessibleToLateScreenReaders() {
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

void showWindow(QWidget& window) {
    window.show();
    const QWindow* handle = window.windowHandle();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !handle ||
        handle->frameMargins().isNull())
        return;
    // Nothing has been drawn or committed yet: no event was processed since show().
    window.hide();
    window.show();
}

} // namespace desktopsession
