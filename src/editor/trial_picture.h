#pragma once

#include "core/display_list.h"
#include "core/headless_messages.h"
#include "core/project_state.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace qvt {

class ConnectionRouter;
class TextMeasurer;
class TitcItemsList;

// What the trial run marks on a machine's picture.
struct TrialMarks {
    int runningId = -1; // the item that runs next, waits, or stopped the run
    bool stopped = false;
    int exitItemId = -1; // the item that ran last, and the exit it took
    std::string exit;
    std::set<int> breakpoints;
};

// Colours of the marks: the running item's frame (red once the run stopped
// there) and a breakpoint's mark.
inline constexpr Rgb kRunningFrame{255, 140, 0};
inline constexpr Rgb kStoppedFrame{220, 0, 0};
inline constexpr Rgb kBreakpointMark{200, 0, 0};
inline constexpr int kRunningFrameWidth = 5;

// The pictures of a project's four machines as the design window draws them,
// with the trial run's marks over them. The design picture is built again
// only when the exit to show changes machine, item or label; the marks are
// laid over a copy of it, so a step on a large machine costs a copy and a
// few rectangles.
class TrialPictures {
public:
    TrialPictures(const ProjectState& project, const FontMetrics& metrics, const TextMeasurer* measurer);
    ~TrialPictures();
    TrialPictures(const TrialPictures&) = delete;
    TrialPictures& operator=(const TrialPictures&) = delete;

    // False for a machine whose text could not be read.
    bool has(MachineId machine) const;
    const TitcItemsList* items(MachineId machine) const;

    // The machine's picture with `marks` into `out`.
    void Build(DisplayList& out, MachineId machine, const TrialMarks& marks);

    // The id of the item whose box holds the picture point, -1 when none.
    int ItemAt(MachineId machine, int x, int y) const;
    // The box of item `id`, empty when the machine has no such item.
    PixelRect ItemBox(MachineId machine, int id) const;

private:
    const ProjectState& project_;
    const FontMetrics& metrics_;
    SilentMessages messages_;
    std::array<std::unique_ptr<TitcItemsList>, 4> items_;
    std::unique_ptr<ConnectionRouter> router_;

    DisplayList base_;
    bool baseValid_ = false;
    MachineId baseMachine_ = MachineId::Online;
    int baseItem_ = -1;
    std::string baseExit_;
};

// Lays the marks over a picture: a mark in the top-right corner of each
// breakpoint's item and the thick frame of the running item.
void AddTrialMarks(DisplayList& out, const TitcItemsList& items, const TrialMarks& marks);

} // namespace qvt
