#pragma once
// Zarvel's command line, as every Qt desktop program has it: --help, --help-all, --version, and
// Qt's own options (-platform, -style, ...), which the application object takes out first.

#include <optional>

namespace commandline {

// Answers --help, --help-all and --version before any window system is asked for, so that they
// work with no display; returns the exit code then, and nothing when the program should start.
std::optional<int> answerWithoutWindow(int argc, char* argv[]);

// Once the application object stands and has taken Qt's own options out: true when what is left
// is ours, otherwise a one-line error on stderr and false.
bool accept();

} // namespace commandline
