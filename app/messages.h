#pragma once
// How Qt's messages reach the user: one line for a window that cannot open, and Qt Multimedia's
// words on a missing sound server left out, since the tone player says what that means.

namespace messages {

// Until the application object stands, Qt's complaints about a missing display or platform plugin
// end in an abort with a core dump and a screenful of advice. Installed before the application
// object is made, this says it in one line instead and leaves with a plain failure code.
void installStartupHandler();
// Once the application object stands: the rest of the run's messages go to Qt's own handler, but
// for Qt Multimedia's words on a missing sound server, since the tone player already says in one
// line what that means for the program (tones stay silent). Safe from any thread.
void installRuntimeHandler();

} // namespace messages
