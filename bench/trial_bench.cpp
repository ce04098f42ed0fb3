// The trial run over the 1000-item machine of the design benchmarks: a step
// of one instruction, or a key the program takes, up to what the window shows
// for it: the machine's picture with the running item and the exit taken
// marked (built again whenever the item or exit changes, as it does at every
// step), and the terminal's screen as text. Each of these has one frame
// (16 ms). Measured twice: on the window's cores without widgets (and the
// one painter drawing the view of the picture into an image of the window's
// size), and through the window itself, repainting its picture and display.
//
// Beside them: Try to the first screen of the sample project, and a program
// looping without a wait, from the key that starts it to its stop message.

#include "bench_main.h"
#include "no_dialogs.h"
#include "full_machine.h"

#include "core/cp1254.h"
#include "core/display_painter.h"
#include "core/headless_messages.h"
#include "editor/trial_picture.h"
#include "editor/trial_session.h"
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "project/project_file.h"
#include "shell/design_canvas.h"
#include "shell/trial_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

namespace {

using namespace qvt;

// The window's size the figures are for.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 900;

// The keys of a stock count (item code 42, quantity 12), over and over.
const TerminalKey kKeys[] = {TerminalKey::Digit4, TerminalKey::Digit2, TerminalKey::Enter,
                             TerminalKey::Digit1, TerminalKey::Digit2, TerminalKey::Enter};

// The sample project's program over the pictures of the 1000-item machine
// (its Online machine): that machine is drawn to be drawn, not run, so the
// program is the sample's, and its running items (ids that the large machine
// has too) are marked on the large picture. What a step or key costs beside
// the picture does not depend on the machine's size.
struct FullProgram {
    bench::Machine machine;
    ProjectState project;
    std::shared_ptr<const TrialProgram> program;
    std::string failure;

    FullProgram()
    {
        machine.PutInto(project);
        SilentMessages messages;
        ProjectState sample;
        if (LoadProjectFile(QVT_SOURCE_DIR "/examples/stockcount.zmk", sample, messages) != LoadResult::Opened) {
            failure = "the sample project cannot be read";
            return;
        }
        TrialBuild build = BuildTrialProgram(sample, messages);
        if (!build.program) {
            failure = "the sample project does not compile";
            return;
        }
        program = ImageTrialProgram(build.program->image, project);
    }
};

FullProgram& TheProgram()
{
    static FullProgram program;
    return program;
}

// The window's cores without widgets: the session, the pictures and what the
// window takes from them after each command.
class Headless {
public:
    explicit Headless(FullProgram& full)
        : full_(full), session_(full.program), pictures_(full.project, full.machine.metrics, &full.machine.measurer)
    {
        Settle();
    }

    const std::string& refusal() const { return session_.refusal(); }

    // One instruction; where the program waits, the next key is what the
    // step hands it.
    void Step()
    {
        StartOverWhenStopped();
        if (session_.state() == RunState::Waiting)
            session_.Submit(TerminalEvent::Key(NextKey()));
        session_.StepOnce();
        Show();
    }

    // One key, the program running on until it waits again.
    void Key()
    {
        StartOverWhenStopped();
        session_.Submit(TerminalEvent::Key(NextKey()));
        Settle();
        Show();
    }

    // The view of the window's size round the running item, as the canvas
    // scrolls to it, painted by the one painter.
    void Paint(QImage& image) const
    {
        const PixelRect box = pictures_.ItemBox(session_.shownMachine(), std::max(1, session_.running().id));
        const QRect view(std::max(0, box.left + box.Width() / 2 - image.width() / 2),
                         std::max(0, box.top + box.Height() / 2 - image.height() / 2), image.width(), image.height());
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.translate(-view.topLeft());
        PaintDisplayList(painter, picture_, view);
    }

    std::size_t primitives() const { return picture_.Primitives().size(); }
    // The share of commands after which the picture was built again.
    double rebuilt() const { return shows_ == 0 ? 0.0 : double(rebuilds_) / double(shows_); }
    const QStringList& screen() const { return screen_; }

private:
    void Settle()
    {
        while (session_.Pump()) {
        }
    }

    void StartOverWhenStopped()
    {
        if (session_.state() == RunState::Stopped) {
            session_.Reset();
            Settle();
        }
    }

    TerminalKey NextKey() { return kKeys[key_++ % std::size(kKeys)]; }

    // What the window shows after a command: the picture with the marks of
    // the running item, the exit taken and the breakpoints, and the screen.
    void Show()
    {
        const MachineId machine = session_.shownMachine();
        TrialMarks marks;
        const StepInfo now = session_.running();
        if (now.valid && now.machine == machine)
            marks.runningId = now.id;
        marks.stopped = session_.state() == RunState::Stopped;
        const StepInfo& last = session_.lastStep();
        if (last.valid && last.machine == machine) {
            marks.exitItemId = last.id;
            marks.exit = std::string(last.exit);
        }
        for (const auto& [m, id] : session_.breakpoints())
            if (m == machine)
                marks.breakpoints.insert(id);
        // The picture under the marks is built again when the exit to show
        // changes; counted, so the figure says how often that happened.
        if (marks.exitItemId != shownExitItem_ || marks.exit != shownExit_) {
            ++rebuilds_;
            shownExitItem_ = marks.exitItemId;
            shownExit_ = marks.exit;
        }
        ++shows_;
        pictures_.Build(picture_, machine, marks);
        screen_.clear();
        for (const std::string& line : session_.terminal().screen())
            screen_ << fromCp1254(line);
        benchmark::DoNotOptimize(picture_.Primitives().data());
    }

    FullProgram& full_;
    TrialSession session_;
    TrialPictures pictures_;
    DisplayList picture_;
    QStringList screen_;
    std::size_t key_ = 0;
    int shownExitItem_ = -2;
    std::string shownExit_;
    std::size_t rebuilds_ = 0;
    std::size_t shows_ = 0;
};

bool Ready(benchmark::State& state)
{
    if (!TheProgram().failure.empty()) {
        state.SkipWithError(TheProgram().failure.c_str());
        return false;
    }
    return true;
}

// A step or a key (`command`) and the picture and screen it leaves.
template <typename Command>
void RunHeadless(benchmark::State& state, Command command)
{
    if (!Ready(state))
        return;
    Headless trial(TheProgram());
    if (!trial.refusal().empty()) {
        state.SkipWithError(trial.refusal().c_str());
        return;
    }
    for (auto _ : state)
        command(trial);
    state.counters["primitives"] = double(trial.primitives());
    state.counters["rebuilt"] = trial.rebuilt();
}

void BM_StepPictureAndScreen(benchmark::State& state)
{
    RunHeadless(state, [](Headless& trial) { trial.Step(); });
}
BENCHMARK(BM_StepPictureAndScreen)->Unit(benchmark::kMillisecond);

void BM_KeyPictureAndScreen(benchmark::State& state)
{
    RunHeadless(state, [](Headless& trial) { trial.Key(); });
}
BENCHMARK(BM_KeyPictureAndScreen)->Unit(benchmark::kMillisecond);

void BM_StepPictureScreenAndPaint(benchmark::State& state)
{
    QImage image(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    RunHeadless(state, [&image](Headless& trial) {
        trial.Step();
        trial.Paint(image);
        benchmark::DoNotOptimize(image.constBits());
    });
}
BENCHMARK(BM_StepPictureScreenAndPaint)->Unit(benchmark::kMillisecond);

// The window on the same program, shown at the size above: each command
// followed by the repaint of its picture's viewport and its display.
struct Window {
    SilentMessages messages;
    NoDialogs dialogs;
    TrialRunWindow window{messages, dialogs};

    Window()
    {
        window.SetProgram(TheProgram().program);
        window.resize(kWindowWidth, kWindowHeight);
        window.show();
        window.Settle();
    }

    void Repaint()
    {
        window.canvas().viewport()->repaint();
        window.display().repaint();
    }

    void StartOverWhenStopped()
    {
        if (window.session()->state() == RunState::Stopped) {
            window.ResetCommand();
            window.Settle();
        }
    }
};

void BM_WindowStepAndRepaint(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Window w;
    std::size_t key = 0;
    for (auto _ : state) {
        w.StartOverWhenStopped();
        // Where the program waits, the key goes in first and the step hands
        // it over.
        if (w.window.session()->state() == RunState::Waiting)
            w.window.session()->Submit(TerminalEvent::Key(kKeys[key++ % std::size(kKeys)]));
        w.window.StepCommand();
        w.Repaint();
    }
}
BENCHMARK(BM_WindowStepAndRepaint)->Unit(benchmark::kMillisecond);

void BM_WindowKeyAndRepaint(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Window w;
    std::size_t key = 0;
    for (auto _ : state) {
        w.StartOverWhenStopped();
        w.window.PressKey(kKeys[key++ % std::size(kKeys)]);
        w.window.Settle();
        w.Repaint();
    }
}
BENCHMARK(BM_WindowKeyAndRepaint)->Unit(benchmark::kMillisecond);

// The sample project, read once for a benchmark; false (the benchmark
// skipped) when it cannot be read.
bool ReadSample(benchmark::State& state, ProjectState& sample, Messages& messages)
{
    if (LoadProjectFile(QVT_SOURCE_DIR "/examples/stockcount.zmk", sample, messages) == LoadResult::Opened)
        return true;
    state.SkipWithError("the sample project cannot be read");
    return false;
}

// What Try compiles from the sample; null (the benchmark skipped) when it
// does not compile.
std::shared_ptr<const TrialProgram> CompileSample(benchmark::State& state, const ProjectState& sample,
                                                  Messages& messages)
{
    TrialBuild build = BuildTrialProgram(sample, messages);
    if (!build.program)
        state.SkipWithError("the sample project does not compile");
    return std::move(build.program);
}

// From the Try command to the first screen shown: the sample compiled in
// memory, the window given the program, run to its first wait and painted.
void BM_TryToFirstScreen(benchmark::State& state)
{
    SilentMessages messages;
    NoDialogs dialogs;
    ProjectState sample;
    if (!ReadSample(state, sample, messages))
        return;
    TrialRunWindow window(messages, dialogs);
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    for (auto _ : state) {
        std::shared_ptr<const TrialProgram> program = CompileSample(state, sample, messages);
        if (!program)
            return;
        window.SetProgram(std::move(program));
        window.Settle();
        window.canvas().viewport()->repaint();
        window.display().repaint();
    }
}
BENCHMARK(BM_TryToFirstScreen)->Unit(benchmark::kMillisecond);

// The first Try of a session: the window is made and shown as well.
void BM_FirstTryToFirstScreen(benchmark::State& state)
{
    SilentMessages messages;
    NoDialogs dialogs;
    ProjectState sample;
    if (!ReadSample(state, sample, messages))
        return;
    for (auto _ : state) {
        std::shared_ptr<const TrialProgram> program = CompileSample(state, sample, messages);
        if (!program)
            return;
        TrialRunWindow window(messages, dialogs);
        window.resize(kWindowWidth, kWindowHeight);
        window.show();
        window.SetProgram(std::move(program));
        window.Settle();
        window.repaint();
        state.PauseTiming();
        window.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstTryToFirstScreen)->Unit(benchmark::kMillisecond);

// A program that loops without waiting, from the key that starts the loop
// to the stop message, the window's event loop turning between slices.
void BM_EndlessLoopToMessage(benchmark::State& state)
{
    SilentMessages messages;
    NoDialogs dialogs;
    ProjectState project;
    project.newProject();
    {
        TitcItemsList items(messages);
        auto menu = std::make_unique<TItcReadKeyMenu>();
        menu->id = 1;
        menu->kind = KindReadKey;
        menu->stateNumber = 1;
        menu->enterTarget = 2;
        items.PutItem(std::move(menu));
        auto count = std::make_unique<TItcProcess>();
        count->id = 2;
        count->kind = KindProcess;
        count->row = 1;
        count->target = 31;
        count->operation = OpAdd;
        count->constValue = 1;
        count->nextTarget = 3;
        items.PutItem(std::move(count));
        auto loop = std::make_unique<TItcNumCmp>();
        loop->id = 3;
        loop->kind = KindNumCmp;
        loop->row = 2;
        loop->target = 31;
        loop->equalTarget = loop->lessTarget = loop->greaterTarget = 2;
        items.PutItem(std::move(loop));
        items.SaveToMachineText(project.machineText(MachineId::Online));
    }
    TrialBuild build = BuildTrialProgram(project, messages);
    if (!build.program) {
        state.SkipWithError("the loop does not compile");
        return;
    }
    TrialRunWindow window(messages, dialogs);
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        window.SetProgram(build.program);
        window.Settle();
        state.ResumeTiming();
        window.PressKey(TerminalKey::Enter);
        while (window.session()->state() != RunState::Stopped)
            QApplication::processEvents();
        window.display().repaint();
        if (window.stopText().isEmpty()) {
            state.SkipWithError("no stop message");
            return;
        }
    }
}
BENCHMARK(BM_EndlessLoopToMessage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
