#pragma once

#include "compiler/program_warnings.h"
#include "core/display_list.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvt {

class TitcItemsList;

// A small mark in the top right corner of an item's box, telling that the
// item has findings; its tooltip gives their texts. Markers lie over the
// picture, never in it: the picture stays what the design window draws.
struct WarningMarker {
    std::int32_t item = 0;
    PixelRect rect;
    FindingSeverity severity = FindingSeverity::Note; // the gravest of its findings
    std::vector<std::string> texts;                   // Windows-1254 bytes, one per finding
};

// One marker for every item of `items` that a finding of `machine` names
// (every item of a loop), in ascending id order.
std::vector<WarningMarker> WarningMarkers(const TitcItemsList& items, MachineId machine,
                                          std::span<const ProgramFinding> findings);

// Appends the markers' primitives to `out`.
void DrawWarningMarkers(std::span<const WarningMarker> markers, DisplayList& out);

} // namespace qvt
