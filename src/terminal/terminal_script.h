#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// The terminal's keys, by their labels: "F1".."F5", "0".."9", "C", "E", "S",
// "D", "^", "v", "<", ">".
enum class TerminalKey : std::uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Cancel,
    Enter,
    Space,
    Delete,
    Up,
    Down,
    Left,
    Right,
};
inline constexpr int kTerminalKeyCount = 23;

std::string_view KeyLabel(TerminalKey key);
std::optional<TerminalKey> KeyOfLabel(std::string_view label);

// What the world does to the terminal: a key, typed text, time passing, the
// host's answer, and the inputs that change a variable.
struct TerminalEvent {
    enum class Kind : std::uint8_t { Key, Type, Wait, Host, Serial, Ps2, DigitalIn, Counter };
    Kind kind = Kind::Key;
    TerminalKey key = TerminalKey::Enter;
    std::string text{};      // Type, Serial, Ps2, Host (when hasText)
    bool hasText = false;    // Host: an answer text was given
    std::int64_t number = 0; // Wait: milliseconds; Host: N; DigitalIn and Counter: the value
    int input = 0;           // DigitalIn and Counter: 1..5

    static TerminalEvent Key(TerminalKey k);
    static TerminalEvent Type(std::string t);
    static TerminalEvent Wait(std::int64_t ms);
    static TerminalEvent Host(int n, std::optional<std::string> answer = std::nullopt);
    static TerminalEvent Serial(std::string t);
    static TerminalEvent Ps2(std::string t);
    static TerminalEvent DigitalIn(int n, bool on);
    static TerminalEvent Counter(int n, std::int32_t value);
};

// The event as a script line says it (bytes, as the terminal holds them).
std::string DescribeEvent(const TerminalEvent& event);

struct ScriptLine {
    int line = 0; // counted from 1
    TerminalEvent event;
};

struct ScriptRead {
    std::vector<ScriptLine> events;
    // The first malformed line refuses the whole script.
    int errorLine = 0;
    std::string error;
    bool ok() const { return error.empty(); }
};

// A script file: UTF-8, one event a line (LF or CR LF); a byte-order mark at
// the start, empty and blank lines and lines starting with "#" are skipped.
// Texts become Windows-1254 bytes; a character the code page lacks, or bytes
// that are not UTF-8, make the line malformed.
ScriptRead ReadTerminalScript(std::string_view file);

} // namespace qvt
