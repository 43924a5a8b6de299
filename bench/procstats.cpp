#include "bench/procstats.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <time.h>

namespace probe {

double cpuMs(pid_t pid) {
    // The process's CPU clock counts the threads that have ended too, which a sum over
    // /proc/PID/task leaves out.
    clockid_t clock{};
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return 0;
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

long statusKb(pid_t pid, const char* key) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(f, line)) {
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
    return -1;
}

} // namespace probe
