/*
 * Connects a short-lived context to the PulseAudio server and turns its main loop by hand until
 * the context is ready, has failed or the deadline passes. The last state seen decides both the
 * result and the text in `why`.
 */
#include "sound/pulseprobe.h"

#include <QDeadlineTimer>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>

bool pulseServerAnswers(std::chrono::milliseconds within, QByteArray* why) {
    const QDeadlineTimer deadline(within);
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "zarvel");
    // Covers a missing context or a refused connect: both skip the loop and count as failure.
    pa_context_state_t state = PA_CONTEXT_FAILED;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(state) && !deadline.hasExpired()) {
            // Taken afresh each turn, so a run of events cannot stretch the total wait.
            const int timeoutUs = int(deadline.remainingTimeNSecs() / 1000);
            if (pa_mainloop_prepare(loop, timeoutUs) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
    }
    if (why && state != PA_CONTEXT_READY)
        *why = PA_CONTEXT_IS_GOOD(state)
                   ? QByteArray("no answer within ") + QByteArray::number(qint64(within.count())) +
                         " ms"
                   : QByteArray(pa_strerror(context ? pa_context_errno(context) : PA_ERR_INTERNAL));
    if (context) {
        // The context works through the loop's API, so it goes first.
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return state == PA_CONTEXT_READY;
}
