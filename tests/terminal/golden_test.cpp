// The sample project driven by scripts of real stock counts; the traces are
// kept under golden/. After a deliberate change of the trace, write them
// again with QVT_UPDATE_GOLDEN=1 and read the difference before committing.
#include "golden_runs.h"

#include "compiler/compile_driver.h"
#include "project/project_file.h"
#include "terminal/terminal_values.h"
#include "terminal/virtual_terminal.h"

#include "scripted_messages.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace qvt::test {
namespace {

class GoldenTest : public testing::TestWithParam<GoldenRun> {};

// Compiles the sample project and loads its image into a terminal set up like the GoldenRun's
// options. It then plays the script and compares the whole JSON trace with the kept file.
TEST_P(GoldenTest, TraceIsTheKeptOne)
{
    const GoldenRun& g = GetParam();
    ProjectState project;
    ScriptedMessages messages;
    ASSERT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    const CompileResult compiled = CompileProjectImage(project, CompileSettings::ForProject(project), messages);
    ASSERT_EQ(compiled.outcome, CompileOutcome::ImageWritten) << compiled.reason;
    ImageLoad load = LoadTerminalImage(compiled.image);
    ASSERT_TRUE(load.image) << load.reason;

    TerminalOptions options;
    options.mode = g.mode;
    options.flashCapacity = g.flashRecords;
    // A null clock keeps the terminal's default; ParseClock's result is dereferenced directly, so
    // each kept clock string must parse.
    if (g.clock) {
        options.clock = *ParseClock(g.clock);
        options.clockSet = true;
    }
    // Copies the project's variable names by index, so the trace names variables as the project
    // does; project.variables needs at least as many entries as options.names.
    for (size_t i = 0; i < options.names.size(); ++i)
        options.names[i] = project.variables[i].name;
    const ScriptRead script = ReadTerminalScript(readFile(sourcePath(g.script)));
    ASSERT_TRUE(script.ok()) << script.errorLine << ": " << script.error;

    std::string trace;
    VirtualTerminal terminal(std::move(*load.image), options);
    terminal.SetSink([&](const TraceEvent& e) { AppendTraceJson(e, trace); });
    // The program runs up to its first wait before the first scripted event is applied.
    terminal.Start();
    terminal.RunUntilWait();
    for (const ScriptLine& line : script.events)
        terminal.Apply(line.event);
    terminal.End();

    // With QVT_UPDATE_GOLDEN set, the kept trace is rewritten first, so the comparison then passes
    // by construction.
    if (qEnvironmentVariableIsSet("QVT_UPDATE_GOLDEN"))
        writeFile(sourcePath(g.trace), trace);
    EXPECT_EQ(trace, readFile(sourcePath(g.trace)));
}

// Cases are named by GoldenRun::name, giving StockCount/GoldenTest.TraceIsTheKeptOne/Online, for
// example.
INSTANTIATE_TEST_SUITE_P(StockCount, GoldenTest, testing::ValuesIn(kGoldenRuns),
                         [](const testing::TestParamInfo<GoldenRun>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvt::test
