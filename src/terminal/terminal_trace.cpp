/*
 * Turns one trace event into a single-line JSON object. Begin opens each object with its event
 * name, Key adds each later member with its separating comma, and String and Number write the
 * values. String escapes through a 256-entry table, built once, that maps each terminal byte to
 * JSON-ready UTF-8. AppendTraceJson ends every object with a newline, and TraceJson strips that
 * newline off again.
 */
#include "terminal/terminal_trace.h"

#include "core/cp1254.h"
#include "terminal/terminal_values.h"

#include <QString>

#include <charconv>

namespace qvt {

namespace {

// The UTF-8 of each byte's character, escaped for a JSON string where needed.
const std::array<std::string, 256>& JsonBytes()
{
    // Built once, on the first call, by the static local's initializer.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            // Each byte is decoded as Windows-1254 on its own, and only the first UTF-16 unit of
            // the result is looked at.
            const QString character = fromCp1254(std::string_view(&byte, 1));
            const char16_t unit = character.at(0).unicode();
            // Quote and backslash get their two-character escapes.
            if (b == '"') {
                t[size_t(b)] = "\\\"";
            } else if (b == '\\') {
                t[size_t(b)] = "\\\\";
            } else if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
                // Controls, C1 included, are spelled out so a line stays readable.
                static const char digits[] = "0123456789abcdef";
                t[size_t(b)] = std::string("\\u00") + digits[unit >> 4] + digits[unit & 0xF];
            } else {
                // Every other byte is written as its character's UTF-8.
                t[size_t(b)] = character.toUtf8().toStdString();
            }
        }
        return t;
    }();
    return table;
}

void String(std::string& out, std::string_view bytes)
{
    const auto& table = JsonBytes();
    out += '"';
    // Printable ASCII other than quote and backslash is appended as it is, skipping the table
    // lookup; every other byte takes the table's text.
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
            out += char(b);
        else
            out += table[b];
    }
    out += '"';
}

void Number(std::string& out, std::int64_t value)
{
    // 24 chars hold any int64 (at most 20 with the sign), so to_chars cannot run out of room and
    // ec is ignored.
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    out.append(buffer.data(), end);
}

void Key(std::string& out, std::string_view key)
{
    // Begin always writes the first member, so each key added here starts with its comma.
    out += ",\"";
    out += key;
    out += "\":";
}

void Begin(std::string& out, std::string_view event)
{
    // The event name is written without escaping; every caller passes a fixed word.
    out += "{\"event\":\"";
    out += event;
    out += '"';
}

} // namespace

const char* WaitName(WaitKind wait)
{
    switch (wait) {
    case WaitKind::Key: return "key";
    case WaitKind::Host: return "host";
    case WaitKind::None: break;
    }
    // WaitKind::None, and any value outside the enum, give "none".
    return "none";
}

const char* TraceMachineName(MachineId machine)
{
    switch (machine) {
    case MachineId::Online: return "online";
    case MachineId::Offline: return "offline";
    case MachineId::OnlineTimer: return "online-timer";
    case MachineId::OfflineTimer: return "offline-timer";
    }
    // A value outside the enum falls back to "online".
    return "online";
}

void AppendTraceJson(const TraceEvent& e, std::string& out)
{
    using K = TraceEvent::Kind;
    // Each case opens with Begin and adds its kind's members; the closing brace and newline come
    // after the switch.
    switch (e.kind) {
    case K::Start:
        Begin(out, "start");
        Key(out, "mode");
        String(out, ModeName(e.mode));
        Key(out, "clock");
        String(out, ClockIsoText(e.clock));
        break;
    case K::Step:
        Begin(out, "step");
        Key(out, "machine");
        String(out, TraceMachineName(e.machine));
        Key(out, "id");
        Number(out, e.id);
        Key(out, "op");
        String(out, e.op);
        Key(out, "exit");
        String(out, e.exit);
        break;
    case K::Set:
        Begin(out, "set");
        Key(out, "var");
        Number(out, e.var);
        Key(out, "name");
        String(out, e.name);
        Key(out, "value");
        String(out, e.text);
        break;
    case K::Screen:
        Begin(out, "screen");
        Key(out, "lines");
        out += '[';
        // A null screen pointer gives an empty array.
        for (size_t i = 0; e.screen && i < e.screen->size(); ++i) {
            if (i != 0)
                out += ',';
            String(out, (*e.screen)[i]);
        }
        out += ']';
        break;
    case K::Flash: {
        Begin(out, "flash");
        Key(out, "record");
        const FlashRecord empty;
        // Without a record, the members of a default FlashRecord are written, so the object always
        // has every member.
        const FlashRecord& r = e.record ? *e.record : empty;
        // The nested object's first member must not get Key's leading comma, so it is written by
        // hand; Key supplies the commas after it.
        out += "{\"tag\":";
        Number(out, r.tag);
        Key(out, "var1");
        String(out, r.var1);
        Key(out, "var2");
        String(out, r.var2);
        Key(out, "time");
        String(out, r.time);
        Key(out, "state");
        Number(out, r.state);
        Key(out, "counters");
        out += '[';
        for (size_t i = 0; i < r.counters.size(); ++i) {
            if (i != 0)
                out += ',';
            Number(out, r.counters[i]);
        }
        out += ']';
        Key(out, "key");
        String(out, r.key);
        out += '}';
        break;
    }
    case K::Serial:
        Begin(out, "serial");
        Key(out, "text");
        String(out, e.text);
        break;
    case K::Sync:
        Begin(out, "sync");
        Key(out, "state");
        Number(out, e.state);
        Key(out, "text");
        String(out, e.text);
        break;
    // Print carries no member beyond its event name.
    case K::Print: Begin(out, "print"); break;
    case K::Ignored:
        Begin(out, "ignored");
        Key(out, "input");
        String(out, e.text);
        break;
    case K::Note:
        Begin(out, "note");
        Key(out, "text");
        String(out, e.text);
        break;
    case K::End:
        Begin(out, "end");
        Key(out, "reason");
        String(out, e.text);
        Key(out, "waiting");
        String(out, WaitName(e.waiting));
        break;
    }
    // Every object, whatever its kind, ends with its brace and a newline.
    out += "}\n";
}

std::string TraceJson(const TraceEvent& event)
{
    std::string line;
    AppendTraceJson(event, line);
    // Drops the newline that AppendTraceJson always adds.
    line.pop_back();
    return line;
}

} // namespace qvt
