#pragma once
// What /proc tells of a running process: its CPU time and its memory.

#include <sys/types.h>

namespace probe {

// CPU time of `pid`, every thread it has run, the ended ones too, in ms, to the nanosecond the
// scheduler keeps (the utime/stime of /proc/PID/stat count only whole 10 ms ticks, too coarse
// for an idle budget).
double cpuMs(pid_t pid);

// A kB field of /proc/PID/status, VmHWM or VmRSS; -1 if the process or the field is gone.
long statusKb(pid_t pid, const char* key);

} // namespace probe
