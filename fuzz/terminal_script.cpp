// Reads arbitrary bytes as a script of terminal events. A refused script
// names a line inside the input and keeps no events; a taken one has an
// event for every line it counted, in order.

#include "terminal/terminal_script.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qvt::ScriptRead read = qvt::ReadTerminalScript(text);
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    if (!read.ok()) {
        if (!read.events.empty() || read.errorLine < 1 || std::size_t(read.errorLine) > lines)
            std::abort();
        return 0;
    }
    int previous = 0;
    for (const qvt::ScriptLine& line : read.events) {
        if (line.line <= previous || std::size_t(line.line) > lines)
            std::abort();
        previous = line.line;
        if (qvt::DescribeEvent(line.event).empty())
            std::abort();
    }
    return 0;
}
