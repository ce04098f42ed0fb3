/*
 * Holds the four machines' parsed item lists and one cached design picture for the trial run.
 * Build rebuilds that picture through the connection router and BuildMachinePicture only when the
 * machine, the exit item or the exit label differ from the cached ones. It then copies the picture
 * out and lays the trial marks over the copy. ItemAt and ItemBox map between picture pixels and
 * item ids.
 */
#include "editor/trial_picture.h"

#include "editor/connection_routing.h"
#include "editor/machine_picture.h"
#include "model/item.h"
#include "model/items_list.h"

namespace qvt {

TrialPictures::TrialPictures(const ProjectState& project, const FontMetrics& metrics, const TextMeasurer* measurer)
    : project_(project), metrics_(metrics), router_(std::make_unique<ConnectionRouter>())
{
    // With no machine texts every slot stays empty, so has() is false and Build clears its output
    // for every machine.
    if (!project.machineTexts)
        return;
    for (int position = 0; position < 4; ++position) {
        try {
            items_[size_t(position)] =
                std::make_unique<TitcItemsList>((*project.machineTexts)[size_t(position)], messages_, measurer);
        } catch (const std::exception&) {
            // A machine that cannot be read has no picture; the program may
            // still run (its image came from elsewhere).
            items_[size_t(position)].reset();
        }
    }
}

TrialPictures::~TrialPictures() = default;

bool TrialPictures::has(MachineId machine) const
{
    return items(machine) != nullptr;
}

const TitcItemsList* TrialPictures::items(MachineId machine) const
{
    return items_[size_t(storagePosition(machine))].get();
}

void TrialPictures::Build(DisplayList& out, MachineId machine, const TrialMarks& marks)
{
    const TitcItemsList* list = items(machine);
    if (!list) {
        out.Clear();
        return;
    }
    // Breakpoints, the running item and the stopped flag are not part of the cache key, so
    // changing only them reuses base_ and redoes just the marks.
    if (!baseValid_ || baseMachine_ != machine || baseItem_ != marks.exitItemId || baseExit_ != marks.exit) {
        // The exit just taken shows as the design window shows a selected
        // exit: its label darker and its connection in the selected pen.
        MachineSelection selection;
        selection.itemId = marks.exitItemId;
        selection.exit = marks.exit;
        // Routing must come first, since the picture draws the router's lines. The selection's row
        // stays -1, so no cell frame is drawn.
        router_->Route(*list, selection.itemId, selection.exit);
        BuildMachinePicture(base_, *list, project_.variables, project_.gridColumns, project_.gridRows, selection,
                            metrics_, router_->Lines());
        baseValid_ = true;
        baseMachine_ = machine;
        baseItem_ = marks.exitItemId;
        baseExit_ = marks.exit;
    }
    // Marks go onto a copy so they never pile up in base_.
    out = base_;
    AddTrialMarks(out, *list, marks);
}

int TrialPictures::ItemAt(MachineId machine, int x, int y) const
{
    const TitcItemsList* list = items(machine);
    if (!list)
        return -1;
    const CellPoint cell = CellAt(x, y);
    const TitcItem* item = list->ItemAt(cell.row, cell.column);
    if (!item)
        return -1;
    const PixelRect box = CellBox(cell.row, cell.column);
    // A point in the channels around an item's box, though inside its cell, gives -1.
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom ? item->id : -1;
}

PixelRect TrialPictures::ItemBox(MachineId machine, int id) const
{
    const TitcItemsList* list = items(machine);
    const TitcItem* item = list ? list->ItemById(id) : nullptr;
    // An empty rectangle both for a machine with no list and for an unknown id.
    return item ? CellBox(item->row, item->column) : PixelRect{};
}

void AddTrialMarks(DisplayList& out, const TitcItemsList& items, const TrialMarks& marks)
{
    for (int id : marks.breakpoints) {
        if (const TitcItem* item = items.ItemById(id)) {
            const PixelRect box = CellBox(item->row, item->column);
            // A filled 12-pixel square set 4 pixels in from the box's right edge and 3 down from
            // its top.
            const PixelRect mark{box.right - 16, box.top + 3, box.right - 4, box.top + 15};
            out.AddRect(mark, Pen{PenStyle::Solid, {0, 0, 0}, 1}, true, kBreakpointMark);
        }
    }
    // Only a positive runningId draws a frame.
    if (const TitcItem* item = marks.runningId > 0 ? items.ItemById(marks.runningId) : nullptr) {
        const PixelRect box = CellBox(item->row, item->column);
        const Rgb color = marks.stopped ? kStoppedFrame : kRunningFrame;
        const int w = kRunningFrameWidth;
        // Laid just outside the box, in the channels, so the item's own
        // texts stay readable.
        const PixelRect outer{box.left - w, box.top - w, box.right + w, box.bottom + w};
        const Pen none{};
        // Four filled strips with the default pen: the top and bottom strips span the full outer
        // width, corners included, and the side strips fill the height between them.
        out.AddRect({outer.left, outer.top, outer.right, box.top}, none, true, color);
        out.AddRect({outer.left, box.bottom, outer.right, outer.bottom}, none, true, color);
        out.AddRect({outer.left, box.top, box.left, box.bottom}, none, true, color);
        out.AddRect({box.right, box.top, outer.right, box.bottom}, none, true, color);
    }
}

} // namespace qvt
