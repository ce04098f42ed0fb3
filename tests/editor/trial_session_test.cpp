/*
 * Tests for the trial session, which runs a built program on a simulated terminal in slices, takes
 * submitted events, pauses at breakpoints, forces values and keeps a trace and a replayable
 * script, and for the trial pictures that mark the running item and breakpoints over a machine's
 * design picture. Programs come either from an example project built by BuildTrialProgram or from
 * a test project's image paired with machine texts saved from its lists. PumpAll drives a session
 * slice by slice until Pump reports nothing left, checking that no slice runs far past its budget.
 */
#include "editor/trial_picture.h"
#include "editor/trial_session.h"

#include "editor/machine_picture.h"
#include "model/item.h"
#include "project/project_file.h"
#include "terminal/terminal_values.h"

#include "golden_runs.h"
#include "terminal_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

// Variable indexes as the script and forced-value comments name them: 31 is shown as int01 and 2
// as str02.
constexpr int kInt01 = 31;
constexpr int kStr02 = 2;

// Runs the session until it has nothing left to do, `budget` instructions a
// slice; fails when a slice ran past its budget.
void PumpAll(TrialSession& session, int budget)
{
    // The slice cap only ends a session that never settles, and reaching it fails the test.
    for (int slice = 0; slice < 1000000; ++slice) {
        const size_t before = session.trace().size();
        const bool more = session.Pump(budget);
        // Only Step events count against the budget; other events in the slice's part of the trace
        // are free.
        size_t steps = 0;
        for (size_t i = before; i < session.trace().size(); ++i)
            steps += session.trace()[i].kind == TraceEvent::Kind::Step;
        // A slice may also hand over events, whose leaving steps come on top.
        EXPECT_LE(steps, size_t(budget) + 32);
        if (!more)
            return;
    }
    FAIL() << "the session never settled";
}

// Builds the stock count example; on a failed load or build the EXPECTs record it and a null
// program comes back, which callers assert against.
std::shared_ptr<const TrialProgram> StockCount()
{
    ProjectState project;
    ScriptedMessages messages;
    EXPECT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    TrialBuild build = BuildTrialProgram(project, messages);
    EXPECT_EQ(build.outcome, CompileOutcome::ImageWritten) << build.reason;
    return build.program;
}

TEST(TrialSession, EventsGivenWhileTheProgramRunsReplayToTheKeptTrace)
{
    const GoldenRun& online = kGoldenRuns[0];
    const std::shared_ptr<const TrialProgram> program = StockCount();
    ASSERT_TRUE(program);
    const ScriptRead script = ReadTerminalScript(readFile(sourcePath(online.script)));
    ASSERT_TRUE(script.ok());

    // Every event is queued before the program first waits, and the program
    // runs three instructions a slice: the session still hands each event
    // over only at a wait, as `qvt run` does.
    TrialSession session(program);
    for (const ScriptLine& line : script.events)
        session.Submit(line.event);
    PumpAll(session, 3);
    // The kept trace is the golden output for the same script, so the sliced session must match it
    // exactly.
    const std::string kept = readFile(sourcePath(online.trace));
    EXPECT_EQ(session.TraceText(), kept);
    EXPECT_TRUE(session.exactReplay());

    // The recorded script says the same events, and loading it replays them.
    const std::string saved = session.Script();
    const ScriptRead again = ReadTerminalScript(saved);
    ASSERT_TRUE(again.ok()) << again.error;
    ASSERT_EQ(again.events.size(), script.events.size());
    // Events are compared through DescribeEvent, their text form, rather than field by field.
    for (size_t i = 0; i < again.events.size(); ++i)
        EXPECT_EQ(DescribeEvent(again.events[i].event), DescribeEvent(script.events[i].event));
    std::string error;
    // Loading the saved script runs it afresh, so pumping at the default slice size gives the kept
    // trace again.
    ASSERT_TRUE(session.LoadScript(saved, error)) << error;
    PumpAll(session, TrialSession::kSliceInstructions);
    EXPECT_EQ(session.TraceText(), kept);

    EXPECT_FALSE(session.LoadScript("key F9\n", error));
    // A refused script's error is the reader's own message prefixed with its line number.
    EXPECT_EQ(error, "line 1: " + ReadTerminalScript("key F9\n").error);
    EXPECT_EQ(session.TraceText(), kept) << "a refused script changes nothing";
}

// A ReadKey whose E runs two Processes adding 1 to int01, then a halt.
std::shared_ptr<const TrialProgram> Counting(TestProject& p)
{
    // Saving each list into the project's machine texts makes the project passed with the image
    // carry the same machines the image was built from.
    AddCountingProgram(p);
    const Bytes image = p.Image();
    for (size_t i = 0; i < p.lists.size(); ++i)
        p.lists[i]->SaveToMachineText((*p.project.machineTexts)[i]);
    return ImageTrialProgram(image, p.project);
}

TEST(TrialSession, ABreakpointStopsBeforeItsItemAndHoldsTheKeysUntilTheRunGoesOn)
{
    TestProject p;
    const auto program = Counting(p);
    // A run with no breakpoint gives the reference trace the paused run must reproduce.
    TrialSession plain(program);
    plain.Submit(TerminalEvent::Key(TerminalKey::Enter));
    plain.Submit(TerminalEvent::Key(TerminalKey::Enter));
    PumpAll(plain, 100);

    TrialSession session(program);
    session.ToggleBreakpoint(MachineId::Online, 3);
    session.Submit(TerminalEvent::Key(TerminalKey::Enter));
    session.Submit(TerminalEvent::Key(TerminalKey::Enter));
    // Pump returns false while paused, since nothing is left to do until the run resumes; item 2
    // was the last stepped and item 3 has not run.
    EXPECT_FALSE(session.Pump());
    EXPECT_EQ(session.state(), RunState::Paused);
    EXPECT_EQ(session.running().id, 3);
    EXPECT_EQ(session.lastStep().id, 2);
    EXPECT_EQ(session.terminal().VariableText(kInt01), "1") << "item 3 has not run";

    // Step runs the item at the breakpoint and holds; Run goes on, and the
    // second key reaches the halt as if nothing had paused.
    EXPECT_TRUE(session.StepOnce());
    EXPECT_EQ(session.terminal().VariableText(kInt01), "2");
    EXPECT_TRUE(session.holding());
    // While holding after a step, Pump still does nothing; only Run lets the queued key go on.
    EXPECT_FALSE(session.Pump());
    session.Run();
    PumpAll(session, 100);
    EXPECT_EQ(session.TraceText(), plain.TraceText());
    // Each Enter is recorded as "key E", and the pause leaves no mark in the script.
    EXPECT_EQ(session.Script(), "key E\nkey E\n");

    // Breakpoints stay over a reset, and a second click clears one.
    session.Reset();
    EXPECT_TRUE(session.HasBreakpoint(MachineId::Online, 3));
    session.ToggleBreakpoint(MachineId::Online, 3);
    EXPECT_TRUE(session.breakpoints().empty());
}

// With 5000 instructions a slice, the 100,000-instruction stop comes after about twenty slices,
// and the run stops on item 2, where it loops.
TEST(TrialSession, AnEndlessLoopRunsInSlicesAndStopsWhereItLoops)
{
    TestProject p;
    AddEndlessLoop(p);
    TrialSession session(ImageTrialProgram(p.Image()));
    session.Submit(TerminalEvent::Key(TerminalKey::Enter));
    PumpAll(session, 5000);
    EXPECT_EQ(session.state(), RunState::Stopped);
    EXPECT_EQ(session.terminal().stopText(), "no wait after 100,000 instructions");
    EXPECT_EQ(session.running().id, 2);
    // Nothing more is taken once the run stopped.
    session.Submit(TerminalEvent::Key(TerminalKey::Enter));
    // A stopped session takes no new events: it is not busy and the script still holds only the
    // first key.
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(session.Script(), "key E\n");
    EXPECT_TRUE(session.TraceText().ends_with(
        "{\"event\":\"end\",\"reason\":\"no wait after 100,000 instructions\",\"waiting\":\"none\"}\n"));
}

TEST(TrialSession, ForcedValuesAndTimersFiredAtOnceAreKeptInTheScriptAsFarAsItCanSayThem)
{
    TestProject p;
    const auto program = Counting(p);
    TrialSession session(program);
    // The first pump lets the program reach its first wait before anything is forced.
    PumpAll(session, 100);

    session.Force(103, "7"); // counter 1: a script event
    session.Force(109, "1"); // digital input 2
    PumpAll(session, 100);
    EXPECT_EQ(session.terminal().VariableText(103), "7");
    EXPECT_EQ(session.terminal().VariableText(109), "1");
    EXPECT_TRUE(session.exactReplay());
    // Counter and digital input values have script lines of their own, so the replay stays exact.
    EXPECT_EQ(session.Script(), "counter 1 7\ndin 2 1\n");

    // Forcing int01 takes effect at once but has no script form, so exactReplay turns false and
    // the script gets only a comment line.
    session.Force(kInt01, "41");
    EXPECT_EQ(session.terminal().VariableText(kInt01), "41");
    EXPECT_FALSE(session.exactReplay());

    // The picture follows the firing into the timer machine and back.
    session.ToggleBreakpoint(MachineId::OnlineTimer, 2);
    // The run pauses at item 2 of the timer machine and the shown machine follows it there, with
    // str02 already holding "08:00:00".
    ASSERT_TRUE(session.FireTimerNow());
    PumpAll(session, 100);
    EXPECT_EQ(session.state(), RunState::Paused);
    EXPECT_EQ(session.shownMachine(), MachineId::OnlineTimer);
    EXPECT_EQ(session.terminal().VariableText(kStr02), "08:00:00");
    session.Run();
    PumpAll(session, 100);
    EXPECT_EQ(session.shownMachine(), MachineId::Online);
    // The firing, like the forced int01, is written as a comment, in the order the actions were
    // taken.
    EXPECT_EQ(session.Script(), "counter 1 7\ndin 2 1\n# forced int01 = 41\n# the timer fired at once here\n");
}

TEST(TrialSession, RefusesWhatCannotRun)
{
    // An image that cannot run leaves a non-empty refusal and a stopped session that neither pumps
    // nor steps.
    TrialSession bad(ImageTrialProgram(Bytes(100, 0)));
    EXPECT_FALSE(bad.refusal().empty());
    EXPECT_EQ(bad.state(), RunState::Stopped);
    bad.Submit(TerminalEvent::Key(TerminalKey::Enter));
    EXPECT_FALSE(bad.Pump());
    EXPECT_FALSE(bad.StepOnce());

    TestProject p;
    const auto program = Counting(p);
    // Offline mode is refused because the counting image carries only an Online program; switching
    // the mode clears the refusal.
    TrialSession offline(program, TerminalMode::Offline);
    EXPECT_EQ(offline.refusal(), "the image has no Offline program");
    offline.SetMode(TerminalMode::Online);
    EXPECT_EQ(offline.refusal(), "");
}

TEST(TrialSession, AProjectWithErrorsNamesItsFirstMachineAndGivesNoProgram)
{
    TestProject p;
    auto& input = p.add<TItcInputMenu>(1); // no target, no exits
    input.stateNumber = 1;
    for (size_t i = 0; i < p.lists.size(); ++i)
        p.lists[i]->SaveToMachineText((*p.project.machineTexts)[i]);
    // The first machine with errors is named, the errors are listed, and no program is built.
    const TrialBuild build = BuildTrialProgram(p.project, p.messages);
    EXPECT_EQ(build.outcome, CompileOutcome::ErrorsInMachine);
    EXPECT_EQ(build.machine, MachineId::Online);
    EXPECT_FALSE(build.errors.empty());
    EXPECT_FALSE(build.program);

    // The machine as drawn replaces the saved one.
    TestProject fixed;
    Counting(fixed);
    // The optional pair supplies a machine text that replaces the saved one, so the drawn counting
    // machine builds although the saved machine has errors.
    const TrialBuild drawn = BuildTrialProgram(
        p.project, p.messages, std::make_pair(MachineId::Online, fixed.project.machineText(MachineId::Online)));
    EXPECT_EQ(drawn.outcome, CompileOutcome::ImageWritten) << drawn.reason;
    ASSERT_TRUE(drawn.program);
    EXPECT_EQ(drawn.program->drawnMachine, MachineId::Online);
}

class FixedMetrics : public FontMetrics {
public:
    // Fixed sizes, 7 pixels per character and 13 high, keep the pictures' layout independent of
    // real fonts.
    int TextWidth(FontRole, int, std::string_view text) const override { return 7 * int(text.size()); }
    int TextHeight(FontRole, int) const override { return 13; }
};

TEST(TrialPictures, MarkTheRunningItemAndTheBreakpointsOverTheDesignPicture)
{
    TestProject p;
    Counting(p);
    FixedMetrics metrics;
    TrialPictures pictures(p.project, metrics, nullptr);
    ASSERT_TRUE(pictures.has(MachineId::Online));
    const TitcItem* third = pictures.items(MachineId::Online)->ItemById(3);
    ASSERT_TRUE(third);
    // CellBox gives the pixel box of the grid cell holding item 3, which ItemAt and ItemBox must
    // agree with.
    const PixelRect box = CellBox(third->row, third->column);

    EXPECT_EQ(pictures.ItemAt(MachineId::Online, box.left + 5, box.top + 5), 3);
    EXPECT_EQ(pictures.ItemAt(MachineId::Online, box.left - 5, box.top + 5), -1) << "a channel is no item";
    EXPECT_EQ(pictures.ItemBox(MachineId::Online, 3), box);

    DisplayList plain, marked;
    pictures.Build(plain, MachineId::Online, {});
    TrialMarks marks;
    marks.runningId = 3;
    marks.breakpoints = {3};
    pictures.Build(marked, MachineId::Online, marks);
    // The design picture stays underneath; the marks come last.
    ASSERT_EQ(marked.Primitives().size(), plain.Primitives().size() + 5);
    const auto& added = marked.Primitives();
    const Primitive& mark = added[plain.Primitives().size()];
    EXPECT_EQ(mark.fill, kBreakpointMark);
    EXPECT_TRUE(mark.rect.Intersects(box));
    PixelRect frame = added.back().rect;
    // The union of the frame pieces must be the item's box grown by kRunningFrameWidth on every
    // side.
    for (size_t i = plain.Primitives().size() + 1; i < added.size(); ++i) {
        EXPECT_EQ(added[i].fill, kRunningFrame);
        frame = {std::min(frame.left, added[i].rect.left), std::min(frame.top, added[i].rect.top),
                 std::max(frame.right, added[i].rect.right), std::max(frame.bottom, added[i].rect.bottom)};
    }
    EXPECT_EQ(frame, (PixelRect{box.left - kRunningFrameWidth, box.top - kRunningFrameWidth,
                                box.right + kRunningFrameWidth, box.bottom + kRunningFrameWidth}));

    // A stopped run draws its frame in kStoppedFrame instead.
    marks.stopped = true;
    pictures.Build(marked, MachineId::Online, marks);
    EXPECT_EQ(marked.Primitives().back().fill, kStoppedFrame);
}

} // namespace
} // namespace qvt::test
