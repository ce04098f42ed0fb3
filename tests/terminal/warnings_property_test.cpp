// The loops the warnings call endless, run on the virtual terminal: started
// inside, each one runs until the terminal's guard stops it, never leaving.

#include "compiler/compile_driver.h"
#include "compiler/program_warnings.h"
#include "core/display_list.h"
#include "core/headless_messages.h"
#include "model/items_list.h"
#include "../compiler/random_program.h"
#include "fixed_metrics.h"
#include "terminal/virtual_terminal.h"

#include <gtest/gtest.h>

#include <set>

using namespace qvt;
using namespace qvt::test;

namespace {

// The loop's items alone as the Online machine of a new project, its lowest
// item made the entry point (every connection following it). The loop's
// exits all stay inside it, so it is the whole program; `ids` becomes the
// loop's ids after the exchange.
ProjectState LoopAlone(const ProjectState& project, const ProgramFinding& loop, std::set<int>& ids)
{
    SilentMessages messages;
    TitcItemsList from(project.machineText(*loop.machine), messages);
    TitcItemsList alone(messages);
    for (int id : loop.items)
        alone.PutItem(from.TakeItem(id));
    alone.MakeEntryPoint(loop.item);
    ids.clear();
    for (int id : loop.items)
        ids.insert(id == loop.item ? 1 : id == 1 ? loop.item : id);

    ProjectState trial;
    trial.newProject();
    trial.variables = project.variables;
    alone.SaveToMachineText(trial.machineText(MachineId::Online));
    return trial;
}

TEST(WarningsOnTheTerminal, EveryEndlessLoopHangs)
{
    RandomPrograms random(4242);
    FixedMetrics metrics;
    int loops = 0;
    for (int n = 0; n < 400 && loops < 20; ++n) {
        const ProjectState project = random.Project(false);
        for (const ProgramFinding& f : FindProjectWarnings(project, metrics)) {
            if (f.rule != "W2")
                continue;
            ++loops;
            SCOPED_TRACE("project " + std::to_string(n) + ": " + std::string(FindingPlace(f)) + ": " + f.text);
            std::set<int> ids;
            const ProjectState trial = LoopAlone(project, f, ids);

            SilentMessages messages;
            const CompileResult compiled = CompileProjectImage(trial, CompileSettings::ForProject(trial), messages);
            ASSERT_EQ(compiled.outcome, CompileOutcome::ImageWritten) << compiled.reason;
            ImageLoad load = LoadTerminalImage(compiled.image);
            ASSERT_TRUE(load.image) << load.reason;

            VirtualTerminal terminal(std::move(*load.image), TerminalOptions{});
            std::set<int> ran;
            terminal.SetSink([&](const TraceEvent& e) {
                if (e.kind == TraceEvent::Kind::Step)
                    ran.insert(e.id);
            });
            terminal.Start();
            EXPECT_EQ(terminal.RunUntilWait(), RunState::Stopped);
            EXPECT_EQ(terminal.stopReason(), StopReason::EndlessLoop) << terminal.stopText();
            for (int id : ran)
                EXPECT_TRUE(ids.count(id)) << "item " << id << " ran, outside the loop";
        }
    }
    EXPECT_GE(loops, 10);
}

} // namespace
