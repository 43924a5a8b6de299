#pragma once
// What a Zarvel process needs from its platform beyond Qt, in one place: main() and the test
// programs call these, nothing else does.

#include <QtGlobal>

class QWidget;

namespace platform {

// Until the application object stands, Qt's complaints about a missing display or platform plugin
// end in an abort with a core dump and a screenful of advice. Installed before the application
// object is made, this says it in one line instead and leaves with a plain failure code.
void installStartupMessageHandler();
// Once the application object stands: the rest of the run's messages go to Qt's own handler, but
// for Qt Multimedia's words on a missing sound server, since the tone player already says in one
// line what that means for the program (tones stay silent). Safe from any thread.
void installRuntimeMessageHandler();

// Chooses the window system before the application object is made: on a Wayland session (one
// that names its display in WAYLAND_DISPLAY or says so in XDG_SESSION_TYPE) a native window, and
// XWayland only when Qt's Wayland plugin is missing or cannot reach the compositor. Natively the
// window gets Qt's own caption bar where the compositor leaves decorations to the client (GNOME's
// Mutter, Weston), and the compositor's where it offers to draw them (KWin, sway:
// xdg-decoration). A platform the user chose (QT_QPA_PLATFORM, -platform) is kept.
void chooseWindowSystem(int argc, char* argv[]);

// Shows the main window. Its own surface is the widgets' backing store, whose first buffer has the
// decorated size; the 3D view draws into a surface of its own inside it.
void showWindow(QWidget& window);

// Qt 6.4 tears its PulseAudio engine down among the static destructors that run after main
// returns, and now and then that teardown aborts inside libpulse (its main loop thread fails an
// assertion on its I/O events while the engine stops it), turning a clean exit into SIGABRT and a
// core dump; the same teardown would free locks that a tone thread left stuck in a frozen sound
// server still holds. This flushes stdio and ends the process with `status` without running the
// static destructors of the libraries it loaded. Call it once everything of ours has been
// destroyed, the application object included; what the skipped destructors would free is memory
// the process hands back anyway. Under LeakSanitizer the leak check that exit would have made is
// made here first.
Q_NORETURN void exitSkippingLibraryTeardown(int status);

// For processes that draw with OpenGL under the leak checker. Mesa unloads its DRI driver when the
// X connection closes, before LeakSanitizer looks for leaks; the driver's own process-lifetime
// allocations then show as coming from "<unknown module>", which the library suppressions in
// tests/lsan.supp cannot name. Pinning the drivers once they are loaded keeps them mapped to the
// end, so those allocations are traced to the driver and suppressed as such. Call it after GL is
// up (the first frame, or an OpenGL probe). Does nothing in a build without the leak checker.
void pinLoadedGLDrivers();

} // namespace platform
