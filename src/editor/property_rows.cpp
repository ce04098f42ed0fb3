/*
 * Derives what the property panel shows for an item kind and reads the text typed into its boxes.
 * PanelRows groups a kind's fields by their panel row and orders the rows, and FindPanelRow looks
 * one up. VariableChoices gives the variable indexes a list box offers, which
 * SortedVariableChoices turns into named entries ordered by name without regard to case.
 * ReadConstant parses a decimal number into rounded thousandths. ViewInputType and
 * ComposeInputFormat convert between the packed input format and size and the Input Type box with
 * its two length boxes.
 */
#include "editor/property_rows.h"

#include "core/decimal.h"
#include "model/item_kinds.h"
#include "model/item_record.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace qvt {

namespace {

std::string_view Trim(std::string_view text)
{
    // Every byte at or below space counts as blank, control characters included; the unsigned cast
    // keeps bytes above 127 from counting.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Inclusive at both ends; nothing is added when first > last.
void AddRange(std::vector<int>& out, int first, int last)
{
    for (int i = first; i <= last; ++i)
        out.push_back(i);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    // Only ASCII letters fold, so case is ignored just for A-Z and every other byte compares as it
    // is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::vector<PanelRowOf> PanelRows(std::int32_t kind)
{
    std::vector<PanelRowOf> rows;
    // Fields with the same row merge into one entry whose caption is that of the first such field
    // in table order.
    for (const ItemField& field : KindFields(kind)) {
        if (field.row == PanelRow::None)
            continue;
        // Input Length is part of the Input Type handler but a row of its own.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const PanelRowOf& r) { return r.row == field.row; });
        if (it == rows.end())
            rows.push_back({field.row, field.caption, {&field}});
        else
            it->fields.push_back(&field);
    }
    // Orders rows by their PanelRow value; the sort is stable, so each row's fields keep table
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const PanelRowOf& a, const PanelRowOf& b) { return a.row < b.row; });
    return rows;
}

// The pointer points into `rows` and stays valid only while that vector is left unchanged.
const PanelRowOf* FindPanelRow(const std::vector<PanelRowOf>& rows, PanelRow row)
{
    for (const PanelRowOf& r : rows)
        if (r.row == row)
            return &r;
    return nullptr;
}

std::vector<int> VariableChoices(std::int32_t kind, PanelRow row)
{
    std::vector<int> out;
    // Rows other than Target, Source, Source 2, Start and End, and kinds not named under a row,
    // give an empty list. Ranges are inclusive: Process's Target offers 31..100, 103..107 and
    // 113..114, 77 indexes in all.
    switch (row) {
    case PanelRow::Target:
        switch (kind) {
        case KindInput: AddRange(out, 1, 100); break;
        case KindStrCopy: AddRange(out, 1, 101); break;
        case KindGetSequence:
        case KindStrCat:
        case KindStrCmp:
        case KindGetDate:
        case KindGetTime: AddRange(out, 1, 30); break;
        case KindWdt:
        case KindSecOfCentury:
        case KindStrLen:
        case KindStrPos: AddRange(out, 31, 80); break;
        case KindProcess:
            AddRange(out, 31, 100);
            AddRange(out, 103, 107);
            AddRange(out, 113, 114);
            break;
        case KindNumCmp: AddRange(out, 31, 100); break;
        default: break;
        }
        break;
    case PanelRow::Source:
        switch (kind) {
        case KindStrLen: AddRange(out, 1, 30); break;
        case KindSync:
        case KindWriteToFlash: AddRange(out, 1, 100); break;
        case KindStrCmp: AddRange(out, 0, 30); break;
        case KindStrCopy:
        case KindStrCat:
            AddRange(out, 0, 102);
            AddRange(out, 108, 112);
            out.push_back(115);
            break;
        case KindStrPos:
            AddRange(out, 1, 30);
            AddRange(out, 101, 102);
            break;
        case KindProcess:
        case KindNumCmp:
            out.push_back(0);
            AddRange(out, 31, 100);
            AddRange(out, 103, 112);
            break;
        case KindWdt: AddRange(out, 31, 80); break;
        default: break;
        }
        break;
    case PanelRow::Source2:
        if (kind == KindWriteToFlash) {
            AddRange(out, 31, 80);
            AddRange(out, 103, 112);
        } else if (kind == KindWdt) {
            AddRange(out, 31, 80);
        }
        break;
    case PanelRow::Start:
    case PanelRow::End:
        if (kind == KindStrCopy || kind == KindStrCat) {
            out.push_back(0);
            AddRange(out, 31, 80);
        }
        break;
    default: break;
    }
    return out;
}

// Indexes outside 0..kVariableCount-1 are skipped without notice.
std::vector<VariableChoice> SortedVariableChoices(const VariableTable& variables, const std::vector<int>& indexes)
{
    std::vector<VariableChoice> out;
    for (int index : indexes) {
        if (index < 0 || index >= kVariableCount)
            continue;
        const std::string& name = variables[static_cast<std::size_t>(index)].name;
        // The trimmed name only decides whether to skip; the entry keeps the name untrimmed.
        if (Trim(name).empty())
            continue;
        out.push_back({name, index});
    }
    // Compares lowercased bytes as unsigned, so bytes above 127 sort after ASCII ("abc" comes
    // before "ABd"). A name that is a prefix of another sorts first, and equal names fall back to
    // index order.
    std::stable_sort(out.begin(), out.end(), [](const VariableChoice& a, const VariableChoice& b) {
        const std::size_t n = std::min(a.name.size(), b.name.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto x = static_cast<unsigned char>(Lower(a.name[i]));
            const auto y = static_cast<unsigned char>(Lower(b.name[i]));
            if (x != y)
                return x < y;
        }
        if (a.name.size() != b.name.size())
            return a.name.size() < b.name.size();
        return a.index < b.index;
    });
    return out;
}

// False for an index out of range or a name that is not blank; otherwise index 7, for example,
// becomes "noname7".
bool NameUnnamedVariable(VariableTable& variables, int index)
{
    if (index < 0 || index >= kVariableCount)
        return false;
    std::string& name = variables[static_cast<std::size_t>(index)].name;
    if (!Trim(name).empty())
        return false;
    name = "noname" + std::to_string(index);
    return true;
}

std::int32_t ReadWholeNumber(std::string_view text)
{
    // Any text ParseDecimal refuses reads as 0.
    return ParseDecimal(Trim(text)).value_or(0);
}

std::int32_t ReadStateNumber(std::string_view text)
{
    const std::int32_t n = ReadWholeNumber(text);
    // "300" and "-1" both read as 0; "255" stays 255.
    return n < 0 || n > 255 ? 0 : n;
}

ConstantReading ReadConstant(std::string_view text)
{
    // A default ConstantReading is {fits true, 0}, so each early `return {}` below makes malformed
    // text read as 0 without being refused.
    text = Trim(text);
    std::string_view rest = text;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // The digits of the number without its point, and how many of them stand
    // before the point.
    std::string digits;
    std::size_t wholeDigits = 0;
    std::size_t i = 0;
    // Whole part: digits, with "," only between groups of three.
    std::size_t group = 0;
    bool grouped = false;
    while (i < rest.size() && (IsDigit(rest[i]) || rest[i] == ',')) {
        if (rest[i] == ',') {
            // A comma may not come first, may follow at most three digits the first time, and must
            // follow exactly three after that: "1,234" passes, while "1234,567" fails here at its
            // comma.
            if (digits.empty() || (grouped && group != 3) || (!grouped && group > 3))
                return {};
            grouped = true;
            group = 0;
        } else {
            digits += rest[i];
            ++group;
        }
        ++i;
    }
    // The group after the last comma must also have three digits, so "12,34" fails.
    if (grouped && group != 3)
        return {};
    wholeDigits = digits.size();
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && IsDigit(rest[i]))
            digits += rest[i++];
    }
    // Text with no digits at all, such as "", "+" or ".", reads as 0.
    if (digits.empty())
        return {};
    long long exponent = 0;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
            negativeExponent = rest[i++] == '-';
        // "1e" and "1e+" are refused; something like "1ex" gets through here and is refused by the
        // end check below.
        if (i >= rest.size())
            return {};
        while (i < rest.size() && IsDigit(rest[i])) {
            // The exponent is capped at 1,000,000 so its accumulator cannot overflow on a long
            // digit run.
            exponent = std::min(exponent * 10 + (rest[i] - '0'), 1000000LL);
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != rest.size())
        return {};

    // Thousandths: the digits up to three places after the point, the rest
    // rounds half to even.
    const std::size_t first = digits.find_first_not_of('0');
    // A number made only of zeros, such as "-0.000", reads as exactly 0.
    if (first == std::string::npos)
        return {true, 0};
    // `point` is how many leading entries of `digits` make up the value in thousandths: for
    // "12.3456", digits "123456" with 2 whole digits give point 5, kept 12345, and the dropped "6"
    // rounds up to 12346.
    const long long point = static_cast<long long>(wholeDigits) + exponent + 3; // digits kept
    // `point - first` counts the significant digits kept; more than 12 means at least 10^12
    // thousandths. The cutoff also keeps `kept` well inside long long in the loop below.
    if (point - static_cast<long long>(first) > 12)                             // far beyond 32 bits
        return {false, 0};
    long long kept = 0;
    // Places past the written digits count as zeros: "2e3" has digits "2" and point 7, so kept is
    // 2000000.
    for (long long k = 0; k < point; ++k)
        kept = kept * 10 + (k < static_cast<long long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0);
    // What falls away: above, exactly at or below one half.
    int roundUp = 0;
    // A dropped part starting above 5 rounds up, and one starting with 5 rounds up when any later
    // digit is nonzero. An exact half rounds up only when kept is odd: "0.0025" gives 2, "0.0035"
    // gives 4.
    if (point >= 0 && point < static_cast<long long>(digits.size())) {
        const std::string_view dropped = std::string_view(digits).substr(static_cast<std::size_t>(point));
        if (dropped.front() > '5')
            roundUp = 1;
        else if (dropped.front() == '5')
            roundUp = dropped.find_first_not_of('0', 1) != std::string_view::npos || (kept % 2 != 0) ? 1 : 0;
    } else if (point < 0) {
        kept = 0; // every digit lies below half a thousandth
    }
    kept += roundUp;
    // The sign is applied after rounding, so rounding is symmetric about zero and "-0.0005" reads
    // as 0.
    const long long value = negative ? -kept : kept;
    // "2147483.648" becomes 2147483648 and does not fit; "-2147483.648" fits.
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return {false, 0};
    return {true, static_cast<std::int32_t>(value)};
}

std::optional<std::int32_t> ReadInputNumber(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    // Blank text reads as 0; other text keeps ParseDecimal's result, which is empty on failure so
    // the caller can show InvalidIntegerMessage.
    if (trimmed.empty())
        return 0;
    return ParseDecimal(trimmed);
}

std::string InvalidIntegerMessage(std::string_view text)
{
    // Quotes the text as passed, surrounding spaces included.
    return "'" + std::string(text) + "' is not a valid integer value.";
}

InputTypeView ViewInputType(std::int32_t format, std::int32_t size)
{
    InputTypeView view;
    // Bits 6-7 give the type class (0 integer, 1 real, 2 or 3 String) and bit 5 the sign. For
    // reals the low five bits hold the length and `size` the decimals; otherwise `size` is the
    // length. Format 100 (64 + 32 + 4) therefore shows Signed Real with length 4.
    const int typeClass = (format / 64) % 4;
    const bool isSigned = (format & 32) != 0;
    if (typeClass == 0)
        view.type = isSigned ? 1 : 0;
    else if (typeClass == 1)
        view.type = isSigned ? 3 : 2;
    else
        view.type = 4;
    if (typeClass == 1) {
        view.length = format % 32;
        view.decimals = size;
        view.decimalsEnabled = true;
    } else {
        view.length = size;
        view.decimals = 0;
    }
    return view;
}

// The inverse of ViewInputType: (3, 4, 2) gives {100, 2}, which reads back as type 3, length 4,
// decimals 2. The length is added unmasked, so reals round-trip only for lengths 0..31. Any other
// type, -1 included, gives {0, 0}.
InputFormat ComposeInputFormat(int type, std::int32_t length, std::int32_t decimals)
{
    switch (type) {
    case 0: return {0, length};
    case 1: return {32, length};
    case 2: return {length + 64, decimals};
    case 3: return {length + 96, decimals};
    case 4: return {128, length};
    default: return {0, 0};
    }
}

std::optional<std::string> TypedTextProblem(std::string_view text)
{
    return RecordTextProblem(text);
}

std::string OutsideCodePageMessage(std::string_view codePoints)
{
    return "The text cannot hold characters outside the Windows-1254 code page (" + std::string(codePoints) + ").";
}

} // namespace qvt
