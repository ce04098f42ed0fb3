#pragma once

#include "core/display_list.h"
#include "label/label_design.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvt {

// The label window's drawing surface as a picture: the white surface with its
// rounded frame, every element in list order and the corner handles of the
// selected one. Coordinates are surface pixels, which are printer units.

// Screen size of a printer font number: 10 points for font 4, 12 for font 5,
// 8 for any other.
int ScreenPointSize(int fontNo);

class LabelSurface {
public:
    // The value a barcode's bars are drawn for, asked by the current name of
    // its variable; an empty value leaves the bars unknown (a hatch stands for
    // them).
    using BarcodeSample = std::function<std::string(std::string_view variable)>;

    // `pixelsPerMm` is the screen's; it turns the points of the screen fonts
    // into pixels.
    LabelSurface(const FontMetrics& metrics, double pixelsPerMm) : metrics_(metrics), pixelsPerMm_(pixelsPerMm) {}

    double pixelsPerMm() const { return pixelsPerMm_; }
    int PixelSize(int fontNo) const;
    int TextWidth(int fontNo, std::string_view text) const;
    int TextHeight(int fontNo) const;

    void SetBarcodeSample(BarcodeSample sample) { sample_ = std::move(sample); }
    // How wide a barcode prints with the design's barcode type, in surface
    // pixels; nullopt when its value is unknown or cannot be encoded.
    std::optional<int> PrintedBarsWidth(const LabelDesign& design, const Tbase& element) const;

    // The whole picture; `out` is cleared first.
    void Build(const LabelDesign& design, DisplayList& out) const;
    // The element's box (X, Y1) to (X1, Y), reaching on to the end of a
    // barcode's printed bars: where a press catches it and where its corner
    // handles sit.
    PixelRect BoxOf(const LabelDesign& design, const Tbase& element) const;
    // The pixels an element paints, with its handles when it is selected.
    PixelRect BoundsOf(const LabelDesign& design, const Tbase& element) const;

    // The last-drawn element whose box holds the point (edges included), or -1.
    int HitTest(const LabelDesign& design, int x, int y) const;

private:
    struct Bars {
        bool known = false;                    // there is a value to draw bars for
        bool encoded = false;                  // the symbology can encode it
        std::vector<std::pair<int, int>> bars; // start and width from the left edge
        int width = 0;
    };
    const Bars& BarsOf(const LabelDesign& design, const Tbase& element) const;
    void Draw(const LabelDesign& design, const Tbase& element, DisplayList& out) const;

    const FontMetrics& metrics_;
    double pixelsPerMm_;
    BarcodeSample sample_;
    mutable std::map<std::pair<char, std::string>, Bars> bars_;
};

inline constexpr int kHandleSize = 3;
// The spacing of the vertical lines that stand for bars not known yet.
inline constexpr int kHatchSpacing = 3;

} // namespace qvt
