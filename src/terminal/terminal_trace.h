#pragma once

#include "core/project_state.h"
#include "terminal/terminal_image.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvt {

// The screen as the terminal shows it: 8 lines of 20 bytes.
using ScreenLines = std::array<std::string, 8>;

// One record the w2Flash item wrote.
struct FlashRecord {
    int tag = 0;
    std::string var1, var2; // the texts of the two sources
    std::string time;       // "YYYY-MM-DD HH:MM:SS"
    int state = 0;          // of the last Input, ReadKey or Sync shown
    std::array<std::int32_t, 5> counters{};
    std::string key; // the last key taken, "" before any
};

// What the terminal waits for.
enum class WaitKind { None, Key, Host };
const char* WaitName(WaitKind wait); // "none", "key", "host"

// "online", "offline", "online-timer", "offline-timer"
const char* TraceMachineName(MachineId machine);

// One event of the trace. Only the fields of its kind are set. Texts are the
// terminal's bytes. `screen` and `record` point into the terminal and hold
// only while the sink that is handed the event runs: copy what you keep.
struct TraceEvent {
    enum class Kind : std::uint8_t { Start, Step, Set, Screen, Flash, Serial, Sync, Print, Ignored, Note, End };
    Kind kind = Kind::Note;

    // Start
    TerminalMode mode = TerminalMode::Online;
    std::int64_t clock = 0;
    // Step
    MachineId machine = MachineId::Online;
    int id = 0;
    std::string_view op;   // the kind's tool caption
    std::string_view exit; // the exit label, "host" or "return"
    // Set: the variable, its name and the text of its new value
    int var = 0;
    std::string_view name;
    // Set (the value), Serial, Sync, Ignored (the event as a script says it),
    // Note, End (the reason)
    std::string text;
    // Sync
    int state = 0;
    // End
    WaitKind waiting = WaitKind::None;
    const ScreenLines* screen = nullptr;
    const FlashRecord* record = nullptr;
};

// The event as one JSON object on one line (no line end). Texts are decoded
// as Windows-1254; the bytes that code page leaves undefined become the C1
// control of the same number.
std::string TraceJson(const TraceEvent& event);
// Appends the line and "\n" to `out`.
void AppendTraceJson(const TraceEvent& event, std::string& out);

} // namespace qvt
