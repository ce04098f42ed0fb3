#include "upload/virtual_port.h"

#include <algorithm>

namespace qvt {

std::uint8_t VirtualTerminalPort::OpenPort(std::string_view /*portName*/, std::string_view /*speedText*/)
{
    open_ = true;
    queued_.clear();
    return 0;
}

void VirtualTerminalPort::ClosePort()
{
    open_ = false;
    queued_.clear();
}

bool VirtualTerminalPort::ReadPort(std::size_t count, Bytes& out)
{
    const std::size_t n = std::min(count, queued_.size());
    out.insert(out.end(), queued_.begin(), queued_.begin() + std::ptrdiff_t(n));
    queued_.erase(queued_.begin(), queued_.begin() + std::ptrdiff_t(n));
    return true;
}

void VirtualTerminalPort::WritePort(std::span<const std::uint8_t> bytes)
{
    // A closed port sends nothing, as a real one would not.
    if (!open_)
        return;
    for (const Bytes& reply : terminal_.receive(bytes))
        queued_.insert(queued_.end(), reply.begin(), reply.end());
}

void VirtualTerminalPort::waitForInput(int /*ms*/)
{
    // Replies are queued by the write itself: nothing more can arrive.
}

} // namespace qvt
