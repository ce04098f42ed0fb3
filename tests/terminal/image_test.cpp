// Images the terminal refuses before anything runs, and images whose code
// stops the run: each with its one-line reason, none with a crash.
#include "terminal_fixture.h"

#include "compiler/image_layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace qvt::test {
namespace {

int End(const Bytes& image)
{
    // Reads the end field as a 24-bit little-endian offset: for the small image, the bytes 0x46
    // 0x31 0x00 give 0x3146 = 12614.
    return image[image::kEnd] | image[image::kEnd + 1] << 8 | image[image::kEnd + 2] << 16;
}

void Put16(Bytes& image, int at, int value)
{
    // Low byte first; bits above 16 are dropped.
    image[size_t(at)] = std::uint8_t(value);
    image[size_t(at) + 1] = std::uint8_t(value >> 8);
}

// The checksum over what the image's end field says is the image.
void FixChecksum(Bytes& image)
{
    // Covers bytes 0 up to End+4: for the small image that is 12614 + 4 = 12618 bytes, the whole
    // file.
    const std::span<const std::uint8_t> whole(image.data(), size_t(End(image)) + 4);
    Put16(image, image::kChecksum, ImageChecksum(whole));
}

// Online: 1 ReadKey (E to 2), 2 Process int01 += 1 (to 3), 3 ReadKey (E to 3).
void BuildSmall(TestProject& p)
{
    AddCountOnEnter(p);
    auto& halt = p.add<TItcReadKeyMenu>(3);
    halt.stateNumber = 3;
    halt.enterTarget = 3;
}

// ReadKey 1 is 8 bytes at 12266; the Process at 12274 is 12 bytes.
constexpr int kReadKeyAt = image::kOnlineCode;
constexpr int kProcessAt = image::kOnlineCode + 8;

// A way to damage a good small image, and the exact refusal text the loader must give for it.
struct RefusalCase {
    const char* name;
    std::function<void(Bytes&)> spoil;
    std::string reason;
};

// Prints the case's name in failure messages instead of gtest's dump of its bytes and
// std::function.
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedImageTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedImageTest, NamesWhatIsWrong)
{
    TestProject p;
    BuildSmall(p);
    Bytes image = p.Image();
    // 12266 bytes up to the Online code, 28 of code (ReadKey 8, Process 12, ReadKey 8), two
    // 160-byte screens ending at 12614, then 4 more: 12618 bytes, the size the refusal texts'
    // offsets are written against.
    ASSERT_EQ(image.size(), 12266u + 28u + 320u + 4u);
    // Several cases leave the checksum stale yet expect their own reason, so the size and end
    // checks must come before the checksum check.
    GetParam().spoil(image);
    const ImageLoad load = LoadTerminalImage(image);
    EXPECT_FALSE(load.image);
    EXPECT_EQ(load.reason, GetParam().reason);
}

// Truncated lies one byte under the 12270 minimum; EndPastTheFile drops the last byte, leaving
// 12617, while end 12614 plus its 4 bytes needs 12618.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedImageTest,
    testing::Values(RefusalCase{"Truncated", [](Bytes& b) { b.resize(12269); },
                                "the image is 12269 bytes long; an image has at least 12270"},
                    RefusalCase{"EndPastTheFile", [](Bytes& b) { b.pop_back(); },
                                "the image's end (offset 12614) lies past the file's 12617 bytes"},
                    RefusalCase{"EndBeforeTheCode",
                                [](Bytes& b) {
                                    // Zeroing all three bytes of the end field puts the end at 0,
                                    // before the code at 12266.
                                    b[image::kEnd] = 0;
                                    b[image::kEnd + 1] = 0;
                                    b[image::kEnd + 2] = 0;
                                },
                                "the image's end (offset 0) lies before its code (offset 12266)"},
                    RefusalCase{"WrongChecksum", [](Bytes& b) { b[kProcessAt + 5] ^= 1; },
                                "the checksum does not match: the image says 0x9B1C, its bytes sum to 0x9B1B"},
                    RefusalCase{"OnlineScreensPastTheEnd",
                                [](Bytes& b) {
                                    // Three 160-byte screens from 12294 would end at 12774, past
                                    // the end at 12614; the two real screens end exactly at 12614.
                                    b[image::kOnlineScreenCount] = 3;
                                    FixChecksum(b);
                                },
                                "the Online screens (offset 12294, 3 screens) lie outside the image's 12266..12614"},
                    RefusalCase{"OfflineScreensInTheHeader",
                                [](Bytes& b) {
                                    // Offset 100 lies in the header, below the code at 12266; the
                                    // range is checked even when the count is 0.
                                    Put16(b, image::kOfflineScreensOffset, 100);
                                    FixChecksum(b);
                                },
                                "the Offline screens (offset 100, 0 screens) lie outside the image's 12266..12614"},
                    RefusalCase{
                        "OfflineCodeAfterItsScreens",
                        [](Bytes& b) {
                            // The Offline screens start at 12294, where the Online code ends, so
                            // Offline code must lie in 12266..12294; 12600 lies after it.
                            b[image::kOfflineFlag] = kHoldsCode;
                            Put16(b, image::kOfflineCodeOffset, 12600);
                            FixChecksum(b);
                        },
                        "the Offline code (offset 12600) does not lie between the Online code (offset 12266) and the "
                        "Offline screens (offset 12294)"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(LoadImage, TakesAnUploadedImageWithThePaddingOfItsLastBlock)
{
    TestProject p;
    BuildSmall(p);
    const Bytes image = p.Image();
    Bytes dumped = image;
    // Pads to whole 64-byte blocks with 0xFF: (12618 + 63) / 64 = 198 blocks, 12672 bytes.
    dumped.resize((image.size() + 63) / 64 * 64, 0xFF);
    const ImageLoad load = LoadTerminalImage(dumped);
    ASSERT_TRUE(load.image) << load.reason;
    // The loader cuts the padding off, keeping the bytes up to the end field's offset plus 4.
    EXPECT_EQ(load.image->bytes, image);
    // Equal traces show that the padding has no effect on the run.
    TestRun plain(image), padded(dumped);
    plain.Script("key E");
    padded.Script("key E");
    EXPECT_EQ(plain.trace, padded.trace);
}

TEST(LoadImage, AModeWithoutCodeIsRefused)
{
    // An empty project still loads; MissingProgram then tells which modes lack code, and returns
    // an empty string for a mode that has some.
    TestProject empty;
    const ImageLoad load = LoadTerminalImage(empty.Image());
    ASSERT_TRUE(load.image) << load.reason;
    EXPECT_EQ(MissingProgram(*load.image, TerminalMode::Online), "the image has no Online program");
    EXPECT_EQ(MissingProgram(*load.image, TerminalMode::Offline), "the image has no Offline program");

    TestProject online;
    BuildSmall(online);
    const ImageLoad onlineOnly = LoadTerminalImage(online.Image());
    ASSERT_TRUE(onlineOnly.image);
    EXPECT_EQ(MissingProgram(*onlineOnly.image, TerminalMode::Online), "");
    EXPECT_EQ(MissingProgram(*onlineOnly.image, TerminalMode::Offline), "the image has no Offline program");
}

// --- Code that stops the run -------------------------------------------------------

struct StopCase {
    const char* name;
    std::function<void(Bytes&)> spoil;
    StopReason reason;
    std::string text;
    size_t steps; // steps traced before the stop
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class StopTest : public testing::TestWithParam<StopCase> {};

// Adds an Online timer machine (GetTime, then Return) firing every 1000 ms to the small project.
// It damages one place and repairs the checksum, so loading succeeds and the stop comes only when
// the damaged code runs.
TEST_P(StopTest, StopsWithItsReason)
{
    const StopCase& c = GetParam();
    TestProject p;
    BuildSmall(p);
    p.project.onlineTimerInterval = 1000;
    auto& tick = p.add<TItcGetTime>(MachineId::OnlineTimer, 1);
    tick.target = 2;
    tick.nextTarget = 2;
    p.add<TItcTmrReturn>(MachineId::OnlineTimer, 2);
    Bytes image = p.Image();
    c.spoil(image);
    FixChecksum(image);
    TestRun run(image);
    run.Script("wait 1000\nkey E\nkey E");
    ASSERT_TRUE(run.terminal);
    EXPECT_EQ(run.terminal->stopReason(), c.reason);
    EXPECT_EQ(run.terminal->stopText(), c.text);
    EXPECT_EQ(run.Steps().size(), c.steps);
}

// Timer code follows the Online code: GetTime (4 bytes), Return.
constexpr int kTimerAt = kProcessAt + 12 + 8;

// With the timer added, its code starts at kTimerAt, 12274 + 12 + 8 = 12294, and the byte 129
// there makes the timer reach the ReadKey the stop text names. A jump-table entry of 0x7FFF is
// counted from the Online code: 12266 + 32767 = 45033, the offset in that stop's text.
INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    testing::Values(
        StopCase{"BadOpcode", [](Bytes& b) { b[kProcessAt] = 0x42; }, StopReason::BadOpcode,
                 "bad opcode 0x42 at offset 12274", 3},
        StopCase{"JumpTableEntryPastTheCode", [](Bytes& b) { Put16(b, image::kOnlineJumpTable + 2, 0x7FFF); },
                 StopReason::PastCode, "code runs past the end of the Online code at offset 45033", 3},
        StopCase{"InstructionCutByTheCodeEnd",
                 // The Online code ends where the Offline screens start.
                 [](Bytes& b) { Put16(b, image::kOfflineScreensOffset, kProcessAt + 6); }, StopReason::PastCode,
                 "code runs past the end of the Online code at offset 12294 (byte 0xC6)", 0},
        StopCase{"OperandNamingNoVariable", [](Bytes& b) { b[kProcessAt + 2] = 60; }, StopReason::NoSuchVariable,
                 "the operand at offset 12275 names no variable (type 3, value 60)", 3},
        StopCase{"ScreenPastTheScreens", [](Bytes& b) { b[kReadKeyAt + 2] = 7; }, StopReason::NoSuchScreen,
                 "screen 7 of the item at offset 12266 is past the 2 Online screens", 0},
        StopCase{"TimerBasePastTheTable", [](Bytes& b) { Put16(b, image::kOnlineTimerBase, 1500); },
                 StopReason::JumpPastTable, "jump past the jump table (index 1500)", 0},
        StopCase{"WaitInATimerRun", [](Bytes& b) { b[kTimerAt] = 129; }, StopReason::WaitInTimer,
                 "the timer machine reached ReadKey (offset 12294), which waits", 0},
        StopCase{"JumpPastTheTable",
                 [](Bytes& b) {
                     // The Process's last two bytes hold its Next target low byte first: 0xE8 +
                     // 0x03 × 256 = 1000.
                     b[kProcessAt + 10] = 0xE8; // Next: table index 1000
                     b[kProcessAt + 11] = 0x03;
                 },
                 StopReason::JumpPastTable, "jump past the jump table (index 1000)", 4}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(StopInsideTheInstruction, TheInstructionRunningPastTheCodeIsNamed)
{
    // With no timer, the code now ends at 12274 + 6 = 12280. The first ReadKey (12266..12273)
    // still fits, so the run reaches its wait. Pressing E moves to the Process, whose 12 bytes
    // cross the end, and the stop names the Process's start.
    TestProject p;
    BuildSmall(p);
    Bytes image = p.Image();
    // The Process runs from 12274 to 12285; let the code end in its middle.
    Put16(image, image::kOfflineScreensOffset, kProcessAt + 6);
    FixChecksum(image);
    TestRun run(image);
    // The first ReadKey's code (8 bytes) still lies inside.
    ASSERT_EQ(run.terminal->state(), RunState::Waiting);
    run.Script("key E");
    EXPECT_EQ(run.terminal->stopReason(), StopReason::PastCode);
    EXPECT_EQ(run.terminal->stopText(), "the instruction at offset 12274 runs past the end of the Online code");
}

TEST(ScreenBytes, AVariableThatNamesNoneShowsEmptyAndATypeInTheLastByteAsASpace)
{
    TestProject p;
    BuildSmall(p);
    Bytes image = p.Image();
    // The screens offset is a 16-bit little-endian field. Each screen is 160 bytes shown as 8 rows
    // of 20, so byte 159 is the last cell of row 7.
    const int screen = image[image::kOnlineScreensOffset] | image[image::kOnlineScreensOffset + 1] << 8;
    // Row 0 holds A, a two-byte variable reference in bytes 1 and 2, then B. The unknown variable
    // shows nothing and its two bytes show as spaces, giving "A  B".
    image[size_t(screen)] = 'A';
    image[size_t(screen) + 1] = 2; // string 200: no such variable
    image[size_t(screen) + 2] = 200;
    image[size_t(screen) + 3] = 'B';
    // A type byte in the last cell has no room for its value byte, so it shows as a space and row
    // 7 stays blank.
    image[size_t(screen) + 159] = 3;
    FixChecksum(image);
    TestRun run(image);
    EXPECT_EQ(run.terminal->screen()[0], "A  B                ");
    EXPECT_EQ(run.terminal->screen()[7], std::string(20, ' '));
}

} // namespace
} // namespace qvt::test
