/*
 * Checks the upload protocol's request and reply framing byte by byte: CRC-16/ARC values, the
 * exact wire bytes UploadProtocol writes through a FakeLine for each command, 0xAA byte stuffing
 * and its inverse, payload length limits, and how completeReplyLength decides that a raw reply is
 * whole. A request frame is 0xAA, the address, its complement, the payload length, its complement,
 * the payload, and then the payload's CRC with the low byte first. Every 0xAA after the first byte
 * is then doubled. Reply cases come from SimulatedTerminal::makeReply, so they match what the fake
 * far end sends.
 */
#include "upload/crc16_arc.h"
#include "upload/frames.h"
#include "upload/simulated_terminal.h"
#include "upload/upload_protocol.h"

#include "fake_line.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qvt {
namespace {

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

TEST(Crc16Arc, CheckValueAndEdges)
{
    // This is the standard CRC-16/ARC check value for the nine ASCII digits, and an empty input
    // leaves the initial value 0.
    EXPECT_EQ(crc16Arc(bytesOf("123456789")), 0xBB3D);
    EXPECT_EQ(crc16Arc({}), 0x0000);
    // The reset payload is the single byte 0x09. Its CRC 0x06C0 appears on the wire low byte
    // first, as C0 06, in the Reset case below.
    const Bytes reset{0x09};
    EXPECT_EQ(crc16Arc(reset), 0x06C0);
}

// The frames a command puts on the wire, as sent through the protocol.
struct WireCase {
    const char* name;
    std::uint8_t address;
    // Issues one command on the protocol for the given address, and the test then compares the
    // single write it produced.
    std::function<void(UploadProtocol&, std::uint8_t)> send;
    Bytes wire;
};

class CommandWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(CommandWire, GoesOutByteForByte)
{
    const WireCase& c = GetParam();
    test::FakeClock clock;
    test::FakeLine line(clock);
    UploadState state;
    UploadProtocol protocol(line, clock, state);
    c.send(protocol, c.address);
    // Each command must leave as one write, not split across several.
    ASSERT_EQ(line.writes.size(), 1u);
    EXPECT_EQ(line.writes[0], c.wire);
}

// In Erase138to154 the payload is 8B followed by 138 (0x8A) and 154 (0x9A), each as two bytes low
// first. That gives length 5 and complement 0xFA.
INSTANTIATE_TEST_SUITE_P(
    Frames, CommandWire,
    ::testing::Values(WireCase{"Reset",
                               1,
                               [](UploadProtocol& p, std::uint8_t a) { p.SendReset(a); },
                               {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x09, 0xC0, 0x06}},
                      WireCase{"Command06",
                               1,
                               [](UploadProtocol& p, std::uint8_t a) { p.SendCommand06(a); },
                               {0xAA, 0x01, 0xFE, 0x01, 0xFE, 0x06, 0x80, 0x02}},
                      WireCase{"Erase138to154",
                               1,
                               [](UploadProtocol& p, std::uint8_t a) { p.EraseFlashPages(a, 138, 154); },
                               {0xAA, 0x01, 0xFE, 0x05, 0xFA, 0x8B, 0x8A, 0x00, 0x9A, 0x00, 0xE4, 0xA7}},
                      // 255 - 85 = 0xAA: the complement is doubled.
                      WireCase{"ResetAddress85",
                               85,
                               [](UploadProtocol& p, std::uint8_t a) { p.SendReset(a); },
                               {0xAA, 0x55, 0xAA, 0xAA, 0x01, 0xFE, 0x09, 0xC0, 0x06}},
                      // Address 0xAA itself is doubled too.
                      WireCase{"ResetAddress170",
                               170,
                               [](UploadProtocol& p, std::uint8_t a) { p.SendReset(a); },
                               {0xAA, 0xAA, 0xAA, 0x55, 0x01, 0xFE, 0x09, 0xC0, 0x06}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frames, WriteBlockStuffsDataButChecksumsThePlainPayload)
{
    test::FakeClock clock;
    test::FakeLine line(clock);
    UploadState state;
    UploadProtocol protocol(line, clock, state);
    // Putting 0xAA at both ends of the block makes stuffing add exactly two bytes, which the test
    // checks as frame.size() + 2.
    Bytes block(64, 0x11);
    block[0] = 0xAA;
    block[63] = 0xAA;
    protocol.WriteFlashBlock(1, 0x4500, block);
    ASSERT_EQ(line.writes.size(), 1u);
    const Bytes& wire = line.writes[0];

    // The expected payload is 0x7B, then the address 0x4500 as four bytes low first, then the 64
    // data bytes: 69 bytes in all.
    Bytes payload{0x7B, 0x00, 0x45, 0x00, 0x00};
    payload.insert(payload.end(), block.begin(), block.end());
    const Bytes frame = buildRequestFrame(1, payload);
    // The frame is 5 header bytes, 69 payload bytes and 2 CRC bytes, so the CRC sits at indices 74
    // and 75.
    ASSERT_EQ(frame.size(), 7u + 69u);
    EXPECT_EQ(frame[3], 69);
    EXPECT_EQ(frame[4], 255 - 69);
    // The CRC covers the unstuffed payload, so the doubled 0xAA bytes on the wire do not change
    // it.
    const std::uint16_t crc = crc16Arc(payload);
    EXPECT_EQ(frame[74], crc & 0xFF);
    EXPECT_EQ(frame[75], crc >> 8);
    EXPECT_EQ(wire, stuffFrame(frame));
    EXPECT_EQ(wire.size(), frame.size() + 2);
    EXPECT_EQ(unstuffFrame(wire), frame);
}

TEST(Frames, PayloadLengthLimits)
{
    // The one-byte length allows 1 to 255 payload bytes, so both zero and 256 throw.
    EXPECT_THROW(buildRequestFrame(1, {}), std::invalid_argument);
    const Bytes tooLong(256, 0);
    EXPECT_THROW(buildRequestFrame(1, tooLong), std::invalid_argument);
    const Bytes longest(255, 0xAA);
    const Bytes frame = buildRequestFrame(1, longest);
    // The frame is 255 + 5 + 2 = 262 bytes before stuffing. Every payload byte is 0xAA, so this
    // round trip goes through the heaviest stuffing possible.
    EXPECT_EQ(frame.size(), 262u);
    EXPECT_EQ(unstuffFrame(stuffFrame(frame)), frame);

    test::FakeClock clock;
    test::FakeLine line(clock);
    UploadState state;
    UploadProtocol protocol(line, clock, state);
    // Sixty-five bytes is one more than a 64-byte flash block, and it is refused with an
    // exception.
    const Bytes block(65, 0);
    EXPECT_THROW(protocol.WriteFlashBlock(1, 0, block), std::invalid_argument);
}

TEST(Frames, UnstuffSkipsTheByteAfterEachLaterAaWithoutLookingAtIt)
{
    // The partner of a doubled byte is dropped whatever it holds.
    EXPECT_EQ(unstuffFrame(Bytes{0xAA, 0x01, 0xAA, 0x00, 0x02}), (Bytes{0xAA, 0x01, 0xAA, 0x02}));
    // In AA AA AA, the first AA opens the frame, the second is kept, and the third is its dropped
    // partner.
    EXPECT_EQ(unstuffFrame(Bytes{0xAA, 0xAA, 0xAA}), (Bytes{0xAA, 0xAA}));
    // A trailing AA that has no partner is kept as it is.
    EXPECT_EQ(unstuffFrame(Bytes{0xAA, 0x05, 0xAA}), (Bytes{0xAA, 0x05, 0xAA}));
    EXPECT_EQ(unstuffFrame(Bytes{}), Bytes{});
}

// completeReplyLength decides when the fast mode may stop waiting.
struct CompleteCase {
    const char* name;
    Bytes raw;
    std::size_t expected;
};

class CompleteReply : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteReply, Length)
{
    // Every case is judged for address 1, so the OtherAddress reply from 2 yields 0.
    EXPECT_EQ(completeReplyLength(GetParam().raw, 1), GetParam().expected);
}

// Builds a reply in the wire form the simulated terminal sends. With `extra` set, 7 is passed as
// the extra byte.
Bytes replyWithData(std::uint8_t address, Bytes data, bool extra = false)
{
    SimulatedTerminal::Options options;
    options.address = address;
    SimulatedTerminal terminal(options);
    return extra ? terminal.makeReply(0, 7, data) : terminal.makeReply(0, std::nullopt, data);
}

Bytes withTail(Bytes bytes, Bytes tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

Bytes truncated(Bytes bytes, std::size_t drop)
{
    // `drop` must not exceed the size, and the callers here drop only the last byte.
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Data whose CRC-16/ARC has 0xAA as its high byte, so the frame ends in AA AA.
Bytes dataWithAaCrc()
{
    // Any v with a 0xAA byte is skipped, so the data needs no stuffing and the only doubled byte
    // can come from the CRC.
    for (unsigned v = 0; v < 65536; ++v) {
        if ((v & 0xFF) == 0xAA || (v >> 8) == 0xAA)
            continue;
        Bytes data{10, std::uint8_t(v & 0xFF), 10, std::uint8_t(v >> 8)};
        if ((crc16Arc(data) >> 8) == 0xAA)
            return data;
    }
    return {};
}

// Traced lengths: a status-only reply is 5 bytes, and status bit 0x40 adds one extra byte, giving
// 6. Bit 0x80 adds a data block, so data {10, 5} gives 5 + 2 length bytes + 2 data + 2 CRC = 11,
// or 12 with the extra byte. Four data bytes with an AA CRC high byte give 13 plus the doubled
// byte = 14. A data block of length zero yields 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, CompleteReply,
    ::testing::Values(CompleteCase{"Empty", {}, 0}, CompleteCase{"StatusOnly", {0xAA, 0x01, 0xFE, 0x00, 0xFF}, 5},
                      CompleteCase{"StatusOnlyWithTrailingNoise", {0xAA, 0x01, 0xFE, 0x03, 0xFC, 0x42}, 5},
                      CompleteCase{"HeaderCutShort", {0xAA, 0x01, 0xFE, 0x00}, 0},
                      CompleteCase{"OtherAddress", {0xAA, 0x02, 0xFD, 0x00, 0xFF}, 0},
                      CompleteCase{"BadStatusComplement", {0xAA, 0x01, 0xFE, 0x00, 0xFE}, 0},
                      CompleteCase{"NoiseFirst", {0x00, 0xAA, 0x01, 0xFE, 0x00, 0xFF}, 0},
                      CompleteCase{"ExtraByteMissing", {0xAA, 0x01, 0xFE, 0x40, 0xBF}, 0},
                      CompleteCase{"ExtraByte", {0xAA, 0x01, 0xFE, 0x40, 0xBF, 0x07}, 6},
                      CompleteCase{"DataBlock", replyWithData(1, {10, 5}), 11},
                      CompleteCase{"DataBlockWithExtra", replyWithData(1, {10, 5}, true), 12},
                      CompleteCase{"DataBlockCrcMissing", truncated(replyWithData(1, {10, 5}), 1), 0},
                      CompleteCase{"DataBlockBadCrc", withTail(truncated(replyWithData(1, {10, 5}), 1), {0x00}), 0},
                      CompleteCase{"EmptyDataBlock", {0xAA, 0x01, 0xFE, 0x80, 0x7F, 0x00, 0xFF, 0x00, 0x00}, 0},
                      // A trailing AA of the frame is complete only with its doubled partner.
                      CompleteCase{"CrcEndsInAaPartnerMissing", truncated(replyWithData(1, dataWithAaCrc()), 1), 0},
                      CompleteCase{"CrcEndsInAa", replyWithData(1, dataWithAaCrc()), 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frames, CompleteReplyFromAddress85CountsTheDoubledComplement)
{
    // Address 85 (0x55) has complement 0xAA, which arrives doubled, so the full status-only reply
    // takes 6 bytes instead of 5.
    const Bytes raw{0xAA, 0x55, 0xAA, 0xAA, 0x00, 0xFF};
    EXPECT_EQ(completeReplyLength(raw, 85), 6u);
    // Cut after the first AA of the doubled pair, the reply is not yet complete.
    EXPECT_EQ(completeReplyLength(std::span(raw).first(3), 85), 0u);
}

} // namespace
} // namespace qvt
