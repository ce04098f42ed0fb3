// Compiles a generated project from its machine texts in memory to the image
// bytes. A main machine and its timer machine share the entries of one jump
// table, so a project of size N gives each main machine 70% of N items and
// its timer machine the rest (every kind a machine may hold, every exit
// connected, screens on every Input and ReadKey); N = 1000 fills both tables,
// the largest project the terminal takes.
//
//   compiler_bench                             run the benchmarks
//   compiler_bench --write-project=PATH [N]    write the project file instead
//                                              (for measuring `qvt compile`)
#include "compiler/compile_driver.h"
#include "compiler/compile_failure.h"
#include "compiler/image_builder.h"
#include "compiler/image_layout.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "core/headless_messages.h"
#include "project/project_file.h"
#include "bench_main.h"

#include <benchmark/benchmark.h>

// GCC 12 reports a false overlap in std::string's assignment of a literal once
// it is inlined deep enough (its bug 105329); nothing here overlaps.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace qvt;

// A generated project must read without a single message.
class SilentMessages : public qvt::SilentMessages {
protected:
    // Every error message becomes a std::runtime_error carrying its text, so a generated project
    // that reads with an error fails where it is built (ProjectFor turns it into a skipped
    // benchmark); other messages are dropped.
    void shown(std::string_view message, bool isError) override
    {
        if (isError)
            throw std::runtime_error(std::string(message));
    }
};

// Kinds in the order they repeat; timer machines leave out the three that
// only a main machine may hold.
constexpr std::int32_t kMainKinds[] = {KindInput,   KindReadKey, KindGetSequence, KindSecOfCentury, KindWriteToFlash,
                                       KindStrCopy, KindStrCat,  KindStrLen,      KindStrPos,       KindStrCmp,
                                       KindProcess, KindNumCmp,  KindSync,        KindTmrReturn,    KindGetDate,
                                       KindGetTime, KindWdt};
// Fourteen kinds against the main machine's seventeen: Input, ReadKey and Sync are the ones left
// out.
constexpr std::int32_t kTimerKinds[] = {KindGetSequence, KindSecOfCentury, KindWriteToFlash, KindStrCopy, KindStrCat,
                                        KindStrLen,      KindStrPos,       KindStrCmp,       KindProcess, KindNumCmp,
                                        KindTmrReturn,   KindGetDate,      KindGetTime,      KindWdt};

// Builds one item of `kind` with every exit pointing inside 1..count: `next` is the following id,
// wrapping so id == count goes to 1, and `other` is six further on, e.g. count 700, id 695 gives
// (701 % 700) + 1 = 2. Items fill a grid eight columns wide in id order. Only Input, ReadKey and
// Sync items take a state number, and each takes the next one from the caller's counter.
std::unique_ptr<TitcItem> MakeItem(std::int32_t kind, int id, int count, int& stateNumber)
{
    auto item = CreateItem(kind);
    const int next = id % count + 1;
    const int other = (id + 6) % count + 1;
    item->id = id;
    item->row = (id - 1) / 8;
    item->column = (id - 1) % 8;
    std::string screen = "ITEM ";
    // The literal is split after "\xB2" because a hex escape would otherwise swallow the following
    // 'c', which is a hex digit.
    screen.append(std::to_string(id))
        .append("\r\nCOUNT \xB2"
                "c####\r\n\r\nPRESS E");
    switch (kind) {
    case KindInput: {
        auto& i = static_cast<TItcInputMenu&>(*item);
        i.stateNumber = stateNumber++;
        i.screenText = screen;
        // Targets 31..80 by id; string kinds below use 1..30, the variables GenerateProject gives
        // initial texts.
        i.target = 31 + id % 50;
        i.inputFormat = 0x20;
        i.inputSize = 6;
        i.okTarget = next;
        // The error exit loops back to the item itself.
        i.errorTarget = id;
        i.cancelTarget = other;
        i.inputRow = 3;
        i.inputColumn = 5;
        i.maxLength = 6;
        break;
    }
    case KindReadKey: {
        auto& r = static_cast<TItcReadKeyMenu&>(*item);
        r.stateNumber = stateNumber++;
        r.screenText = screen;
        r.enterTarget = next;
        r.cancelTarget = other;
        r.f1Target = next;
        r.digit1Target = other;
        break;
    }
    case KindGetSequence: {
        auto& g = static_cast<TItcGetSequence&>(*item);
        // Spreads targets over 1..30 by id.
        g.target = 1 + id % 30;
        g.nextTarget = next;
        break;
    }
    case KindSecOfCentury: {
        auto& n = static_cast<TitcSecOfCentury&>(*item);
        n.target = 31 + id % 50;
        n.nextTarget = next;
        break;
    }
    case KindWriteToFlash: {
        auto& w = static_cast<TItcWriteToFlash&>(*item);
        w.tag = id % 256;
        w.source1 = 1 + id % 100;
        w.source2 = 31;
        w.okTarget = next;
        w.errorTarget = other;
        break;
    }
    case KindStrCopy:
    case KindStrCat: {
        auto& s = static_cast<TItcStrCopyOrCat&>(*item);
        s.target = 1 + id % 30;
        // StrCopy leaves source at 0; StrCat appends from the variable one after its target,
        // wrapping within 1..30.
        s.source = kind == KindStrCopy ? 0 : 1 + (id + 1) % 30;
        s.constText = "STOCK COUNT";
        s.constStart = 1;
        s.constEnd = 5;
        s.nextTarget = next;
        break;
    }
    case KindStrLen: {
        auto& s = static_cast<TItcStrLen&>(*item);
        s.target = 31;
        s.source = 1 + id % 30;
        s.nextTarget = next;
        break;
    }
    case KindStrPos: {
        auto& s = static_cast<TItcStrPos&>(*item);
        s.target = 32;
        s.source = 1 + id % 30;
        s.constText = ";";
        s.occurrence = 2;
        s.nextTarget = next;
        break;
    }
    case KindStrCmp: {
        auto& s = static_cast<TItcStrCmp&>(*item);
        s.target = 1;
        // Odd ids compare with source 0, even ids with 2.
        s.source = id % 2 ? 0 : 2;
        s.constText = "END";
        s.equalTarget = next;
        s.notEqualTarget = other;
        break;
    }
    case KindProcess: {
        auto& p = static_cast<TItcProcess&>(*item);
        // Alternates between the two targets by the parity of id.
        p.target = id % 2 ? 81 : 33;
        p.operation = OpAdd;
        p.constValue = 1.5;
        p.nextTarget = next;
        break;
    }
    case KindNumCmp: {
        auto& n = static_cast<TItcNumCmp&>(*item);
        n.target = 34;
        n.constValue = 100;
        n.equalTarget = next;
        n.lessTarget = other;
        n.greaterTarget = next;
        break;
    }
    case KindSync: {
        auto& s = static_cast<TItcSync&>(*item);
        s.stateNumber = stateNumber++;
        s.source = 35;
        break;
    }
    case KindGetDate:
    case KindGetTime: {
        // Both arms are lvalues of the same field type, so `g` is a reference into whichever item
        // class applies, and only the chosen cast is evaluated; the next statement writes
        // nextTarget the same way.
        auto& g =
            kind == KindGetDate ? static_cast<TItcGetDate&>(*item).target : static_cast<TItcGetTime&>(*item).target;
        g = 10;
        (kind == KindGetDate ? static_cast<TItcGetDate&>(*item).nextTarget
                             : static_cast<TItcGetTime&>(*item).nextTarget) = next;
        break;
    }
    case KindWdt: {
        auto& w = static_cast<TItcWdt&>(*item);
        w.startTime = 36;
        w.increment = 37;
        w.flag = 38;
        w.nextTarget = next;
        break;
    }
    // TmrReturn and any other kind keep the values CreateItem gave them.
    default: break;
    }
    return item;
}

// Each machine gets its own state numbers starting from 0, and its items go through an items list
// so that the saved machine text is produced by the list's own writer.
MachineText GenerateMachine(bool timer, int count, Messages& messages)
{
    TitcItemsList list(messages);
    int stateNumber = 0;
    for (int id = 1; id <= count; ++id) {
        const std::int32_t kind =
            timer ? kTimerKinds[(id - 1) % std::size(kTimerKinds)] : kMainKinds[(id - 1) % std::size(kMainKinds)];
        list.PutItem(MakeItem(kind, id, count, stateNumber));
    }
    MachineText text;
    list.SaveToMachineText(text);
    return text;
}

// Items of a main machine and of its timer machine for `entries` jump table
// entries (at most the table's 1000).
int MainItems(int entries)
{
    // Integer arithmetic: 1000 entries gives 700 main items and 300 timer items; 3 entries gives 2
    // and 1.
    return entries * 7 / 10;
}
int TimerItems(int entries)
{
    return entries - MainItems(entries);
}

// Throws when the project cannot be generated (std::runtime_error).
ProjectState GenerateProject(int entries)
{
    // The lower bound keeps every machine non-empty: 2 entries gives one main item and one timer
    // item.
    if (entries < 2 || entries > kJumpTableEntries)
        throw std::runtime_error("a project of " + std::to_string(entries)
                                 + " table entries per machine pair is outside 2.."
                                 + std::to_string(kJumpTableEntries));
    SilentMessages messages;
    ProjectState project;
    project.newProject();
    project.projectFileName = "bench.zmk";
    // Two machine pairs, each a main machine with its timer machine, all four sized from the same
    // `entries`.
    for (MachineId id : {MachineId::Online, MachineId::OnlineTimer, MachineId::Offline, MachineId::OfflineTimer}) {
        const bool timer = id == MachineId::OnlineTimer || id == MachineId::OfflineTimer;
        project.machineText(id) = GenerateMachine(timer, timer ? TimerItems(entries) : MainItems(entries), messages);
    }
    // Fills initial values "text 1" to "text 30" for the variables the string items use.
    for (int i = 1; i <= 30; ++i)
        project.variables[size_t(i)].initialValue.assign("text ").append(std::to_string(i));
    return project;
}

// The project for a benchmark, or nullopt with the benchmark marked failed.
std::optional<ProjectState> ProjectFor(benchmark::State& state)
{
    try {
        // state.range(0) is the benchmark's argument, the entries per machine pair.
        return GenerateProject(int(state.range(0)));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return std::nullopt;
    }
}

// The project is generated and the settings derived once, outside the timed loop; each iteration
// compiles the whole project from its machine texts.
void BM_CompileProject(benchmark::State& state)
{
    const std::optional<ProjectState> project = ProjectFor(state);
    if (!project)
        return;
    const CompileSettings settings = CompileSettings::ForProject(*project);
    SilentMessages messages;
    size_t imageSize = 0;
    for (auto _ : state) {
        try {
            CompileResult result = CompileProjectImage(*project, settings, messages);
            // Any outcome other than a written image stops the run with the compiler's reason.
            if (result.outcome != CompileOutcome::ImageWritten) {
                state.SkipWithError(result.reason.c_str());
                break;
            }
            imageSize = result.image.size();
            benchmark::DoNotOptimize(result.image.data());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    // The size of the last image built; it stays 0 if the first iteration failed.
    state.counters["image_bytes"] = double(imageSize);
    // Each pair holds `entries` items in all, so two pairs hold twice the argument.
    state.counters["items"] = double(2 * state.range(0));
}
// Runs at a quarter, half, three quarters and all of the jump table.
BENCHMARK(BM_CompileProject)->Arg(250)->Arg(500)->Arg(750)->Arg(1000)->Unit(benchmark::kMillisecond);

// The compiler's own share: the same project from items already in memory
// (reading the machine texts left out) to the image bytes.
void BM_CompileItems(benchmark::State& state)
{
    // The machine texts are parsed into item lists before the loop, so only building and laying
    // out is timed.
    const std::optional<ProjectState> project = ProjectFor(state);
    if (!project)
        return;
    SilentMessages messages;
    constexpr MachineId order[] = {MachineId::Online, MachineId::OnlineTimer, MachineId::Offline,
                                   MachineId::OfflineTimer};
    // lists[i] is parsed from order[i], and the loop below relies on that pairing.
    std::vector<TitcItemsList> lists;
    for (MachineId id : order)
        lists.emplace_back(project->machineText(id), messages);
    for (auto _ : state) {
        try {
            // A fresh builder each iteration, so no state from the last image carries over.
            auto builder = std::make_unique<TIT>("bench.zmk", "V1");
            ErrorList errors;
            for (size_t i = 0; i < 4; ++i) {
                builder->CompileMachine(order[i], lists[i], errors);
                // Errors accumulate in one list across machines; checking after each machine names
                // the first one that failed.
                if (!errors.empty())
                    throw std::runtime_error(std::to_string(errors.count()) + " item errors in a generated machine");
            }
            std::vector<std::uint8_t> image = builder->LayoutImage(
                project->variables, project->labelData, project->onlineTimerInterval, project->offlineTimerInterval);
            benchmark::DoNotOptimize(image.data());
        } catch (const CompileFailure& failure) {
            state.SkipWithError(failure.describe().c_str());
            break;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    // Unlike BM_CompileProject, no image size is recorded here.
    state.counters["items"] = double(2 * state.range(0));
}
// Only the smallest and the full project.
BENCHMARK(BM_CompileItems)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // 16 is the length of "--write-project=", so argv[1] + 16 is the path.
    if (argc >= 2 && std::strncmp(argv[1], "--write-project=", 16) == 0) {
        // std::atoi yields 0 for a non-number, which GenerateProject rejects as outside
        // 2..kJumpTableEntries.
        const int entries = argc >= 3 ? std::atoi(argv[2]) : kJumpTableEntries;
        try {
            const ProjectState project = GenerateProject(entries);
            // A false return from WriteProjectFile is the only failure reported here apart from
            // exceptions.
            if (!WriteProjectFile(argv[1] + 16, project)) {
                std::fprintf(stderr, "cannot write %s\n", argv[1] + 16);
                return 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    // Without --write-project, every argument goes to the benchmark runner.
    return RunBenchmarks(argc, argv);
}
