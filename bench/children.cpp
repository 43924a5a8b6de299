/*
 * Forks the measured program, keeps its pid in g_program and reaps it. startProgram() sets that
 * single slot and endProgram() resets it, so die() kills only a program still on record.
 */
#include "bench/children.h"

#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace probe {

namespace {

// Zarvel and the floor quit within well under a second when asked; one that hangs is killed.
constexpr double kProgramExitMs = 3000;
constexpr useconds_t kExitPollUs = 10000;

pid_t g_program = -1;

[[noreturn]] void execArgv(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit leaves the stdio buffers copied from the parent
    // unflushed.
    _exit(127);
}

} // namespace

void die(const std::string& why) {
    std::fprintf(stderr, "zarvel_probe: %s\n", why.c_str());
    // The guard matters: kill() with -1 would signal every process it may reach.
    if (g_program > 0) {
        kill(g_program, SIGKILL);
        waitpid(g_program, nullptr, 0);
    }
    std::exit(1);
}

pid_t startProgram(const std::vector<std::string>& argv, int logFd) {
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(logFd, 1);
        dup2(logFd, 2);
        execArgv(argv);
    }
    g_program = pid;
    return pid;
}

void endProgram(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    // 3000 ms in steps of 10000 us make 300 polls.
    const int polls = int(kProgramExitMs * 1000 / kExitPollUs);
    for (int i = 0; i < polls && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(kExitPollUs);
    // A child already reaped in the loop yields -1 here, not 0, so no kill follows.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    g_program = -1;
}

} // namespace probe
