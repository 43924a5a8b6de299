#include "bench/figures.h"

#include "bench/children.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace probe {

namespace {

using Record = std::map<std::string, std::string>;

enum class Compare { Ratio, Difference, Alone };

// One line of the table: Zarvel's `key` beside the floor's `floorKey` of `floorProg` (none when
// empty), both in `cache` state, shown divided by `scale` with `decimals`.
struct Row {
    const char* what;
    const char* floorProg;
    const char* floorKey;
    const char* key;
    const char* cache;
    double scale;
    int decimals;
    Compare compare;
    const char* target;
};

constexpr double kKbPerMb = 1024;

// floorProg names today's floor, a QOpenGLWidget; "window-" before it names the floor that
// presents its surface as Zarvel does. Ratio and difference targets are against the window floor.
const Row kRows[] = {
    {"start-up to first frame, warm cache (ms)", "clear", "startup_ms", "startup_ms", "warm", 1, 0,
     Compare::Ratio, "<= 1.10x"},
    {"start-up to first frame, cold cache (ms)", "clear", "startup_ms", "startup_ms", "cold", 1, 0,
     Compare::Ratio, "<= 1.30x"},
    {"CPU used up to the first frame, warm cache (ms)", "clear", "startup_cpu_ms", "startup_cpu_ms",
     "warm", 1, 0, Compare::Ratio, ""},
    {"peak RSS at the first frame (MB)", "clear", "startup_hwm_kb", "startup_hwm_kb", "warm",
     kKbPerMb, 1, Compare::Difference, ""},
    {"peak RSS, settled (MB)", "clear", "hwm_kb", "hwm_kb", "warm", kKbPerMb, 1,
     Compare::Difference, ""},
    {"RSS, settled (MB)", "clear", "rss_kb", "rss_kb", "warm", kKbPerMb, 1, Compare::Difference,
     ""},
    {"peak RSS after a roll (MB) vs spin", "spin", "spin_hwm_kb", "roll_hwm_kb", "warm", kKbPerMb,
     1, Compare::Difference, "<= +6 MB"},
    {"idle 10 s after start: frames", "clear", "idle_frames", "idle_frames", "warm", 1, 0,
     Compare::Alone, "0"},
    {"idle 10 s after start: CPU (ms)", "clear", "idle_cpu_ms", "idle_cpu_ms", "warm", 1, 1,
     Compare::Alone, "< 10"},
    {"idle 10 s after a roll: frames", "clear", "idle_frames", "idle2_frames", "warm", 1, 0,
     Compare::Alone, "0"},
    {"idle 10 s after a roll: CPU (ms)", "clear", "idle_cpu_ms", "idle2_cpu_ms", "warm", 1, 1,
     Compare::Alone, "< 10"},
    {"1 s of motion: frames on screen", "spin", "spin_frames", "roll_frames", "warm", 1, 0,
     Compare::Ratio, ""},
    {"1 s of motion: distinct frames", "spin", "spin_distinct", "roll_distinct", "warm", 1, 0,
     Compare::Ratio, ">= 98"},
    {"1 s of motion, 2nd roll: distinct frames", "spin", "spin_distinct", "roll_2_distinct", "warm",
     1, 0, Compare::Ratio, ">= 98"},
    {"1 s of motion: largest gap (ms)", "spin", "spin_max_gap_ms", "roll_max_gap_ms", "warm", 1, 1,
     Compare::Ratio, "<= 20"},
    {"1 s of motion, 2nd roll: largest gap (ms)", "spin", "spin_max_gap_ms", "roll_2_max_gap_ms",
     "warm", 1, 1, Compare::Ratio, "<= 20"},
    {"1 s of motion: CPU (ms)", "spin", "spin_cpu_ms", "roll_cpu_ms", "warm", 1, 0, Compare::Ratio,
     "<= 1.15x"},
    {"press to the first moved frame (ms)", "", "", "press_to_move_ms", "warm", 1, 1,
     Compare::Alone, "<= 15"},
    {"press to the first moved frame, 2nd roll (ms)", "", "", "press_to_move_2_ms", "warm", 1, 1,
     Compare::Alone, "<= 15"},
    {"landing frame to tone onset (ms)", "", "", "land_to_tone_ms", "warm", 1, 1, Compare::Alone,
     "<= 25"},
    {"landing frame to tone onset, 2nd roll (ms)", "", "", "land_to_tone_2_ms", "warm", 1, 1,
     Compare::Alone, "<= 25"},
};

std::vector<Record> readRecords(const std::string& path) {
    std::ifstream f(path);
    if (!f)
        die("cannot read " + path);
    std::vector<Record> records;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream words(line);
        Record r;
        std::string w;
        while (words >> w) {
            const std::size_t eq = w.find('=');
            if (eq != std::string::npos)
                r[w.substr(0, eq)] = w.substr(eq + 1);
        }
        if (r.count("prog"))
            records.push_back(r);
    }
    return records;
}

// Each figure of a program in a cache state, by round.
std::map<int, double> values(const std::vector<Record>& records, const std::string& prog,
                             const std::string& cache, const std::string& key) {
    std::map<int, double> byRound;
    for (const Record& r : records)
        if (r.at("prog") == prog && r.count("cache") && r.at("cache") == cache && r.count(key))
            byRound[std::atoi(r.at("round").c_str())] = std::atof(r.at(key).c_str());
    return byRound;
}

std::vector<double> list(const std::map<int, double>& m) {
    std::vector<double> v;
    for (const auto& [round, x] : m)
        v.push_back(x);
    return v;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median [min-max]", or "-" for no values.
std::string figure(const std::vector<double>& v, double scale, int decimals) {
    if (v.empty())
        return "-";
    char buf[96];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::snprintf(buf, sizeof buf, "%.*f [%.*f-%.*f]", decimals, median(v) / scale, decimals,
                  *lo / scale, decimals, *hi / scale);
    return buf;
}

// Zarvel against the floor round by round, so that a busy round weighs on both alike.
std::string compared(const Row& row, const std::map<int, double>& zarvel,
                     const std::map<int, double>& floor) {
    std::vector<double> paired;
    for (const auto& [round, x] : zarvel) {
        const auto it = floor.find(round);
        if (it == floor.end())
            continue;
        if (row.compare == Compare::Ratio && it->second != 0)
            paired.push_back(x / it->second);
        else if (row.compare == Compare::Difference)
            paired.push_back((x - it->second) / row.scale);
    }
    if (paired.empty() || row.compare == Compare::Alone)
        return "-";
    const auto [lo, hi] = std::minmax_element(paired.begin(), paired.end());
    char buf[96];
    if (row.compare == Compare::Ratio)
        std::snprintf(buf, sizeof buf, "%.2fx [%.2f-%.2f]", median(paired), *lo, *hi);
    else
        std::snprintf(buf, sizeof buf, "%+.1f MB [%+.1f-%+.1f]", median(paired), *lo, *hi);
    return buf;
}

} // namespace

int printTable(const std::string& path) {
    const std::vector<Record> records = readRecords(path);
    std::printf(
        "| figure | floor | window floor | Zarvel | vs floor | vs window floor | target |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
    const auto shown = [](const Row& row, const std::map<int, double>& v) {
        return v.empty() ? std::string("-") : figure(list(v), row.scale, row.decimals);
    };
    for (const Row& row : kRows) {
        const auto z = values(records, "zarvel", row.cache, row.key);
        if (z.empty())
            continue;
        std::map<int, double> fl, window;
        if (*row.floorProg) {
            fl = values(records, row.floorProg, row.cache, row.floorKey);
            window =
                values(records, std::string("window-") + row.floorProg, row.cache, row.floorKey);
        }
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", row.what, shown(row, fl).c_str(),
                    shown(row, window).c_str(), shown(row, z).c_str(), compared(row, z, fl).c_str(),
                    compared(row, z, window).c_str(), row.target);
    }
    std::printf("\nmedian [min-max] of %zu rounds; ratios and differences are taken within each "
                "round, the floors and Zarvel run one after the other\n",
                values(records, "zarvel", "warm", "startup_ms").size());
    return 0;
}

} // namespace probe
