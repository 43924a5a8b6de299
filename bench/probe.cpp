// zarvel_probe: measures a windowed program from outside, the way a person sitting at the screen
// would see it: through the X server (its Damage and XTest extensions and XGetImage) and /proc.
// The program under test needs no hooks; what counts as a frame is what reaches the screen.
//
//   zarvel_probe session [options] -- PROGRAM [ARGS...]
//       Starts PROGRAM and prints one line of key=value figures (times in ms, memory in kiB).
//       --expect clear|die|any  what the first frame must show: Zarvel's background alone, the
//                             die's white body and red pip below the toolbar, or anything at all
//                             (default clear)
//       --settle MS           wait after the first frame before measuring the rest (2000)
//       --idle MS             count frames and CPU over this quiet time; 0 skips it (10000)
//       --spin MS             count frames and CPU over this time of continuous drawing (0)
//       --roll                click the die, measure the roll and the landing, then idle again
//       --rolls N             as --roll, then N - 1 more rolls (figures of roll k end in _k)
//       --sink NAME           record NAME's monitor during the roll to time the landing tone
//       --log FILE            the program's stdout and stderr (default: discarded)
//       --shot FILE           the first frame as a binary PPM
//       --trace               every frame of the roll or spin to stderr, for finding a stall
//   zarvel_probe table FILE
//       Reads the session lines collected in FILE (each prefixed with round=, prog= and cache=)
//       and prints medians, spreads and ratios to the floor measured in the same round.
#include "bench/children.h"
#include "bench/figures.h"
#include "bench/session.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <signal.h>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: zarvel_probe session [options] -- PROGRAM [ARGS...]\n"
                         "       zarvel_probe table FILE\n");
    return 2;
}

probe::SessionOptions parseSession(int argc, char** argv) {
    probe::SessionOptions o;
    int i = 2;
    const auto value = [&](const char* name) {
        if (i + 1 >= argc)
            probe::die(std::string("missing value after ") + name);
        return std::string(argv[++i]);
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            for (++i; i < argc; ++i)
                o.program.emplace_back(argv[i]);
            break;
        }
        if (a == "--expect") {
            const std::string v = value("--expect");
            if (v == "die")
                o.expect = probe::showsDie;
            else if (v == "any")
                o.expect = [](const XImage&) { return true; };
            else if (v != "clear")
                probe::die("--expect takes clear, die or any, not " + v);
        } else if (a == "--settle")
            o.settleMs = std::atof(value("--settle").c_str());
        else if (a == "--idle")
            o.idleMs = std::atof(value("--idle").c_str());
        else if (a == "--spin")
            o.spinMs = std::atof(value("--spin").c_str());
        else if (a == "--roll")
            o.rolls = std::max(o.rolls, 1);
        else if (a == "--rolls")
            o.rolls = std::atoi(value("--rolls").c_str());
        else if (a == "--sink")
            o.sink = value("--sink");
        else if (a == "--log")
            o.log = value("--log");
        else if (a == "--trace")
            o.trace = true;
        else if (a == "--shot")
            o.shot = value("--shot");
        else
            probe::die("unknown option " + a);
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    // Every grabbed frame is a reply and an image of about 0.8 MB. Left to glibc's own thresholds
    // each would be mapped, faulted in and unmapped again, taking CPU from the program measured;
    // kept on the heap, every grab reuses the same memory.
    constexpr int kLargeBlockBytes = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlockBytes);
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "table")
        return argc == 3 ? probe::printTable(argv[2]) : usage();
    if (command != "session")
        return usage();
    const probe::SessionOptions o = parseSession(argc, argv);
    if (o.program.empty())
        return usage();
    // A write to a peer that has gone (the X server, a reader of our output) must fail with EPIPE
    // and reach die(), which ends the program and the helpers, rather than end the probe at once.
    signal(SIGPIPE, SIG_IGN);
    return probe::runSession(o);
}
