/*
 * Checks the painting of display lists pixel by pixel. Each test builds a DisplayList on a white
 * background, paints it with PaintDisplayList into a QImage filled black, and reads the result
 * back through At and PixelsOf. Outlines, fills, dotted pens, polylines and texts are checked
 * against exact pixel sets. ColourAt is compared with the painted image across a crowded picture.
 * Exposure, translated painters, PNG and SVG export, and font metrics each have their own test.
 * Two tests also paint through a clipping painter, which must give the same pixels.
 */
#include "core/display_painter.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace qvt {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kFill{244, 244, 244};

// `clipped`: through a painter with a clip, as a widget's paint event has,
// instead of straight into the image's pixels.
QImage Paint(const DisplayList& list, QRect exposed = {}, bool clipped = false)
{
    // No list here paints black, so any pixel the painter skips stays black, as the exposure test
    // checks.
    QImage image(list.width, list.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The clip covers the whole image, so only the painting path changes, not what may be drawn.
    if (clipped)
        painter.setClipRect(image.rect());
    // A null rectangle stands for the whole picture.
    PaintDisplayList(painter, list, exposed.isNull() ? QRect(0, 0, list.width, list.height) : exposed);
    return image;
}

Rgb At(const QImage& image, int x, int y)
{
    // Drops alpha, so pixels compare as Rgb values.
    const QRgb c = image.pixel(x, y);
    return {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
            static_cast<std::uint8_t>(qBlue(c))};
}

// Every pixel of `color`, as (x, y) pairs.
std::set<std::pair<int, int>> PixelsOf(const QImage& image, Rgb color)
{
    // A set, so tests compare exact shapes regardless of scan order.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) == color)
                out.insert({x, y});
    return out;
}

DisplayList Blank(int w = 40, int h = 30)
{
    DisplayList list;
    list.width = w;
    list.height = h;
    // A white background sets fills, text backgrounds and untouched black pixels apart from it.
    list.background = kWhite;
    return list;
}

TEST(DisplayPainter, SolidOutlineLiesOnTheEdgePixelsAndTheFillStopsBeforeRightAndBottom)
{
    DisplayList list = Blank();
    // For {5,4,12,10}, right and bottom are exclusive, so the outline runs over x 5..11 and y
    // 4..9. The fill covers the 5 by 4 pixels inside the outline.
    list.AddRect({5, 4, 12, 10}, Pen{PenStyle::Solid, kBlue, 1}, true, kFill);
    // Painting directly and painting through a clip must give the same pixels.
    for (const bool clipped : {false, true}) {
        const QImage image = Paint(list, {}, clipped);

        std::set<std::pair<int, int>> edge;
        for (int x = 5; x <= 11; ++x) {
            edge.insert({x, 4});
            edge.insert({x, 9});
        }
        for (int y = 4; y <= 9; ++y) {
            edge.insert({5, y});
            edge.insert({11, y});
        }
        EXPECT_EQ(PixelsOf(image, kBlue), edge);
        EXPECT_EQ(PixelsOf(image, kFill).size(), 5u * 4u); // x 6..10, y 5..8
        // The pixels one past the right edge and one past the bottom edge stay background.
        EXPECT_EQ(At(image, 12, 6), kWhite);
        EXPECT_EQ(At(image, 8, 10), kWhite);
    }
}

TEST(DisplayPainter, DottedOutlineAlternatesPixelsFromTheTopLeftCorner)
{
    DisplayList list = Blank();
    // Width 9 and height 7 are both odd, so the dots that start at the top-left corner also land
    // on the other three corners.
    list.AddRect({3, 2, 12, 9}, Pen{PenStyle::Dotted, kBlue, 1}, true, kFill); // x 3..11, y 2..8
    const QImage image = Paint(list);

    for (int x = 3; x <= 11; ++x) {
        // Dots are counted from the corner: offsets 0, 2, 4 and so on are blue, and the gaps show
        // the fill underneath.
        const Rgb expected = (x - 3) % 2 == 0 ? kBlue : kFill;
        EXPECT_EQ(At(image, x, 2), expected) << "top, x " << x;
        EXPECT_EQ(At(image, x, 8), expected) << "bottom, x " << x; // height 7: same parity
    }
    for (int y = 2; y <= 8; ++y) {
        const Rgb expected = (y - 2) % 2 == 0 ? kBlue : kFill;
        EXPECT_EQ(At(image, 3, y), expected) << "left, y " << y;
        EXPECT_EQ(At(image, 11, y), expected) << "right, y " << y;
    }
    // No dot falls inside the rectangle.
    for (const auto& [x, y] : PixelsOf(image, kBlue))
        EXPECT_TRUE(x == 3 || x == 11 || y == 2 || y == 8) << x << "," << y;
    EXPECT_EQ(At(image, 12, 5), kWhite);
    EXPECT_EQ(At(image, 7, 9), kWhite);
}

TEST(DisplayPainter, LinesLightTheirEndPointsAndNothingBeyond)
{
    // The line's points, its pen, and the exact set of pixels it must light.
    struct Case {
        const char* name;
        std::vector<PixelPoint> points;
        Pen pen;
        std::set<std::pair<int, int>> lit;
    };
    // Both end points are lit. A dotted line lights every second pixel from its first point, so
    // (3,1) to (3,6) stops at y 5. The corner point (2,4) is lit once. Width 2 adds one pixel
    // above and one to the left.
    const std::vector<Case> cases = {
        {"vertical", {{7, 3}, {7, 8}}, {PenStyle::Solid, kRed, 1}, {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}, {7, 8}}},
        {"horizontal, drawn right to left",
         {{9, 5}, {4, 5}},
         {PenStyle::Solid, kRed, 1},
         {{4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
        {"dotted", {{2, 6}, {8, 6}}, {PenStyle::Dotted, kRed, 1}, {{2, 6}, {4, 6}, {6, 6}, {8, 6}}},
        {"dotted, odd start", {{3, 1}, {3, 6}}, {PenStyle::Dotted, kRed, 1}, {{3, 1}, {3, 3}, {3, 5}}},
        {"corner",
         {{2, 2}, {2, 4}, {5, 4}},
         {PenStyle::Solid, kRed, 1},
         {{2, 2}, {2, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
        {"width 2: one more pixel above and to the left",
         {{4, 6}, {6, 6}},
         {PenStyle::Solid, kRed, 2},
         {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}},
    };
    for (const Case& c : cases) {
        DisplayList list = Blank(16, 12);
        list.AddPolyline(c.points, c.pen);
        EXPECT_EQ(PixelsOf(Paint(list), kRed), c.lit) << c.name;
        EXPECT_EQ(PixelsOf(Paint(list, {}, true), kRed), c.lit) << c.name << ", clipped";
    }

    // A dotted run longer than the painter copies in one piece keeps its step.
    DisplayList list = Blank(4200, 3);
    // The line is 4190 pixels long: dots at x 1, 3, ..., 4189, 2095 in all, with none lost or
    // shifted.
    list.AddLine({1, 1}, {4190, 1}, Pen{PenStyle::Dotted, kRed, 1});
    std::set<std::pair<int, int>> lit;
    for (int x = 1; x <= 4190; x += 2)
        lit.insert({x, 1});
    EXPECT_EQ(PixelsOf(Paint(list), kRed), lit);
}

// The colour read from the list must be the one painted, pixel for pixel,
// where primitives overlap in every way the pictures have. Texts are of
// spaces, so that their cells show no glyph.
TEST(DisplayPainter, ColourReadFromTheListIsThePaintedOne)
{
    PainterFontMetrics metrics;
    // The width of three spaces and the line height in the canvas font, so the text cells below
    // match what the font draws.
    const int spaces = metrics.TextWidth(FontRole::Canvas, 0, "   ");
    const int height = metrics.TextHeight(FontRole::Canvas, 0);
    constexpr Rgb kGreen{0, 128, 0};
    constexpr Rgb kNavy{0, 0, 128};
    constexpr Rgb kGray{128, 128, 128};
    constexpr Rgb kStrip{208, 208, 208};

    DisplayList list = Blank(60, 48);
    list.AddRect({2, 2, 30, 25}, Pen{PenStyle::Dotted, kGray, 1}, true, kFill);
    list.AddRect({6, 18, 29, 24}, Pen{}, true, kStrip);
    list.AddRect({20, 5, 40, 20}, Pen{PenStyle::Dotted, kBlue, 1}, true, Rgb{255, 254, 236});
    list.AddRect({33, 22, 50, 40}, Pen{PenStyle::Solid, kBlue, 3}, false);
    list.AddRect({9, 30, 10, 31}, Pen{PenStyle::Dotted, kRed, 1}, false);      // one pixel
    list.AddRect({12, 30, 12, 40}, Pen{PenStyle::Solid, kRed, 1}, true, kRed); // no width
    const TextStyle opaque{FontRole::Canvas, {}, true, kStrip};
    // The opaque text fills its cell with kStrip; the transparent one at (40, 2) must leave its
    // pixels unchanged.
    list.AddText({8, 8}, "   ", opaque, TextCell({8, 8}, spaces, height, 0));
    list.AddText({40, 2}, "   ", TextStyle{}, TextCell({40, 2}, spaces, height, 0));
    const PixelPoint route[] = {{1, 27}, {25, 27}, {25, 45}, {55, 45}};
    list.AddPolyline(route, Pen{PenStyle::Solid, kRed, 1});
    list.AddLine({15, 3}, {15, 44}, Pen{PenStyle::Solid, kNavy, 2});
    list.AddLine({4, 12}, {57, 12}, Pen{PenStyle::Solid, kGreen, 3});
    list.AddLine({44, 4}, {44, 30}, Pen{PenStyle::Dotted, kBlue, 1});
    const PixelPoint dot[] = {{52, 6}};
    // A polyline of a single point with a pen 2 wide; ColourAt must agree with whatever it paints.
    list.AddPolyline(dot, Pen{PenStyle::Solid, kGreen, 2});
    list.AddRect({0, 0, 60, 48}, Pen{PenStyle::Solid, kBlue, 1}, false); // the frame over all

    const QImage image = Paint(list);
    int mismatches = 0;
    // Every pixel is compared, but only the first ten mismatches are reported, to keep the output
    // short; the count includes all of them.
    for (int y = 0; y < list.height; ++y)
        for (int x = 0; x < list.width; ++x)
            if (ColourAt(list, {x, y}) != At(image, x, y) && ++mismatches <= 10)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(mismatches, 0);
}

TEST(DisplayPainter, OpaqueTextFillsItsCellFromTheTopLeftCorner)
{
    PainterFontMetrics metrics;
    const std::string text = "Input";
    const int w = metrics.TextWidth(FontRole::Canvas, 0, text);
    const int h = metrics.TextHeight(FontRole::Canvas, 0);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    DisplayList list = Blank(80, 40);
    const Rgb back{208, 208, 208};
    TextStyle style;
    style.opaque = true;
    style.background = back;
    // The cell is exactly w by h with its corner at (10, 7).
    list.AddText({10, 7}, text, style, TextCell({10, 7}, w, h, 0));
    const QImage image = Paint(list);

    // The bounding box of every non-white pixel, starting from values no pixel can take.
    int minX = 1000, minY = 1000, maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) != kWhite) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(minY, 7);
    // The box must end at 10 + w - 1 and 7 + h - 1: the cell's last pixels and no more.
    EXPECT_EQ(maxX, 10 + w - 1);
    EXPECT_EQ(maxY, 7 + h - 1);
    EXPECT_EQ(At(image, 10, 7), back); // the cell's corner is background, not glyph
}

TEST(DisplayPainter, RotatedTextStaysInsideItsTurnedCell)
{
    PainterFontMetrics metrics;
    const std::string text = "QVT 123";
    const int w = metrics.TextWidth(FontRole::Printer, 16, text);
    const int h = metrics.TextHeight(FontRole::Printer, 16);
    const PixelPoint at{60, 60};
    // Each quarter turn gets its own list and cell, because TextCell turns the cell along with the
    // text.
    for (const int rotation : {0, 90, 180, 270}) {
        DisplayList list = Blank(120, 120);
        TextStyle style;
        style.font = FontRole::Printer;
        style.pixelSize = 16;
        style.rotation = rotation;
        const PixelRect cell = TextCell(at, w, h, rotation);
        list.AddText(at, text, style, cell);
        const QImage image = Paint(list);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (At(image, x, y) != kWhite) {
                    ++inked;
                    // Antialiased edges may reach one pixel beyond the cell.
                    EXPECT_TRUE(x >= cell.left - 1 && x <= cell.right && y >= cell.top - 1 && y <= cell.bottom)
                        << "rotation " << rotation << " pixel " << x << "," << y;
                }
        // More than 20 inked pixels proves the text was drawn at all, so an empty picture cannot
        // pass.
        EXPECT_GT(inked, 20) << "rotation " << rotation;
    }
}

TEST(DisplayPainter, PrimitivesOutsideTheExposedRectangleAreSkipped)
{
    DisplayList list = Blank(60, 40);
    list.AddRect({2, 2, 10, 10}, Pen{}, true, kRed);    // inside the exposed part
    list.AddRect({40, 20, 50, 30}, Pen{}, true, kBlue); // outside it
    // Only (0,0) to (20,20) is exposed: the red rect lies inside it and the blue one does not.
    const QImage image = Paint(list, QRect(0, 0, 20, 20));
    EXPECT_EQ(At(image, 5, 5), kRed);
    EXPECT_EQ(At(image, 45, 25), (Rgb{0, 0, 0})); // left as it was
    EXPECT_EQ(At(image, 30, 10), (Rgb{0, 0, 0})); // the background is laid on the exposed part only
    // (15,15) is exposed but under no rect, so it shows the background.
    EXPECT_EQ(At(image, 15, 15), kWhite);
}

TEST(DisplayPainter, PaintsTheExposedPartThroughATranslatedPainter)
{
    // A widget scrolled to (100, 50) paints picture pixels at window offsets.
    DisplayList list = Blank(200, 120);
    // Picture pixel (101, 51) lands on image pixel (1, 1) after the translation by (-100, -50).
    list.AddRect({101, 51, 111, 61}, Pen{PenStyle::Dotted, kBlue, 1}, true, kFill);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.translate(-100, -50);
    // The exposed rectangle is given in picture coordinates: the area the translated painter maps
    // onto the 40 by 30 image.
    PaintDisplayList(painter, list, QRect(100, 50, 40, 30));
    painter.end();
    // Counted from the rect's corner, (1,1) and (3,1) are dots, while (2,1) and (1,2) are gaps
    // showing the fill. (0,0) is picture pixel (100,50), outside the rect.
    EXPECT_EQ(At(image, 1, 1), kBlue);
    EXPECT_EQ(At(image, 2, 1), kFill);
    EXPECT_EQ(At(image, 3, 1), kBlue);
    EXPECT_EQ(At(image, 1, 2), kFill);
    EXPECT_EQ(At(image, 0, 0), kWhite);
}

TEST(DisplayPainter, WritesPngAndSvgOfTheWholePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DisplayList list = Blank(50, 30);
    // The dotted frame covers the whole picture, so corner (0,0) is a dot and (1,0) is a gap.
    list.AddRect({0, 0, 50, 30}, Pen{PenStyle::Dotted, kBlue, 1}, true, kFill);
    list.AddLine({5, 5}, {40, 5}, Pen{PenStyle::Solid, kRed, 2});
    list.AddText({5, 10}, "Start", TextStyle{}, {5, 10, 45, 24});

    QString error;
    const QString png = dir.filePath("picture.png");
    ASSERT_TRUE(WritePng(list, png, &error)) << error.toStdString();
    QImage read(png);
    ASSERT_EQ(read.size(), QSize(50, 30));
    EXPECT_EQ(At(read, 0, 0), kBlue);
    EXPECT_EQ(At(read, 1, 0), kFill);
    EXPECT_EQ(At(read, 20, 5), kRed);

    const QString big = dir.filePath("big.png");
    // A scale of 2.0 doubles the file to 100 by 60 pixels.
    ASSERT_TRUE(WritePng(list, big, &error, 2.0)) << error.toStdString();
    const QImage bigImage(big);
    EXPECT_EQ(bigImage.size(), QSize(100, 60));
    // Scaled, every picture pixel is two by two: the dots too.
    EXPECT_EQ(At(bigImage, 0, 0), kBlue);
    EXPECT_EQ(At(bigImage, 1, 1), kBlue);
    EXPECT_EQ(At(bigImage, 2, 0), kFill);
    EXPECT_EQ(At(bigImage, 3, 1), kFill);
    EXPECT_EQ(At(bigImage, 4, 0), kBlue);

    const QString svg = dir.filePath("picture.svg");
    ASSERT_TRUE(WriteSvg(list, svg, &error)) << error.toStdString();
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Only the svg tag and the text are checked, not the geometry.
    EXPECT_TRUE(content.contains("<svg"));
    EXPECT_TRUE(content.contains("Start"));

    error.clear();
    // A directory that does not exist makes both writers fail and fill in the error.
    EXPECT_FALSE(WritePng(list, dir.filePath("missing/picture.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(WriteSvg(list, dir.filePath("missing/picture.svg"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DisplayPainter, FontsAreTheInstalledMetricTwinsAtFixedPixelSizes)
{
    // Families and pixel sizes are fixed; the Printer role takes the size passed to it.
    EXPECT_EQ(QFontInfo(FontFor(FontRole::Canvas)).family(), "Liberation Mono");
    EXPECT_EQ(QFontInfo(FontFor(FontRole::Canvas)).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(FontFor(FontRole::Small)).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(FontFor(FontRole::Small)).pixelSize(), 9);
    EXPECT_EQ(QFontInfo(FontFor(FontRole::Printer, 20)).pixelSize(), 20);

    PainterFontMetrics metrics;
    // Fixed pitch: the width of a text is its length times one character.
    const int one = metrics.TextWidth(FontRole::Canvas, 0, "W");
    // "ReadKey (255) Start" has 19 characters.
    EXPECT_EQ(metrics.TextWidth(FontRole::Canvas, 0, "ReadKey (255) Start"), 19 * one);
    EXPECT_EQ(metrics.TextWidth(FontRole::Canvas, 0, ""), 0);
    // Code page bytes are measured as their characters (byte 185 is a glyph).
    EXPECT_EQ(metrics.TextWidth(FontRole::Canvas, 0, "\xB9"), one);
    // The small font is proportional: four i are narrower than four W.
    EXPECT_LT(metrics.TextWidth(FontRole::Small, 0, "iiii"), metrics.TextWidth(FontRole::Small, 0, "WWWW"));
}

} // namespace
} // namespace qvt
