// Loads arbitrary bytes as an image and, when the terminal takes it, runs it
// through a fixed round of events. The first byte chooses: bit 0 puts the
// right checksum in (so the fuzzer gets past the check to the code), bit 1
// runs the Offline program. Whatever the bytes, the run must end in a wait
// or a stop, with a screen of 8 lines of 20 bytes.

#include "compiler/image_layout.h"
#include "terminal/terminal_image.h"
#include "terminal/virtual_terminal.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((flags & 1) && bytes.size() >= std::size_t(qvt::image::kEnd + 3)) {
        const std::size_t end =
            bytes[qvt::image::kEnd] | bytes[qvt::image::kEnd + 1] << 8 | std::size_t(bytes[qvt::image::kEnd + 2]) << 16;
        if (end + 4 <= bytes.size()) {
            const std::uint16_t sum = qvt::ImageChecksum(std::span<const std::uint8_t>(bytes.data(), end + 4));
            bytes[qvt::image::kChecksum] = std::uint8_t(sum);
            bytes[qvt::image::kChecksum + 1] = std::uint8_t(sum >> 8);
        }
    }
    qvt::ImageLoad load = qvt::LoadTerminalImage(bytes);
    if (!load.image) {
        if (load.reason.empty())
            std::abort();
        return 0;
    }
    qvt::TerminalOptions options;
    options.mode = (flags & 2) ? qvt::TerminalMode::Offline : qvt::TerminalMode::Online;
    if (!qvt::MissingProgram(*load.image, options.mode).empty())
        return 0;
    qvt::VirtualTerminal terminal(std::move(*load.image), options);
    // The first events are rendered as the trace's lines; a program that
    // loops runs on to its guard without the cost of rendering every step.
    std::string trace;
    int rendered = 0;
    terminal.SetSink([&](const qvt::TraceEvent& e) {
        if (++rendered > 2000)
            return;
        qvt::AppendTraceJson(e, trace);
        if (trace.size() > 4096)
            trace.clear();
    });
    terminal.Start();
    terminal.RunUntilWait();
    using qvt::TerminalEvent;
    using qvt::TerminalKey;
    const TerminalEvent events[] = {
        TerminalEvent::Key(TerminalKey::Digit1),
        TerminalEvent::Type("12.5"),
        TerminalEvent::Key(TerminalKey::Enter),
        TerminalEvent::Wait(2500),
        TerminalEvent::Host(1, "7"),
        TerminalEvent::Key(TerminalKey::F1),
        TerminalEvent::Key(TerminalKey::Cancel),
        TerminalEvent::Host(0),
        TerminalEvent::Serial("abc"),
        TerminalEvent::Key(TerminalKey::Right),
        TerminalEvent::Wait(100),
    };
    for (const TerminalEvent& event : events)
        terminal.Apply(event);
    terminal.End();
    const qvt::RunState state = terminal.state();
    if (state != qvt::RunState::Waiting && state != qvt::RunState::Stopped)
        std::abort();
    if ((state == qvt::RunState::Stopped) != (terminal.stopReason() != qvt::StopReason::None))
        std::abort();
    for (const std::string& line : terminal.screen())
        if (line.size() != 20)
            std::abort();
    return 0;
}
