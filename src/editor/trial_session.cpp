/*
 * Builds trial programs, either by compiling the open project in memory or by wrapping an existing
 * image, and drives a VirtualTerminal over one of them. A session loads the image once, in its
 * constructor, and creates a new terminal on every Reset; each time it applies the breakpoints
 * again and routes the terminal's trace events into Trace, which keeps their JSON and raises
 * change bits. User events go through Submit into a queue. Pump and StepOnce hand them to the
 * terminal only while it waits, and record each one in the script as it is delivered. The window
 * polls TakeChanges and TakeChangedVariables to learn what to repaint.
 */
#include "editor/trial_session.h"

#include "core/cp1254.h"
#include "terminal/terminal_image.h"
#include "terminal/terminal_values.h"

#include <algorithm>

#include <QByteArray>
#include <QString>

namespace qvt {

TrialBuild BuildTrialProgram(const ProjectState& project, Messages& messages,
                             const std::optional<std::pair<MachineId, MachineText>>& drawn)
{
    TrialBuild build;
    auto program = std::make_shared<TrialProgram>();
    // Copies the caller's project, so the drawn text below changes only the copy the trial
    // compiles.
    program->project = project;
    if (drawn) {
        program->project->machineText(drawn->first) = drawn->second;
        program->drawnMachine = drawn->first;
    }
    // The settings come from the caller's project, not from the copy with the drawn text.
    CompileResult result = CompileProjectImage(*program->project, CompileSettings::ForProject(project), messages);
    build.outcome = result.outcome;
    build.machine = result.machine;
    build.errors = std::move(result.errors);
    build.reason = std::move(result.reason);
    // The program is attached only when an image was written; on any other outcome `build.program`
    // stays null.
    if (result.outcome == CompileOutcome::ImageWritten) {
        program->image = std::move(result.image);
        build.program = std::move(program);
    }
    return build;
}

std::shared_ptr<const TrialProgram> ImageTrialProgram(std::vector<std::uint8_t> image,
                                                      std::optional<ProjectState> project)
{
    auto program = std::make_shared<TrialProgram>();
    program->image = std::move(image);
    program->project = std::move(project);
    return program;
}

TrialSession::TrialSession(std::shared_ptr<const TrialProgram> program, TerminalMode mode)
    : program_(std::move(program)), mode_(mode)
{
    ImageLoad load = LoadTerminalImage(program_->image);
    // A refused image leaves `image_` empty and `refusal_` set; Reset then returns before creating
    // a terminal, so every method that checks `terminal_` does nothing.
    if (!load.image) {
        refusal_ = load.reason;
    } else {
        image_ = std::move(load.image);
    }
    // A bare image has no names here, so variableName gives empty views until a terminal supplies
    // its own.
    if (program_->project) {
        for (size_t i = 0; i < names_.size(); ++i)
            names_[i] = program_->project->variables[i].name;
    }
    // Creates the first terminal; the constructor itself runs nothing.
    Reset();
}

void TrialSession::SetMode(TerminalMode mode)
{
    mode_ = mode;
    Reset();
}

void TrialSession::SetClock(std::int64_t clockMs)
{
    // Only stored: TerminalOptions are built in Reset, so the clock takes effect when the next
    // terminal is created.
    clock_ = clockMs;
}

void TrialSession::Reset()
{
    terminal_.reset();
    pending_.clear();
    script_.clear();
    trace_.clear();
    exactReplay_ = true;
    holding_ = false;
    resume_ = false;
    syncState_ = 0;
    syncText_.clear();
    serialOut_.clear();
    lastPrint_.reset();
    changedVariables_.clear();
    // Sets every change bit, so the window repaints everything after the restart.
    changes_ = ~0U;
    if (!image_)
        return;
    // Checked for each mode, so a SetMode to a mode the image has no program for leaves the
    // session with a refusal and no terminal.
    refusal_ = MissingProgram(*image_, mode_);
    if (!refusal_.empty())
        return;

    TerminalOptions options;
    options.mode = mode_;
    // The clock is passed only once SetClock has been called; otherwise the terminal's own default
    // applies.
    if (clock_) {
        options.clock = *clock_;
        options.clockSet = true;
    }
    options.names = names_;
    terminal_ = std::make_unique<VirtualTerminal>(*image_, std::move(options));
    // Breakpoints outlive Reset and are applied to each new terminal.
    for (const auto& [machine, id] : breakpoints_)
        terminal_->SetBreakpoint(machine, id);
    terminal_->SetSink([this](const TraceEvent& event) { Trace(event); });
    // The sink is installed before Start, so any events Start emits already reach Trace.
    terminal_->Start();
}

void TrialSession::Trace(const TraceEvent& event)
{
    using Kind = TraceEvent::Kind;
    // Every event is kept in the trace, whatever its kind; the switch below only adds
    // kind-specific bits and state.
    trace_.push_back({event.kind, TraceJson(event)});
    changes_ |= kChangedTrace;
    switch (event.kind) {
    case Kind::Screen: changes_ |= kChangedScreen; break;
    case Kind::Set:
        changes_ |= kChangedVariables;
        changedVariables_.insert(event.var);
        break;
    case Kind::Flash: changes_ |= kChangedFlash; break;
    case Kind::Step: changes_ |= kChangedRun; break;
    case Kind::Sync:
        // Sync sets no bit of its own; the window reads syncState and syncText after seeing
        // kChangedTrace.
        syncState_ = event.state;
        syncText_ = event.text;
        break;
    case Kind::Serial:
        serialOut_.push_back(event.text);
        changes_ |= kChangedSerial;
        break;
    case Kind::Print: {
        // The label is printed with the values of this moment; by the time
        // the window paints, the program may have changed them.
        TrialPrint print;
        for (int i = 0; i < kVariableCount; ++i)
            print.values[size_t(i)] = terminal_->VariableText(i);
        lastPrint_ = std::move(print);
        changes_ |= kChangedPrint;
        break;
    }
    default: break;
    }
}

void TrialSession::Record(const TerminalEvent& event)
{
    script_.push_back(DescribeEvent(event));
}

RunState TrialSession::state() const
{
    // With no terminal (a refused or missing program) the session reports Stopped.
    return terminal_ ? terminal_->state() : RunState::Stopped;
}

void TrialSession::Submit(TerminalEvent event)
{
    // Events arriving without a terminal or after the run stopped are dropped, not queued.
    if (!terminal_ || terminal_->state() == RunState::Stopped)
        return;
    pending_.push_back(std::move(event));
}

void TrialSession::Run()
{
    holding_ = false;
    // `resume_` lets a terminal paused at a breakpoint go on once; Pump consumes it on its next
    // pass.
    resume_ = true;
}

bool TrialSession::busy() const
{
    if (!terminal_ || holding_)
        return false;
    const RunState now = terminal_->state();
    // True exactly when Pump would make progress: running, paused with Run asked, or waiting with
    // an event queued.
    return now == RunState::Running || (now == RunState::Paused && resume_)
           || (now == RunState::Waiting && !pending_.empty());
}

bool TrialSession::Pump(int budget)
{
    while (terminal_ && !holding_ && budget > 0) {
        const RunState now = terminal_->state();
        if (now == RunState::Stopped) {
            // Once stopped, queued events can never be delivered, so they are discarded.
            pending_.clear();
            changes_ |= kChangedRun;
            return false;
        }
        if (now == RunState::Paused && !resume_)
            return false;
        // Consumed on the first pass, so a breakpoint met later in the same Pump pauses again.
        resume_ = false;
        if (now == RunState::Waiting) {
            if (pending_.empty())
                return false;
            const TerminalEvent event = std::move(pending_.front());
            pending_.pop_front();
            Record(event);
            // Delivering an event costs no budget; the loop continues so the terminal runs on from
            // it.
            terminal_->Deliver(event);
            changes_ |= kChangedRun;
            continue;
        }
        // At least 1 is subtracted, so the loop ends even if RunFor ran nothing: with a budget of
        // 20000 and RunFor returning 0, 19999 remain.
        budget -= std::max(1, terminal_->RunFor(budget));
        changes_ |= kChangedRun;
    }
    return busy();
}

bool TrialSession::StepOnce()
{
    if (!terminal_)
        return false;
    // While the terminal waits with an event queued, delivering that event counts as the step.
    if (terminal_->state() == RunState::Waiting && !pending_.empty()) {
        // The next instruction is the one the waiting event leads to.
        const TerminalEvent event = std::move(pending_.front());
        pending_.pop_front();
        Record(event);
        terminal_->Deliver(event);
        changes_ |= kChangedRun;
        return true;
    }
    // Holding makes Pump stop after this step until Run clears it.
    holding_ = true;
    changes_ |= kChangedRun;
    return terminal_->Step();
}

bool TrialSession::FireTimerNow()
{
    if (!terminal_ || !terminal_->FireTimerNow())
        return false;
    script_.push_back("# the timer fired at once here");
    // A script has no line for an immediate timer, so replaying it would no longer give the same
    // trace.
    exactReplay_ = false;
    changes_ |= kChangedRun;
    return true;
}

void TrialSession::ToggleBreakpoint(MachineId machine, int id)
{
    const std::pair<MachineId, int> key{machine, id};
    const bool on = breakpoints_.count(key) == 0;
    if (on)
        breakpoints_.insert(key);
    else
        breakpoints_.erase(key);
    if (terminal_)
        terminal_->SetBreakpoint(machine, id, on);
    changes_ |= kChangedRun;
}

bool TrialSession::HasBreakpoint(MachineId machine, int id) const
{
    return breakpoints_.count({machine, id}) != 0;
}

void TrialSession::Force(int index, const std::string& text)
{
    if (!terminal_ || terminal_->state() == RunState::Stopped)
        return;
    // The specials a script can set go the way of the script's events, so
    // that the session still replays.
    std::optional<TerminalEvent> event;
    if (index == kSerialData)
        event = TerminalEvent::Serial(text);
    else if (index == kPs2Data)
        event = TerminalEvent::Ps2(text);
    else if (index >= kFirstCounter && index < kFirstCounter + 5)
        event = TerminalEvent::Counter(index - kFirstCounter + 1, WrapToInt32(NumberOfText(text)));
    else if (index >= kFirstDigitalIn && index < kFirstDigitalIn + 5)
        event = TerminalEvent::DigitalIn(index - kFirstDigitalIn + 1, WrapToInt32(NumberOfText(text)) != 0);
    if (event) {
        Submit(std::move(*event));
        return;
    }
    // Any other variable is written directly and only noted as a script comment, so exact replay
    // is lost.
    terminal_->ForceVariable(index, text);
    script_.push_back("# forced " + std::string(variableName(index)) + " = " + text);
    exactReplay_ = false;
}

StepInfo TrialSession::running() const
{
    return terminal_ ? terminal_->current() : StepInfo{};
}

const StepInfo& TrialSession::lastStep() const
{
    // The static lets the function return a reference even when there is no terminal.
    static const StepInfo none;
    return terminal_ ? terminal_->lastStep() : none;
}

MachineId TrialSession::shownMachine() const
{
    const StepInfo now = running();
    if (now.valid)
        return now.machine;
    // With no valid step, the picture falls back to the mode's main machine.
    return mode_ == TerminalMode::Online ? MachineId::Online : MachineId::Offline;
}

std::string_view TrialSession::variableName(int index) const
{
    if (terminal_)
        return terminal_->VariableName(index);
    return names_[size_t(index)];
}

std::string TrialSession::TraceText() const
{
    std::string out;
    for (const TrialTraceLine& line : trace_) {
        out += line.json;
        out += '\n';
    }
    // The end line is added only while a terminal exists; it gives the stop text if the run
    // stopped, and otherwise "script ended".
    if (terminal_) {
        TraceEvent end;
        end.kind = TraceEvent::Kind::End;
        end.text = terminal_->state() == RunState::Stopped ? terminal_->stopText() : std::string("script ended");
        end.waiting = terminal_->waiting();
        AppendTraceJson(end, out);
    }
    return out;
}

std::string TrialSession::Script() const
{
    std::string out;
    for (const std::string& line : script_) {
        // Script lines are kept as Windows-1254 bytes and converted to UTF-8 one line at a time.
        const QByteArray utf8 = fromCp1254(line).toUtf8();
        out.append(utf8.constData(), size_t(utf8.size()));
        out += '\n';
    }
    return out;
}

bool TrialSession::LoadScript(std::string_view text, std::string& error)
{
    ScriptRead read = ReadTerminalScript(text);
    // Returns before Reset, so a malformed script leaves the running session untouched.
    if (!read.ok()) {
        error = "line " + std::to_string(read.errorLine) + ": " + read.error;
        return false;
    }
    Reset();
    // Queued after Reset; if the new terminal was refused or has stopped, Submit drops the events.
    for (ScriptLine& line : read.events)
        Submit(std::move(line.event));
    return true;
}

std::uint32_t TrialSession::TakeChanges()
{
    // Reads and clears in one step, so a bit raised after this call is seen on the next one.
    return std::exchange(changes_, 0U);
}

std::set<int> TrialSession::TakeChangedVariables()
{
    return std::exchange(changedVariables_, {});
}

} // namespace qvt
