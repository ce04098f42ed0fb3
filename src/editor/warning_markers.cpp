/*
 * Groups a program's findings by the items of one machine, keeping one marker per item, and draws
 * each marker as a filled square with a glyph. Its place is derived from the item's grid cell, and
 * its severity is the gravest of the findings that name it.
 */
#include "editor/warning_markers.h"

#include "model/items_list.h"

#include <map>

namespace qvt {

namespace {

// Inside the box's top right corner, clear of the title and of the right
// exit strip's labels (which start 36 pixels down).
constexpr int kMarkerSize = 13;
// In box coordinates the marker spans x 171 to 184 and y 37 to 50.
constexpr int kMarkerRight = 184;
constexpr int kMarkerTop = 37;

// Ranks severities so that later findings can only raise a marker's severity, never lower it.
int Gravity(FindingSeverity severity)
{
    switch (severity) {
    case FindingSeverity::Error: return 2;
    case FindingSeverity::Warning: return 1;
    case FindingSeverity::Note: return 0;
    }
    return 0;
}

} // namespace

std::vector<WarningMarker> WarningMarkers(const TitcItemsList& items, MachineId machine,
                                          std::span<const ProgramFinding> findings)
{
    // Keyed by item id, so findings naming the same item merge and the output comes out in
    // ascending id order.
    std::map<std::int32_t, WarningMarker> byItem;
    for (const ProgramFinding& f : findings) {
        if (f.machine != machine)
            continue;
        // A finding that lists items (a loop) marks each of them; otherwise only its single item
        // is marked.
        std::vector<int> ids = f.items;
        if (ids.empty())
            ids.push_back(f.item);
        for (int id : ids) {
            const TitcItem* item = items.ItemById(id);
            // Ids with no item in this list are skipped.
            if (!item)
                continue;
            WarningMarker& m = byItem[id];
            // The first finding for an item places the marker and sets its severity; later ones
            // only add text and may raise the severity.
            if (m.texts.empty()) {
                m.item = id;
                const int x0 = item->column * kCellWidth, y0 = item->row * kCellHeight;
                m.rect = {x0 + kMarkerRight - kMarkerSize, y0 + kMarkerTop, x0 + kMarkerRight,
                          y0 + kMarkerTop + kMarkerSize};
                m.severity = f.severity;
            } else if (Gravity(f.severity) > Gravity(m.severity)) {
                m.severity = f.severity;
            }
            m.texts.push_back(f.text);
        }
    }
    std::vector<WarningMarker> out;
    for (auto& [id, marker] : byItem)
        out.push_back(std::move(marker));
    return out;
}

void DrawWarningMarkers(std::span<const WarningMarker> markers, DisplayList& out)
{
    for (const WarningMarker& m : markers) {
        // Red for errors, yellow for warnings, blue for notes.
        const Rgb fill = m.severity == FindingSeverity::Error     ? Rgb{220, 40, 40}
                         : m.severity == FindingSeverity::Warning ? Rgb{255, 200, 0}
                                                                  : Rgb{120, 170, 255};
        out.AddRect(m.rect, Pen{PenStyle::Solid, Rgb{0, 0, 0}, 1}, true, fill);
        TextStyle style;
        style.color = Rgb{0, 0, 0};
        const PixelPoint at{m.rect.left + 3, m.rect.top};
        // Notes show "i" and others show "!", and the text is clipped to the marker's square.
        out.AddText(at, m.severity == FindingSeverity::Note ? "i" : "!", style, m.rect);
    }
}

} // namespace qvt
