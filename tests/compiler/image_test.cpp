// The image file: its layout from the builder's areas, the variables' initial
// values, the version, the timers, the label, the checksum and its limits.
#include "compile_fixture.h"

#include "compiler/compile_failure.h"
#include "compiler/image_layout.h"
#include "compiler/screen_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace qvt::test {
namespace {

// Each test starts from reset variables and a builder for project proj.zmk with version V1. Tests
// fill the builder's code and screen areas and counts directly, then call Layout.
class ImageTest : public testing::Test {
protected:
    ImageTest() { ResetVariables(variables); }

    // Passes the fixture's variables to LayoutImage together with the label and the two timer
    // intervals. The default interval of 1000 gives 40 ticks wherever a timer machine exists.
    Bytes Layout(std::string_view label = {}, int onlineInterval = 1000, int offlineInterval = 1000)
    {
        return builder->LayoutImage(variables, label, onlineInterval, offlineInterval);
    }

    // Marks an area as holding `size` bytes of code, each byte its offset's low byte.
    static void FillCode(Area& area, int size)
    {
        // An area counts as code only once it is marked. OfflineOnlyStartsWhereOnlineWouldHave
        // writes into an unmarked Online area, and none of those bytes reach the image.
        area[kAreaFlagOffset] = kHoldsCode;
        // The size goes in two bytes, low byte first, so it must stay below 65536; the largest
        // size used in these tests is 37460.
        area[kAreaCodeSizeOffset] = std::uint8_t(size);
        area[kAreaCodeSizeOffset + 1] = std::uint8_t(size >> 8);
        // Byte i gets i * 7 + 1 cut to a byte, so the first code byte is always 1, and
        // neighbouring bytes differ when copies are compared.
        for (int i = 0; i < size; ++i)
            area[size_t(kCodeStart + i)] = std::uint8_t(i * 7 + 1);
    }

    VariableTable variables;
    std::unique_ptr<TIT> builder = std::make_unique<TIT>("proj.zmk", "V1");
};

// With no code the header alone is 12266 bytes. Every offset field points at 12266, and four zero
// bytes follow to make 12270.
TEST_F(ImageTest, EmptyProjectGives12270Bytes)
{
    const Bytes image = Layout();
    ASSERT_EQ(image.size(), 12270u);
    // Bytes 0 and 1 stay 0 while neither machine holds code; CodeBlocksFollowEachOther sets both
    // to 0xAA.
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[4], 30);
    EXPECT_EQ(image[5], 50);
    EXPECT_EQ(image[6], 20);
    // An Offline code offset of 0 means there is no Offline code, while the screen offsets and the
    // end still point just past the header.
    EXPECT_EQ(ImageWord(image, image::kOfflineCodeOffset), 0);
    EXPECT_EQ(ImageWord(image, image::kOfflineScreensOffset), 12266);
    EXPECT_EQ(image[image::kOfflineScreenCount], 0);
    EXPECT_EQ(Image24(image, image::kOnlineScreensOffset), 12266);
    EXPECT_EQ(image[image::kOnlineScreenCount], 0);
    EXPECT_EQ(Image24(image, image::kEnd), 12266);
    EXPECT_EQ(Bytes(image.begin() + 12266, image.end()), (Bytes{0, 0, 0, 0}));
    // No timer machine: no intervals.
    EXPECT_EQ(ImageWord(image, image::kOnlineTimerTicks), 0);
    EXPECT_EQ(ImageWord(image, image::kOfflineTimerTicks), 0);
    // The sum at offset 2 is also computed on an image with no code;
    // ChecksumCoversEveryByteFromOffset4 shows which bytes it covers.
    EXPECT_TRUE(ImageChecksumValid(image));
}

// The expected names drop the last three characters of the project name, or all of a shorter one,
// and append ITF, whatever case the extension had.
TEST_F(ImageTest, NameOfTheImageFile)
{
    EXPECT_EQ(TIT("/data/stock.zmk", "").ImageFileName(), "/data/stock.ITF");
    EXPECT_EQ(TIT("noname.itf", "").ImageFileName(), "noname.ITF");
    EXPECT_EQ(TIT("ab", "").ImageFileName(), "ITF");
}

// Worked layout: 300 bytes of Online code at 12266, 20 bytes of Offline code at 12566, one Offline
// screen of 160 bytes at 12586, two Online screens of 320 bytes at 12746, and the end at 13066,
// followed by 4 more bytes.
TEST_F(ImageTest, CodeBlocksFollowEachOther)
{
    FillCode(builder->onlineCode, 300);
    FillCode(builder->offlineCode, 20);
    builder->onlineCode[kStateTableOffset] = 0x11;
    builder->onlineCode[kJumpTableOffset + 1998] = 0x22;
    builder->offlineCode[kStateTableOffset] = 0x33; // only the Online state table goes in
    builder->offlineCode[kJumpTableOffset] = 0x44;
    // Only Online screen 1 gets N, so an Online screen 0 that stays 0 shows that each screen lands
    // at its own offset, 160 bytes apart.
    for (int i = 0; i < kScreenSize; ++i) {
        builder->offlineScreens[size_t(i)] = 'F';
        builder->onlineScreens[size_t(kScreenSize + i)] = 'N';
    }
    builder->offlineScreenCount = 1;
    builder->onlineScreenCount = 2;

    const Bytes image = Layout();
    const int offlineAt = 12266 + 300;
    const int offlineScreensAt = offlineAt + 20;
    const int onlineScreensAt = offlineScreensAt + 160;
    const int end = onlineScreensAt + 320;
    ASSERT_EQ(image.size(), size_t(end + 4));
    // Both flag bytes are 0xAA because both machines now hold code.
    EXPECT_EQ(image[0], 0xAA);
    EXPECT_EQ(image[1], 0xAA);
    EXPECT_EQ(image[image::kOnlineStateTable], 0x11);
    EXPECT_EQ(image[image::kOnlineJumpTable + 1998], 0x22);
    EXPECT_EQ(image[image::kOfflineJumpTable], 0x44);
    // Each code block is copied exactly as CodeOf returns it, Online first and then Offline.
    EXPECT_EQ(Bytes(image.begin() + 12266, image.begin() + offlineAt), CodeOf(builder->onlineCode));
    EXPECT_EQ(Bytes(image.begin() + offlineAt, image.begin() + offlineScreensAt), CodeOf(builder->offlineCode));
    EXPECT_EQ(ImageWord(image, image::kOfflineCodeOffset), offlineAt);
    EXPECT_EQ(ImageWord(image, image::kOfflineScreensOffset), offlineScreensAt);
    EXPECT_EQ(image[image::kOfflineScreenCount], 1);
    EXPECT_EQ(Image24(image, image::kOnlineScreensOffset), onlineScreensAt);
    EXPECT_EQ(image[image::kOnlineScreenCount], 2);
    EXPECT_EQ(Image24(image, image::kEnd), end);
    EXPECT_EQ(image[size_t(offlineScreensAt)], 'F');
    EXPECT_EQ(image[size_t(onlineScreensAt)], 0);
    EXPECT_EQ(image[size_t(onlineScreensAt + 160)], 'N');
    EXPECT_TRUE(ImageChecksumValid(image));
}

// With Online code only, byte 1 stays 0, the Offline code offset is 0, and the Offline screens
// follow the 45 code bytes directly.
TEST_F(ImageTest, OnlineOnly)
{
    FillCode(builder->onlineCode, 45);
    const Bytes image = Layout();
    EXPECT_EQ(image[0], 0xAA);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(ImageWord(image, image::kOfflineCodeOffset), 0);
    EXPECT_EQ(ImageWord(image, image::kOfflineScreensOffset), 12266 + 45);
}

// With no Online code, the Offline code itself starts at 12266, and the Online jump table written
// below never reaches the image.
TEST_F(ImageTest, OfflineOnlyStartsWhereOnlineWouldHave)
{
    FillCode(builder->offlineCode, 45);
    builder->onlineCode[kJumpTableOffset] = 0x55; // no code: the tables stay out
    const Bytes image = Layout();
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[1], 0xAA);
    EXPECT_EQ(image[image::kOnlineJumpTable], 0);
    EXPECT_EQ(ImageWord(image, image::kOfflineCodeOffset), 12266);
    // Byte 1 at 12266 is FillCode's first code byte, so it shows the Offline code was copied
    // there.
    EXPECT_EQ(image[12266], 1);
    EXPECT_EQ(ImageWord(image, image::kOfflineScreensOffset), 12266 + 45);
}

// String variables 1..30 take 20 bytes each from offset 7, so index n sits at 7 + 20 * (n - 1) and
// index 30 ends at 606. Longer values are cut at 20 and shorter ones padded with zero bytes. Bytes
// such as 0xFF and 0x00 pass unchanged.
TEST_F(ImageTest, StringInitialValues)
{
    variables[1].initialValue = "ABCDEFGHIJKLMNOPQRSTUVWXY"; // 25 characters
    variables[2].initialValue = "abc";
    variables[30].initialValue = std::string("\xFF\x00z", 3);
    const Bytes image = Layout();
    auto value = [&](int index) {
        return std::string(image.begin() + 7 + 20 * (index - 1), image.begin() + 7 + 20 * index);
    };
    EXPECT_EQ(value(1), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(value(2), std::string("abc") + std::string(17, '\0'));
    // Index 3 has no initial value and stays all zero.
    EXPECT_EQ(value(3), std::string(20, '\0'));
    EXPECT_EQ(value(30), std::string("\xFF\x00z", 3) + std::string(17, '\0'));
}

struct InitialValueCase {
    const char* text;
    std::int32_t integer;
    float real;
};

// Combines the ImageTest fixture with a parameter, so every text is laid out in its own fresh
// image.
class InitialValueTest : public ImageTest, public testing::WithParamInterface<InitialValueCase> {};

// The same text goes to the first and last Integer variables (31 and 80) and the first and last
// Real variables (81 and 100), checking both ends of each block.
TEST_P(InitialValueTest, ConvertsOrGivesZero)
{
    const InitialValueCase& c = GetParam();
    variables[31].initialValue = c.text;
    variables[80].initialValue = c.text;
    variables[81].initialValue = c.text;
    variables[100].initialValue = c.text;
    const Bytes image = Layout();
    // The values are read back with memcpy, in host byte order, and compared with the expected
    // int32 and float.
    auto int32At = [&](int at) {
        std::int32_t v;
        std::memcpy(&v, &image[size_t(at)], 4);
        return v;
    };
    auto floatAt = [&](int at) {
        float v;
        std::memcpy(&v, &image[size_t(at)], 4);
        return v;
    };
    // Integers start at 607 with four bytes each, so index 80 sits at 607 + 49 * 4. Reals start at
    // 807, so index 100 sits at 807 + 19 * 4.
    EXPECT_EQ(int32At(607), c.integer);
    EXPECT_EQ(int32At(607 + 49 * 4), c.integer);
    EXPECT_EQ(floatAt(807), c.real);
    EXPECT_EQ(floatAt(807 + 19 * 4), c.real);
}

// An Integer accepts surrounding white space and one sign. Anything else, including a decimal
// separator or a value past 2147483647, gives 0. A Real accepts a point or a comma and an
// exponent, but two separators, inf, nan and 1e39 give 0.
INSTANTIATE_TEST_SUITE_P(Texts, InitialValueTest,
                         testing::Values(InitialValueCase{"12", 12, 12.0f},     //
                                         InitialValueCase{"  12\t", 12, 12.0f}, //
                                         InitialValueCase{"-7", -7, -7.0f},     //
                                         InitialValueCase{"+7", 7, 7.0f},       //
                                         InitialValueCase{"+-7", 0, 0.0f},      // two signs
                                         InitialValueCase{"+", 0, 0.0f},        //
                                         InitialValueCase{"2147483647", 2147483647, 2147483647.0f},
                                         InitialValueCase{"2147483648", 0, 2147483648.0f}, // beyond 32 bits
                                         InitialValueCase{"x", 0, 0.0f},                   //
                                         InitialValueCase{"", 0, 0.0f},                    //
                                         InitialValueCase{"1.5", 0, 1.5f},                 //
                                         InitialValueCase{"1,5", 0, 1.5f},                 //
                                         InitialValueCase{" -0,25 ", 0, -0.25f},           //
                                         InitialValueCase{"1,234.5", 0, 0.0f},             // two separators
                                         InitialValueCase{"1.2.3", 0, 0.0f},               //
                                         InitialValueCase{"2e3", 0, 2000.0f},              //
                                         InitialValueCase{"inf", 0, 0.0f},                 //
                                         InitialValueCase{"nan", 0, 0.0f},                 //
                                         InitialValueCase{"1e39", 0, 0.0f}));              // beyond single precision

// versionOf replaces the builder, so each call lays out a fresh image; the version takes the 20
// bytes from 2604.
TEST_F(ImageTest, VersionPaddedWithSpaces)
{
    auto versionOf = [&](const char* version) {
        builder = std::make_unique<TIT>("p.zmk", version);
        const Bytes image = Layout();
        return std::string(image.begin() + 2604, image.begin() + 2624);
    };
    EXPECT_EQ(versionOf("V1"), "V1" + std::string(18, ' '));
    // A 24-character version is cut to its first 20 characters.
    EXPECT_EQ(versionOf("0123456789ABCDEFGHIJKLMN"), "0123456789ABCDEFGHIJ");
}

struct TicksCase {
    int interval;
    int ticks;
};

// TimerTicks divides the interval by 25, rounding down, with a floor of 4. So 125 and 149 give 5,
// every interval up to 100 (including 0 and -50) gives 4, and 1638399 gives 65535, the largest
// value the field holds.
class TimerTicksTest : public testing::TestWithParam<TicksCase> {};

TEST_P(TimerTicksTest, TicksOf25AtLeast4)
{
    EXPECT_EQ(TimerTicks(GetParam().interval), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Intervals, TimerTicksTest,
                         testing::Values(TicksCase{1000, 40}, TicksCase{60, 4}, TicksCase{99, 4}, TicksCase{100, 4},
                                         TicksCase{125, 5}, TicksCase{149, 5}, TicksCase{0, 4}, TicksCase{-50, 4},
                                         TicksCase{1638399, 65535}));

// A non-zero timer base marks a timer machine as present. Only a present machine's interval is
// converted: Online 1000 gives 40, and later Offline 60 gives the floor of 4.
TEST_F(ImageTest, TimerIntervalsOnlyForTimerMachinesThatExist)
{
    builder->onlineTimerBase = 12;
    Bytes image = Layout({}, 1000, 60);
    EXPECT_EQ(ImageWord(image, image::kOnlineTimerTicks), 40);
    EXPECT_EQ(ImageWord(image, image::kOnlineTimerBase), 12);
    EXPECT_EQ(ImageWord(image, image::kOfflineTimerTicks), 0);
    EXPECT_EQ(ImageWord(image, image::kOfflineTimerBase), 0);

    // Resetting the Online base to 0 also clears its ticks, even though the interval passed is
    // unchanged.
    builder->onlineTimerBase = 0;
    builder->offlineTimerBase = 3;
    image = Layout({}, 1000, 60);
    EXPECT_EQ(ImageWord(image, image::kOnlineTimerTicks), 0);
    EXPECT_EQ(ImageWord(image, image::kOfflineTimerTicks), 4);
    EXPECT_EQ(ImageWord(image, image::kOfflineTimerBase), 3);
}

// 1638400 / 25 = 65536, one past the 16-bit field, so the layout fails and names the machine and
// the largest accepted interval. The FAIL line catches a layout that returns normally.
TEST_F(ImageTest, TimerIntervalTooLongForItsField)
{
    builder->offlineTimerBase = 1;
    try {
        Layout({}, 1000, 1638400);
        FAIL() << "ticks stored modulo 65536";
    } catch (const CompileFailure& failure) {
        EXPECT_EQ(failure.describe(),
                  "Offline/Timer: timer interval 1638400 is too long for the image (at most 1638399)");
    }
    // The interval of an absent timer machine is not looked at.
    EXPECT_NO_THROW(Layout({}, 1638400, 1000));
}

// The label field holds 5120 bytes from 2634 to 7753, and every byte value 0..255 passes
// unchanged. A full label does not grow the image, and one byte more is refused.
TEST_F(ImageTest, LabelDataCopiedUnchanged)
{
    std::string label;
    for (int i = 0; i < 5120; ++i)
        label.push_back(char(i % 256));
    const Bytes image = Layout(label);
    EXPECT_EQ(std::string(image.begin() + 2634, image.begin() + 7754), label);
    EXPECT_EQ(image.size(), 12270u);
    EXPECT_THROW(Layout(label + "x"), CompileFailure);
}

// The checksum is stored at offset 2, and ImageChecksum recomputes it. A change at byte 4, inside
// the version, or at the last byte alters the sum. Bytes 0 and 1 are outside it, so flipping them
// leaves the sum as it was.
TEST_F(ImageTest, ChecksumCoversEveryByteFromOffset4)
{
    FillCode(builder->onlineCode, 100);
    Bytes image = Layout();
    const std::uint16_t sum = ImageChecksum(image);
    EXPECT_EQ(ImageWord(image, 2), sum);

    for (size_t at : {size_t(4), size_t(2604), image.size() - 1}) {
        Bytes changed = image;
        ++changed[at];
        EXPECT_NE(ImageChecksum(changed), sum) << at;
        EXPECT_FALSE(ImageChecksumValid(changed)) << at;
    }
    for (size_t at : {size_t(0), size_t(1)}) {
        Bytes changed = image;
        changed[at] ^= 0xFF;
        EXPECT_EQ(ImageChecksum(changed), sum) << at;
    }
}

// 300 bytes of 0xFF from offset 4 sum to 76500. Kept in 16 bits, that is 76500 - 65536 = 10964.
TEST_F(ImageTest, ChecksumWrapsAt16Bits)
{
    Bytes bytes(12270, 0);
    for (size_t i = 4; i < 4 + 300; ++i)
        bytes[i] = 0xFF; // 76500 = 65536 + 10964
    EXPECT_EQ(ImageChecksum(bytes), 10964);
}

// A screen count must fit one byte: 255 lays out, and 256 fails rather than wrapping to 0.
TEST_F(ImageTest, ScreenCountMustFitOneByte)
{
    builder->onlineScreenCount = 256;
    EXPECT_THROW(Layout(), CompileFailure);
    builder->onlineScreenCount = 255;
    EXPECT_NO_THROW(Layout());
}

TEST_F(ImageTest, OfflineScreensBeyond16BitsAreRefused)
{
    // 53269 bytes of code put the Offline screens at 65535, the last offset
    // the field holds; one more byte and it would wrap around.
    FillCode(builder->onlineCode, 37460);
    // 12266 + 53269 = 65535. The Online area takes its 37460 bytes and the Offline area the
    // remaining 15809.
    FillCode(builder->offlineCode, 53269 - 37460);
    EXPECT_EQ(ImageWord(Layout(), image::kOfflineScreensOffset), 65535);
    FillCode(builder->offlineCode, 53270 - 37460);
    try {
        Layout();
        FAIL() << "offset stored modulo 65536";
    } catch (const CompileFailure& failure) {
        EXPECT_EQ(failure.describe(),
                  "Online and Offline code together take 53270 bytes; the Offline screens would start at offset "
                  "65536, beyond the image's 16-bit limit of 65535 (at most 53269 bytes of code)");
    }
}

// 65535 + 355 * 160 + 4 = 122339 bytes still fits. With 255 Online screens the image would need
// 65535 + 510 * 160 + 4 = 147139 bytes.
TEST_F(ImageTest, ImageLargerThanTheBufferIsRefused)
{
    // 65535 + 255 x 160 x 2 bytes would not fit in the 122880 bytes.
    FillCode(builder->onlineCode, 37460);
    FillCode(builder->offlineCode, 53269 - 37460);
    builder->offlineScreenCount = 255;
    builder->onlineScreenCount = 100;
    EXPECT_EQ(Layout().size(), size_t(65535 + 355 * 160 + 4));
    builder->onlineScreenCount = 255;
    EXPECT_THROW(Layout(), CompileFailure);
}

} // namespace
} // namespace qvt::test
