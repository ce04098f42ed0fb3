/*
 * Converts terminal values between texts and numbers and keeps its calendar. NumberOfText reads
 * texts, WrapToInt32 turns numbers into 32-bit integers, and RealText or IntegerText write them
 * back as text. The clock is a signed millisecond count from 2000-01-01. CivilTimeOf splits it
 * into date and time through the day-number conversions, ParseClock goes the other way, and the
 * text helpers format a CivilTime with snprintf.
 */
#include "terminal/terminal_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qvt {

double NumberOfText(std::string_view text)
{
    // Bytes up to 32 (blanks and control bytes) are trimmed on both sides.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    bool negative = false;
    // At most one sign is taken; "+-5" gives 0 below, because '-' is not a digit.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes neither a sign of "+" nor "5." nor ".5" the way a user
    // types them, so the digits are checked here and handed over whole.
    std::string digits = "0";
    bool point = false;
    int digitCount = 0;
    // Any byte other than a digit or the first point makes the whole text 0, e.g. "1.2.3" or "5a".
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
            ++digitCount;
        } else if (c == '.' && !point) {
            point = true;
            digits += '.';
        } else {
            return 0;
        }
    }
    // A lone point or sign has no digit and gives 0.
    if (digitCount == 0)
        return 0;
    // A trailing point is dropped and the digits start with "0", so " -5. " reads as "05" and
    // gives -5, while ".5" becomes "0.5".
    if (digits.back() == '.')
        digits.pop_back();
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Out of range: too many digits for a double; such a text is infinite.
    if (ec == std::errc::result_out_of_range)
        value = HUGE_VAL;
    else if (ec != std::errc() || end != digits.data() + digits.size())
        return 0;
    // Negation comes after parsing, so "-0" gives negative zero.
    return negative ? -value : value;
}

std::int32_t WrapToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Values that round into the int32 range convert directly: 2.5 gives 2 and -1.5 gives -2.
    if (value > -2147483648.5 && value < 2147483647.5)
        return static_cast<std::int32_t>(std::nearbyint(value));
    // nearbyint rounds in the default mode: to nearest, ties to even. The
    // remainder is exact for every integral double.
    double wrapped = std::fmod(std::nearbyint(value), 4294967296.0);
    // fmod keeps the sign of its first operand, so a negative remainder is moved up by 2^32; e.g.
    // 4294967297 gives 1 and 2147483648 gives -2147483648.
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped));
}

std::string RealText(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    std::array<char, 400> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    // If the fixed text with this many decimals does not fit the 400 bytes, to_chars fails and the
    // text is "nan".
    if (ec != std::errc())
        return "nan";
    std::string text(buffer.data(), end);
    // A text of only '-', '0' and '.' is a negative value that rounded to zero: -0.001 with 2
    // decimals gives "-0.00", which is written as "0.00".
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string IntegerText(std::int64_t value)
{
    // 24 bytes hold any int64, so to_chars cannot run out of room.
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    return std::string(buffer.data(), end);
}

namespace {

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar, and
// back (H. Hinnant's algorithms); they hold for any year an int64 takes.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    // Example: 2000-01-01 gives 10957, its day count from 1970-01-01, which is the value
    // kEpochDays holds.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<std::int64_t>(y - era * 400);
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d)
{
    z += 719468;
    // Floor division by era keeps days before 1970 right, e.g. day -1 gives 1969-12-31.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// The clock's day 0 is 2000-01-01, 10957 days after 1970-01-01.
const std::int64_t kEpochDays = DaysFromCivil(2000, 1, 1);

int DaysInMonth(std::int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 is a leap year, 2100 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string Format(const char* format, const CivilTime& t)
{
    std::array<char, 64> buffer{};
    // The year is passed as long long to match %lld; the other fields are int.
    const int n = std::snprintf(buffer.data(), buffer.size(), format, static_cast<long long>(t.year), t.month, t.day,
                                t.hour, t.minute, t.second);
    // snprintf returns the length it wanted, so the count is capped at what the buffer holds, and
    // a negative error count gives an empty text.
    return std::string(buffer.data(), size_t(std::max(0, std::min(n, int(buffer.size()) - 1))));
}

} // namespace

CivilTime CivilTimeOf(std::int64_t clockMs)
{
    // Division truncates toward zero, so a negative remainder is moved into the previous day: -1
    // ms gives day -1 with 86399999 ms left, which is 1999-12-31 23:59:59.
    std::int64_t days = clockMs / kMsPerDay;
    std::int64_t rest = clockMs % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    CivilTime t;
    CivilFromDays(days + kEpochDays, t.year, t.month, t.day);
    // Milliseconds below a second are dropped.
    const auto seconds = static_cast<int>(rest / 1000);
    t.hour = seconds / 3600;
    t.minute = seconds / 60 % 60;
    t.second = seconds % 60;
    return t;
}

std::optional<std::int64_t> ParseClock(std::string_view text)
{
    static constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
    // Only the exact 19-character pattern is read: digits where it has 'd', and the literal '-',
    // 'T' and ':' between the fields.
    if (text.size() != kPattern.size())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i])
            return std::nullopt;
    }
    const auto field = [&](size_t at, size_t width) {
        int value = 0;
        for (size_t i = at; i < at + width; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // Years before 2000 are refused, as are impossible dates such as 2023-02-29 and hours past 23.
    // Four digits already cap the year at 9999.
    if (year < 2000 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    // E.g. "2026-01-01T08:00:00" is 9497 days after 2000-01-01, plus 28800000 ms.
    return (DaysFromCivil(year, month, day) - kEpochDays) * kMsPerDay
           + (std::int64_t(hour) * 3600 + minute * 60 + second) * 1000;
}

std::int64_t DefaultClock()
{
    // The literal passes every check in ParseClock, so the optional always holds a value.
    return *ParseClock("2026-01-01T08:00:00");
}

std::string ClockIsoText(std::int64_t clockMs)
{
    return Format("%04lld-%02d-%02dT%02d:%02d:%02d", CivilTimeOf(clockMs));
}

std::string ClockRecordText(std::int64_t clockMs)
{
    return Format("%04lld-%02d-%02d %02d:%02d:%02d", CivilTimeOf(clockMs));
}

std::string DateText(std::int64_t clockMs)
{
    const CivilTime t = CivilTimeOf(clockMs);
    std::array<char, 48> buffer{};
    // Day first with dots, then a four-digit year: 01.01.2026.
    const int n =
        std::snprintf(buffer.data(), buffer.size(), "%02d.%02d.%04lld", t.day, t.month, static_cast<long long>(t.year));
    return std::string(buffer.data(), size_t(std::max(0, std::min(n, int(buffer.size()) - 1))));
}

std::string TimeText(std::int64_t clockMs)
{
    const CivilTime t = CivilTimeOf(clockMs);
    std::array<char, 16> buffer{};
    const int n = std::snprintf(buffer.data(), buffer.size(), "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return std::string(buffer.data(), size_t(std::max(0, std::min(n, int(buffer.size()) - 1))));
}

} // namespace qvt
