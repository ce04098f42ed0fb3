#pragma once

#include "terminal/terminal_image.h"

#include <array>

namespace qvt::test {

// The sample project's kept traces, each with its script and the options of
// `qvt run` that give it (paths from the source tree).
struct GoldenRun {
    const char* name;
    const char* script;
    const char* trace;
    TerminalMode mode;
    int flashRecords;
    const char* clock; // null: the default
};

inline const std::array<GoldenRun, 2> kGoldenRuns = {{
    {"Online", "tests/terminal/golden/stockcount_online.script", "tests/terminal/golden/stockcount_online.jsonl",
     TerminalMode::Online, 1000, nullptr},
    {"OfflineWithAFullFlash", "tests/terminal/golden/stockcount_offline.script",
     "tests/terminal/golden/stockcount_offline.jsonl", TerminalMode::Offline, 1, "2026-03-02T17:30:00"},
}};

} // namespace qvt::test
