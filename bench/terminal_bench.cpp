// The virtual terminal's speed.
//
// BM_GuardLoop: a tight Process/NumCmp loop that never waits, run until the
// endless-loop guard stops it after 100,000 instructions; items per second is
// the instruction rate. With the trace rendered as JSON lines (as `qvt run`
// writes it) and with the events only counted (the engine alone).
//
// BM_StockCountScript: a 10,000-event script of stock counts on the sample
// project, the trace rendered.
//
//   terminal_bench                            run the benchmarks
//   terminal_bench --write-script=PATH        write that script instead (for
//                                             timing the whole `qvt run`)
#include "bench_main.h"

#include "compiler/compile_driver.h"
#include "core/headless_messages.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "stockcount_project.h"
#include "terminal/terminal_script.h"
#include "terminal/virtual_terminal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace qvt;

std::optional<TerminalImage> Load(const CompileResult& result, benchmark::State& state)
{
    if (result.outcome != CompileOutcome::ImageWritten) {
        state.SkipWithError(("the project does not compile: " + result.reason).c_str());
        return std::nullopt;
    }
    ImageLoad load = LoadTerminalImage(result.image);
    if (!load.image)
        state.SkipWithError(load.reason.c_str());
    return std::move(load.image);
}

// Online: 1 Process int01 += 1, 2 NumCmp int01 against 0, every exit back to 1.
std::optional<TerminalImage> LoopImage(benchmark::State& state)
{
    SilentMessages messages;
    ProjectState project;
    project.newProject();
    TitcItemsList items(messages);
    auto add = std::make_unique<TItcProcess>();
    add->id = 1;
    add->kind = KindProcess;
    add->target = 31;
    add->operation = OpAdd;
    add->constValue = 1;
    add->nextTarget = 2;
    items.PutItem(std::move(add));
    auto compare = std::make_unique<TItcNumCmp>();
    compare->id = 2;
    compare->kind = KindNumCmp;
    compare->target = 31;
    compare->equalTarget = compare->lessTarget = compare->greaterTarget = 1;
    items.PutItem(std::move(compare));
    items.SaveToMachineText(project.machineText(MachineId::Online));
    return Load(CompileProjectImage(project, CompileSettings::ForProject(project), messages), state);
}

void GuardLoop(benchmark::State& state, bool render)
{
    const std::optional<TerminalImage> image = LoopImage(state);
    if (!image)
        return;
    std::string trace;
    std::size_t events = 0;
    for (auto _ : state) {
        VirtualTerminal terminal(*image, {});
        if (render)
            terminal.SetSink([&](const TraceEvent& e) {
                AppendTraceJson(e, trace);
                if (trace.size() > (1 << 16))
                    trace.clear();
            });
        else
            terminal.SetSink([&](const TraceEvent&) { ++events; });
        terminal.Start();
        terminal.RunUntilWait();
        if (terminal.stopReason() != StopReason::EndlessLoop) {
            state.SkipWithError("the loop did not stop at the guard");
            break;
        }
        benchmark::DoNotOptimize(trace.data());
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kMainInstructionLimit);
}

void BM_GuardLoop(benchmark::State& state)
{
    GuardLoop(state, state.range(0) != 0);
}
BENCHMARK(BM_GuardLoop)->ArgName("json")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Stock counts until `events` events: an item code, a quantity with a slip
// put right, a second passing; every 50th item the count goes to the host.
std::string StockCountScript(int events)
{
    std::string script = "# " + std::to_string(events) + " events of stock counts on the sample project\n";
    int written = 0;
    const auto add = [&](const std::string& line) {
        if (written < events) {
            script += line + '\n';
            ++written;
        }
    };
    for (int item = 1; written < events; ++item) {
        char code[16];
        std::snprintf(code, sizeof code, "869%010d", item);
        add(std::string("type ") + code);
        add("key E");
        add("key " + std::to_string(item % 10));
        add("key 9");
        add("key D");
        add("key E");
        add("wait 1000");
        if (item % 50 == 0) {
            add("key C");
            add("key E");
            add("host 1 0");
        }
    }
    return script;
}

void BM_StockCountScript(benchmark::State& state)
{
    SilentMessages messages;
    ProjectState project;
    if (!examples::BuildStockCountProject(project, messages)) {
        state.SkipWithError("the sample project cannot be built");
        return;
    }
    const std::optional<TerminalImage> image =
        Load(CompileProjectImage(project, CompileSettings::ForProject(project), messages), state);
    if (!image)
        return;
    const ScriptRead script = ReadTerminalScript(StockCountScript(int(state.range(0))));
    if (!script.ok()) {
        state.SkipWithError(script.error.c_str());
        return;
    }
    TerminalOptions options;
    options.flashCapacity = 10000;
    for (size_t i = 0; i < options.names.size(); ++i)
        options.names[i] = project.variables[i].name;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string trace;
        VirtualTerminal terminal(*image, options);
        terminal.SetSink([&](const TraceEvent& e) { AppendTraceJson(e, trace); });
        terminal.Start();
        terminal.RunUntilWait();
        for (const ScriptLine& line : script.events)
            terminal.Apply(line.event);
        terminal.End();
        if (terminal.state() == RunState::Stopped) {
            state.SkipWithError(terminal.stopText().c_str());
            break;
        }
        bytes = trace.size();
        benchmark::DoNotOptimize(trace.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
    state.counters["trace_bytes"] = double(bytes);
}
BENCHMARK(BM_StockCountScript)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strncmp(argv[1], "--write-script=", 15) == 0) {
        const std::string script = StockCountScript(10000);
        FILE* out = std::fopen(argv[1] + 15, "wb");
        if (!out || std::fwrite(script.data(), 1, script.size(), out) != script.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", argv[1] + 15);
            return 1;
        }
        return 0;
    }
    return RunBenchmarks(argc, argv);
}
