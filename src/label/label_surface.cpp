#include "label/label_surface.h"

#include "label/label_preview.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qvt {

namespace {

const Rgb kBlack{0, 0, 0};
const Rgb kFlag{200, 0, 0};

// An upright rectangle from two opposite corners, right and bottom excluded.
PixelRect between(int x0, int y0, int x1, int y1)
{
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

PixelRect united(const PixelRect& a, const PixelRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The frame around the surface: a rectangle whose corners are quarter circles
// of radius 5 (a rounding of 10 pixels across).
void addRoundedFrame(DisplayList& out, int width, int height)
{
    if (width < 2 || height < 2)
        return;
    const int r = std::min({5, (width - 1) / 2, (height - 1) / 2});
    const int right = width - 1;
    const int bottom = height - 1;
    std::vector<PixelPoint> points;
    auto corner = [&](int cx, int cy, double from) {
        for (int step = 0; step <= 3; ++step) {
            const double a = (from + 30.0 * step) * M_PI / 180.0;
            points.push_back({cx + int(std::lround(r * std::cos(a))), cy + int(std::lround(r * std::sin(a)))});
        }
    };
    corner(r, r, 180);
    corner(right - r, r, 270);
    corner(right - r, bottom - r, 0);
    corner(r, bottom - r, 90);
    points.push_back(points.front());
    out.AddPolyline(points, Pen{PenStyle::Solid, kBlack, 1});
}

} // namespace

int ScreenPointSize(int fontNo)
{
    switch (fontNo) {
    case 4: return 10;
    case 5: return 12;
    default: return 8;
    }
}

int LabelSurface::PixelSize(int fontNo) const
{
    // Points are 1/72 inch.
    return std::max(1, int(std::lround(ScreenPointSize(fontNo) * pixelsPerMm_ * 25.4 / 72.0)));
}

int LabelSurface::TextWidth(int fontNo, std::string_view text) const
{
    return metrics_.TextWidth(FontRole::Printer, PixelSize(fontNo), text);
}

int LabelSurface::TextHeight(int fontNo) const
{
    return metrics_.TextHeight(FontRole::Printer, PixelSize(fontNo));
}

const LabelSurface::Bars& LabelSurface::BarsOf(const LabelDesign& design, const Tbase& element) const
{
    static const Bars unknown;
    const TLettered* l = lettered(element);
    if (element.kind() != ElementKind::Barcode || !l || !sample_)
        return unknown;
    std::string value = sample_(l->Text);
    if (value.empty())
        return unknown;
    // The same choice of symbology as the label compiler makes.
    const char symbology = design.BarcodeType == "ITF25" ? 'd' : 'a';
    if (bars_.size() > 256)
        bars_.clear();
    auto key = std::make_pair(symbology, std::move(value));
    auto it = bars_.find(key);
    if (it == bars_.end()) {
        Bars bars;
        bars.known = true;
        // The stream asks for the printer's narrowest bar, one printer unit a
        // module, and a surface pixel is a printer unit: the bars are drawn
        // as the printer lays them down, as the print preview does.
        if (const std::optional<BarcodeBars> encoded = EncodeBarcode(symbology, key.second)) {
            bars.encoded = true;
            bars.width = encoded->modules;
            for (const BarcodeBar& bar : encoded->bars)
                bars.bars.emplace_back(bar.start, bar.width);
        }
        it = bars_.emplace(std::move(key), std::move(bars)).first;
    }
    return it->second;
}

std::optional<int> LabelSurface::PrintedBarsWidth(const LabelDesign& design, const Tbase& element) const
{
    const Bars& bars = BarsOf(design, element);
    if (!bars.encoded)
        return std::nullopt;
    return bars.width;
}

PixelRect LabelSurface::BoxOf(const LabelDesign& design, const Tbase& element) const
{
    PixelRect box{element.X, element.Y1, element.X1, element.Y};
    if (const std::optional<int> width = PrintedBarsWidth(design, element))
        box.right = std::max(box.right, element.X + *width);
    return box;
}

PixelRect LabelSurface::BoundsOf(const LabelDesign& design, const Tbase& element) const
{
    const PixelRect box = BoxOf(design, element);
    PixelRect painted = between(box.left, box.top, box.right, box.bottom);
    if (const TLettered* l = lettered(element)) {
        const int h = TextHeight(l->FontNo);
        painted = united(painted, {element.X, element.Y - h, element.X + TextWidth(l->FontNo, l->Text), element.Y});
    }
    if (element.Selected)
        painted = united(painted, {box.left - kHandleSize, box.top - kHandleSize, box.right + kHandleSize,
                                   box.bottom + kHandleSize});
    // One more pixel each way: a box ends on its last pixel, not after it.
    return {painted.left - 1, painted.top - 1, painted.right + 1, painted.bottom + 1};
}

int LabelSurface::HitTest(const LabelDesign& design, int x, int y) const
{
    for (int i = int(design.Elements.size()) - 1; i >= 0; --i) {
        const PixelRect box = BoxOf(design, *design.Elements[size_t(i)]);
        if (box.left <= x && x <= box.right && box.top <= y && y <= box.bottom)
            return i;
    }
    return -1;
}

void LabelSurface::Draw(const LabelDesign& design, const Tbase& element, DisplayList& out) const
{
    const Pen noPen{};
    if (element.Selected) {
        const PixelRect box = BoxOf(design, element);
        const int X = box.left, Y = box.bottom, X1 = box.right, Y1 = box.top, s = kHandleSize;
        for (const PixelRect& handle :
             std::array<PixelRect, 4>{PixelRect{X - s, Y1 - s, X, Y1}, PixelRect{X - s, Y, X, Y + s},
                                      PixelRect{X1, Y1 - s, X1 + s, Y1}, PixelRect{X1, Y, X1 + s, Y + s}})
            out.AddRect(handle, noPen, true, kBlack);
    }
    if (element.kind() == ElementKind::Line) {
        out.AddRect(between(element.X, element.Y, element.X1, element.Y1), noPen, true, kBlack);
        return;
    }
    const TLettered& l = *lettered(element);
    TextStyle style;
    style.font = FontRole::Printer;
    style.color = kBlack;
    style.pixelSize = PixelSize(l.FontNo);
    const int h = TextHeight(l.FontNo);
    const int w = TextWidth(l.FontNo, l.Text);
    if (!l.Text.empty())
        out.AddText({element.X, element.Y - h}, l.Text, style, {element.X, element.Y - h, element.X + w, element.Y});
    if (element.kind() != ElementKind::Barcode)
        return;
    // The bars stand between the top and the caption.
    const PixelRect area = between(element.X, element.Y - h, element.X1, element.Y1);
    const Bars& bars = BarsOf(design, element);
    if (!bars.known) {
        // No value to encode: a hatch as wide as the element stands for the bars.
        for (int x = area.left; x < area.right; x += kHatchSpacing)
            out.AddRect({x, area.top, x + 1, area.bottom}, noPen, true, kBlack);
    } else if (!bars.encoded) {
        // A value the printer cannot make bars of, marked as the preview marks it.
        out.AddRect(area, Pen{PenStyle::Dotted, kFlag, 1}, false);
    } else {
        for (const auto& [start, width] : bars.bars)
            out.AddRect({element.X + start, area.top, element.X + start + width, area.bottom}, noPen, true, kBlack);
    }
}

void LabelSurface::Build(const LabelDesign& design, DisplayList& out) const
{
    out.Clear();
    out.width = design.SurfaceWidth;
    out.height = design.SurfaceHeight;
    out.background = {255, 255, 255};
    addRoundedFrame(out, design.SurfaceWidth, design.SurfaceHeight);
    for (const auto& element : design.Elements)
        Draw(design, *element, out);
}

} // namespace qvt
