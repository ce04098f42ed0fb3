/*
 * Plays the terminal end of the upload line in memory. receive appends incoming bytes to pending_,
 * and takeFrame cuts off one stuffed request frame at a time, checking its complements, CRC and
 * address. Each accepted request is recorded and passed to answer, which acts on a 256 KiB flash
 * array that starts as all 0xFF and builds replies through makeReply and replyFrame. Options can
 * make it never reply, reply with a bad CRC, or reject or fall silent at a given write, and the
 * replyOverride, log and onClosingCommand hooks let a caller replace answers and watch them. An
 * erase resets the write count, the silence and the written range.
 */
#include "upload/simulated_terminal.h"

#include "upload/crc16_arc.h"

#include <algorithm>
#include <cstdio>

namespace qvt {

namespace {

// Formats a value as 0x followed by upper-case hex digits with no padding, e.g. 0x4500 gives
// "0x4500"; 16 characters hold the longest, 0xFFFFFFFF.
std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

} // namespace

SimulatedTerminal::SimulatedTerminal(Options options) : options_(options), flash_(kFlashSize, 0xFF) {}

void SimulatedTerminal::say(const std::string& line) const
{
    if (log)
        log(line);
}

std::vector<Bytes> SimulatedTerminal::receive(std::span<const std::uint8_t> bytes)
{
    // Bytes left from an unfinished frame stay in pending_, so a frame split across several calls
    // is joined here.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<Bytes> replies;
    // Each pass consumes one frame or drops junk, and the loop ends only when takeFrame needs more
    // bytes, so several frames in one chunk are all answered, in order.
    while (takeFrame(replies)) {
    }
    return replies;
}

bool SimulatedTerminal::takeFrame(std::vector<Bytes>& replies)
{
    // Line noise before a frame start is dropped.
    const auto start = std::find(pending_.begin(), pending_.end(), kFrameStart);
    // A run of noise bytes counts as one bad frame, however long it is.
    if (start != pending_.begin()) {
        ++badFrames_;
        pending_.erase(pending_.begin(), start);
    }
    if (pending_.empty())
        return false;

    // Un-stuff as far as needed, remembering how many raw bytes that took.
    Bytes frame{pending_[0]};
    // raw counts the pending_ bytes consumed, which runs one ahead of frame.size() for each
    // doubled start byte.
    std::size_t raw = 1;
    const auto need = [&](std::size_t count) {
        while (frame.size() < count && raw < pending_.size()) {
            const std::uint8_t b = pending_[raw++];
            // A start byte inside a frame arrives doubled; the second copy is skipped and one is
            // kept.
            if (b == kFrameStart) {
                if (raw >= pending_.size()) {
                    --raw; // wait for the doubled partner
                    return false;
                }
                ++raw;
            }
            frame.push_back(b);
        }
        return frame.size() >= count;
    };
    // Dropping only the start byte lets the next pass look for a later start byte inside the
    // rejected bytes.
    const auto dropFirstByte = [&] {
        ++badFrames_;
        pending_.erase(pending_.begin());
        return true;
    };

    if (!need(5))
        return false;
    // The header is start, address, its complement, payload length and its complement, so address
    // 1 must be followed by 0xFE. A length of 0 is refused as well, so answer can always read
    // p[0].
    if (frame[2] != std::uint8_t(255 - frame[1]) || frame[4] != std::uint8_t(255 - frame[3]) || frame[3] == 0)
        return dropFirstByte();
    const std::size_t length = frame[3];
    // The payload and both CRC bytes must be complete before anything is removed; otherwise
    // pending_ is kept whole and parsing starts again from the start byte next time.
    if (!need(5 + length + 2))
        return false;
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(raw));

    Request request{frame[1], Bytes(frame.begin() + 5, frame.begin() + 5 + std::ptrdiff_t(length))};
    // The CRC travels low byte first and covers only the payload.
    const std::uint16_t crc = std::uint16_t(frame[5 + length] | (frame[6 + length] << 8));
    if (crc != crc16Arc(request.payload)) {
        ++badFrames_;
        return true;
    }
    // Frames for another address are consumed with no reply, and they are neither counted as bad
    // nor recorded.
    if (request.address != options_.address)
        return true;
    requests_.push_back(request);
    // The request is recorded even when no reply goes out, so a caller can see what a silent
    // terminal received.
    if (auto reply = answer(request); reply && !options_.silent && !fallenSilent_)
        replies.push_back(std::move(*reply));
    return true;
}

std::optional<Bytes> SimulatedTerminal::answer(const Request& request)
{
    const Bytes& p = request.payload;
    std::optional<Bytes> normal;
    bool closing = false;
    switch (p[0]) {
    case 0x8B:
        // Erase needs exactly the command plus two little-endian page numbers; anything else gets
        // status 2.
        if (p.size() != 5) {
            normal = makeReply(2);
            break;
        }
        {
            const unsigned first = p[1] | (p[2] << 8), end = p[3] | (p[4] << 8);
            say("erase pages " + std::to_string(first) + " to " + std::to_string(end));
            // Pages are 128 bytes and the range includes end, and pages from 2048 up lie past the
            // flash and are skipped. For example, first 138 and end 145 clear bytes 17664 to
            // 18687.
            for (unsigned page = first; page <= end && (page + 1) * 128 <= kFlashSize; ++page)
                std::fill_n(flash_.begin() + page * 128, 128, 0xFF);
            // An erase starts a new upload: the write count that rejectBlock and silentFromBlock
            // compare with, the silence and the range receivedImage returns all begin again.
            writesSinceErase_ = 0;
            fallenSilent_ = false;
            lowest_ = highestEnd_ = 0;
            normal = makeReply(0);
        }
        break;
    case 0x7B: {
        if (p.size() < 5) {
            normal = makeReply(2);
            break;
        }
        const std::uint32_t at = std::uint32_t(p[1]) | (std::uint32_t(p[2]) << 8) | (std::uint32_t(p[3]) << 16)
                                 | (std::uint32_t(p[4]) << 24);
        const std::size_t count = p.size() - 5;
        // Counted before any check, so writes that are refused or out of range still move
        // rejectBlock and silentFromBlock along.
        ++writesSinceErase_;
        say("write " + hex(at) + ", " + std::to_string(count) + " bytes");
        if (options_.silentFromBlock != 0 && writesSinceErase_ == options_.silentFromBlock) {
            say("  fallen silent");
            fallenSilent_ = true;
            // No reply is set, fallenSilent_ stops takeFrame from sending any reply until the next
            // erase, and this block's data is not stored.
            break;
        }
        if (options_.rejectBlock != 0 && writesSinceErase_ == options_.rejectBlock) {
            say("  rejected");
            normal = makeReply(1);
            break;
        }
        // The sum is taken in 64 bits so it cannot wrap. For example, 0x3FFC0 with 64 bytes ends
        // exactly at 0x40000 and is accepted.
        if (std::uint64_t(at) + count > kFlashSize) {
            normal = makeReply(2);
            break;
        }
        std::copy(p.begin() + 5, p.end(), flash_.begin() + at);
        if (count > 0) {
            // A highestEnd_ of 0 means nothing has been written since the erase, so the first
            // write sets lowest_ whatever its address; empty writes leave the range alone.
            if (highestEnd_ == 0 || at < lowest_)
                lowest_ = at;
            highestEnd_ = std::max<std::uint32_t>(highestEnd_, at + std::uint32_t(count));
        }
        normal = makeReply(0);
        break;
    }
    case 0x09:
        say("reset");
        normal = makeReply(0);
        break;
    case 0x06:
        say("closing command");
        normal = makeReply(0);
        closing = true;
        break;
    default:
        say("unknown command " + hex(p[0]));
        normal = makeReply(2);
        break;
    }
    // badCrc replaces any reply the command would send, whatever its status, with status 0 and a
    // one-record data block.
    if (options_.badCrc && normal) {
        // A data block (one tag-10 record) whose CRC does not match.
        const std::uint8_t record[] = {10, 0};
        // corruptCrc flips one bit in each CRC byte, so the CRC sent never matches the data.
        normal = replyFrame(0, std::nullopt, record, true);
    }
    // An override decides alone, and it can even reply to a command that would have stayed silent.
    std::optional<Bytes> reply = replyOverride ? replyOverride(request) : normal;
    // Runs after the reply is chosen but before takeFrame queues it.
    if (closing && onClosingCommand)
        onClosingCommand(*this);
    return reply;
}

Bytes SimulatedTerminal::makeReply(std::uint8_t status, std::optional<std::uint8_t> extra,
                                   std::span<const std::uint8_t> data) const
{
    return replyFrame(status, extra, data, false);
}

Bytes SimulatedTerminal::replyFrame(std::uint8_t status, std::optional<std::uint8_t> extra,
                                    std::span<const std::uint8_t> data, bool corruptCrc) const
{
    // In the status byte the low nibble is the status, 0x40 says an extra byte follows and 0x80
    // says a data block follows; status 2 alone gives 0x02 with complement 0xFD.
    std::uint8_t s = status & 0x0F;
    if (extra)
        s |= 0x40;
    if (!data.empty())
        s |= 0x80;
    Bytes frame{kFrameStart, options_.address, std::uint8_t(255 - options_.address), s, std::uint8_t(255 - s)};
    if (extra)
        frame.push_back(*extra);
    if (!data.empty()) {
        // A data block is its length, the length's complement, the data, then the CRC-16/ARC of
        // the data, low byte first.
        frame.push_back(std::uint8_t(data.size()));
        frame.push_back(std::uint8_t(255 - data.size()));
        frame.insert(frame.end(), data.begin(), data.end());
        std::uint16_t crc = crc16Arc(data);
        if (corruptCrc)
            crc ^= 0x0101;
        frame.push_back(std::uint8_t(crc & 0xFF));
        frame.push_back(std::uint8_t(crc >> 8));
    }
    return stuffFrame(frame);
}

Bytes SimulatedTerminal::receivedImage() const
{
    if (highestEnd_ == 0)
        return {};
    // Covers lowest_ up to highestEnd_, so blocks written at 0x4500 and 0x4540 give 128 bytes.
    return Bytes(flash_.begin() + lowest_, flash_.begin() + highestEnd_);
}

} // namespace qvt
