/*
 * Builds the display list of a machine's grid and holds the pixel geometry the editor shares: cell
 * boxes, exit strips, cell lookup, scrolling and exit hit-testing. BuildMachinePicture clears the
 * list, then draws empty-cell frames, then each item through PictureBuilder, then white channel
 * bands, then routed connections, and last an unfilled frame on the selected cell. Each layer
 * paints over the ones before it. MouseZoneAt reads the fills drawn here back from the list, so
 * the empty-cell fill and box fill it tests for must differ from the strip and label fills.
 */
#include "editor/machine_picture.h"

#include "editor/item_texts.h"
#include "model/item_kinds.h"
#include "model/items_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace qvt {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGray{128, 128, 128};
constexpr Rgb kEmptyFill = kEmptyCellFill;
constexpr Rgb kItemFill = kItemBoxFill;
constexpr Rgb kStripFill{208, 208, 208};
constexpr Rgb kSelectedExitFill{160, 160, 160};

constexpr int kStripTop = 186;

// Floor division, so pixels left of or above the picture fall in cell -1.
int FloorDiv(int a, int b)
{
    // Rounds toward minus infinity. Example: FloorDiv(-5, 3) = -((5 + 2) / 3) = -2, where plain
    // division would give -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

class PictureBuilder {
public:
    PictureBuilder(DisplayList& out, const VariableTable& variables, const FontMetrics& metrics)
        : out_(out), variables_(variables), metrics_(metrics), canvasHeight_(metrics.TextHeight(FontRole::Canvas, 0)),
          smallHeight_(metrics.TextHeight(FontRole::Small, 0))
    {}

    void EmptyCell(int row, int column)
    {
        // Filled with the empty-cell colour, which MouseZoneAt reads as EmptyCell.
        out_.AddRect(CellBox(row, column), Pen{PenStyle::Dotted, kGray, 1}, true, kEmptyFill);
    }

    void Item(const TitcItem& item, const MachineSelection& selection)
    {
        const int x0 = item.column * kCellWidth;
        const int y0 = item.row * kCellHeight;
        out_.AddRect(CellBox(item.row, item.column), Pen{PenStyle::Dotted, kBlue, 1}, true, kItemFill);
        // The clamps keep the loops below from reading past kExitSlots entries, even when a count
        // is negative or too large.
        const int bottomCount = std::clamp(item.bottomExitCount, 0, kExitSlots);
        const int rightCount = std::clamp(item.rightExitCount, 0, kExitSlots);
        if (bottomCount > 0)
            out_.AddRect(BottomExitStrip(item.row, item.column), Pen{}, true, kStripFill);
        if (rightCount > 0)
            out_.AddRect(RightExitStrip(item.row, item.column), Pen{}, true, kStripFill);

        // Only the first exit carrying the selected label is shown selected,
        // as a connection is set on the first exit of that label.
        const bool selected = selection.itemId >= 0 && selection.itemId == item.id && !selection.exit.empty();
        bool selectionShown = false;
        // Bottom labels are drawn first, so a label found among both bottom and right exits is
        // highlighted at the bottom.
        auto labelFill = [&](const TBag& exit) {
            if (selected && !selectionShown && exit.label == selection.exit) {
                selectionShown = true;
                return kSelectedExitFill;
            }
            return kStripFill;
        };

        const Pen dotted{PenStyle::Dotted, kBlue, 1};
        for (int i = 0; i < bottomCount; ++i) {
            const TBag& exit = item.bottomExits[i];
            const PixelPoint at = BottomLabelAt(item, exit, metrics_);
            Text(at, exit.label, FontRole::Canvas, labelFill(exit));
            if (i + 1 < bottomCount) {
                // A divider follows each bottom label except the last, one pixel right of its
                // range.
                const int x = x0 + 36 + exit.last + 1;
                out_.AddLine({x, y0 + kStripTop}, {x, y0 + 200}, dotted);
            }
        }
        int y = y0 + 36;
        for (int j = 0; j < rightCount; ++j) {
            const TBag& exit = item.rightExits[j];
            Text({x0 + 187, y}, exit.label, FontRole::Canvas, labelFill(exit));
            out_.AddLine({x0 + 187, y + canvasHeight_}, {x0 + 194, y + canvasHeight_}, dotted);
            // Right labels stack downward one font height plus one pixel apart, each with a short
            // dotted tick under it, the same step ExitAt counts.
            y += canvasHeight_ + 1;
        }

        // scratch_ is reused for the title and then the body to avoid a new string per item.
        ComposeTitle(scratch_, item);
        Text({x0 + 38, y0 + 37}, scratch_, FontRole::Canvas, kItemFill);

        ComposeBody(scratch_, item, variables_);
        const FontRole font = BodyFont(item);
        const std::size_t cut = BodyLineLength(item);
        int line = 0;
        ForEachLine(scratch_, [&](std::string_view text) {
            // Each line is cut to BodyLineLength characters and placed 16 pixels below the
            // previous one.
            Text({x0 + 38, y0 + 54 + 16 * line}, text.substr(0, cut), font, kItemFill);
            // The callback answers false once kBodyLines lines are drawn.
            return ++line < kBodyLines;
        });
    }

    void Channels(int width, int height)
    {
        // One white band per horizontal channel, drawn after the items so the channels stay blank.
        for (int k = 0; k * kCellHeight + kChannelWidth <= height; ++k)
            out_.AddRect({0, k * kCellHeight + 1, width, k * kCellHeight + 35}, Pen{}, true, kWhite);
        for (int k = 0; k * kCellWidth + kChannelWidth <= width; ++k)
            out_.AddRect({k * kCellWidth + 1, 0, k * kCellWidth + 35, height}, Pen{}, true, kWhite);
    }

    void Connections(std::span<const RoutedLine> lines)
    {
        for (const RoutedLine& line : lines) {
            // The clamp keeps the span within the stored points even when pointCount is out of
            // range.
            const int count = std::clamp(line.pointCount, 0, static_cast<int>(line.points.size()));
            out_.AddPolyline(std::span<const PixelPoint>(line.points.data(), count), ConnectionPen(line.highlight));
        }
    }

    static PixelPoint BottomLabelAt(const TitcItem& item, const TBag& exit, const FontMetrics& metrics)
    {
        const int w = metrics.TextWidth(FontRole::Canvas, 0, exit.label);
        const int span = exit.last - exit.first;
        // Centres the label in its range when it fits. Example: first 0, last 60, width 20 gives g
        // = 20, so the label starts 56 pixels into the cell.
        const int g = w < span - 1 ? (span - w) / 2 : 0;
        return {item.column * kCellWidth + 36 + exit.first + g, item.row * kCellHeight + kStripTop};
    }

private:
    void Text(PixelPoint at, std::string_view text, FontRole font, Rgb background)
    {
        // An empty label or body line draws nothing.
        if (text.empty())
            return;
        TextStyle style;
        style.font = font;
        // Opaque text is filled with the colour beneath it, so a selected label shows its own
        // fill.
        style.opaque = true;
        style.background = background;
        const int h = font == FontRole::Canvas ? canvasHeight_ : smallHeight_;
        out_.AddText(at, text, style, TextCell(at, metrics_.TextWidth(font, 0, text), h, 0));
    }

    DisplayList& out_;
    const VariableTable& variables_;
    const FontMetrics& metrics_;
    int canvasHeight_;
    int smallHeight_;
    std::string scratch_;
};

} // namespace

int PictureWidth(int gridColumns)
{
    // The grid's cells plus one trailing channel on the far side.
    return gridColumns * kCellWidth + kChannelWidth;
}
int PictureHeight(int gridRows)
{
    return gridRows * kCellHeight + kChannelWidth;
}

CellPoint CellAt(int x, int y)
{
    const int column = FloorDiv(x, kCellWidth);
    const int row = FloorDiv(y, kCellHeight);
    // The remainders are never negative, thanks to FloorDiv.
    return {row, column, x - column * kCellWidth, y - row * kCellHeight};
}

PixelRect CellBox(int row, int column)
{
    const int x0 = column * kCellWidth, y0 = row * kCellHeight;
    return {x0 + 35, y0 + 35, x0 + 196, y0 + 201};
}

PixelRect BottomExitStrip(int row, int column)
{
    const int x0 = column * kCellWidth, y0 = row * kCellHeight;
    return {x0 + 36, y0 + kStripTop, x0 + 196, y0 + 201};
}

PixelRect RightExitStrip(int row, int column)
{
    const int x0 = column * kCellWidth, y0 = row * kCellHeight;
    return {x0 + 186, y0 + 36, x0 + 196, y0 + 201};
}

std::string ExitAt(const TitcItem& item, int xr, int yr, const FontMetrics& metrics)
{
    if (yr >= kStripTop) {
        // Returns the first bottom exit whose range ends past the point. Example: xr 100 gives 65,
        // so with ranges ending at 40 and 80 the second exit is chosen.
        const int count = std::clamp(item.bottomExitCount, 0, kExitSlots);
        for (int i = 0; i < count; ++i)
            if (item.bottomExits[i].last > xr - 35)
                return item.bottomExits[i].label;
        return {};
    }
    const int count = std::clamp(item.rightExitCount, 0, kExitSlots);
    int b = 1;
    for (int j = 0; j < count; ++j) {
        b += metrics.TextHeight(FontRole::Canvas, 0) + 1;
        // Each right exit takes one canvas font height plus one pixel. With a 15-pixel font, the
        // first exit answers up to yr - 35 = 17.
        if (b >= yr - 35)
            return item.rightExits[j].label;
    }
    return {};
}

ScrollPosition ScrollToCell(ScrollPosition position, int viewWidth, int viewHeight, int row, int column)
{
    auto axis = [](int pos, int view, int index, int step) {
        // A view narrower than no pixel at all still moves by whole cells.
        while (pos + view < (index + 1) * step)
            pos += step;
        if (index * step < pos)
            pos = index * step;
        return pos;
    };
    return {axis(position.x, viewWidth, column, kCellWidth), axis(position.y, viewHeight, row, kCellHeight)};
}

Pen ConnectionPen(int highlight)
{
    // Highlights 1 and 2 draw two pixels wide; any other value, 0 included, gets the one-pixel
    // pen.
    switch (highlight) {
    case 1: return Pen{PenStyle::Solid, Rgb{0, 0, 128}, 2};
    case 2: return Pen{PenStyle::Solid, Rgb{0, 128, 0}, 2};
    default: return Pen{PenStyle::Solid, Rgb{255, 0, 0}, 1};
    }
}

void BuildMachinePicture(DisplayList& out, const TitcItemsList& items, const VariableTable& variables, int gridColumns,
                         int gridRows, const MachineSelection& selection, const FontMetrics& metrics,
                         std::span<const RoutedLine> connections)
{
    out.Clear();
    out.width = PictureWidth(gridColumns);
    out.height = PictureHeight(gridRows);
    out.background = kWhite;

    PictureBuilder build(out, variables, metrics);
    // Empty frames for the cells no item covers (an item's box covers the
    // frame of its cell whole).
    std::vector<bool> occupied(static_cast<std::size_t>(std::max(0, gridColumns) * std::max(0, gridRows)), false);
    // Items placed beyond the grid (only through edited files) would lie
    // outside the picture; they are left out rather than have their pixel
    // positions overflow.
    auto inGrid = [&](int row, int column) {
        return row >= 0 && row < gridRows && column >= 0 && column < gridColumns;
    };
    items.ForEachItem([&](const TitcItem& item) {
        if (inGrid(item.row, item.column))
            occupied[static_cast<std::size_t>(item.row) * gridColumns + item.column] = true;
    });
    for (int r = 0; r < gridRows; ++r)
        for (int c = 0; c < gridColumns; ++c)
            if (!occupied[static_cast<std::size_t>(r) * gridColumns + c])
                build.EmptyCell(r, c);

    items.ForEachItem([&](const TitcItem& item) {
        if (inGrid(item.row, item.column))
            build.Item(item, selection);
    });
    build.Channels(out.width, out.height);
    // Connections come after the channels so lines crossing a channel stay visible.
    build.Connections(connections);

    if (inGrid(selection.row, selection.column))
        out.AddRect(CellBox(selection.row, selection.column), Pen{PenStyle::Solid, kBlue, 1}, false);
}

} // namespace qvt
