#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the virtual terminal turns its values into texts and numbers, and its
// clock. Texts are the terminal's bytes.
namespace qvt {

// The special variables by index: Serial Data, PS2 Data, the five counters,
// the five digital inputs, the two digital outputs and Label.
constexpr int kSerialData = 101, kPs2Data = 102, kFirstCounter = 103, kFirstDigitalIn = 108, kFirstDigitalOut = 113,
              kLabelVariable = 115;

// The number a text stands for: blanks and control bytes around it are
// dropped, then an optional sign and digits with at most one point, at least
// one digit ("5.", ".5"). Anything else is 0.
double NumberOfText(std::string_view text);

// Rounded to the nearest integer (ties to even) and wrapped to 32 bits, as a
// store into an integer does; infinities and NaN give 0.
std::int32_t WrapToInt32(double value);

// A real written with `decimals` decimals: "inf", "-inf" and "nan" when it is
// not finite, and never a sign on a zero ("-0.00" is "0.00").
std::string RealText(double value, int decimals = 2);

std::string IntegerText(std::int64_t value);

// The clock counts milliseconds from 2000-01-01 00:00:00.
struct CivilTime {
    std::int64_t year = 2000;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
CivilTime CivilTimeOf(std::int64_t clockMs);
// "YYYY-MM-DDTHH:MM:SS" with a valid date in the years 2000..9999.
std::optional<std::int64_t> ParseClock(std::string_view text);
inline constexpr std::int64_t kMsPerDay = 86400000;
// 2026-01-01 08:00:00
std::int64_t DefaultClock();

// "2026-01-01T08:00:00" (trace start), "2026-01-01 08:00:00" (flash
// records), "01.01.2026" and "08:00:00" (GetDate and GetTime).
std::string ClockIsoText(std::int64_t clockMs);
std::string ClockRecordText(std::int64_t clockMs);
std::string DateText(std::int64_t clockMs);
std::string TimeText(std::int64_t clockMs);

} // namespace qvt
