#pragma once
// One session: start a program, wait for its first picture, then measure it settled, idle,
// drawing continuously or rolling, and print every figure on one line of key=value pairs (times
// in ms, memory in kiB).

#include "bench/pictures.h"

#include <string>
#include <vector>

namespace probe {

struct SessionOptions {
    PictureTest expect = showsBackground;
    double settleMs = 2000;
    double idleMs = 10000;
    double spinMs = 0;
    int rolls = 0;
    std::string sink;
    std::string log = "/dev/null";
    std::string shot;
    bool trace = false;
    std::vector<std::string> program;
};

int runSession(const SessionOptions& o);

} // namespace probe
