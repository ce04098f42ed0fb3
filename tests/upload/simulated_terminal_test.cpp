/*
 * Checks that the simulated terminal reads frames built with buildRequestFrame and stuffFrame as
 * the wire delivers them. It must rebuild a frame fed one byte at a time and skip leading noise.
 * It must also skip frames with a bad check value, a corrupted complement byte or another address.
 * On each erase it starts a new image, and block rejection counts from that erase.
 */
#include "upload/frames.h"
#include "upload/simulated_terminal.h"

#include <gtest/gtest.h>

namespace qvt {
namespace {

// The simulator must read exactly what a terminal reads, or the uploads our
// tests run against it prove nothing.

Bytes request(std::uint8_t address, Bytes payload)
{
    // Stuffing is applied after framing, so each request here is exactly the byte sequence sent on
    // the line.
    return stuffFrame(buildRequestFrame(address, payload));
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(SimulatedTerminal, AnswersFramesFedByteByByte)
{
    SimulatedTerminal t({.address = 85});
    // Address 85 and the 0xAA payload bytes both need stuffing, so the one-byte feed crosses
    // stuffed pairs. The reply shows 85's complement 0xAA doubled.
    const Bytes wire = request(85, {0x7B, 0x00, 0x45, 0x00, 0x00, 0xAA, 0xAA, 0x01});
    std::vector<Bytes> replies;
    for (std::uint8_t b : wire) {
        auto r = t.receive(std::span(&b, 1));
        replies.insert(replies.end(), r.begin(), r.end());
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], (Bytes{0xAA, 0x55, 0xAA, 0xAA, 0x00, 0xFF}));
    EXPECT_EQ(t.receivedImage(), (Bytes{0xAA, 0xAA, 0x01}));
    EXPECT_EQ(t.badFrames(), 0u);
}

TEST(SimulatedTerminal, IgnoresWhatIsNotARequestForIt)
{
    SimulatedTerminal t({.address = 1});
    Bytes badCrc = request(1, {0x09});
    // Flipping the low bit of the last byte spoils the frame's check value.
    badCrc.back() ^= 0x01;
    Bytes badComplement = request(1, {0x09});
    // Index 2 is the byte this test corrupts as the complement, leaving the check value alone.
    badComplement[2] ^= 0x01;
    const auto replies = t.receive(join({{0x00, 0x13}, badCrc, request(2, {0x09}), badComplement, request(1, {0x06})}));
    // Only the closing command to address 1 is answered.
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(t.requests().size(), 1u);
    EXPECT_EQ(t.requests()[0].payload, Bytes{0x06});
    // At least three frames are counted bad. The frame to address 2 is well formed but simply not
    // answered.
    EXPECT_GE(t.badFrames(), 3u);
}

TEST(SimulatedTerminal, EraseStartsANewImageAndRejectionCountsFromIt)
{
    SimulatedTerminal t({.address = 1, .rejectBlock = 2});
    const auto write = [&](std::uint32_t at) {
        Bytes p{0x7B, std::uint8_t(at), std::uint8_t(at >> 8), 0, 0};
        p.resize(5 + 64, std::uint8_t(at >> 6));
        // Byte 3 of the reply is read as the status: 0 for a stored block, 1 for the rejected one.
        // Each block is filled with at >> 6, so 0x4540 fills with 0x15 and 0x4580 with 0x16.
        return t.receive(request(1, p)).at(0)[3];
    };
    for (int round = 0; round < 2; ++round) {
        // Each erase restarts the image and the block count, so the second round again rejects the
        // second block written.
        t.receive(request(1, {0x8B, 138, 0, 139, 0}));
        EXPECT_EQ(write(0x4500), 0);
        EXPECT_EQ(write(0x4540), 1); // rejected
        EXPECT_EQ(write(0x4580), 0);
    }
    // The rejected block was not stored.
    const Bytes image = t.receivedImage();
    // Three 64-byte blocks from 0x4500 give 192 bytes, and the skipped middle block keeps 0xFF.
    ASSERT_EQ(image.size(), 192u);
    EXPECT_EQ(image[64], 0xFF);
    EXPECT_EQ(image[128], 0x4580 >> 6 & 0xFF);
}

} // namespace
} // namespace qvt
