#pragma once
// The program under test, which the probe starts and die() ends, so that a failed session leaves
// nothing running (the sink recorder's processes end with the probe by themselves).

#include <string>
#include <sys/types.h>
#include <vector>

namespace probe {

[[noreturn]] void die(const std::string& why);

// The program under test, its stdout and stderr on `logFd`.
pid_t startProgram(const std::vector<std::string>& argv, int logFd);
// Asks the program to quit, and kills it if it has not within kProgramExitMs.
void endProgram(pid_t pid);

} // namespace probe
