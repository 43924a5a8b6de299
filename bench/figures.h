#pragma once
// The results table of bench/README.md, from the session lines bench/run.sh collects.

#include <string>

namespace probe {

// Reads the lines in `path` (each a session's figures prefixed with round=, prog= and cache=)
// and prints medians, spreads and ratios to the floor measured in the same round.
int printTable(const std::string& path);

} // namespace probe
