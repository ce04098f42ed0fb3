#pragma once

#include "upload/port.h"
#include "upload/simulated_terminal.h"

#include <string_view>

namespace qvt {

// The port name the uploader offers first: an upload to the simulated
// terminal in this very process, with no line in between.
inline constexpr std::string_view kVirtualTerminalPort = "Virtual terminal (on this computer)";

// A port whose far end is a simulated terminal: every frame the upload writes
// reaches it whole, and its replies are waiting as soon as the write returns.
// The protocol still runs every wait and pause on its own clock.
class VirtualTerminalPort : public Port {
public:
    explicit VirtualTerminalPort(SimulatedTerminal& terminal) : terminal_(terminal) {}

    std::uint8_t OpenPort(std::string_view portName, std::string_view speedText) override;
    void ClosePort() override;
    bool isOpen() const override { return open_; }
    const PortOpenFailure& openFailure() const override { return failure_; }

    std::size_t QueuedInputCount() override { return queued_.size(); }
    bool ReadPort(std::size_t count, Bytes& out) override;
    void WritePort(std::span<const std::uint8_t> bytes) override;
    void waitForInput(int ms) override;

private:
    SimulatedTerminal& terminal_;
    bool open_ = false;
    PortOpenFailure failure_;
    Bytes queued_;
};

} // namespace qvt
