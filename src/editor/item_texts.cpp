/*
 * Builds the texts drawn in an item's box on the design picture: a title, and a body that is
 * either a preview of an Input or ReadKey screen with its variable fields filled in, or a
 * description of what the item does, written from its kind's own fields. ItemTexts gets the title
 * from ComposeTitle and the body from ComposeBody. It then splits the body with ForEachLine and
 * cuts each line to the width that goes with the font BodyFont picks. The description helpers all
 * append to one output string, and variable indexes are looked up in the VariableTable passed in,
 * so the names shown are always the current ones.
 */
#include "editor/item_texts.h"

#include "model/item_kinds.h"

#include <cmath>
#include <cstdio>

namespace qvt {

namespace {

// Only the entry item's title is held to this width, in ComposeTitle.
constexpr int kTitleLength = 20;
// Body line widths for a description and for a screen preview, picked by BodyLineLength.
constexpr int kDescriptionLength = 32;
constexpr int kPreviewLength = 20;
// A variable field in a screen text starts with this byte followed by a letter from
// kFirstFieldLetter to kLastFieldLetter. AppendScreenPreview rewrites the marker to kFieldShown.
constexpr unsigned char kFieldMarker = 178;
constexpr unsigned char kFieldShown = 185;
constexpr unsigned char kFirstFieldLetter = 'A';
// The letter minus kFirstFieldLetter is the variable index, so 'A' is index 0 and 'C' is index 2.
constexpr unsigned char kLastFieldLetter = 'A' + kVariableCount - 1; // 180

// A variable field is set when it names a variable other than "Constant".
// An index beyond the table (only possible through edited files) counts as
// no variable rather than reading past the table.
bool IsSet(std::int32_t index)
{
    return index > 0 && index < kVariableCount;
}

const std::string& NameOf(const VariableTable& variables, std::int32_t index)
{
    // The index is not range-checked here, so callers test IsSet first.
    return variables[static_cast<std::size_t>(index)].name;
}

// prefix + V(index) + suffix, the name standing as "(no variable)" when the
// field is not set.
void VarName(std::string& out, const VariableTable& variables, std::int32_t index, std::string_view prefix,
             std::string_view suffix)
{
    out += prefix;
    if (IsSet(index))
        out += NameOf(variables, index);
    else
        out += "(no variable)";
    out += suffix;
}

// An operand that is a variable or else the item's own constant, quoted.
void VarOrConst(std::string& out, const VariableTable& variables, std::int32_t source, std::string_view constant)
{
    // Both branches start a new line indented one space, and a constant is put in single quotes,
    // so "abc" shows as " 'abc'".
    if (IsSet(source)) {
        out += "\n ";
        out += NameOf(variables, source);
    } else {
        out += "\n '";
        out += constant;
        out += "'";
    }
}

// Writes four lines: "compare", the indented target, "with", and the source or the quoted
// constant.
void Compare(std::string& out, const VariableTable& variables, std::int32_t target, std::int32_t source,
             std::string_view constant)
{
    out += "\ncompare";
    VarName(out, variables, target, "\n ", "");
    out += "\nwith";
    VarOrConst(out, variables, source, constant);
}

// The first line of most descriptions is the unindented target name, then two spaces and an arrow.
void TargetArrow(std::string& out, const VariableTable& variables, std::int32_t target)
{
    VarName(out, variables, target, "\n", "  <--");
}

void RangePart(std::string& out, const VariableTable& variables, const TItcStrCopyOrCat& item)
{
    // All four zero means no range was given, and nothing is added. If any one is nonzero, both
    // ends are shown. For example constStart 3 with everything else 0 gives "from start position",
    // "3", "to end position", "0".
    if (item.start == 0 && item.constStart == 0 && item.end == 0 && item.constEnd == 0)
        return;
    out += "\n from start position";
    if (IsSet(item.start))
        (out += "\n ") += NameOf(variables, item.start);
    else
        (out += "\n ") += std::to_string(item.constStart);
    out += "\n to end position";
    if (IsSet(item.end))
        (out += "\n ") += NameOf(variables, item.end);
    else
        (out += "\n ") += std::to_string(item.constEnd);
}

// Codes outside 0..7 give an empty view, which the Process case shows as a number.
std::string_view OperationName(std::int32_t operation)
{
    static constexpr std::string_view kNames[] = {"Assign", "Add", "Substract", "Multiply",
                                                  "Divide", "Mod", "And",       "Or"};
    if (operation >= 0 && operation < 8)
        return kNames[operation];
    return {};
}

void AppendDescription(std::string& out, const TitcItem& item, const VariableTable& v)
{
    // Each case casts to the class that matches the kind number, so KindNumber must agree with the
    // object's real class.
    switch (item.KindNumber()) {
    case KindGetSequence: {
        const auto& it = static_cast<const TItcGetSequence&>(item);
        // GetSequence and SecOfCentury add nothing when the target is not set, so their
        // description is then empty.
        if (IsSet(it.target))
            ((out += "\n") += NameOf(v, it.target)) += " <-- Sequence";
        break;
    }
    case KindSecOfCentury: {
        const auto& it = static_cast<const TitcSecOfCentury&>(item);
        if (IsSet(it.target))
            ((out += "\n") += NameOf(v, it.target)) += " <--\nThe Second of This Centruy";
        break;
    }
    case KindWriteToFlash: {
        const auto& it = static_cast<const TItcWriteToFlash&>(item);
        (out += "\nFlash <-- tag: ") += std::to_string(it.tag);
        VarName(out, v, it.source1, "\n +var1: ", "");
        VarName(out, v, it.source2, "\n +var2: ", "");
        out += "\n +Real Time\n +State\n +Counters\n +Last pressed Key";
        break;
    }
    case KindStrCopy: {
        const auto& it = static_cast<const TItcStrCopyOrCat&>(item);
        VarName(out, v, it.target, "\n", " <--");
        VarOrConst(out, v, it.source, it.constText);
        RangePart(out, v, it);
        break;
    }
    case KindStrCat: {
        const auto& it = static_cast<const TItcStrCopyOrCat&>(item);
        // The target is shown twice, as the assignment's left side and then as the first operand:
        // "X  <--", " X +", then the source.
        TargetArrow(out, v, it.target);
        VarName(out, v, it.target, "\n ", " +");
        VarOrConst(out, v, it.source, it.constText);
        RangePart(out, v, it);
        break;
    }
    case KindStrLen: {
        const auto& it = static_cast<const TItcStrLen&>(item);
        TargetArrow(out, v, it.target);
        out += "\n length of";
        VarName(out, v, it.source, "\n ", "");
        break;
    }
    case KindStrPos: {
        const auto& it = static_cast<const TItcStrPos&>(item);
        TargetArrow(out, v, it.target);
        ((out += "\n ") += std::to_string(it.occurrence)) += "th occurence of";
        ((out += "\n '") += it.constText) += "'";
        out += "\n in";
        VarName(out, v, it.source, "\n ", "");
        break;
    }
    case KindStrCmp: {
        const auto& it = static_cast<const TItcStrCmp&>(item);
        Compare(out, v, it.target, it.source, it.constText);
        break;
    }
    case KindProcess: {
        const auto& it = static_cast<const TItcProcess&>(item);
        TargetArrow(out, v, it.target);
        // An Assign shows only the arrow line and the operand. Other operations add the target and
        // the operation name, so Add with constant 1500 and no source gives "X  <--", " X", "
        // Add", " '1,500'".
        if (it.operation != OpAssign) {
            VarName(out, v, it.target, "\n ", "");
            out += "\n ";
            const std::string_view name = OperationName(it.operation);
            // An operation code beyond the eight (only through edited files)
            // shows as its number.
            if (name.empty())
                out += std::to_string(it.operation);
            else
                out += name;
        }
        // FormatConstant gives nothing for zero, so an assigned constant 0 shows as " ''".
        VarOrConst(out, v, it.source, FormatConstant(it.constValue));
        break;
    }
    case KindNumCmp: {
        const auto& it = static_cast<const TItcNumCmp&>(item);
        Compare(out, v, it.target, it.source, FormatConstant(it.constValue));
        break;
    }
    case KindWdt: {
        const auto& it = static_cast<const TItcWdt&>(item);
        VarName(out, v, it.flag, "\nFlag <-- ", "");
        VarName(out, v, it.startTime, "\nInitial Time <-- ", "");
        VarName(out, v, it.increment, "\nIncrement <-- ", "");
        break;
    }
    case KindSync: {
        const auto& it = static_cast<const TItcSync&>(item);
        VarName(out, v, it.source, "\n ", "");
        break;
    }
    case KindGetDate: {
        const auto& it = static_cast<const TItcGetDate&>(item);
        VarName(out, v, it.target, "\n", " <-- Date");
        break;
    }
    case KindGetTime: {
        const auto& it = static_cast<const TItcGetTime&>(item);
        VarName(out, v, it.target, "\n", " <-- Time");
        break;
    }
    default: break; // Input and ReadKey show their screens; Return shows nothing
    }
}

// Appends screenText to out and rewrites it in place from offset `from`, so out may already hold
// text. i and j count from the start of the screen text.
void AppendScreenPreview(std::string& out, std::string_view screenText, const VariableTable& variables)
{
    const std::size_t from = out.size();
    out += screenText;
    const std::size_t n = screenText.size();
    // A marker counts only with at least two characters after it.
    std::size_t i = 0;
    while (i + 2 < n) {
        const auto marker = static_cast<unsigned char>(out[from + i]);
        const auto letter = static_cast<unsigned char>(out[from + i + 1]);
        if (marker != kFieldMarker || letter < kFirstFieldLetter || letter > kLastFieldLetter) {
            ++i;
            continue;
        }
        // Unlike the descriptions, index 0 is filled here too.
        const std::string& name = variables[letter - kFirstFieldLetter].name;
        // The field shows (name followed by 20 '#') cut to its width; a field
        // wider than that keeps its further '#'.
        const std::size_t fillLength = name.size() + 20;
        // For example, name "ab" with a field of the marker, the letter and four '#' becomes
        // kFieldShown, "ab###". Name "speed" with two '#' becomes "spe", because the field keeps
        // its width.
        auto fillAt = [&](std::size_t k) { return k < name.size() ? name[k] : '#'; };
        out[from + i] = static_cast<char>(kFieldShown);
        out[from + i + 1] = fillAt(0);
        std::size_t k = 1;
        std::size_t j = i + 2;
        // Only the run of '#' right after the letter belongs to the field. With no '#', only the
        // name's first character shows.
        while (j < n && out[from + j] == '#') {
            if (k < fillLength)
                out[from + j] = fillAt(k);
            ++k;
            ++j;
        }
        // Scanning goes on after the field, so the name just written is never read as a new
        // marker.
        i = j;
    }
}

} // namespace

void ComposeTitle(std::string& out, const TitcItem& item)
{
    out = item.Title();
    // Only the entry item's title, with " Start" added, is cut.
    if (item.id == 1) {
        out += " Start";
        // For example, a 16-character title plus " Start" is 22 characters and is cut to 20.
        if (out.size() > static_cast<std::size_t>(kTitleLength))
            out.resize(kTitleLength);
    }
}

void ComposeBody(std::string& out, const TitcItem& item, const VariableTable& variables)
{
    // Cleared first because callers reuse the same string for many boxes.
    out.clear();
    if (item.KindNumber() == KindInput)
        AppendScreenPreview(out, static_cast<const TItcInputMenu&>(item).screenText, variables);
    else if (item.KindNumber() == KindReadKey)
        AppendScreenPreview(out, static_cast<const TItcReadKeyMenu&>(item).screenText, variables);
    else
        AppendDescription(out, item, variables);
}

FontRole BodyFont(const TitcItem& item)
{
    // Screen previews use the canvas font, and descriptions use the small font.
    return item.KindNumber() == KindInput || item.KindNumber() == KindReadKey ? FontRole::Canvas : FontRole::Small;
}

std::size_t BodyLineLength(const TitcItem& item)
{
    return BodyFont(item) == FontRole::Canvas ? kPreviewLength : kDescriptionLength;
}

std::string FormatConstant(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Three decimals, rounded; then trailing zeros and a zero whole part go,
    // as every place of the pattern is optional.
    const int size = std::snprintf(nullptr, 0, "%.3f", std::fabs(value));
    if (size <= 0)
        return "0";
    std::string digits(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), "%.3f", std::fabs(value));
    digits.resize(static_cast<std::size_t>(size));
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // A zero whole part is dropped, so 0.5 gives ".5".
    if (whole == "0")
        whole.clear();
    // Values that round to 0.000, such as 0 or 0.0004, give an empty string with no sign.
    if (whole.empty() && fraction.empty())
        return {};
    std::string out = value < 0 ? "-" : "";
    // A comma goes before each digit that has a multiple of three digits after it, so "1234567"
    // becomes "1,234,567" and -1234.5 becomes "-1,234.5".
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ',';
        out += whole[i];
    }
    if (!fraction.empty())
        (out += '.') += fraction;
    return out;
}

std::string ScreenPreview(std::string_view screenText, const VariableTable& variables)
{
    std::string out;
    AppendScreenPreview(out, screenText, variables);
    return out;
}

std::string ItemDescription(const TitcItem& item, const VariableTable& variables)
{
    std::string out;
    AppendDescription(out, item, variables);
    return out;
}

ItemText ItemTexts(const TitcItem& item, const VariableTable& variables)
{
    ItemText text;
    ComposeTitle(text.title, item);
    std::string body;
    ComposeBody(body, item, variables);
    text.bodyFont = BodyFont(item);
    const std::size_t cut = BodyLineLength(item);
    // Each line is cut by bytes. Returning false once kBodyLines lines are kept stops ForEachLine.
    // Every description starts with a line break, so its first body line is empty and counts
    // toward that limit.
    ForEachLine(body, [&](std::string_view line) {
        text.body.emplace_back(line.substr(0, cut));
        return text.body.size() < static_cast<std::size_t>(kBodyLines);
    });
    return text;
}

} // namespace qvt
