// The items that wait (Input, ReadKey, Sync), the screen, time and timers,
// the guards, and driving the terminal step by step.
#include "terminal_fixture.h"

#include "terminal/terminal_values.h"

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

// Variable indexes as the image numbers them. The trace names them str01, str02, int01 and int02,
// which the SetLine expectations depend on.
constexpr int kStr01 = 1, kStr02 = 2, kInt01 = 31, kInt02 = 32, kFlt01 = 81;

// A ReadKey whose Enter jumps back to itself, so the run rests there. Tests use it as an end point
// whose id shows which exit was taken.
TItcReadKeyMenu& AddHalt(TestProject& p, int id, int stateNumber, MachineId machine = MachineId::Online)
{
    auto& halt = p.add<TItcReadKeyMenu>(machine, id);
    halt.stateNumber = stateNumber;
    halt.enterTarget = id;
    return halt;
}

// An Input (1) into `target` whose OK rests at item 2 and Cancel at item 3.
TItcInputMenu& AddInput(TestProject& p, int target)
{
    auto& input = p.add<TItcInputMenu>(1);
    input.stateNumber = 1;
    input.target = target;
    input.okTarget = 2;
    input.cancelTarget = 3;
    AddHalt(p, 2, 2);
    AddHalt(p, 3, 3);
    return input;
}

// resize both pads and cuts, so every screen line compares at exactly 20 characters.
std::string Line(std::string text)
{
    text.resize(20, ' ');
    return text;
}

// Builds the trace's screen event with all eight lines. Entries the caller leaves out are empty
// strings, and they come out as 20 blanks each.
std::string ScreenLine(const std::array<std::string, 8>& lines)
{
    std::string json = "{\"event\":\"screen\",\"lines\":[";
    for (size_t i = 0; i < lines.size(); ++i)
        json += (i ? ",\"" : "\"") + Line(lines[i]) + "\"";
    return json + "]}";
}

// --- Input -----------------------------------------------------------------------

struct FormatCase {
    // format >> 5 picks the value type: 0 and 1 are integers, 2 and 3 reals, and 4 text. The low
    // five bits give the count of integer digits.
    int format;
    int size;
    std::string typed;
    // The exit the Input's step is expected to report, "OK" or "Error".
    const char* exit;
    std::string stored; // the target's text after OK
};

// Lets gtest name a failing parameter by its format, size and typed text instead of dumping raw
// bytes.
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << "format " << c.format << " size " << c.size << " \"" << c.typed << "\"";
}

class InputFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(InputFormatTest, ChecksTheTextAgainstTheFormat)
{
    const FormatCase& c = GetParam();
    // The target has to match the type. Type 4 goes to str01, types 0 and 1 to int01, and
    // everything else, including 5, goes to flt01.
    const int type = c.format >> 5;
    const int target = type == 4 ? kStr01 : type >= 2 ? kFlt01 : kInt01;
    TestProject p;
    auto& input = p.add<TItcInputMenu>(1);
    input.stateNumber = 1;
    input.target = target;
    input.inputFormat = c.format;
    input.inputSize = c.size;
    input.okTarget = 2;
    input.errorTarget = 3;
    AddHalt(p, 2, 2);
    AddHalt(p, 3, 3);
    TestRun run(p.Image());
    // With an empty typed text only Enter is sent, which tests how each format handles an empty
    // field.
    run.Script((c.typed.empty() ? std::string() : "type " + c.typed + "\n") + "key E");
    EXPECT_EQ(run.Steps(), std::vector<std::string>{StepLine("online", 1, "Input", c.exit)});
    const std::vector<std::string> sets = run.Only({"set"});
    // Only an OK exit writes the target, and it writes it exactly once. An Error exit leaves every
    // variable untouched.
    if (std::string(c.exit) == "OK") {
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(run.LastSet(target), c.stored);
    } else {
        EXPECT_TRUE(sets.empty());
    }
}

// With format 64|3 and size 2, up to three integer digits and two decimals pass: "123.45" is
// taken, but "1234.5" and "1.234" exit by Error. At format 0 and size 3, "12345" is stored as
// "123", while "2147483648" at size 10 falls outside 32 bits and exits by Error.
INSTANTIATE_TEST_SUITE_P(
    Formats, InputFormatTest,
    testing::Values(FormatCase{0, 5, "123", "OK", "123"}, FormatCase{0, 5, "", "Error", ""},
                    FormatCase{0, 10, "2147483648", "Error", ""}, FormatCase{0, 10, "2147483647", "OK", "2147483647"},
                    FormatCase{0, 10, "0000000042", "OK", "42"}, FormatCase{0, 3, "12345", "OK", "123"},
                    FormatCase{32, 3, "-123", "OK", "-123"}, FormatCase{32, 3, "-", "Error", ""},
                    FormatCase{32, 3, "1-2", "Error", ""}, FormatCase{32, 10, "-2147483648", "OK", "-2147483648"},
                    FormatCase{64 | 3, 2, "123.45", "OK", "123.45"}, FormatCase{64 | 3, 2, "1234.5", "Error", ""},
                    FormatCase{64 | 3, 2, "1.234", "Error", ""}, FormatCase{64 | 3, 2, ".5", "OK", "0.50"},
                    FormatCase{64 | 3, 2, "5.", "OK", "5.00"}, FormatCase{64 | 3, 2, ".", "Error", ""},
                    FormatCase{64 | 3, 2, "-1.5", "Error", ""},
                    // No integer digits given: the compiler sends 31, no limit.
                    FormatCase{64, 1, "123456.7", "OK", "123456.70"}, FormatCase{96 | 2, 1, "-12.5", "OK", "-12.50"},
                    FormatCase{96 | 2, 1, "-1-2", "Error", ""}, FormatCase{128, 5, "", "OK", ""},
                    FormatCase{128, 5, "ab cd", "OK", "ab cd"}, FormatCase{160, 5, "1", "Error", ""}));

TEST(Input, KeysEditTheFieldAndRedrawTheScreen)
{
    TestProject p;
    p.project.variables[kStr01].initialValue = "ab";
    auto& input = AddInput(p, kStr01);
    input.screenText = "Code:";
    input.inputFormat = 4 << 5;
    input.inputSize = 5;
    input.inputRow = 2;
    input.inputColumn = 3;
    input.maxLength = 6;
    input.showInitial = true;
    TestRun run(p.Image());
    // The field opens at row 2, column 3, showing the initial "ab" and underscores up to maxLength
    // 6. S adds a blank and D removes it again. Of "xyz" only x and y fit the size of 5. After
    // that, 9 and q change nothing and cause no redraw.
    run.Script("key 1\nkey S\nkey D\nkey F1\nkey ^\ntype xyz\nkey 9\ntype q\nkey E");
    const auto screen = [](const char* field) { return ScreenLine({"Code:", field}); };
    EXPECT_EQ(run.Only({"screen"}), (std::vector<std::string>{
                                        screen("  ab____"),
                                        screen("  ab1___"),
                                        screen("  ab1 __"),
                                        screen("  ab1___"),
                                        screen("  ab1xy_"),
                                        // the halt's own screen
                                        ScreenLine({}),
                                    }));
    // Only the keys the Input has no use for, F1 and ^, are reported as ignored. Characters that
    // arrive at a full field are swallowed without an event.
    EXPECT_EQ(run.Only({"ignored"}), (std::vector<std::string>{"{\"event\":\"ignored\",\"input\":\"key F1\"}",
                                                               "{\"event\":\"ignored\",\"input\":\"key ^\"}"}));
    // A digit at a full field is still a key taken.
    EXPECT_EQ(run.terminal->lastKey(), "E");
    EXPECT_EQ(run.LastSet(kStr01), "ab1xy");
    // The set comes before the Input's step, which comes when it is left.
    const std::vector<std::string> tail = run.Only({"set", "step"});
    EXPECT_EQ(tail,
              (std::vector<std::string>{SetLine(kStr01, "str01", "ab1xy"), StepLine("online", 1, "Input", "OK")}));
}

TEST(Input, CancelLeavesTheTargetAsItIs)
{
    TestProject p;
    AddInput(p, kInt01);
    TestRun run(p.Image());
    // A host event while the Input waits for a key is ignored. Cancel exits without any set, so
    // the 5 typed earlier never reaches int01, and the run rests at halt 3.
    run.Script("key 5\nhost 1\nkey C");
    EXPECT_EQ(run.Steps(), std::vector<std::string>{StepLine("online", 1, "Input", "Cancel")});
    EXPECT_EQ(run.Only({"ignored"}), std::vector<std::string>{"{\"event\":\"ignored\",\"input\":\"host 1\"}"});
    EXPECT_TRUE(run.Only({"set"}).empty());
    EXPECT_EQ(run.terminal->current().id, 3);
}

TEST(Screen, CharactersThenVariablesLeftToRightCutAtTheLineEnd)
{
    TestProject p;
    p.project.variables[kStr01].initialValue = "hello";
    p.project.variables[kInt01].initialValue = "42";
    auto& show = p.add<TItcReadKeyMenu>(1);
    show.stateNumber = 1;
    show.enterTarget = 1;
    // str01 at column 1, int01 at column 3 (over str01's text); str01 again in
    // the last two columns; the constant and Counter 1 (index 103).
    show.screenText = "X\xB2"
                      "B\xB2`\r\n"
                      "YYYYYYYYYYYYYYYYYY\xB2"
                      "B\r\n"
                      "\xB2"
                      "A\xB2\xA8";
    TestRun run(p.Image());
    // On the first line int01's 42 overwrites str01's text from column 3 onward. On the second
    // line str01 is cut to the two columns left. The third line shows Counter 1 at 0.
    EXPECT_EQ(run.Only({"screen"}), std::vector<std::string>{ScreenLine({"Xhe42o", "YYYYYYYYYYYYYYYYYYhe", "  0"})});
    // Variables changed by script events show only at the next drawing.
    run.Script("counter 1 7");
    EXPECT_EQ(run.terminal->screen()[2], Line("  0"));
}

// --- ReadKey ---------------------------------------------------------------------

TEST(ReadKey, EachConnectedKeyLeavesByItsOwnJump)
{
    // Keys whose mask bits and jump order differ: 8 (bit 8, after the digits
    // 0..7 in the jumps), > (bit 6, last jump), ^ and the function keys.
    const std::vector<std::pair<const char*, int>> keys = {{"F1", 2}, {"8", 3}, {">", 4}, {"0", 5}, {"E", 6}, {"^", 7}};
    // Each key gets a fresh project. Before the connected key, "key 9", "type 8" and "host 0" are
    // all ignored: 9 has no jump, typed text is not a key press even for the connected 8, and host
    // is not awaited.
    for (const auto& [key, id] : keys) {
        TestProject p;
        auto& menu = p.add<TItcReadKeyMenu>(1);
        menu.stateNumber = 1;
        menu.f1Target = 2;
        menu.digit8Target = 3;
        menu.rightTarget = 4;
        menu.digit0Target = 5;
        menu.enterTarget = 6;
        menu.upTarget = 7;
        for (int halt = 2; halt <= 7; ++halt)
            AddHalt(p, halt, halt);
        TestRun run(p.Image());
        run.Script("key 9\ntype 8\nhost 0\nkey " + std::string(key));
        // Set after the run so that any failure below is labelled with its key.
        SCOPED_TRACE(key);
        EXPECT_EQ(run.Steps(), std::vector<std::string>{StepLine("online", 1, "ReadKey", key)});
        EXPECT_EQ(run.Only({"ignored"}).size(), 3u);
        EXPECT_EQ(run.terminal->current().id, id);
        EXPECT_EQ(run.terminal->lastKey(), key);
    }
}

// --- Sync ------------------------------------------------------------------------

TEST(Sync, SendsWaitsForTheHostAndGoesOnThroughTheStateTable)
{
    TestProject p;
    auto& menu = p.add<TItcReadKeyMenu>(1);
    menu.stateNumber = 4;
    menu.enterTarget = 2;
    auto& sync = p.add<TItcSync>(2);
    sync.stateNumber = 5;
    sync.source = kInt02;
    auto& input = p.add<TItcInputMenu>(3);
    input.stateNumber = 9;
    input.target = kStr02;
    input.okTarget = 3;
    p.project.variables[kInt02].initialValue = "3";
    TestRun run(p.Image());
    // Enter reaches the Sync, which sends state 5 with int02's text "3" and waits for the host,
    // ignoring keys and typing meanwhile. "host 4 17" stores 17 in int02 and jumps to the item
    // with state number 4, the ReadKey. "host 9" then lands on the Input. The final "host 9 " is
    // ignored, because the Input waits for keys.
    run.Script("key E\nkey E\ntype 1\nhost 4 17\nkey E\nhost 9\nhost 9 ");
    EXPECT_EQ(run.Only({"sync", "set", "step", "ignored"}), (std::vector<std::string>{
                                                                StepLine("online", 1, "ReadKey", "E"),
                                                                "{\"event\":\"sync\",\"state\":5,\"text\":\"3\"}",
                                                                "{\"event\":\"ignored\",\"input\":\"key E\"}",
                                                                "{\"event\":\"ignored\",\"input\":\"type 1\"}",
                                                                SetLine(kInt02, "int02", "17"),
                                                                StepLine("online", 2, "Sync", "host"),
                                                                StepLine("online", 1, "ReadKey", "E"),
                                                                "{\"event\":\"sync\",\"state\":5,\"text\":\"17\"}",
                                                                StepLine("online", 2, "Sync", "host"),
                                                                "{\"event\":\"ignored\",\"input\":\"host 9 \"}",
                                                            }));
    // The bare "host 9" carries no text, so it sets nothing.
    EXPECT_EQ(run.terminal->current().id, 3);
    EXPECT_EQ(run.terminal->waiting(), WaitKind::Key);
}

// --- Time and timers -------------------------------------------------------------

// Online/Timer: GetTime into str02, Return.
void AddClockTimer(TestProject& p, int interval)
{
    // The interval is in milliseconds of virtual time.
    p.project.onlineTimerInterval = interval;
    auto& clock = p.add<TItcGetTime>(MachineId::OnlineTimer, 1);
    clock.target = kStr02;
    clock.nextTarget = 2;
    p.add<TItcTmrReturn>(MachineId::OnlineTimer, 2);
}

// Online: a halt; and the clock timer.
void ClockProject(TestProject& p, int interval)
{
    AddHalt(p, 1, 1);
    AddClockTimer(p, interval);
}

TEST(Timer, FiresEveryIntervalOfVirtualTimeInOrder)
{
    TestProject p;
    ClockProject(p, 1000);
    TestRun run(p.Image());
    // The waits add up to 3000 ms. Firings come at 1000 and 2000 during the first wait, and at
    // 3000 once 499 and 1 more have passed. "wait 0" fires nothing.
    run.Script("wait 2500\nwait 499\nwait 1\nwait 0");
    const std::vector<std::string> expected = {
        SetLine(kStr02, "str02", "08:00:01"),
        StepLine("online-timer", 1, "GetTime", "Next"),
        StepLine("online-timer", 2, "Return", "return"),
        SetLine(kStr02, "str02", "08:00:02"),
        StepLine("online-timer", 1, "GetTime", "Next"),
        StepLine("online-timer", 2, "Return", "return"),
        SetLine(kStr02, "str02", "08:00:03"),
        StepLine("online-timer", 1, "GetTime", "Next"),
        StepLine("online-timer", 2, "Return", "return"),
    };
    EXPECT_EQ(run.Only({"set", "step"}), expected);
    // The clock moves by exactly the sum of the waits.
    EXPECT_EQ(run.terminal->clock(), DefaultClock() + 3000);
    // Timer runs do not redraw: the halt's screen is the only one.
    EXPECT_EQ(run.Only({"screen"}).size(), 1u);
}

TEST(Timer, ShortIntervalsCountAtLeastFourTicks)
{
    TestProject p;
    // Rounded up to four ticks, 60 ms becomes 100 ms, so 350 ms brings three firings instead of
    // five.
    ClockProject(p, 60); // 4 ticks of 25 ms
    TestRun run(p.Image());
    run.Script("wait 350");
    EXPECT_EQ(run.Only({"set"}).size(), 3u);
}

TEST(Guards, AnEndlessMainLoopStopsAfterExactly100000Instructions)
{
    TestProject p;
    AddEndlessLoop(p);
    TestRun run(p.Image());
    // After the ReadKey's step, the loop alternates Process and NumCmp. 100,000 steps make 50,000
    // pairs, so int01 ends at 50000. The second key E is never applied, because Script skips
    // events once the terminal has stopped.
    run.Script("key E\nkey E");
    EXPECT_EQ(run.terminal->stopReason(), StopReason::EndlessLoop);
    // The ReadKey's own step, then the 100,000 the loop may run.
    EXPECT_EQ(run.Steps().size(), 1u + 100000u);
    EXPECT_EQ(run.LastSet(kInt01), "50000");
    // End appends an end event giving the stop reason. Its waiting is "none", because the run
    // stopped without waiting.
    run.terminal->End();
    EXPECT_EQ(run.trace.back(),
              "{\"event\":\"end\",\"reason\":\"no wait after 100,000 instructions\",\"waiting\":\"none\"}");
}

TEST(Guards, ATimerThatDoesNotReturnStopsAfter10000Instructions)
{
    TestProject p;
    AddHalt(p, 1, 1);
    auto& count = p.add<TItcProcess>(MachineId::OnlineTimer, 1);
    count.target = kInt01;
    count.operation = OpAdd;
    count.constValue = 1;
    count.nextTarget = 2;
    auto& loop = p.add<TItcNumCmp>(MachineId::OnlineTimer, 2);
    loop.target = kInt01;
    loop.equalTarget = loop.lessTarget = loop.greaterTarget = 1;
    TestRun run(p.Image());
    // The timer fires at 1000 ms and alternates Process and NumCmp. Its 10000th instruction is
    // therefore a NumCmp, and all 10000 are timer steps. The later key E is not applied.
    run.Script("wait 999\nwait 1\nkey E");
    EXPECT_EQ(run.terminal->stopReason(), StopReason::TimerDidNotReturn);
    EXPECT_EQ(run.terminal->stopText(), "the timer machine did not return");
    EXPECT_EQ(run.Steps().size(), 10000u);
    EXPECT_EQ(run.Steps().back(), StepLine("online-timer", 2, "NumCmp", "Greater"));
}

// --- Driving it step by step -------------------------------------------------------

TEST(Driving, BreakpointsPauseBeforeTheirItemAndStepsRunOneInstruction)
{
    TestProject p;
    AddClockTimer(p, 1000);
    auto& menu = p.add<TItcReadKeyMenu>(1);
    menu.stateNumber = 1;
    menu.enterTarget = 2;
    for (int id = 2; id <= 3; ++id) {
        auto& add = p.add<TItcProcess>(id);
        add.target = kInt01;
        add.operation = OpAdd;
        add.constValue = 1;
        add.nextTarget = id + 1;
    }
    AddHalt(p, 4, 4);
    const Bytes image = p.Image();

    TestRun run(image);
    VirtualTerminal& t = *run.terminal;
    t.SetBreakpoint(MachineId::Online, 3);
    // Apply delivers the key and runs on. The ReadKey and item 2 run, then the run pauses before
    // item 3 without executing it, so the last step is 2.
    EXPECT_EQ(t.Apply(TerminalEvent::Key(TerminalKey::Enter)), RunState::Paused);
    EXPECT_EQ(t.current().id, 3);
    EXPECT_EQ(t.current().op, "Process");
    EXPECT_EQ(t.lastStep().id, 2);
    // Events that need a wait are not taken while paused.
    EXPECT_FALSE(t.Deliver(TerminalEvent::Wait(10)));
    // RunUntilWait resumes past the breakpoint it is paused at and runs item 3 up to halt 4,
    // leaving int01 at 2.
    EXPECT_EQ(t.RunUntilWait(), RunState::Waiting);
    EXPECT_EQ(t.current().id, 4);
    EXPECT_EQ(t.VariableText(kInt01), "2");
    // Step refuses while the terminal waits for input.
    EXPECT_FALSE(t.Step());

    TestRun stepped(image);
    VirtualTerminal& s = *stepped.terminal;
    s.SetBreakpoint(MachineId::Online, 3);
    // Deliver hands the key over without running to the next wait, leaving the state Running. A
    // single Step then brings the run to item 3.
    EXPECT_TRUE(s.Deliver(TerminalEvent::Key(TerminalKey::Enter)));
    EXPECT_EQ(s.state(), RunState::Running);
    EXPECT_TRUE(s.Step());
    EXPECT_EQ(s.current().id, 3);
    EXPECT_TRUE(s.Step()); // a step runs its item whatever breakpoint it has
    EXPECT_EQ(s.VariableText(kInt01), "2");
    EXPECT_TRUE(s.Step()); // reaches the halt, which waits
    EXPECT_EQ(s.state(), RunState::Waiting);
    EXPECT_FALSE(s.Step());

    // A firing on demand, paused before its Return.
    s.SetBreakpoint(MachineId::OnlineTimer, 2);
    // A firing on demand does not advance the clock. GetTime therefore writes the current time,
    // and clock() still equals DefaultClock().
    EXPECT_TRUE(s.FireTimerNow());
    EXPECT_EQ(s.RunUntilWait(), RunState::Paused);
    EXPECT_TRUE(s.inTimerRun());
    EXPECT_EQ(s.current().machine, MachineId::OnlineTimer);
    EXPECT_EQ(s.RunUntilWait(), RunState::Waiting);
    EXPECT_EQ(s.VariableText(kStr02), "08:00:00");
    EXPECT_EQ(s.clock(), DefaultClock());

    s.ForceVariable(kInt01, " 12.5");
    s.ForceVariable(101, "from host");
    // Forcing " 12.5" into the integer int01 stores 12, read back the same as text and as a
    // number.
    EXPECT_EQ(s.VariableText(kInt01), "12");
    EXPECT_EQ(s.VariableNumber(kInt01), 12);
    // Variable 101 is named "Serial Data" in the trace. A forced value emits a set event like any
    // other write.
    EXPECT_EQ(stepped.Only({"set"}).back(), SetLine(101, "Serial Data", "from host"));
}

} // namespace
} // namespace qvt::test
