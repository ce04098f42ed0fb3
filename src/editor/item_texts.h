#pragma once

#include "core/display_list.h"
#include "core/project_state.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

class TitcItem;

// What an item says in its box on the design picture: its title, and its
// description or screen preview. Where the texts go is the picture's matter
// (machine_picture.h).

// The texts drawn in an item's box: the title (" Start" added for the entry
// item, cut to 20 characters) and the body lines as drawn (at most 8; a
// description in the small font cut to 32 characters, a screen preview of
// Input and ReadKey in the canvas font cut to 20). Variable names are the
// current ones of `variables`. Bytes are Windows-1254 as stored.
struct ItemText {
    std::string title;
    std::vector<std::string> body;
    FontRole bodyFont = FontRole::Small;
};
ItemText ItemTexts(const TitcItem& item, const VariableTable& variables);

// The whole description of an item before it is cut into body lines (empty
// for Input, ReadKey and Return, and for GetSeq and Now without a target).
std::string ItemDescription(const TitcItem& item, const VariableTable& variables);
// A screen text with each variable field shown as byte 185, the variable's
// name and '#' padding, keeping the field's width.
std::string ScreenPreview(std::string_view screenText, const VariableTable& variables);
// A Process or NumCmp constant as the pattern "#,###.###" writes it: thousands
// separated by ",", at most three decimals, nothing for zero.
std::string FormatConstant(double value);

// The same texts for the picture, which builds thousands of boxes into
// reused strings: the title, and the body before it is cut into lines, with
// the font and line length the body is drawn in (the canvas font and 20 for
// a screen preview, the small font and 32 for a description).
void ComposeTitle(std::string& out, const TitcItem& item);
void ComposeBody(std::string& out, const TitcItem& item, const VariableTable& variables);
FontRole BodyFont(const TitcItem& item);
std::size_t BodyLineLength(const TitcItem& item);
inline constexpr int kBodyLines = 8;

// Calls f(line) for the lines of `text` as a multi-line text box splits it:
// at CR LF, CR or LF, with no empty line after a final break. Stops when f
// returns false.
template <typename F>
void ForEachLine(std::string_view text, F&& f)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (!f(text.substr(start, end - start)))
            return;
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

} // namespace qvt
