#pragma once
// Ending a process that has used the tone player.
//
// Qt 6.4 tears its pulseAudio engine down among the static destructors that run after main
// returns, and now and then that teardown aborts inside libpulse (its main loop thread fails an
// assertion on its I/O events while the engine stops it), turning a clean exit into SIGABRT and
// a core dump. Seen now and then in test runs, in the program and in test processes alike.

#include <QtGlobal>

// Flushes stdio and ends the process with `status` without running the static destructors of the
// libraries it loaded. Call it once everything of ours has been destroyed, the application object
// included; what the skipped destructors would free is memory the process hands back anyway.
// Under leakSanitizer the leak check that exit would have made is made here first.
Q_NORETURN void exitSkippingLibraryTeardown(int status);
