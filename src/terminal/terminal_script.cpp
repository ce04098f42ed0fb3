/*
 * Parses a script of terminal events one line at a time. ReadTerminalScript strips a byte-order
 * mark and splits the text at LF, dropping one CR from each line. It skips blank lines and "#"
 * lines, turns each remaining line into Windows-1254 bytes with ToTerminalBytes, and passes it to
 * ReadLine. ReadLine picks the event from the first word and builds it through the TerminalEvent
 * constructors. The first failing line empties the events and records its number and message.
 * DescribeEvent writes an event back in the same line form. Keys and labels map to each other by
 * position in kKeyLabels.
 */
#include "terminal/terminal_script.h"

#include "core/cp1254.h"

#include <QString>
#include <QStringDecoder>

#include <array>

namespace qvt {

namespace {

// Must follow the order of TerminalKey. KeyLabel indexes this array by the enum value, and
// KeyOfLabel returns the position as the key.
constexpr std::array<std::string_view, kTerminalKeyCount> kKeyLabels = {
    "F1", "F2", "F3", "F4", "F5", "0", "1", "2", "3", "4", "5", "6",
    "7",  "8",  "9",  "C",  "E",  "S", "D", "^", "v", "<", ">",
};

// Digits only, at most `max`; no sign, no blanks.
std::optional<std::int64_t> Unsigned(std::string_view text, std::int64_t max)
{
    // An empty text is refused. The max check inside the loop keeps the value from overflowing:
    // with max 255, "300" goes 3, 30, 300 and is refused at 300.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

std::string_view TrimBlanksAtEnd(std::string_view text)
{
    // Only spaces and tabs are stripped.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Splits "a b c" at single spaces.
std::vector<std::string_view> Words(std::string_view text)
{
    // Two spaces in a row give an empty word, so "din 1  1" has three words and is refused. An
    // empty text yields one empty word, which is why callers also test hasRest.
    std::vector<std::string_view> words;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos)
            return words;
        start = space + 1;
    }
}

struct LineResult {
    std::optional<TerminalEvent> event;
    std::string error;
};

LineResult Fail(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// One line, already in the terminal's bytes, neither blank nor a comment.
LineResult ReadLine(std::string_view line)
{
    // hasRest separates "host" (nothing after the word) from "host " (an empty rest).
    const size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    const bool hasRest = space != std::string_view::npos;

    // Text events keep the rest as it is, with inner and trailing blanks; "type" alone gives an
    // empty text.
    if (word == "type" || word == "serial" || word == "ps2") {
        std::string text(rest);
        if (word == "type")
            return {TerminalEvent::Type(std::move(text)), {}};
        return {word == "serial" ? TerminalEvent::Serial(std::move(text)) : TerminalEvent::Ps2(std::move(text)), {}};
    }
    // "host 5" has no answer, while "host 5 " gives hasText with an empty answer, because the text
    // is whatever follows the first space after the number.
    if (word == "host") {
        const size_t gap = rest.find(' ');
        const std::string_view number = rest.substr(0, gap);
        const auto n = Unsigned(number, 255);
        if (!hasRest || !n)
            return Fail("host needs a state number from 0 to 255 (host N [TEXT])");
        if (gap == std::string_view::npos)
            return {TerminalEvent::Host(int(*n)), {}};
        return {TerminalEvent::Host(int(*n), std::string(rest.substr(gap + 1))), {}};
    }
    // The events without a text may end in blanks, which an editor leaves
    // easily and which mean nothing here.
    const std::vector<std::string_view> args = Words(TrimBlanksAtEnd(rest));
    if (word == "key") {
        const auto key = hasRest && args.size() == 1 ? KeyOfLabel(args[0]) : std::nullopt;
        if (!key)
            return Fail("key needs one of F1..F5, 0..9, C, E, S, D, ^, v, <, >");
        return {TerminalEvent::Key(*key), {}};
    }
    if (word == "wait") {
        const auto ms = hasRest && args.size() == 1 ? Unsigned(args[0], 2147483647) : std::nullopt;
        if (!ms)
            return Fail("wait needs a number of milliseconds from 0 to 2147483647");
        return {TerminalEvent::Wait(*ms), {}};
    }
    if (word == "din") {
        // Unsigned accepts "01" as 1 when the maximum is 1, so the length check is what refuses
        // it. Input 0 is refused by the lower bound.
        const auto n = hasRest && args.size() == 2 ? Unsigned(args[0], 5) : std::nullopt;
        const auto v = hasRest && args.size() == 2 ? Unsigned(args[1], 1) : std::nullopt;
        if (!n || *n < 1 || !v || args[1].size() != 1)
            return Fail("din needs an input from 1 to 5 and 0 or 1 (din N 0|1)");
        return {TerminalEvent::DigitalIn(int(*n), *v == 1), {}};
    }
    if (word == "counter") {
        const auto n = hasRest && args.size() == 2 ? Unsigned(args[0], 5) : std::nullopt;
        std::optional<std::int64_t> v;
        if (hasRest && args.size() == 2) {
            // A negative value may reach 2147483648 in magnitude, so "-2147483648" fits int32. "-"
            // alone and "+5" are refused, and "-0" gives 0.
            const bool negative = args[1].starts_with('-');
            v = Unsigned(negative ? args[1].substr(1) : args[1], negative ? 2147483648LL : 2147483647LL);
            if (v && negative)
                v = -*v;
        }
        if (!n || *n < 1 || !v)
            return Fail("counter needs a counter from 1 to 5 and a whole number within 32 bits (counter N VALUE)");
        return {TerminalEvent::Counter(int(*n), std::int32_t(*v)), {}};
    }
    // Blank lines were skipped earlier, so an empty word means a leading space before text. This
    // includes an indented "  # note", which is not taken as a comment.
    if (word.empty())
        return Fail("the line starts with a blank, not with an event");
    // At most 40 bytes of the unknown word are quoted.
    std::string shown(word.substr(0, 40));
    return Fail("unknown event \"" + shown + "\"");
}

// The line's characters as the terminal's bytes, or an error.
bool ToTerminalBytes(std::string_view utf8, std::string& bytes, std::string& error)
{
    // A pure ASCII line is copied unchanged with no decoding.
    bool ascii = true;
    for (char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        bytes.assign(utf8);
        return true;
    }
    // Stateless, so bad UTF-8 anywhere in the line shows up through hasError after the single
    // decode.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    if (decoder.hasError()) {
        error = "the line is not UTF-8";
        return false;
    }
    // The error lists the characters that Windows-1254 cannot hold.
    if (!FitsCp1254(text)) {
        error = "the terminal has no character for \"" + CharactersOutsideCp1254(text).toStdString() + "\"";
        return false;
    }
    bytes = toCp1254(text);
    return true;
}

} // namespace

std::string_view KeyLabel(TerminalKey key)
{
    return kKeyLabels[size_t(key)];
}

std::optional<TerminalKey> KeyOfLabel(std::string_view label)
{
    // Linear search; labels are case-sensitive, so "c" does not match "C".
    for (size_t i = 0; i < kKeyLabels.size(); ++i)
        if (kKeyLabels[i] == label)
            return TerminalKey(i);
    return std::nullopt;
}

TerminalEvent TerminalEvent::Key(TerminalKey k)
{
    return {.kind = Kind::Key, .key = k};
}

TerminalEvent TerminalEvent::Type(std::string t)
{
    return {.kind = Kind::Type, .text = std::move(t)};
}

TerminalEvent TerminalEvent::Wait(std::int64_t ms)
{
    return {.kind = Kind::Wait, .number = ms};
}

TerminalEvent TerminalEvent::Host(int n, std::optional<std::string> answer)
{
    // hasText keeps an empty answer apart from no answer, so DescribeEvent can write the two cases
    // differently.
    return {.kind = Kind::Host, .text = answer.value_or(std::string()), .hasText = answer.has_value(), .number = n};
}

TerminalEvent TerminalEvent::Serial(std::string t)
{
    return {.kind = Kind::Serial, .text = std::move(t)};
}

TerminalEvent TerminalEvent::Ps2(std::string t)
{
    return {.kind = Kind::Ps2, .text = std::move(t)};
}

TerminalEvent TerminalEvent::DigitalIn(int n, bool on)
{
    // The input's state is stored as 1 or 0 in number, which DescribeEvent prints as is.
    return {.kind = Kind::DigitalIn, .number = on ? 1 : 0, .input = n};
}

TerminalEvent TerminalEvent::Counter(int n, std::int32_t value)
{
    return {.kind = Kind::Counter, .number = value, .input = n};
}

std::string DescribeEvent(const TerminalEvent& e)
{
    switch (e.kind) {
    case TerminalEvent::Kind::Key: return "key " + std::string(KeyLabel(e.key));
    case TerminalEvent::Kind::Type: return "type " + e.text;
    case TerminalEvent::Kind::Wait: return "wait " + std::to_string(e.number);
    case TerminalEvent::Kind::Host:
        // The text is appended only when hasText is set, matching the form the reader accepts.
        return "host " + std::to_string(e.number) + (e.hasText ? " " + e.text : std::string());
    case TerminalEvent::Kind::Serial: return "serial " + e.text;
    case TerminalEvent::Kind::Ps2: return "ps2 " + e.text;
    case TerminalEvent::Kind::DigitalIn: return "din " + std::to_string(e.input) + " " + std::to_string(e.number);
    case TerminalEvent::Kind::Counter: return "counter " + std::to_string(e.input) + " " + std::to_string(e.number);
    }
    // Reached only for a kind value outside the enumerators.
    return {};
}

ScriptRead ReadTerminalScript(std::string_view file)
{
    ScriptRead read;
    // A byte-order mark is skipped only at the very start of the file.
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    // Every line is counted, including skipped ones, so errorLine and ScriptLine::line point at
    // lines of the file.
    int lineNumber = 0;
    // Reused for each line. Events copy their texts out of it, so none of them views this buffer.
    std::string bytes;
    while (!file.empty()) {
        ++lineNumber;
        // A last line without a newline is still read, and a trailing newline adds no empty line
        // because the loop stops when the file is empty.
        const size_t newline = file.find('\n');
        std::string_view line = file.substr(0, newline);
        file.remove_prefix(newline == std::string_view::npos ? file.size() : newline + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // front() is safe here because a line that is not blank is not empty.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
            continue;
        std::string error;
        LineResult result;
        if (ToTerminalBytes(line, bytes, error))
            result = ReadLine(bytes);
        else
            result.error = std::move(error);
        if (!result.event) {
            // A refused script carries no events, only errorLine and error.
            read.events.clear();
            read.errorLine = lineNumber;
            read.error = std::move(result.error);
            return read;
        }
        read.events.push_back({lineNumber, std::move(*result.event)});
    }
    return read;
}

} // namespace qvt
