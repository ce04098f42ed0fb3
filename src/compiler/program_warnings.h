#pragma once

#include "core/project_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

class FontMetrics;
class TitcItemsList;

// Faults of a program that compiles: states nothing leads to, loops that never
// wait, timer machines that never return or never run, screens and fields the
// terminal cuts, label elements off the label, reads of variables nothing sets.
// Each one is proved from the items and the label alone; where the items leave
// the outcome open (an unconnected exit, a jump whose landing depends on how
// the code is laid out) the rule stays silent rather than guess.

enum class FindingSeverity { Error, Warning, Note };

struct ProgramFinding {
    std::string_view rule; // "W2"
    std::string_view name; // "endless-loop"
    FindingSeverity severity = FindingSeverity::Warning;
    std::optional<MachineId> machine; // nullopt: the label
    int item = 0;                     // 0: the finding is about no single item
    std::vector<int> items;           // a loop's ids, ascending (W2 only)
    std::string text;                 // one line; names and label texts are the file's bytes

    friend bool operator==(const ProgramFinding&, const ProgramFinding&) = default;
};

// "error", "warning", "note".
std::string_view SeverityName(FindingSeverity severity);
// The machine's name, or "label".
std::string_view FindingPlace(const ProgramFinding& finding);

// What the rules read. A machine left null is not known (it could not be
// read): rules that need it say nothing rather than guess.
struct ProgramSource {
    const VariableTable* variables = nullptr;
    std::string_view labelText;
    // By storage position: Online, Online/Timer, Offline, Offline/Timer.
    std::array<const TitcItemsList*, 4> machines{};

    const TitcItemsList* machine(MachineId id) const { return machines[size_t(storagePosition(id))]; }
};

// Every finding, machine by machine in storage order (each by item id, then
// rule), the label's last. `metrics` are the print preview's fonts: a label
// text reaches as far as the preview draws it.
std::vector<ProgramFinding> FindProgramWarnings(const ProgramSource& source, const FontMetrics& metrics);

// The same for a project, each machine read from its text; `edited`, when
// given, stands for its machine's text (the design window's items, saved or
// not). Messages of reading a machine text are dropped: the compile shows them.
std::vector<ProgramFinding> FindProjectWarnings(const ProjectState& project, const FontMetrics& metrics,
                                                const TitcItemsList* edited = nullptr,
                                                MachineId editedMachine = MachineId::Online);

} // namespace qvt
