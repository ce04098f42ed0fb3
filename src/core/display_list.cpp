#include "core/display_list.h"

#include <algorithm>

namespace qvt {

void DisplayList::Clear()
{
    primitives_.clear();
    points_.clear();
    textPool_.clear();
}

void DisplayList::AddRect(const PixelRect& rect, const Pen& outline, bool filled, Rgb fill)
{
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.pen = outline;
    p.filled = filled;
    p.fill = fill;
    p.rect = rect;
    primitives_.push_back(p);
}

void DisplayList::AddLine(PixelPoint from, PixelPoint to, const Pen& pen)
{
    const PixelPoint points[2] = {from, to};
    AddPolyline(points, pen);
}

void DisplayList::AddPolyline(std::span<const PixelPoint> points, const Pen& pen)
{
    if (points.empty())
        return;
    Primitive p;
    p.kind = Primitive::Kind::Polyline;
    p.pen = pen;
    p.first = static_cast<std::uint32_t>(points_.size());
    p.count = static_cast<std::uint32_t>(points.size());
    int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const PixelPoint& q : points) {
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    // Bounds grown by the pen, so a clip test never drops a line it touches.
    const int grow = std::max(1, pen.width);
    p.rect = {left - grow, top - grow, right + 1 + grow, bottom + 1 + grow};
    points_.insert(points_.end(), points.begin(), points.end());
    primitives_.push_back(p);
}

void DisplayList::AddText(PixelPoint at, std::string_view bytes, const TextStyle& style, const PixelRect& bounds)
{
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.at = at;
    p.text = style;
    p.rect = bounds;
    p.first = static_cast<std::uint32_t>(textPool_.size());
    p.count = static_cast<std::uint32_t>(bytes.size());
    textPool_.append(bytes);
    primitives_.push_back(p);
}

namespace {

bool Inside(PixelPoint p, int left, int top, int right, int bottom)
{
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

// Dotted runs light the pixels whose x + y has the parity of the run's first
// lit pixel, so runs that share that pixel form one checkerboard.
bool DotLit(PixelPoint p, PixelPoint lit)
{
    return ((p.x + p.y - lit.x - lit.y) & 1) == 0;
}

// Whether the outline of `r` lights `p` (edge pixels of the rectangle, right
// and bottom excluded; a dotted outline lit from its top-left corner).
bool OutlineCovers(const PixelRect& r, const Pen& pen, PixelPoint p)
{
    if (pen.style == PenStyle::None || r.right <= r.left || r.bottom <= r.top)
        return false;
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    if (!Inside(p, l, t, rr, b))
        return false;
    const int w = std::max(1, pen.width);
    if (pen.style == PenStyle::Solid || w > 1)
        return p.y <= t + w - 1 || p.y >= b - w + 1 || p.x <= l + w - 1 || p.x >= rr - w + 1;
    const bool onEdge = p.y == t || p.y == b || p.x == l || p.x == rr;
    return onEdge && DotLit(p, {l, t});
}

// Whether one straight piece of a polyline lights `p`: w pixels across, the
// extra one of an even width above or left of the line, as far beyond each
// end point.
bool SegmentCovers(PixelPoint a, PixelPoint b, const Pen& pen, PixelPoint p)
{
    if (a.x != b.x && a.y != b.y)
        return false;
    const int w = std::max(1, pen.width);
    const int lo = -(w / 2), hi = lo + w - 1;
    const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (pen.style == PenStyle::Dotted && w == 1)
        return Inside(p, x0, y0, x1, y1) && DotLit(p, a);
    return Inside(p, x0 + lo, y0 + lo, x1 + hi, y1 + hi);
}

} // namespace

Rgb ColourAt(const DisplayList& list, PixelPoint p)
{
    const std::vector<Primitive>& primitives = list.Primitives();
    for (auto it = primitives.rbegin(); it != primitives.rend(); ++it) {
        const Primitive& prim = *it;
        const PixelRect& r = prim.rect;
        switch (prim.kind) {
        case Primitive::Kind::Rect:
            if (OutlineCovers(r, prim.pen, p))
                return prim.pen.color;
            if (prim.filled && Inside(p, r.left, r.top, r.right - 1, r.bottom - 1))
                return prim.fill;
            break;
        case Primitive::Kind::Polyline: {
            if (prim.pen.style == PenStyle::None || !Inside(p, r.left, r.top, r.right - 1, r.bottom - 1))
                break;
            const auto points = list.PointsOf(prim);
            if (points.size() == 1 && SegmentCovers(points[0], points[0], prim.pen, p))
                return prim.pen.color;
            for (std::size_t i = 1; i < points.size(); ++i)
                if (SegmentCovers(points[i - 1], points[i], prim.pen, p))
                    return prim.pen.color;
            break;
        }
        case Primitive::Kind::Text:
            if (prim.text.opaque && prim.count > 0 && Inside(p, r.left, r.top, r.right - 1, r.bottom - 1))
                return prim.text.background;
            break;
        }
    }
    return list.background;
}

} // namespace qvt
