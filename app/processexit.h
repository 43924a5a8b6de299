#pragma once
// How a Zarvel process ends: the program and the test programs that play tones end here.

#include <QtGlobal>

namespace processexit {

// Flushes stdio and ends the process with `status` without running the static destructors of the
// libraries it loaded. Qt 6.4 tears its PulseAudio engine down among those destructors (a global
// static of Qt Multimedia), and now and then that teardown aborts inside libpulse, whose main loop
// thread fails an assertion on its I/O events while the engine stops it: a clean exit turned
// SIGABRT. The same teardown would free locks that a tone thread left stuck in a frozen sound
// server still holds. Call it once everything of ours is destroyed, the application object
// included; what the skipped destructors would free the process hands back anyway. Under the leak
// checker its check is made here first. This can go once Qt Multimedia stops its engine with the
// application object rather than at exit, and the tone thread can no longer be left stuck.
Q_NORETURN void exitSkippingLibraryTeardown(int status);

} // namespace processexit
