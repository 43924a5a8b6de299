#pragma once
// The processes the probe starts: the program under test and the sink recorder's helpers. die()
// ends them too, so that a failed session leaves nothing running.

#include <string>
#include <sys/types.h>
#include <vector>

namespace probe {

[[noreturn]] void die(const std::string& why);

// The program under test, its stdout and stderr on `logFd`.
pid_t startProgram(const std::vector<std::string>& argv, int logFd);
// Asks the program to quit, and kills it if it has not within kProgramExitMs.
void endProgram(pid_t pid);

// A helper reading zeros on its stdin if `stdinZero`, its stdout on a pipe whose read end goes to
// `*outFd` if given.
pid_t startHelper(const std::vector<std::string>& argv, bool stdinZero, int* outFd);
// Their owner has ended and reaped them; die() must not signal pids that may be reused.
void forgetHelpers();

} // namespace probe
