/*
 * Passes Qt's messages through two handlers installed in turn. The first remembers a reason and
 * prints it only when a fatal message arrives; the second drops one warning and forwards the rest.
 */
#include "app/messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace messages {
namespace {

QString g_startupReason;
QtMessageHandler g_defaultHandler = nullptr;

void startupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Runs before the fatal test, so a fatal message with no earlier warning supplies its own
    // reason.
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

void runtimeMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed")))
        return;
    g_defaultHandler(type, context, message);
}

void install(QtMessageHandler handler) {
    const QtMessageHandler previous = qInstallMessageHandler(handler);
    // Saved on the first call only: by the second, the previous handler is startupMessages, which
    // would swallow what is forwarded to it.
    if (!g_defaultHandler)
        g_defaultHandler = previous;
}

} // namespace

void installStartupHandler() { install(startupMessages); }
void installRuntimeHandler() { install(runtimeMessages); }

} // namespace messages
