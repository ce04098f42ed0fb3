#pragma once

#include "compiler/compile_driver.h"
#include "core/project_state.h"
#include "terminal/terminal_script.h"
#include "terminal/terminal_trace.h"
#include "terminal/virtual_terminal.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qvt {

class Messages;

// What a trial run runs: the image, and the project it was compiled from
// when there is one (the variables' names and the machines' pictures come
// from it; a bare image has neither).
struct TrialProgram {
    std::vector<std::uint8_t> image;
    std::optional<ProjectState> project;
    // The machine whose unsaved drawing replaced its saved text, if any.
    std::optional<MachineId> drawnMachine;
};

struct TrialBuild {
    CompileOutcome outcome = CompileOutcome::CompileFailed;
    MachineId machine = MachineId::Online; // ErrorsInMachine: the first machine with errors
    ErrorList errors;
    std::string reason;                          // CompileFailed
    std::shared_ptr<const TrialProgram> program; // ImageWritten
};

// Compiles the project in memory exactly as Compile would compile it, but
// writes no file and asks nothing: a trial runs what is open. With `drawn`,
// that machine's text is replaced by the given one first (a design window's
// unsaved edits).
TrialBuild BuildTrialProgram(const ProjectState& project, Messages& messages,
                             const std::optional<std::pair<MachineId, MachineText>>& drawn = std::nullopt);

// An image as a program (for instance what a terminal burned), with the
// project it came from for names and pictures when known.
std::shared_ptr<const TrialProgram> ImageTrialProgram(std::vector<std::uint8_t> image,
                                                      std::optional<ProjectState> project = std::nullopt);

// One line of the session's trace: its kind, for filtering, and its JSON.
struct TrialTraceLine {
    TraceEvent::Kind kind = TraceEvent::Kind::Note;
    std::string json;
};

// What changed since the window last looked (TakeChanges).
enum TrialChange : std::uint32_t {
    kChangedScreen = 1U << 0,
    kChangedVariables = 1U << 1,
    kChangedFlash = 1U << 2,
    kChangedTrace = 1U << 3,
    kChangedRun = 1U << 4,   // the running item, the exit taken, the run state
    kChangedPrint = 1U << 5, // the program printed its label
    kChangedSerial = 1U << 6,
};

// The variables' texts at the moment the program printed its label.
struct TrialPrint {
    std::array<std::string, kVariableCount> values;
};

// A trial run without widgets: the terminal on a program, driven the way the
// trial-run window drives it.
//
// Events (keys, typed text, waits, host answers, the specials) are queued
// and handed to the terminal only while it waits, each followed by running
// on, exactly as `qvt run` applies a script's lines; so the events recorded
// as the session's script replay to the same trace even when the user
// pressed keys while the program ran or stood at a breakpoint. The program
// runs only in Pump(), a bounded number of instructions at a time, so the
// window that calls it between paints never freezes.
class TrialSession {
public:
    // Instructions one Pump() runs by default: a few milliseconds even under
    // the sanitizers.
    static constexpr int kSliceInstructions = 20000;

    TrialSession(std::shared_ptr<const TrialProgram> program, TerminalMode mode = TerminalMode::Online);

    // Empty when the program can run in its mode; otherwise the one-line
    // reason (a refused image, no program for the mode) and nothing runs.
    const std::string& refusal() const { return refusal_; }
    const TrialProgram& program() const { return *program_; }
    TerminalMode mode() const { return mode_; }

    // Starts over on the same program: variables, screen, clock, flash,
    // trace and script as at the start. Breakpoints stay.
    void Reset();
    void SetMode(TerminalMode mode);
    void SetClock(std::int64_t clockMs); // applies from the next Reset

    // Queues an event (see above). Nothing is queued once the run stopped.
    void Submit(TerminalEvent event);
    // Runs the program on for at most `budget` instructions, handing queued
    // events over whenever it waits. True while there is more to do.
    bool Pump(int budget = kSliceInstructions);
    bool busy() const;

    // Pause holds the run where it stands (between two instructions) until
    // Run; Step runs one instruction, passing a breakpoint it stands at.
    void Pause() { holding_ = true; }
    void Run();
    bool holding() const { return holding_; }
    bool StepOnce();
    // Starts a timer firing now; false when the mode has no timer or the
    // program does not wait.
    bool FireTimerNow();

    void ToggleBreakpoint(MachineId machine, int id);
    bool HasBreakpoint(MachineId machine, int id) const;
    const std::set<std::pair<MachineId, int>>& breakpoints() const { return breakpoints_; }

    // A value typed over a variable's (the watch's double-click). The
    // specials a script can set are recorded as their events; any other
    // forced value makes the script no exact replay.
    void Force(int index, const std::string& text);

    const VirtualTerminal& terminal() const { return *terminal_; }
    RunState state() const;
    // The item that runs next (or waits, or stopped the run), and the last
    // item that ran with the exit it took.
    StepInfo running() const;
    const StepInfo& lastStep() const;
    // The machine the picture shows: the timer machine while a timer runs.
    MachineId shownMachine() const;
    std::string_view variableName(int index) const;

    const std::vector<TrialTraceLine>& trace() const { return trace_; }
    // The trace as `qvt run` writes it for the recorded script: every line so
    // far and the end line.
    std::string TraceText() const;
    // The events handed to the terminal so far, as a script file (UTF-8).
    std::string Script() const;
    // False once something happened that a script cannot say (a timer fired
    // at once, a forced value of an ordinary variable).
    bool exactReplay() const { return exactReplay_; }
    // Starts over and queues the script's events; false, with `error` naming
    // the line, when the script is malformed (nothing changes then).
    bool LoadScript(std::string_view text, std::string& error);

    // The last Sync's state number and text, while the program waits for
    // the host.
    int syncState() const { return syncState_; }
    const std::string& syncText() const { return syncText_; }
    const std::vector<std::string>& serialOut() const { return serialOut_; }
    const std::optional<TrialPrint>& lastPrint() const { return lastPrint_; }

    std::uint32_t TakeChanges();
    // Variables set since the last TakeChangedVariables.
    std::set<int> TakeChangedVariables();

private:
    void Trace(const TraceEvent& event);
    void Record(const TerminalEvent& event);

    std::shared_ptr<const TrialProgram> program_;
    TerminalMode mode_;
    std::optional<std::int64_t> clock_;
    std::string refusal_;
    std::optional<TerminalImage> image_;
    std::unique_ptr<VirtualTerminal> terminal_;
    std::array<std::string, kVariableCount> names_;

    std::deque<TerminalEvent> pending_;
    std::vector<std::string> script_;
    bool exactReplay_ = true;
    bool holding_ = false;
    bool resume_ = false; // Run was asked while a breakpoint paused the run
    std::set<std::pair<MachineId, int>> breakpoints_;

    std::vector<TrialTraceLine> trace_;
    std::uint32_t changes_ = 0;
    std::set<int> changedVariables_;
    int syncState_ = 0;
    std::string syncText_;
    std::vector<std::string> serialOut_;
    std::optional<TrialPrint> lastPrint_;
};

} // namespace qvt
