/*
 * Runs one mode's code of a compiled terminal image as a main machine plus an optional timer
 * machine. The constructor loads the starting values from the image. StepOne executes the
 * instruction at the running machine's jump-table index, and Execute decodes it through a
 * bounds-checked Reader, stores results and sets the next index. Input, ReadKey and Sync park the
 * main machine in a wait that Deliver ends, on keys, typed text, host replies or a Wait that
 * advances the clock and fires the timer. Every change goes to the sink as a trace event, and a
 * RunStop thrown inside an instruction halts the run with its reason.
 */
#include "terminal/virtual_terminal.h"

#include "compiler/image_layout.h"
#include "compiler/operand.h"
#include "compiler/screen_encoding.h"
#include "model/item.h"
#include "terminal/terminal_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qvt {

namespace {

// Thrown from inside an instruction that stops the run; the instruction then
// gets no step.
struct RunStop {
    // StepOne hands this to Halt; the text becomes the End event's reason when End is given none.
    StopReason reason;
    std::string text;
};

const char* CodeName(TerminalMode mode)
{
    return mode == TerminalMode::Online ? "Online" : "Offline";
}

std::string Hex2(int byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(byte >> 4) & 0xF] + digits[byte & 0xF];
}

// Reads one instruction, never past the end of the mode's code.
struct Reader {
    const std::uint8_t* bytes;
    // start is the instruction's own offset, used only for the past-end message.
    int start;
    int pos;
    // limit is codeEnd_, so reads are checked against the mode's code rather than the size of the
    // image.
    int limit;
    TerminalMode mode;

    int U8()
    {
        // A read at or past codeEnd_ throws PastCode, so a truncated instruction stops the run
        // instead of reading beyond the code.
        if (pos >= limit) [[unlikely]]
            PastEnd();
        return bytes[pos++];
    }
    // Kept out of line, so that reading a byte stays a compare and a load.
    [[noreturn]] [[gnu::noinline]] [[gnu::cold]] void PastEnd() const
    {
        throw RunStop{StopReason::PastCode, "the instruction at offset " + std::to_string(start)
                                                + " runs past the end of the " + CodeName(mode) + " code"};
    }
    int U16()
    {
        // The low byte is read into its own variable first because the two operands of | are
        // unsequenced; bytes 0x34 0x12 give 0x1234.
        const int low = U8();
        return low | U8() << 8;
    }
    std::int32_t I32()
    {
        // Little-endian: the first byte lands in bits 0..7 and the fourth in bits 24..31; the cast
        // keeps the bit pattern.
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= std::uint32_t(U8()) << shift;
        return static_cast<std::int32_t>(value);
    }
    float F32()
    {
        const std::int32_t bits = I32();
        float value = 0;
        // The four bytes are taken as the float's bit pattern, not converted as a number.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A text piece: 20 bytes, up to the first zero.
    std::string Text()
    {
        std::string text;
        bool ended = false;
        // All 20 bytes are always consumed, so the operands after the text stay aligned; bytes
        // after the first zero are dropped, so 'A', 'B', 0, 'X' gives "AB".
        for (int i = 0; i < 20; ++i) {
            const int b = U8();
            ended = ended || b == 0;
            if (!ended)
                text += char(b);
        }
        return text;
    }
};

// The mask bit of each key, and the order in which ReadKey writes the jumps
// of the keys it takes.
constexpr std::array<int, kTerminalKeyCount> kKeyBit = {
    0,  1,  2,  3,  4,                    // F1..F5
    16, 17, 18, 19, 20, 21, 22, 23, 8, 9, // 0..9
    13, 10, 11, 12, 14, 15, 7,  6,        // C E S D ^ v < >
};
// For each key in this order, ReadKey tests the key's kKeyBit in the mask and reads one 16-bit
// jump when the bit is set. The jumps therefore follow this order, not the bit order.
constexpr std::array<TerminalKey, kTerminalKeyCount> kJumpOrder = {
    TerminalKey::F1,     TerminalKey::F2,     TerminalKey::F3,     TerminalKey::F4,     TerminalKey::F5,
    TerminalKey::Enter,  TerminalKey::Space,  TerminalKey::Delete, TerminalKey::Cancel, TerminalKey::Digit0,
    TerminalKey::Digit1, TerminalKey::Digit2, TerminalKey::Digit3, TerminalKey::Digit4, TerminalKey::Digit5,
    TerminalKey::Digit6, TerminalKey::Digit7, TerminalKey::Digit8, TerminalKey::Digit9, TerminalKey::Up,
    TerminalKey::Down,   TerminalKey::Left,   TerminalKey::Right,
};

bool IsDigitKey(TerminalKey key)
{
    // Relies on Digit0..Digit9 being contiguous in TerminalKey, as KeyAtInput does when it turns a
    // key into its character.
    return key >= TerminalKey::Digit0 && key <= TerminalKey::Digit9;
}

bool AllDigits(std::string_view text)
{
    // An empty text is not all digits, so an empty field fails the integer formats.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits (leading zeros allowed) whose value is at most `max`.
bool DigitsAtMost(std::string_view digits, std::string_view max)
{
    // Leading zeros are stripped but one digit is kept, so "000" stays "0". Digit strings of equal
    // length then compare as numbers: "02147483648" becomes "2147483648", which is longer than
    // nothing but larger than "2147483647", so the result is false.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits.size() < max.size() || (digits.size() == max.size() && digits <= max);
}

// Types held in the top three bits of an Input's format byte (format >> 5); the low five bits give
// the integer digits of a real.
constexpr int kFormatUnsigned = 0, kFormatSigned = 1, kFormatUnsignedReal = 2, kFormatSignedReal = 3, kFormatString = 4;

// How many characters an Input's field takes.
int InputLimit(int format, int size)
{
    // The field holds the digits plus a sign and a point where the type has them. A signed real
    // with 3 integer digits and size 2 gets 3 + 2 + 2 = 7 characters, room for "-123.45".
    const int type = format >> 5;
    const int intDigits = format & 0x1F;
    switch (type) {
    case kFormatSigned: return size + 1;
    case kFormatUnsignedReal: return intDigits + 1 + size;
    case kFormatSignedReal: return intDigits + 2 + size;
    // Unsigned and string fields take exactly size characters, and so does any unknown type.
    default: return size;
    }
}

bool InputValid(std::string_view text, int format, int size)
{
    const int type = format >> 5;
    const int intDigits = format & 0x1F;
    switch (type) {
    // At most 2147483647, the largest int32, so the stored value never wraps.
    case kFormatUnsigned: return AllDigits(text) && DigitsAtMost(text, "2147483647");
    case kFormatSigned: {
        // Only a leading minus is accepted, and it lets the magnitude reach 2147483648, so
        // "-2147483648" is valid but "2147483648" is not.
        const bool negative = text.starts_with('-');
        const std::string_view digits = negative ? text.substr(1) : text;
        return AllDigits(digits) && DigitsAtMost(digits, negative ? "2147483648" : "2147483647");
    }
    case kFormatUnsignedReal:
    case kFormatSignedReal: {
        // A minus is stripped only for signed reals; in an unsigned real it fails the digit check
        // below.
        if (type == kFormatSignedReal && text.starts_with('-'))
            text.remove_prefix(1);
        // Without a point, before is the whole text and after is empty.
        const size_t point = text.find('.');
        const std::string_view before = text.substr(0, point);
        const std::string_view after = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
        const auto digitsOnly = [](std::string_view part) {
            return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        // There must be at least one digit on either side of the point: "5." and ".5" pass, "."
        // and "" fail. A second point fails because it lands in after.
        if (!digitsOnly(before) || !digitsOnly(after) || before.size() + after.size() == 0)
            return false;
        // An integer-digit count of 31 leaves the part before the point unlimited; the decimals
        // may never exceed size.
        if (intDigits != 31 && before.size() > size_t(intDigits))
            return false;
        return after.size() <= size_t(size);
    }
    // Any text, even an empty one, is accepted for a string field.
    case kFormatString: return true;
    // An unknown format type never validates, so Enter always takes the Error exit.
    default: return false;
    }
}

// Kept out of line and cold, like Reader::PastEnd, so Resolve's common path stays short; the
// offset is that of the operand's type byte.
[[noreturn]] [[gnu::noinline]] [[gnu::cold]] void NoSuchOperand(int type, int value, int offset)
{
    throw RunStop{StopReason::NoSuchVariable, "the operand at offset " + std::to_string(offset)
                                                  + " names no variable (type " + std::to_string(type) + ", value "
                                                  + std::to_string(value) + ")"};
}

// Integer parts of reals, for and and or.
std::int32_t IntegerPart(double value)
{
    // Truncates toward zero before wrapping, so -2.7 gives -2 and 3.9 gives 3, where WrapToInt32
    // alone would round.
    return std::isfinite(value) ? WrapToInt32(std::trunc(value)) : 0;
}

constexpr int kOpInput = 57, kOpReadKey = 129, kOpSync = 13, kOpGetSeq = 7, kOpNow = 101, kOpFlash = 20,
              kOpStrCpy = 192, kOpStrCat = 193, kOpStrLen = 194, kOpStrPos = 195, kOpStrCmp = 196, kOpProcess = 200,
              kOpNumCmp = 201, kOpReturn = 254, kOpGetDate = 197, kOpGetTime = 198, kOpWdt = 100;

// The tool caption of every opcode ("" for bytes that are no instruction),
// looked up once for every instruction that runs.
const std::array<std::string_view, 256>& Captions()
{
    // Static, so ToolCaption runs for all 256 opcodes on the first call only, and Execute
    // afterwards just indexes the array.
    static const std::array<std::string_view, 256> table = [] {
        std::array<std::string_view, 256> t{};
        for (int op = 0; op < 256; ++op)
            t[size_t(op)] = ToolCaption(op);
        return t;
    }();
    return table;
}

} // namespace

VirtualTerminal::VirtualTerminal(TerminalImage image, TerminalOptions options)
    : image_(std::move(image)), mode_(options.mode), flashCapacity_(std::max(0, options.flashCapacity)),
      names_(std::move(options.names))
{
    codeBegin_ = image_.codeBegin(mode_);
    // codeEnd_ is never below codeBegin_, so a mode with no code makes the first Execute stop with
    // PastCode.
    codeEnd_ = std::max(codeBegin_, image_.codeEnd(mode_));
    jumpTable_ = image_.jumpTable(mode_);
    timerBase_ = image_.timerBase(mode_);
    const int ticks = image_.timerTicks(mode_);
    // One tick is 25 ms of clock. The timer is off (period 0) when either the tick count or the
    // timer base is zero; e.g. 40 ticks give a firing every 1000 ms.
    timerPeriod_ = ticks != 0 && timerBase_ != 0 ? 25LL * ticks : 0;
    clock_ = options.clockSet ? options.clock : DefaultClock();
    // The first firing falls one period after the starting clock. With the timer off this equals
    // the clock and goes unused, because ContinueWait checks the period first.
    nextFiring_ = clock_ + timerPeriod_;

    // Only when every name is empty are the defaults of a fresh VariableTable used; a list with
    // any name set is kept whole.
    if (std::all_of(names_.begin(), names_.end(), [](const std::string& n) { return n.empty(); })) {
        VariableTable table;
        ResetVariables(table);
        for (size_t i = 0; i < table.size(); ++i)
            names_[i] = table[i].name;
    }
    const std::vector<std::uint8_t>& b = image_.bytes;
    for (size_t i = 0; i < strings_.size(); ++i) {
        // Each string starts in its own 20-byte slot; strnlen stops at the first zero or after 20
        // bytes, so a full slot needs no terminator.
        const auto* at = reinterpret_cast<const char*>(&b[size_t(image::kStringValues) + 20 * i]);
        strings_[i].assign(at, strnlen(at, 20));
    }
    for (size_t i = 0; i < integers_.size(); ++i) {
        // Little-endian, four bytes per integer, the same way Reader::I32 reads code.
        std::uint32_t bits = 0;
        for (size_t k = 0; k < 4; ++k)
            bits |= std::uint32_t(b[size_t(image::kIntegerValues) + 4 * i + k]) << (8 * k);
        integers_[i] = static_cast<std::int32_t>(bits);
    }
    // Reals are copied as raw float bits.
    for (size_t i = 0; i < reals_.size(); ++i)
        std::memcpy(&reals_[i], &b[size_t(image::kRealValues) + 4 * i], sizeof(float));
    // The screen starts blank, and -1 in keyJumps_ marks a key that no ReadKey has bound.
    screen_.fill(std::string(kScreenColumns, ' '));
    keyJumps_.fill(-1);
}

void VirtualTerminal::Start()
{
    // Only the first call emits Start; StepOne does nothing until then.
    if (started_)
        return;
    started_ = true;
    TraceEvent e;
    e.kind = TraceEvent::Kind::Start;
    e.mode = mode_;
    e.clock = clock_;
    Emit(e);
}

RunState VirtualTerminal::state() const
{
    // Checked in this order: a halt wins over a pause, and a pause over running. The terminal is
    // waiting only when it is neither stopped, paused nor running.
    if (stopReason_ != StopReason::None)
        return RunState::Stopped;
    if (paused_)
        return RunState::Paused;
    if (firing_ || mainRunning_)
        return RunState::Running;
    return RunState::Waiting;
}

WaitKind VirtualTerminal::waiting() const
{
    // wait_ counts only in the Waiting state, so while a firing runs during a wait this reports
    // None.
    return state() == RunState::Waiting ? wait_ : WaitKind::None;
}

// --- Running -----------------------------------------------------------------

VirtualTerminal::Outcome VirtualTerminal::StepOne()
{
    // Blocked covers not started, halted, and waiting with no firing under way; RunUntilWait and
    // RunFor stop on it.
    if (!started_ || stopReason_ != StopReason::None)
        return Outcome::Blocked;
    // While a firing is under way the timer machine runs and the main machine is held where it is.
    const bool timer = firing_;
    if (!timer && !mainRunning_)
        return Outcome::Blocked;
    // A reference, so the increment below lands on the counter of the machine that runs.
    int& steps = timer ? timerSteps_ : mainSteps_;
    const int index = timer ? timerIndex_ : mainIndex_;
    // The limits are checked before running, so the instruction that would exceed them is never
    // executed.
    if (timer && steps >= kTimerInstructionLimit) {
        Halt(StopReason::TimerDidNotReturn, "the timer machine did not return");
        return Outcome::Blocked;
    }
    if (!timer && steps >= kMainInstructionLimit) {
        Halt(StopReason::EndlessLoop, "no wait after 100,000 instructions");
        return Outcome::Blocked;
    }
    // Checked here because Execute reads the jump-table word at this index without a bound of its
    // own.
    if (index >= kJumpTableEntries) {
        Halt(StopReason::JumpPastTable, "jump past the jump table (index " + std::to_string(index) + ")");
        return Outcome::Blocked;
    }
    // A breakpoint pauses before its instruction runs; passBreakpoint_ lets a resumed run execute
    // that one instruction.
    if (!passBreakpoint_ && !breakpoints_.empty() && HasBreakpoint(MachineOf(index), IdOf(index))) {
        paused_ = true;
        return Outcome::Paused;
    }
    // Cleared after one pass, so the next instruction that has a breakpoint pauses again.
    passBreakpoint_ = false;
    paused_ = false;
    // Counted before Execute, so an instruction that throws is counted too. LeaveWait and each
    // firing reset these counts.
    ++steps;
    try {
        // Execute sets the next index itself, parks the machine in a wait, or throws; a RunStop
        // halts the run here, and its instruction emits no Step.
        Execute(index, timer);
    } catch (const RunStop& stop) {
        Halt(stop.reason, stop.text);
        return Outcome::Blocked;
    }
    return Outcome::Ran;
}

RunState VirtualTerminal::RunUntilWait()
{
    // Resuming from a pause steps over the breakpoint that caused it.
    if (paused_)
        passBreakpoint_ = true;
    // Runs until a wait, a halt or another breakpoint; the state returned tells which.
    while (StepOne() == Outcome::Ran) {
    }
    return state();
}

int VirtualTerminal::RunFor(int budget)
{
    if (paused_)
        passBreakpoint_ = true;
    int ran = 0;
    // Stops after budget instructions, or earlier on a wait, a halt or a breakpoint.
    while (ran < budget && StepOne() == Outcome::Ran)
        ++ran;
    return ran;
}

RunState VirtualTerminal::Apply(const TerminalEvent& event)
{
    // The event is delivered whether or not it is taken; the run afterwards also resumes a paused
    // terminal past its breakpoint.
    Deliver(event);
    return RunUntilWait();
}

bool VirtualTerminal::Step()
{
    // Passes a breakpoint on the current instruction for this one step only, then restores the
    // breakpoint checks.
    passBreakpoint_ = true;
    const bool ran = StepOne() == Outcome::Ran;
    passBreakpoint_ = false;
    return ran;
}

bool VirtualTerminal::FireTimerNow()
{
    // Only while waiting with a timer. The firing starts at once without moving clock_ or
    // nextFiring_, so the scheduled firings stay where they were.
    if (timerPeriod_ == 0 || state() != RunState::Waiting)
        return false;
    firing_ = true;
    timerIndex_ = timerBase_;
    timerSteps_ = 0;
    return true;
}

void VirtualTerminal::Halt(StopReason reason, std::string text)
{
    // Clears every running and waiting flag and the input field, so state() reports Stopped and
    // Deliver no longer takes key, type, host or Wait events.
    stopReason_ = reason;
    stopText_ = std::move(text);
    mainRunning_ = false;
    firing_ = false;
    paused_ = false;
    wait_ = WaitKind::None;
    field_.active = false;
    // A pending Wait is dropped, so its remaining firings never run.
    waitUntil_.reset();
}

// A wait event runs the firings that fall due in it, one after the other;
// each starts when the one before has returned.
void VirtualTerminal::ContinueWait()
{
    // Called when a Wait is taken and again after each Return; with no Wait pending, a Return just
    // leaves the main machine in its wait.
    if (!waitUntil_)
        return;
    // E.g. with a 1000 ms period, clock 0 and a Wait of 2500: firings start at 1000 and at 2000,
    // each after the one before returns. The clock then settles at 2500, with the next firing due
    // at 3000.
    if (timerPeriod_ != 0 && nextFiring_ <= *waitUntil_) {
        clock_ = nextFiring_;
        nextFiring_ += timerPeriod_;
        firing_ = true;
        timerIndex_ = timerBase_;
        timerSteps_ = 0;
        return;
    }
    // No firing is left in the wait, so the clock moves to the wait's end and the wait is over.
    clock_ = *waitUntil_;
    waitUntil_.reset();
}

MachineId VirtualTerminal::MachineOf(int index) const
{
    // With a positive timer base, indices from that base on belong to the timer machine; without
    // one, every index belongs to the main machine.
    const bool timer = timerBase_ > 0 && index >= timerBase_;
    if (mode_ == TerminalMode::Online)
        return timer ? MachineId::OnlineTimer : MachineId::Online;
    return timer ? MachineId::OfflineTimer : MachineId::Offline;
}

int VirtualTerminal::IdOf(int index) const
{
    // Ids count from 1 within each machine: with a timer base of 40, index 42 is timer id 3 and
    // index 5 is main id 6.
    return timerBase_ > 0 && index >= timerBase_ ? index - timerBase_ + 1 : index + 1;
}

void VirtualTerminal::SetBreakpoint(MachineId machine, int id, bool on)
{
    // Keyed by machine and id, so the same id can carry separate breakpoints in the main and the
    // timer machine.
    if (on)
        breakpoints_.insert({int(machine), id});
    else
        breakpoints_.erase({int(machine), id});
}

bool VirtualTerminal::HasBreakpoint(MachineId machine, int id) const
{
    return breakpoints_.count({int(machine), id}) != 0;
}

StepInfo VirtualTerminal::current() const
{
    StepInfo info;
    // Before Start the info stays invalid.
    if (!started_)
        return info;
    const int index = firing_ ? timerIndex_ : mainIndex_;
    info.valid = true;
    info.machine = MachineOf(index);
    info.id = IdOf(index);
    // The caption stays empty when the index or its code offset is out of range, where Execute
    // would throw instead.
    if (index < kJumpTableEntries) {
        const int at = codeBegin_ + image_.word(jumpTable_ + 2 * index);
        if (at < codeEnd_)
            info.op = ToolCaption(image_.bytes[size_t(at)]);
    }
    return info;
}

// --- Operands and variables ----------------------------------------------------

int VirtualTerminal::Resolve(int type, int value, int offset) const
{
    // Maps an operand to a variable index. A constant is 0, the three arrays are bounded at 30, 50
    // and 20, and types 5..19 name the special variables at type + 96: type 5 is 101 (Serial Data)
    // and type 19 is 115 (Label).
    int index = -1;
    if (type == kOperandConstant)
        index = 0;
    else if (type == kOperandString && value < 30)
        index = kFirstString + value;
    else if (type == kOperandInteger && value < 50)
        index = kFirstInteger + value;
    else if (type == kOperandReal && value < 20)
        index = kFirstFloat + value;
    else if (type >= 5 && type <= 19)
        index = type + 96;
    // A type or value that fits none of these throws NoSuchVariable; a constant never does.
    if (index < 0) [[unlikely]]
        NoSuchOperand(type, value, offset);
    return index;
}

int VirtualTerminal::VariableNumberOperand(int firstIndex, int count, int value, int offset) const
{
    // Raw variable numbers, unlike typed operands, are bounded only by count; e.g. count 50 with
    // value 50 throws.
    if (value >= count)
        throw RunStop{StopReason::NoSuchVariable, "the variable number at offset " + std::to_string(offset)
                                                      + " names no variable (" + std::to_string(value) + ")"};
    return firstIndex + value;
}

void VirtualTerminal::TextInto(int index, std::string& out) const
{
    // Integers and strings are written into out's existing buffer, so the reused scratch event's
    // text serves the common cases; every other kind goes through TextOf.
    if (index >= kFirstInteger && index <= kLastInteger) {
        std::array<char, 16> buffer{};
        const auto [end, ec] =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), integers_[size_t(index - kFirstInteger)]);
        (void)ec;
        out.assign(buffer.data(), end);
        return;
    }
    if (index >= kFirstString && index <= kLastString) {
        out.assign(strings_[size_t(index - kFirstString)]);
        return;
    }
    out = TextOf(index);
}

std::int32_t VirtualTerminal::IntegerOf(int index, double constant) const
{
    // Integers and counters are returned exactly. Everything else goes through NumberOf and is
    // rounded to int32, so a real 2.5 gives 2 and a string "abc" gives 0.
    if (index >= kFirstInteger && index <= kLastInteger)
        return integers_[size_t(index - kFirstInteger)];
    if (index >= kFirstCounter && index < kFirstDigitalIn)
        return counters_[size_t(index - kFirstCounter)];
    return WrapToInt32(NumberOf(index, constant));
}

std::string VirtualTerminal::TextOf(int index, std::string_view constant) const
{
    // The ranges are checked in ascending order, so each test relies on the ones before it having
    // failed; index 0 is the constant passed in.
    if (index == 0)
        return std::string(constant);
    if (index <= kLastString)
        return strings_[size_t(index - kFirstString)];
    if (index <= kLastInteger)
        return IntegerText(integers_[size_t(index - kFirstInteger)]);
    // Reals show with two decimals, the RealText default.
    if (index <= kLastFloat)
        return RealText(reals_[size_t(index - kFirstFloat)]);
    if (index == kSerialData)
        return serial_;
    if (index == kPs2Data)
        return ps2_;
    if (index < kFirstDigitalIn)
        return IntegerText(counters_[size_t(index - kFirstCounter)]);
    if (index < kFirstDigitalOut)
        return digitalIn_[size_t(index - kFirstDigitalIn)] ? "1" : "0";
    if (index < kLabelVariable)
        return digitalOut_[size_t(index - kFirstDigitalOut)] ? "1" : "0";
    // Label, and anything past the known variables, has no text.
    return {};
}

double VirtualTerminal::NumberOf(int index, double constant) const
{
    if (index == 0)
        return constant;
    // A string's number is NumberOfText's reading of it, which is 0 for anything that is not a
    // plain number.
    if (index <= kLastString)
        return NumberOfText(strings_[size_t(index - kFirstString)]);
    if (index <= kLastInteger)
        return integers_[size_t(index - kFirstInteger)];
    if (index <= kLastFloat)
        return reals_[size_t(index - kFirstFloat)];
    if (index == kSerialData)
        return NumberOfText(serial_);
    if (index == kPs2Data)
        return NumberOfText(ps2_);
    if (index < kFirstDigitalIn)
        return counters_[size_t(index - kFirstCounter)];
    // Digital lines read as 0 or 1.
    if (index < kFirstDigitalOut)
        return digitalIn_[size_t(index - kFirstDigitalIn)];
    if (index < kLabelVariable)
        return digitalOut_[size_t(index - kFirstDigitalOut)];
    return 0;
}

std::string VirtualTerminal::VariableText(int index) const
{
    // Public accessors: an out-of-range index gives an empty text or 0 instead of reaching past
    // the arrays.
    return index >= 0 && index < kVariableCount ? TextOf(index) : std::string();
}

double VirtualTerminal::VariableNumber(int index) const
{
    return index >= 0 && index < kVariableCount ? NumberOf(index) : 0;
}

void VirtualTerminal::StoreText(int index, std::string_view text)
{
    // Writes to the constant slot and to Label are dropped without a Set event.
    if (index == 0 || index == kLabelVariable)
        return;
    // Storing into Serial Data sends the text out as a Serial event; serial_ keeps what was last
    // delivered to the terminal.
    if (index == kSerialData) {
        EmitText(TraceEvent::Kind::Serial, std::string(text));
        return;
    }
    // Strings keep at most 20 bytes. Integer and real slots parse the text, so "12.6" stores 13
    // into an integer through StoreReal's rounding; counters and digital lines are parsed and
    // rounded too.
    if (index <= kLastString)
        strings_[size_t(index - kFirstString)].assign(text.substr(0, 20));
    else if (index <= kLastFloat)
        return StoreReal(index, NumberOfText(text));
    else if (index == kPs2Data)
        ps2_.assign(text);
    else
        return StoreInteger(index, WrapToInt32(NumberOfText(text)));
    // Only strings and PS2 Data reach this point; the other stores emit their own Set.
    EmitSet(index);
}

void VirtualTerminal::StoreInteger(int index, std::int32_t value)
{
    if (index == 0 || index == kLabelVariable)
        return;
    // Text-like targets store the decimal text, so 42 into a string becomes "42" and into Serial
    // Data sends "42" out.
    if (index <= kLastString || index == kSerialData || index == kPs2Data)
        return StoreText(index, IntegerText(value));
    // Reals take the value as a float, and digital lines treat any nonzero value as on.
    if (index <= kLastInteger)
        integers_[size_t(index - kFirstInteger)] = value;
    else if (index <= kLastFloat)
        reals_[size_t(index - kFirstFloat)] = static_cast<float>(value);
    else if (index < kFirstDigitalIn)
        counters_[size_t(index - kFirstCounter)] = value;
    else if (index < kFirstDigitalOut)
        digitalIn_[size_t(index - kFirstDigitalIn)] = value != 0;
    else
        digitalOut_[size_t(index - kFirstDigitalOut)] = value != 0;
    EmitSet(index);
}

void VirtualTerminal::StoreReal(int index, double value)
{
    // Only real and digital-output targets keep the unrounded value: 0.4 turns an output on, while
    // an integer or a digital input gets WrapToInt32(0.4) = 0.
    if (index >= kFirstFloat && index <= kLastFloat) {
        reals_[size_t(index - kFirstFloat)] = static_cast<float>(value);
        EmitSet(index);
        return;
    }
    if (index >= kFirstDigitalOut && index < kLabelVariable) {
        digitalOut_[size_t(index - kFirstDigitalOut)] = value != 0;
        EmitSet(index);
        return;
    }
    StoreInteger(index, WrapToInt32(value));
}

void VirtualTerminal::ForceVariable(int index, std::string_view text)
{
    // Unlike the program's own stores, this sets Serial Data, counters and digital inputs
    // directly, so Serial Data is held for later reads and not sent out. Every other index goes
    // through StoreText.
    if (index < 0 || index >= kVariableCount)
        return;
    if (index == kSerialData)
        serial_.assign(text);
    else if (index >= kFirstCounter && index < kFirstDigitalIn)
        counters_[size_t(index - kFirstCounter)] = WrapToInt32(NumberOfText(text));
    else if (index >= kFirstDigitalIn && index < kFirstDigitalOut)
        digitalIn_[size_t(index - kFirstDigitalIn)] = NumberOfText(text) != 0;
    else
        return StoreText(index, text);
    EmitSet(index);
}

// --- Trace -------------------------------------------------------------------

void VirtualTerminal::Emit(TraceEvent& event)
{
    // With no sink there is no trace; the event is valid only during the call.
    if (sink_)
        sink_(event);
}

void VirtualTerminal::EmitSet(int index)
{
    if (!sink_)
        return;
    // scratch_ is reused for Set and Step events, so fields of the other kind keep old values;
    // only this kind's fields count.
    scratch_.kind = TraceEvent::Kind::Set;
    scratch_.var = index;
    scratch_.name = names_[size_t(index)];
    TextInto(index, scratch_.text);
    sink_(scratch_);
}

void VirtualTerminal::EmitStep(int index, std::string_view op, std::string_view exit)
{
    // lastStep_ is kept even with no sink, so the last step can be read without a trace.
    lastStep_ = {true, MachineOf(index), IdOf(index), op, exit};
    if (!sink_)
        return;
    scratch_.kind = TraceEvent::Kind::Step;
    scratch_.machine = lastStep_.machine;
    scratch_.id = lastStep_.id;
    scratch_.op = op;
    scratch_.exit = exit;
    sink_(scratch_);
}

void VirtualTerminal::EmitText(TraceEvent::Kind kind, std::string text)
{
    if (!sink_)
        return;
    // A fresh event rather than scratch_, so the moved-in text does not replace scratch_'s reused
    // buffer.
    TraceEvent e;
    e.kind = kind;
    e.text = std::move(text);
    sink_(e);
}

void VirtualTerminal::End(std::string_view reason)
{
    TraceEvent e;
    e.kind = TraceEvent::Kind::End;
    // An explicit reason wins, then the halt's text, then "script ended".
    e.text = !reason.empty()                   ? std::string(reason)
             : stopReason_ != StopReason::None ? stopText_
                                               : std::string("script ended");
    // waiting() is None unless the terminal is in a wait.
    e.waiting = waiting();
    Emit(e);
}

// --- Screen --------------------------------------------------------------------

std::string VirtualTerminal::ScreenOperandText(int type, int value) const
{
    // A screen names a variable by type and value alone; one that names none
    // shows as empty, and a constant has no text on a screen.
    if (type == kOperandConstant)
        return {};
    // The offset is 0 because a screen operand has no code position. Any RunStop from Resolve is
    // swallowed, so a bad screen operand never halts the run.
    try {
        return TextOf(Resolve(type, value, 0));
    } catch (const RunStop&) {
        return {};
    }
}

void VirtualTerminal::Draw()
{
    struct Shown {
        int position, type, value;
    };
    std::array<std::uint8_t, kScreenSize> chars{};
    std::vector<Shown> shown;
    const std::uint8_t* screen = &image_.bytes[size_t(screenAt_)];
    // Screen bytes 1..19 are an operand type followed by a value byte. Both cells turn blank and
    // are later overwritten with the variable's text, so bytes 5, 0 show Serial Data from that
    // cell on.
    for (int p = 0; p < kScreenSize;) {
        const int b = screen[p];
        if (b >= 1 && b <= 19) {
            chars[size_t(p)] = ' ';
            // An operand type in the last byte has no value: an empty field.
            if (p + 1 < kScreenSize) {
                chars[size_t(p) + 1] = ' ';
                shown.push_back({p, b, screen[p + 1]});
            }
            p += 2;
        } else {
            chars[size_t(p)] = std::uint8_t(b);
            ++p;
        }
    }
    // Text is clipped at the end of the line it starts in and never wraps into the next line.
    const auto write = [&](int from, std::string_view text) {
        const int lineEnd = (from / kScreenColumns + 1) * kScreenColumns;
        for (size_t i = 0; i < text.size() && from + int(i) < lineEnd; ++i)
            chars[size_t(from) + i] = std::uint8_t(text[i]);
    };
    // Values are drawn after all plain characters, in screen order, so a later field overwrites a
    // longer earlier one on the same line.
    for (const Shown& s : shown)
        write(s.position, ScreenOperandText(s.type, s.value));
    // The field is drawn only when its 1-based row and column lie inside the screen.
    if (field_.active && field_.row >= 1 && field_.row <= kScreenLines && field_.column >= 1
        && field_.column <= kScreenColumns) {
        std::string text = field_.text;
        // Padded with '_' up to maxLength so the free places show; e.g. maxLength 5 and text "12"
        // show "12___". A text longer than maxLength is shown up to the end of its line.
        if (int(text.size()) < field_.maxLength)
            text.resize(size_t(field_.maxLength), '_');
        write((field_.row - 1) * kScreenColumns + field_.column - 1, text);
    }
    // Each line takes kScreenColumns bytes of the flat buffer.
    for (size_t line = 0; line < screen_.size(); ++line)
        screen_[line].assign(reinterpret_cast<const char*>(&chars[line * kScreenColumns]), kScreenColumns);
    if (!sink_)
        return;
    TraceEvent e;
    e.kind = TraceEvent::Kind::Screen;
    // Points at screen_, which stays as it is only until the next Draw.
    e.screen = &screen_;
    sink_(e);
}

// --- Events --------------------------------------------------------------------

void VirtualTerminal::LeaveWait(std::string_view exit, int index)
{
    // The wait instruction's Step is emitted only now, with the exit the event chose, under the
    // main index the machine was parked at.
    EmitStep(mainIndex_, ToolCaption(waitOp_), exit);
    field_.active = false;
    wait_ = WaitKind::None;
    mainRunning_ = true;
    // Leaving a wait restarts the endless-loop count, so only instructions run without a wait
    // count against kMainInstructionLimit.
    mainSteps_ = 0;
    mainIndex_ = index;
}

bool VirtualTerminal::KeyAtInput(TerminalKey key)
{
    // A full field drops the character and skips the redraw, yet the key still counts as taken.
    const auto append = [&](char c) {
        if (int(field_.text.size()) < field_.limit) {
            field_.text += c;
            Draw();
        }
    };
    // Digit keys are contiguous in TerminalKey, so Digit7 gives '7'.
    if (IsDigitKey(key))
        append(char('0' + (int(key) - int(TerminalKey::Digit0))));
    else if (key == TerminalKey::Space)
        append(' ');
    else if (key == TerminalKey::Delete) {
        if (!field_.text.empty()) {
            field_.text.pop_back();
            Draw();
        }
    } else if (key == TerminalKey::Cancel) {
        // Cancel leaves through the third exit without storing the field.
        lastKey_ = KeyLabel(key);
        LeaveWait("Cancel", inputExits_[2]);
        return true;
    } else if (key == TerminalKey::Enter) {
        lastKey_ = KeyLabel(key);
        // Enter stores the field only if it validates and then takes the OK exit. Otherwise it
        // takes the Error exit and the target keeps its value; e.g. "--5" in a signed field fails.
        if (InputValid(field_.text, inputFormat_, inputSize_)) {
            const std::string text = field_.text;
            StoreText(inputTarget_, text);
            LeaveWait("OK", inputExits_[0]);
        } else {
            LeaveWait("Error", inputExits_[1]);
        }
        return true;
    } else {
        // Function and arrow keys are not taken at an Input and become Ignored events.
        return false;
    }
    // lastKey_ is what a later Flash record shows as its key.
    lastKey_ = KeyLabel(key);
    return true;
}

void VirtualTerminal::TypeAtInput(std::string_view text)
{
    // Typed text skips the key checks: any byte goes in until the limit, and one redraw follows
    // only if something was added. lastKey_ is left as it was.
    const size_t before = field_.text.size();
    for (char c : text)
        if (int(field_.text.size()) < field_.limit)
            field_.text += c;
    if (field_.text.size() != before)
        Draw();
}

bool VirtualTerminal::Deliver(const TerminalEvent& event)
{
    using Kind = TerminalEvent::Kind;
    // Serial, Ps2, DigitalIn and Counter events below are accepted whether or not the terminal
    // waits.
    const bool waiting = state() == RunState::Waiting;
    bool taken = true;
    switch (event.kind) {
    case Kind::Key:
        // A key that arrives while running, or during a Sync, is not taken.
        if (!waiting || wait_ != WaitKind::Key) {
            taken = false;
        } else if (waitOp_ == kOpInput) {
            taken = KeyAtInput(event.key);
        } else {
            // At a ReadKey a key jumps only if that ReadKey bound it; keyJumps_ holds -1 for the
            // others.
            const int jump = keyJumps_[size_t(event.key)];
            taken = jump >= 0;
            if (taken) {
                lastKey_ = KeyLabel(event.key);
                LeaveWait(KeyLabel(event.key), jump);
            }
        }
        break;
    case Kind::Type:
        taken = waiting && wait_ == WaitKind::Key && waitOp_ == kOpInput;
        if (taken)
            TypeAtInput(event.text);
        break;
    case Kind::Host:
        // The reply number, 0..255, indexes the online state table, whose word is the main index
        // to resume at. A reply text first goes into the Sync's source variable.
        taken = waiting && wait_ == WaitKind::Host && event.number >= 0 && event.number <= 255;
        if (taken) {
            if (event.hasText)
                StoreText(syncSource_, event.text);
            LeaveWait("host", image_.word(image::kOnlineStateTable + 2 * int(event.number)));
        }
        break;
    case Kind::Wait:
        // A Wait advances the clock by number milliseconds; ContinueWait starts any firing that
        // falls due, and the RunUntilWait in Apply executes it.
        taken = waiting && event.number >= 0;
        if (taken) {
            waitUntil_ = clock_ + event.number;
            ContinueWait();
        }
        break;
    case Kind::Serial:
        // Serial and PS2 input are taken in any state and only replace the held text.
        serial_ = event.text;
        EmitSet(kSerialData);
        break;
    case Kind::Ps2:
        ps2_ = event.text;
        EmitSet(kPs2Data);
        break;
    case Kind::DigitalIn:
        // Inputs and counters are numbered 1..5 in events and 0..4 in the arrays.
        taken = event.input >= 1 && event.input <= 5;
        if (taken) {
            digitalIn_[size_t(event.input - 1)] = event.number != 0;
            EmitSet(kFirstDigitalIn + event.input - 1);
        }
        break;
    case Kind::Counter:
        taken = event.input >= 1 && event.input <= 5;
        if (taken) {
            // The count is cast straight to int32, without going through WrapToInt32.
            counters_[size_t(event.input - 1)] = static_cast<std::int32_t>(event.number);
            EmitSet(kFirstCounter + event.input - 1);
        }
        break;
    }
    // Every event that is not taken is reported, so a script can see which events had no effect.
    if (!taken)
        EmitText(TraceEvent::Kind::Ignored, DescribeEvent(event));
    return taken;
}

// --- Instructions ----------------------------------------------------------------

void VirtualTerminal::Execute(int index, bool timer)
{
    // Jump-table entries are 16-bit offsets from the mode's code start.
    const int at = codeBegin_ + image_.word(jumpTable_ + 2 * index);
    // Checked before the Reader exists, so the message can name the offset and, when the image has
    // it, the byte there.
    if (at >= codeEnd_) {
        std::string text =
            "code runs past the end of the " + std::string(CodeName(mode_)) + " code at offset " + std::to_string(at);
        if (size_t(at) < image_.bytes.size())
            text += " (byte " + Hex2(image_.bytes[size_t(at)]) + ")";
        throw RunStop{StopReason::PastCode, text};
    }
    Reader r{image_.bytes.data(), at, at, codeEnd_, mode_};
    const int op = r.U8();
    // Sets the index of whichever machine runs this instruction.
    const auto next = [&](int target) { (timer ? timerIndex_ : mainIndex_) = target; };
    // Returns type, value and the offset of the type byte, the offset being for NoSuchOperand's
    // message.
    const auto operand = [&]() {
        const int offset = r.pos;
        const int type = r.U8();
        const int value = r.U8();
        return std::array<int, 3>{type, value, offset};
    };
    // Each screen is kScreenSize bytes after the one before, from the mode's first; a number past
    // screenCount throws NoSuchScreen.
    const auto screenOffset = [&](int number) {
        if (number >= image_.screenCount(mode_))
            throw RunStop{StopReason::NoSuchScreen, "screen " + std::to_string(number) + " of the item at offset "
                                                        + std::to_string(at) + " is past the "
                                                        + std::to_string(image_.screenCount(mode_)) + " "
                                                        + CodeName(mode_) + " screens"};
        return image_.screens(mode_) + kScreenSize * number;
    };
    const std::string_view caption = Captions()[size_t(op)];

    switch (op) {
    case kOpInput:
    case kOpReadKey:
    case kOpSync: {
        // Only the main machine may wait; a timer reaching a wait halts the run.
        if (timer)
            throw RunStop{StopReason::WaitInTimer, "the timer machine reached " + std::string(caption) + " (offset "
                                                       + std::to_string(at) + "), which waits"};
        // The first byte of each waiting instruction is the state number that later Flash records
        // carry.
        const int stateNumber = r.U8();
        if (op == kOpSync) {
            const auto [type, value, offset] = operand();
            // Remembered so a host reply's text can be stored into the same variable.
            syncSource_ = Resolve(type, value, offset);
            lastState_ = stateNumber;
            TraceEvent e;
            e.kind = TraceEvent::Kind::Sync;
            e.state = stateNumber;
            e.text = TextOf(syncSource_);
            Emit(e);
            wait_ = WaitKind::Host;
        } else if (op == kOpInput) {
            // Operand layout: screen, format, size, target, column, row, maxLength, the
            // show-initial flag, then the OK, Error and Cancel exits, the order in which
            // KeyAtInput uses inputExits_.
            const int screen = r.U8();
            inputFormat_ = r.U8();
            inputSize_ = r.U8();
            const auto [type, value, offset] = operand();
            field_.column = r.U8();
            field_.row = r.U8();
            field_.maxLength = r.U8();
            const bool showInitial = r.U8() == 1;
            for (int& exit : inputExits_)
                exit = r.U16();
            // Resolved only after every byte is read, so a truncated instruction reports PastCode
            // before any operand error.
            inputTarget_ = Resolve(type, value, offset);
            screenAt_ = screenOffset(screen);
            field_.limit = InputLimit(inputFormat_, inputSize_);
            // With the flag set, the field starts with the target's current text; e.g. an integer
            // 42 shows "42".
            field_.text = showInitial ? TextOf(inputTarget_) : std::string();
            field_.active = true;
            lastState_ = stateNumber;
            wait_ = WaitKind::Key;
            Draw();
        } else {
            const int screen = r.U8();
            // The key mask is three bytes, low byte first; a jump is read for each key in
            // kJumpOrder whose kKeyBit is set.
            std::uint32_t mask = std::uint32_t(r.U8());
            mask |= std::uint32_t(r.U8()) << 8;
            mask |= std::uint32_t(r.U8()) << 16;
            std::array<int, kTerminalKeyCount> jumps{};
            jumps.fill(-1);
            for (TerminalKey key : kJumpOrder)
                if (mask & (1u << kKeyBit[size_t(key)]))
                    jumps[size_t(key)] = r.U16();
            screenAt_ = screenOffset(screen);
            // Keys the mask leaves out get -1, so a key bound by an earlier ReadKey is no longer
            // taken.
            keyJumps_ = jumps;
            field_.active = false;
            lastState_ = stateNumber;
            wait_ = WaitKind::Key;
            Draw();
        }
        // No Step is emitted yet: LeaveWait emits it with the exit the event chose, and waitOp_
        // tells Deliver which kind of wait this is.
        waitOp_ = op;
        mainRunning_ = false;
        return;
    }
    case kOpGetSeq:
    case kOpNow:
    case kOpGetDate:
    case kOpGetTime: {
        const int offset = r.pos;
        // These take a raw variable number, not a type and value pair.
        const int value = r.U8();
        const int target = r.U16();
        if (op == kOpNow) {
            const int variable = VariableNumberOperand(kFirstInteger, 50, value, offset);
            const std::int64_t ms = clock_;
            // Whole seconds rounded toward negative infinity: 1500 ms gives 1, -1500 ms gives -2.
            const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
            // Stored through StoreReal, which rounds into the integer variable.
            StoreReal(variable, double(seconds));
        } else {
            const int variable = VariableNumberOperand(kFirstString, 30, value, offset);
            // sequence_ goes up by one on every GetSeq, and its value before the increase is
            // stored as text.
            if (op == kOpGetSeq)
                StoreText(variable, IntegerText(sequence_++));
            else
                StoreText(variable, op == kOpGetDate ? DateText(clock_) : TimeText(clock_));
        }
        EmitStep(index, caption, "Next");
        next(target);
        return;
    }
    case kOpFlash: {
        const int tag = r.U8();
        const auto [type1, value1, offset1] = operand();
        const auto [type2, value2, offset2] = operand();
        const int ok = r.U16();
        const int error = r.U16();
        const int source1 = Resolve(type1, value1, offset1);
        const int source2 = Resolve(type2, value2, offset2);
        // At capacity no record is written and the Error exit is taken; with capacity 0 every
        // Flash takes it.
        if (int(flash_.size()) >= flashCapacity_) {
            EmitStep(index, caption, "Error");
            next(error);
            return;
        }
        FlashRecord record;
        record.tag = tag;
        record.var1 = TextOf(source1);
        record.var2 = TextOf(source2);
        // The record takes the clock, the last wait's state number, all the counters and the last
        // key as they are at this moment.
        record.time = ClockRecordText(clock_);
        record.state = lastState_;
        record.counters = counters_;
        record.key = lastKey_;
        flash_.push_back(std::move(record));
        TraceEvent e;
        e.kind = TraceEvent::Kind::Flash;
        // Valid only during Emit; a sink must copy the record to keep it.
        e.record = &flash_.back();
        Emit(e);
        EmitStep(index, caption, "OK");
        next(ok);
        return;
    }
    case kOpStrCpy:
    case kOpStrCat: {
        const auto [targetType, targetValue, targetOffset] = operand();
        const auto [sourceType, sourceValue, sourceOffset] = operand();
        const auto [startType, startValue, startOffset] = operand();
        const auto [endType, endValue, endOffset] = operand();
        // A constant source's 20-byte text follows the four operands; other sources have none.
        const std::string constant = sourceType == kOperandConstant ? r.Text() : std::string();
        const int target = r.U16();
        const int targetIndex = Resolve(targetType, targetValue, targetOffset);
        const int sourceIndex = Resolve(sourceType, sourceValue, sourceOffset);
        const int startIndex = Resolve(startType, startValue, startOffset);
        const int endIndex = Resolve(endType, endValue, endOffset);

        // A constant start is its raw byte; a variable start is rounded to int32.
        std::int64_t start = startIndex == 0 ? startValue : WrapToInt32(NumberOf(startIndex));
        std::string text;
        if (sourceType == kOperandReal) {
            // A real is cut from its text with as many decimals as the start says.
            const auto decimals = static_cast<int>(std::clamp<std::int64_t>(start, 0, 255));
            text = RealText(NumberOf(sourceIndex), decimals);
            start = 0;
        } else {
            text = TextOf(sourceIndex, constant);
        }
        // Negative starts count as 0. Start is 0-based, so "HELLO" with start 1 and end 3 gives
        // "EL".
        start = std::max<std::int64_t>(start, 0);
        const auto length = static_cast<std::int64_t>(text.size());
        std::int64_t end = 0;
        // A constant end of 200 means the whole text; any other end is capped at the text's
        // length.
        if (endIndex == 0)
            end = endValue == 200 ? length : std::min<std::int64_t>(endValue, length);
        else
            end = std::min<std::int64_t>(WrapToInt32(NumberOf(endIndex)), length);
        // A start at or past the end gives an empty slice.
        std::string slice = start < end ? text.substr(size_t(start), size_t(end - start)) : std::string();
        // Label into Serial Data is not a copy: it emits a Print event and stores nothing.
        if (sourceIndex == kLabelVariable && targetIndex == kSerialData) {
            // The terminal prints its label, filled with the values of now.
            EmitText(TraceEvent::Kind::Print, {});
        } else if (op == kOpStrCpy) {
            StoreText(targetIndex, slice);
        } else {
            // StrCat appends to the target's current text, and StoreText then cuts a string target
            // to 20 bytes.
            StoreText(targetIndex, TextOf(targetIndex) + slice);
        }
        EmitStep(index, caption, "Next");
        next(target);
        return;
    }
    case kOpStrLen: {
        const int targetOffset = r.pos;
        const int targetValue = r.U8();
        const int sourceOffset = r.pos;
        const int sourceValue = r.U8();
        const int target = r.U16();
        const int targetIndex = VariableNumberOperand(kFirstInteger, 50, targetValue, targetOffset);
        const int sourceIndex = VariableNumberOperand(kFirstString, 30, sourceValue, sourceOffset);
        // Both operands are raw numbers: an integer target and a string source.
        StoreInteger(targetIndex, std::int32_t(TextOf(sourceIndex).size()));
        EmitStep(index, caption, "Next");
        next(target);
        return;
    }
    case kOpStrPos: {
        const int targetOffset = r.pos;
        const int targetValue = r.U8();
        const auto [sourceType, sourceValue, sourceOffset] = operand();
        const int occurrence = r.U8();
        const std::string wanted = r.Text();
        const int target = r.U16();
        const int targetIndex = VariableNumberOperand(kFirstInteger, 50, targetValue, targetOffset);
        const std::string text = TextOf(Resolve(sourceType, sourceValue, sourceOffset));
        std::int32_t position = 0;
        // An empty search text or occurrence 0 gives 0.
        if (!wanted.empty() && occurrence > 0) {
            size_t from = 0;
            size_t found = std::string::npos;
            for (int n = 0; n < occurrence; ++n) {
                found = text.find(wanted, from);
                if (found == std::string::npos)
                    break;
                // The next search starts one past the last match, so matches may overlap: "aaa"
                // searched for "aa" with occurrence 2 gives 2.
                from = found + 1;
            }
            // The position is 1-based, and 0 when there are fewer matches than asked for.
            position = found == std::string::npos ? 0 : std::int32_t(found + 1);
        }
        StoreInteger(targetIndex, position);
        EmitStep(index, caption, "Next");
        next(target);
        return;
    }
    case kOpStrCmp: {
        const int targetOffset = r.pos;
        const int targetValue = r.U8();
        const auto [sourceType, sourceValue, sourceOffset] = operand();
        const std::string constant = sourceType == kOperandConstant ? r.Text() : std::string();
        const int equal = r.U16();
        const int notEqual = r.U16();
        const int targetIndex = VariableNumberOperand(kFirstString, 30, targetValue, targetOffset);
        const int sourceIndex = Resolve(sourceType, sourceValue, sourceOffset);
        // A byte-exact compare; the target is always a string variable.
        const bool same = TextOf(targetIndex) == TextOf(sourceIndex, constant);
        EmitStep(index, caption, same ? "Equal" : "Not Equal");
        next(same ? equal : notEqual);
        return;
    }
    case kOpProcess:
    case kOpNumCmp: {
        const auto [targetType, targetValue, targetOffset] = operand();
        const auto [sourceType, sourceValue, sourceOffset] = operand();
        // Only Process has the operation byte.
        const int operation = op == kOpProcess ? r.U8() : 0;
        // The constant takes the form of the target it is combined with.
        double constant = 0;
        if (sourceType == kOperandConstant)
            constant = targetType == kOperandReal ? double(r.F32()) : double(r.I32());
        const int targetIndex = Resolve(targetType, targetValue, targetOffset);
        const int sourceIndex = Resolve(sourceType, sourceValue, sourceOffset);
        if (op == kOpNumCmp) {
            const int equal = r.U16();
            const int less = r.U16();
            const int greater = r.U16();
            const double a = NumberOf(targetIndex, constant);
            const double b = NumberOf(sourceIndex, constant);
            // Compared as doubles; if either is NaN, neither test holds and the Greater exit is
            // taken.
            if (a == b) {
                EmitStep(index, caption, "Equal");
                next(equal);
            } else if (a < b) {
                EmitStep(index, caption, "Less");
                next(less);
            } else {
                EmitStep(index, caption, "Greater");
                next(greater);
            }
            return;
        }
        const int target = r.U16();
        const auto unchanged = [&](const char* why) {
            EmitText(TraceEvent::Kind::Note, std::string(why) + ": " + names_[size_t(targetIndex)] + " unchanged");
        };
        // An unknown operation leaves the target alone, notes why, and still takes the Next exit.
        if (operation > 7) {
            unchanged(("unknown operation " + std::to_string(operation)).c_str());
        } else if (targetIndex >= kFirstFloat && targetIndex <= kLastFloat) {
            const double a = NumberOf(targetIndex);
            const double b = NumberOf(sourceIndex, constant);
            // Division or mod by zero is skipped with a Note, for reals as well as integers.
            if ((operation == 4 || operation == 5) && b == 0) {
                unchanged(operation == 4 ? "division by zero" : "mod by zero");
            } else {
                // Operation 0, like the default case, leaves result as b, which makes it a plain
                // assignment.
                double result = b;
                switch (operation) {
                case 1: result = a + b; break;
                case 2: result = a - b; break;
                case 3: result = a * b; break;
                case 4: result = a / b; break;
                case 5: result = std::fmod(a, b); break;
                // And and or work on truncated integer parts: 6.9 & 3.2 is 6 & 3 = 2.
                case 6: result = double(IntegerPart(a) & IntegerPart(b)); break;
                case 7: result = double(IntegerPart(a) | IntegerPart(b)); break;
                default: break;
                }
                StoreReal(targetIndex, result);
            }
        } else {
            // Every other target, counters and strings included, computes in int64 from IntegerOf,
            // so a string target "7" plus 1 stores "8".
            const std::int64_t a = IntegerOf(targetIndex);
            const std::int64_t b = IntegerOf(sourceIndex, constant);
            if ((operation == 4 || operation == 5) && b == 0) {
                unchanged(operation == 4 ? "division by zero" : "mod by zero");
            } else {
                std::int64_t result = b;
                switch (operation) {
                case 1: result = a + b; break;
                case 2: result = a - b; break;
                case 3: result = a * b; break;
                case 4: result = a / b; break;
                case 5: result = a % b; break;
                case 6: result = a & b; break;
                case 7: result = a | b; break;
                default: break;
                }
                // The int64 result is cut to its low 32 bits, so 2147483647 + 1 stores
                // -2147483648.
                StoreInteger(targetIndex, static_cast<std::int32_t>(static_cast<std::uint32_t>(result)));
            }
        }
        EmitStep(index, caption, "Next");
        next(target);
        return;
    }
    case kOpWdt: {
        std::array<int, 3> variables{};
        for (int& v : variables) {
            const int offset = r.pos;
            // Three raw integer variable numbers, each checked against the 50 integers.
            v = VariableNumberOperand(kFirstInteger, 50, r.U8(), offset);
        }
        const int target = r.U16();
        watchdog_ = variables;
        EmitStep(index, caption, "Next");
        next(target);
        return;
    }
    case kOpReturn:
        if (!timer)
            throw RunStop{StopReason::ReturnOutsideTimer, "Return outside a timer machine"};
        // Return ends the firing, and ContinueWait may then start the next firing due within a
        // pending Wait.
        EmitStep(index, caption, "return");
        firing_ = false;
        ContinueWait();
        return;
    // Any other byte halts the run with BadOpcode, naming the byte in hex.
    default: throw RunStop{StopReason::BadOpcode, "bad opcode " + Hex2(op) + " at offset " + std::to_string(at)};
    }
}

} // namespace qvt
