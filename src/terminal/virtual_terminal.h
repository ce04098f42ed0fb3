#pragma once

#include "core/project_state.h"
#include "terminal/terminal_image.h"
#include "terminal/terminal_script.h"
#include "terminal/terminal_trace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// Why a run stopped on an error of the program. Each has its own text
// (stopText()), which names the offset where that helps.
enum class StopReason : std::uint8_t {
    None,
    EndlessLoop,        // "no wait after 100,000 instructions"
    TimerDidNotReturn,  // "the timer machine did not return"
    WaitInTimer,        // a timer run reached an Input, ReadKey or Sync
    ReturnOutsideTimer, // "Return outside a timer machine"
    BadOpcode,          // a byte that is no instruction
    PastCode,           // code at or running past the end of the mode's code
    JumpPastTable,      // "jump past the jump table (index N)"
    NoSuchVariable,     // an operand that names no variable
    NoSuchScreen,       // a screen number past the mode's screens
};

enum class RunState : std::uint8_t {
    Running, // the main machine or a timer firing goes on with Step or RunUntilWait
    Waiting, // the main machine waits for a key (Input, ReadKey) or the host (Sync)
    Paused,  // at a breakpoint, before its item runs
    Stopped, // an error of the program; nothing runs any more
};

inline constexpr int kMainInstructionLimit = 100000;
inline constexpr int kTimerInstructionLimit = 10000;
inline constexpr int kDefaultFlashCapacity = 1000;

struct TerminalOptions {
    TerminalMode mode = TerminalMode::Online;
    std::int64_t clock = 0; // milliseconds from 2000-01-01 00:00:00; DefaultClock() when unset
    bool clockSet = false;
    int flashCapacity = kDefaultFlashCapacity;
    // The variables' names in the trace; the default names when empty.
    std::array<std::string, kVariableCount> names;
};

// An item the terminal ran (or is about to run): its machine and id, found
// from its jump table index, its kind's caption and the exit it left by.
struct StepInfo {
    bool valid = false;
    MachineId machine = MachineId::Online;
    int id = 0;
    std::string_view op;
    std::string_view exit;
};

// The input field of the Input that waits for keys.
struct InputField {
    bool active = false;
    int row = 0;    // 1..8
    int column = 0; // 1..20
    int maxLength = 0;
    int limit = 0; // characters the field takes
    std::string text;
};

// Runs a checked image under the virtual terminal's rules. Nothing blocks and
// nothing sleeps: time passes only through wait events. Every change is
// reported as a trace event to the sink, in the order the rules fix.
//
// A typical drive: Start(), RunUntilWait(), then Apply() for each event.
// Step() runs one instruction instead; breakpoints pause RunUntilWait and
// Step before their item runs, and the next Step or RunUntilWait runs it.
class VirtualTerminal {
public:
    using Sink = std::function<void(const TraceEvent&)>;

    // Precondition: MissingProgram(image, options.mode) is empty.
    VirtualTerminal(TerminalImage image, TerminalOptions options);

    void SetSink(Sink sink) { sink_ = std::move(sink); }

    // Traces the start; the main machine then stands before table index 0.
    void Start();

    RunState state() const;
    WaitKind waiting() const; // None unless state() is Waiting
    StopReason stopReason() const { return stopReason_; }
    const std::string& stopText() const { return stopText_; }

    // Hands an event to the terminal without running on. An event that does
    // not fit what the terminal waits for is traced as ignored: false.
    bool Deliver(const TerminalEvent& event);
    // Runs until the main machine waits with no timer firing left, a
    // breakpoint pauses, or the run stops.
    RunState RunUntilWait();
    // As RunUntilWait, but runs at most `budget` instructions, so that a
    // window can run the program in slices and keep answering; the state is
    // still Running when the budget ran out first. Returns the instructions
    // that ran.
    int RunFor(int budget);
    // Deliver, then RunUntilWait.
    RunState Apply(const TerminalEvent& event);
    // Runs exactly one instruction of the main machine or of the timer
    // firing; false when none can run (waiting or stopped).
    bool Step();
    // Starts a timer firing at the current clock, outside the timer's own
    // schedule; false when the mode has no timer or the main machine is not
    // waiting. RunUntilWait or Step then run it.
    bool FireTimerNow();

    void SetBreakpoint(MachineId machine, int id, bool on = true);
    bool HasBreakpoint(MachineId machine, int id) const;
    void ClearBreakpoints() { breakpoints_.clear(); }

    // The item that runs next, waits or stopped the run.
    StepInfo current() const;
    bool inTimerRun() const { return firing_; }
    // The last item that ran, with the exit it took.
    const StepInfo& lastStep() const { return lastStep_; }

    // Variables by index (0..115) under the terminal's rules: a text and a
    // number.
    std::string VariableText(int index) const;
    double VariableNumber(int index) const;
    // Stores a text the way the script's events do: Serial and PS2 Data take
    // it as it is, counters and digital inputs its number, the others by the
    // store rule. Traced as a set.
    void ForceVariable(int index, std::string_view text);
    const std::string& VariableName(int index) const { return names_[size_t(index)]; }

    const ScreenLines& screen() const { return screen_; }
    const InputField& field() const { return field_; }
    const std::vector<FlashRecord>& flash() const { return flash_; }
    std::int64_t clock() const { return clock_; }
    const std::string& lastKey() const { return lastKey_; }
    const TerminalImage& image() const { return image_; }
    TerminalMode mode() const { return mode_; }
    // The three variables the last Wdt named (integer indexes), 0 before any.
    const std::array<int, 3>& watchdog() const { return watchdog_; }

    // Traces the end: `reason`, or the stop's text when the run stopped, or
    // "script ended".
    void End(std::string_view reason = {});

private:
    enum class Outcome { Ran, Paused, Blocked };

    Outcome StepOne();
    void Execute(int index, bool timer);
    void LeaveWait(std::string_view exit, int index);
    void ContinueWait();
    void Halt(StopReason reason, std::string text);

    // Machine and id of a table index.
    MachineId MachineOf(int index) const;
    int IdOf(int index) const;

    int Resolve(int type, int value, int offset) const;
    int VariableNumberOperand(int firstIndex, int count, int value, int offset) const;
    std::string TextOf(int index, std::string_view constant = {}) const;
    void TextInto(int index, std::string& out) const;
    // The number of a variable as an integer (rounded and wrapped as a store
    // into an integer does), without a detour through a real for integers.
    std::int32_t IntegerOf(int index, double constant = 0) const;
    double NumberOf(int index, double constant = 0) const;
    void StoreText(int index, std::string_view text);
    void StoreInteger(int index, std::int32_t value);
    void StoreReal(int index, double value);

    void Emit(TraceEvent& event);
    void EmitSet(int index);
    void EmitStep(int index, std::string_view op, std::string_view exit);
    void EmitText(TraceEvent::Kind kind, std::string text);
    void Draw();
    std::string ScreenOperandText(int type, int value) const;

    bool KeyAtInput(TerminalKey key);
    void TypeAtInput(std::string_view text);

    TerminalImage image_;
    TerminalMode mode_;
    int codeBegin_ = 0, codeEnd_ = 0, jumpTable_ = 0;
    int timerBase_ = 0;
    std::int64_t timerPeriod_ = 0; // 0: no timer
    int flashCapacity_ = kDefaultFlashCapacity;
    std::array<std::string, kVariableCount> names_;
    Sink sink_;
    // The event handed to the sink for the events of every instruction, kept
    // so that its text keeps its buffer.
    TraceEvent scratch_;

    // Variables.
    std::array<std::string, 30> strings_;
    std::array<std::int32_t, 50> integers_{};
    std::array<float, 20> reals_{};
    std::string serial_, ps2_;
    std::array<std::int32_t, 5> counters_{};
    std::array<std::uint8_t, 5> digitalIn_{};
    std::array<std::uint8_t, 2> digitalOut_{};

    // Where the run stands.
    bool started_ = false;
    int mainIndex_ = 0;
    bool mainRunning_ = true;
    int mainSteps_ = 0;
    bool firing_ = false;
    int timerIndex_ = 0;
    int timerSteps_ = 0;
    bool paused_ = false;
    bool passBreakpoint_ = false;
    StopReason stopReason_ = StopReason::None;
    std::string stopText_;
    std::set<std::pair<int, int>> breakpoints_;
    StepInfo lastStep_;

    // What the main machine waits at.
    WaitKind wait_ = WaitKind::None;
    int waitOp_ = 0;
    std::array<int, 3> inputExits_{}; // OK, Error, Cancel
    int inputTarget_ = 0;
    int inputFormat_ = 0, inputSize_ = 0;
    std::array<int, kTerminalKeyCount> keyJumps_{}; // -1: the key is not taken
    int syncSource_ = 0;
    int screenAt_ = 0; // offset of the shown screen, 0 before any

    // Time.
    std::int64_t clock_ = 0;
    std::int64_t nextFiring_ = 0;
    std::optional<std::int64_t> waitUntil_;

    ScreenLines screen_;
    InputField field_;
    std::vector<FlashRecord> flash_;
    std::string lastKey_;
    int lastState_ = 0;
    std::int64_t sequence_ = 1;
    std::array<int, 3> watchdog_{};
};

} // namespace qvt
