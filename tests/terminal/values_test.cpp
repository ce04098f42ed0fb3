// The terminal's texts and numbers, its clock, and the script reader.
#include "terminal/terminal_script.h"
#include "terminal/terminal_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qvt {
namespace {

// NumberOfText takes an optional sign, digits and at most one decimal point, with blanks on either
// side. Any other text gives 0, not a partial number, so "12 3", "1e5", "0x10" and "1,5" all read
// as 0. The last case shows control bytes below the blank count as blanks around the number.
TEST(NumberOfText, TakesSignDigitsAndOnePointBetweenBlanks)
{
    const std::vector<std::pair<std::string, double>> cases = {
        {"12", 12},
        {" \t12\r\n", 12},
        {"+7", 7},
        {"-3.25", -3.25},
        {"5.", 5},
        {".5", 0.5},
        {"-.5", -0.5},
        {"007", 7},
        {"", 0},
        {".", 0},
        {"-", 0},
        {"1.2.3", 0},
        {"1,5", 0},
        {"1e5", 0},
        {"12 3", 0},
        {"0x10", 0},
        {"++1", 0},
        {"inf", 0},
        {std::string("\x01"
                     "4\x1F",
                     3),
         4},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NumberOfText(text), expected) << '"' << text << '"';
    // Four hundred nines overflow a double. The result is infinity, not the 0 of a malformed text,
    // so a text that is too large is still taken as a number.
    EXPECT_TRUE(std::isinf(NumberOfText(std::string(400, '9'))));
}

// WrapToInt32 rounds to the nearest whole number, with ties going to even, then reduces modulo
// 2^32 into the signed 32-bit range. Infinity and NaN both give 0.
TEST(WrapToInt32, RoundsTiesToEvenAndWraps)
{
    EXPECT_EQ(WrapToInt32(2.5), 2);
    EXPECT_EQ(WrapToInt32(3.5), 4);
    EXPECT_EQ(WrapToInt32(-2.5), -2);
    // 2^31 is one past the largest int32 and wraps to the smallest. The expected value is written
    // as -2147483647 - 1 because the literal 2147483648 does not fit an int before it is negated.
    EXPECT_EQ(WrapToInt32(2147483648.0), -2147483647 - 1);
    // 4294967297 is 2^32 + 1, so it wraps to 1, and its negative wraps to -1.
    EXPECT_EQ(WrapToInt32(4294967297.0), 1);
    EXPECT_EQ(WrapToInt32(-4294967297.0), -1);
    // Even at 1e300 the wrap must follow the exact remainder modulo 2^32, which fmod gives without
    // loss, rather than saturating.
    EXPECT_EQ(WrapToInt32(1e300), WrapToInt32(std::fmod(1e300, 4294967296.0)));
    EXPECT_EQ(WrapToInt32(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(WrapToInt32(std::nan("")), 0);
}

// RealText prints a fixed count of decimals, two by default. A result that would read as negative
// zero loses its sign, so -0.001 gives "0.00" and not "-0.00".
TEST(RealText, FixedDecimalsWithoutASignOnZero)
{
    EXPECT_EQ(RealText(1.5), "1.50");
    EXPECT_EQ(RealText(-0.0), "0.00");
    EXPECT_EQ(RealText(-0.001), "0.00");
    EXPECT_EQ(RealText(-0.0, 0), "0");
    EXPECT_EQ(RealText(-1.25, 1), "-1.2"); // the exact tie goes to even, as printf does
    // Widening 3.4e38f to double keeps the float's exact binary value. With no decimals the text
    // spells out all 39 integer digits and never switches to an exponent.
    EXPECT_EQ(RealText(double(3.4e38f), 0), "339999995214436424907732413799364296704");
    // "1." plus 255 decimals makes 257 characters, so a request for 255 decimals is honoured in
    // full.
    EXPECT_EQ(RealText(1.0, 255).size(), 257u);
    EXPECT_EQ(RealText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(RealText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(RealText(std::nan("")), "nan");
}

// ParseClock accepts only two-digit fields, a 'T' separator and no zone suffix. The date must be
// real, so a February 29 in a common year is refused, and so is any time before the base year.
// Every failure returns an empty result.
TEST(Clock, ParsesFormatsAndCountsFrom2000)
{
    EXPECT_EQ(ClockIsoText(DefaultClock()), "2026-01-01T08:00:00");
    EXPECT_EQ(*ParseClock("2000-01-01T00:00:00"), 0);
    // ParseClock counts milliseconds, so dividing by 1000 compares whole seconds.
    EXPECT_EQ(*ParseClock("2024-02-29T12:34:56") / 1000, 762525296);
    // Adding 999 ms stays inside the last second of a leap day. The record text drops the
    // milliseconds, and one more millisecond rolls the date into the next month at midnight.
    const std::int64_t t = *ParseClock("2024-02-29T23:59:59") + 999;
    EXPECT_EQ(ClockRecordText(t), "2024-02-29 23:59:59");
    EXPECT_EQ(DateText(t + 1), "01.03.2024");
    EXPECT_EQ(TimeText(t + 1), "00:00:00");
    for (const char* bad : {"2023-02-29T00:00:00", "1999-12-31T23:59:59", "2026-01-01 08:00:00", "2026-1-01T08:00:00",
                            "2026-01-01T24:00:00", "2026-13-01T08:00:00", "2026-01-01T08:00:00Z", ""})
        EXPECT_FALSE(ParseClock(bad)) << bad;
    // Far past what a script reaches, the date still reads.
    EXPECT_EQ(DateText(std::int64_t(10000) * 366 * kMsPerDay), "27.09.12020");
}

// --- Script reader -------------------------------------------------------------

std::vector<std::string> Described(const ScriptRead& read)
{
    // Each described event is prefixed with the script line it came from. The tests can then check
    // both which lines produced events and how each one was read.
    std::vector<std::string> out;
    for (const ScriptLine& line : read.events)
        out.push_back(std::to_string(line.line) + ": " + DescribeEvent(line.event));
    return out;
}

TEST(ScriptReader, ReadsEveryEvent)
{
    const ScriptRead read = ReadTerminalScript("\xEF\xBB\xBF# a stock count\r\n"
                                               "key F1\r\n"
                                               "\r\n"
                                               "   \t\n"
                                               "key v   \n"
                                               "type 12 x \n"
                                               "type\n"
                                               "wait 2147483647\n"
                                               "host 0\n"
                                               "host 255 \n"
                                               "host 4 OK 12\n"
                                               "serial \xC5\x9E"
                                               "EKER\n"
                                               "ps2\n"
                                               "din 5 1\n"
                                               "counter 1 -2147483648\n"
                                               "#key X");
    // ASSERT stops the test here on failure, because the index into read.events below would
    // otherwise run past an empty vector.
    ASSERT_TRUE(read.ok()) << read.errorLine << ": " << read.error;
    // Trailing blanks after key arguments are dropped, while a type or host text keeps them, as
    // "type 12 x " shows. The serial text, given in UTF-8, is held and described as a single
    // terminal byte followed by the rest.
    EXPECT_EQ(Described(read), (std::vector<std::string>{
                                   "2: key F1",
                                   "5: key v",
                                   "6: type 12 x ",
                                   "7: type ",
                                   "8: wait 2147483647",
                                   "9: host 0",
                                   "10: host 255 ",
                                   "11: host 4 OK 12",
                                   "12: serial \xDE"
                                   "EKER",
                                   "13: ps2 ",
                                   "14: din 5 1",
                                   "15: counter 1 -2147483648",
                               }));
    // events[5] is "host 0", which has no text, and events[6] is "host 255 ", whose trailing blank
    // gives an empty text. hasText tells the two apart.
    EXPECT_FALSE(read.events[5].event.hasText);
    EXPECT_TRUE(read.events[6].event.hasText);
    EXPECT_EQ(read.events[6].event.text, "");
}

TEST(ScriptReader, AMalformedLineRefusesTheWholeScript)
{
    // Each case holds a script, the script line the error is reported on, and the exact message.
    // "f1" shows that key names must match case.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"key E\nkey f1", 2, "key needs one of F1..F5, 0..9, C, E, S, D, ^, v, <, >"},
        {"key", 1, "key needs one of F1..F5, 0..9, C, E, S, D, ^, v, <, >"},
        {"key E E", 1, "key needs one of F1..F5, 0..9, C, E, S, D, ^, v, <, >"},
        {"wait 2147483648", 1, "wait needs a number of milliseconds from 0 to 2147483647"},
        {"wait -1", 1, "wait needs a number of milliseconds from 0 to 2147483647"},
        {"wait 99999999999999999999999", 1, "wait needs a number of milliseconds from 0 to 2147483647"},
        {"wait", 1, "wait needs a number of milliseconds from 0 to 2147483647"},
        {"host 256", 1, "host needs a state number from 0 to 255 (host N [TEXT])"},
        {"host", 1, "host needs a state number from 0 to 255 (host N [TEXT])"},
        {"host x", 1, "host needs a state number from 0 to 255 (host N [TEXT])"},
        {"din 0 1", 1, "din needs an input from 1 to 5 and 0 or 1 (din N 0|1)"},
        {"din 1 2", 1, "din needs an input from 1 to 5 and 0 or 1 (din N 0|1)"},
        {"counter 6 1", 1, "counter needs a counter from 1 to 5 and a whole number within 32 bits (counter N VALUE)"},
        {"counter 1 2147483648", 1,
         "counter needs a counter from 1 to 5 and a whole number within 32 bits (counter N VALUE)"},
        {" key E", 1, "the line starts with a blank, not with an event"},
        {"press E", 1, "unknown event \"press\""},
        {"type \xE2\x82\xAC\xE2\x98\x83", 1, "the terminal has no character for \"\xE2\x98\x83\""},
        {"\n\ntype \xFF", 3, "the line is not UTF-8"},
    };
    // On any error, events must be empty. A script whose later line is bad therefore applies none
    // of its earlier, valid lines.
    for (const auto& [script, line, error] : cases) {
        const ScriptRead read = ReadTerminalScript(script);
        EXPECT_FALSE(read.ok()) << script;
        EXPECT_EQ(read.errorLine, line) << script;
        EXPECT_EQ(read.error, error) << script;
        EXPECT_TRUE(read.events.empty()) << script;
    }
}

} // namespace
} // namespace qvt
