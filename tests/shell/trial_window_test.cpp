/*
 * Exercises the trial-run window, which runs a compiled project as a terminal would. Each test
 * builds a program in memory, either from the stock-count example or from a TestProject, and hands
 * it to a TrialRunWindow through SetProgram. It then drives the window by its named buttons, the
 * display's keys and the Scan box, and calls Settle after each input so the session has run before
 * anything is read back. The checks cover the trace, the watch table, the flash records,
 * breakpoints, the picture's primitives and the label preview. The last tests cover TrialLauncher,
 * the main form's Try action and the keyboard-to-terminal key map.
 */
#include "shell/trial_window.h"

#include "editor/trial_session.h"
#include "editor/machine_picture.h"
#include "model/item.h"
#include "project/project_file.h"
#include "shell/design_canvas.h"
#include "shell/design_window.h"
#include "shell/main_form.h"
#include "shell/trial_launcher.h"

#include "golden_runs.h"
#include "qvt_runner.h"
#include "terminal_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace qvt::test {
namespace {

// Variable numbers as the project counts them, from 1; Value turns them into watch-table rows, so
// int01 (31) is read from row 30.
constexpr int kStr01 = 1, kInt01 = 31, kStr02 = 2;

// EXPECT rather than ASSERT, because an ASSERT cannot return a value: a failed load is reported,
// and the test still goes on with whatever project was filled in.
ProjectState StockCountProject()
{
    ProjectState project;
    ScriptedMessages messages;
    EXPECT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    return project;
}

// A failed build reports its reason here, so a later failure in the calling test can be traced
// back to it; the returned pointer is whatever the build holds.
std::shared_ptr<const TrialProgram> Build(const ProjectState& project)
{
    ScriptedMessages messages;
    TrialBuild build = BuildTrialProgram(project, messages);
    EXPECT_EQ(build.outcome, CompileOutcome::ImageWritten) << build.reason;
    return build.program;
}

// A machine's items compiled with their project, for the pictures too.
std::shared_ptr<const TrialProgram> Build(TestProject& p)
{
    p.Image();
    return Build(p.project);
}

// Each test queues answers in messages (integers, texts) or dialogs (paths) before the action that
// will ask for them.
class TrialWindowTest : public testing::Test {
protected:
    TrialWindowTest() : window(messages, dialogs) {}

    // The ASSERT ends only this helper, not the calling test; Settle lets the press run before the
    // caller looks at the window.
    void Click(const char* name)
    {
        auto* button = window.findChild<QPushButton*>(name);
        ASSERT_TRUE(button) << name;
        button->click();
        window.Settle();
    }
    void Keys(std::initializer_list<int> keys)
    {
        // The keys go to the display widget, which maps them to terminal keys (see TrialKeyboard
        // below).
        for (int key : keys)
            QTest::keyClick(&window.display(), Qt::Key(key));
        window.Settle();
    }
    void ScanText(const char* text)
    {
        auto* box = window.findChild<QLineEdit*>("scan");
        // Return commits the typed code as one scan.
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
        window.Settle();
    }
    // Column 1 of the watch table holds the variable's value as shown.
    std::string Value(int variable) { return window.watchTable().item(variable - 1, 1)->text().toStdString(); }
    // The box of item `id` of the machine shown.
    PixelRect BoxOf(int id)
    {
        // Reparses the text of the machine currently shown on every call, so it follows a switch
        // to another machine; an id that is not found gives an empty PixelRect.
        const ProjectState& project = *window.session()->program().project;
        TitcItemsList items(project.machineText(window.shownMachine()), messages);
        const TitcItem* item = items.ItemById(id);
        return item ? CellBox(item->row, item->column) : PixelRect{};
    }
    void ClickItem(int id)
    {
        const PixelRect box = BoxOf(id);
        // 20 pixels in from the box's top-left corner, so the click lands inside the item's cell.
        window.ClickPicture(QPoint(box.left + 20, box.top + 20));
    }

    // Declared before window on purpose: members are built in declaration order, and the window's
    // constructor takes references to these two.
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    TrialRunWindow window;
    // Holds the CSV export and the saved script.
    TempDir temp;
};

TEST_F(TrialWindowTest, AStockCountByKeypadAndKeyboardGivesTheTraceOfItsSavedScript)
{
    window.SetProgram(Build(StockCountProject()));
    window.show();
    window.Settle();
    EXPECT_NE(window.findChild<QLabel*>("note")->text().indexOf("emulates the terminal"), -1);
    EXPECT_EQ(window.statusText().toStdString(), "Waiting for a key at Online item 1");

    // The kept stock count, by the Scan box, the keypad and the keyboard.
    ScanText("4006381333931");
    Click("key_E");
    Keys({Qt::Key_1, Qt::Key_2, Qt::Key_Return});
    // Advance asks for milliseconds: 3000 moves the clock from 08:00:00 to 08:00:03, the time of
    // the second flash record in the CSV below.
    messages.integers.push_back(3000);
    Click("Advance");
    ScanText("5901234123457");
    // Enter gives E like Return; 7, Backspace, 4 leaves 4, which is the second record's source2 in
    // the table and in the CSV.
    Keys({Qt::Key_Enter, Qt::Key_7, Qt::Key_Backspace, Qt::Key_4, Qt::Key_F3, Qt::Key_Return, Qt::Key_Escape});
    Click("key_E");

    // The Sync: what was sent, and the answers of the Online state numbers.
    EXPECT_NE(window.hostSent().text().indexOf("state 5"), -1) << window.hostSent().text().toStdString();
    QComboBox& answers = window.hostAnswers();
    // Each answer carries its state number as data; this one's text begins with that number.
    const int one = answers.findData(1);
    ASSERT_GE(one, 0);
    EXPECT_TRUE(answers.itemText(one).startsWith("1  "));
    answers.setCurrentIndex(one);
    window.findChild<QCheckBox*>("hostWithText")->setChecked(true);
    window.findChild<QLineEdit*>("hostText")->setText("2");
    Click("hostAnswer");

    const GoldenRun& online = kGoldenRuns[0];
    // The kept trace of the first golden run is what both the live session and the replays must
    // match.
    const std::string kept = readFile(sourcePath(online.trace));
    EXPECT_EQ(window.session()->TraceText(), kept);
    EXPECT_EQ(window.display().isVisible(), true);

    // The flash records, and their CSV.
    QTableWidget& flash = window.flashTable();
    ASSERT_EQ(flash.rowCount(), 2);
    EXPECT_EQ(flash.item(0, 1)->text(), "4006381333931");
    EXPECT_EQ(flash.item(1, 2)->text(), "4");
    const std::string csvPath = temp.path("flash.csv");
    // The export's save dialog takes its path from this queue.
    dialogs.paths.push_back(csvPath);
    ASSERT_TRUE(window.ExportFlashCsv());
    EXPECT_EQ(readFile(csvPath), "tag,source1,source2,time,state,counter1,counter2,counter3,counter4,counter5,key\r\n"
                                 "1,4006381333931,12,2026-01-01 08:00:00,2,0,0,0,0,0,E\r\n"
                                 "1,5901234123457,4,2026-01-01 08:00:03,2,0,0,0,0,0,E\r\n");

    // The saved script replays to the same trace in `qvt run`, and in the window.
    const std::string scriptPath = temp.path("session.txt");
    dialogs.paths.push_back(scriptPath);
    ASSERT_TRUE(window.SaveScriptCommand());
    const QvtRun run = runQvt({"run", QString::fromStdString(sourcePath("examples/stockcount.zmk")), "--script",
                               QString::fromStdString(scriptPath)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kept);

    // Queued again for the load dialog, which asks for its own path.
    dialogs.paths.push_back(scriptPath);
    ASSERT_TRUE(window.LoadScriptCommand());
    window.Settle();
    EXPECT_EQ(window.session()->TraceText(), kept);
    EXPECT_EQ(window.flashTable().rowCount(), 2);
}

TEST_F(TrialWindowTest, TheTraceFiltersByEvent)
{
    window.SetProgram(Build(StockCountProject()));
    window.Settle();
    // A single scan, which gives exactly two screen events in the trace.
    ScanText("12");
    QComboBox& filter = window.traceFilter();
    filter.setCurrentIndex(filter.findText("screen"));
    const QStringList lines = window.traceView().toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("{\"event\":\"screen\"")) << line.toStdString();
    // The search narrows the already filtered lines further, to the one that holds this text.
    window.findChild<QLineEdit*>("traceSearch")->setText("12___");
    EXPECT_EQ(window.traceView().toPlainText().split('\n').size(), 1);
}

// A ReadKey whose E runs two Processes adding 1 to int01, then a halt; a
// timer that writes the time into str02.
void Counting(TestProject& p)
{
    AddCountingProgram(p);
}

TEST_F(TrialWindowTest, ABreakpointStopsBeforeItsItemAndStepRunsOneInstruction)
{
    TestProject p;
    Counting(p);
    window.SetProgram(Build(p));
    window.Settle();
    // The picture's primitive count before any breakpoint; the click on item 3 must add one.
    const size_t plain = window.picture().Primitives().size();
    ClickItem(3);
    EXPECT_TRUE(window.session()->HasBreakpoint(MachineId::Online, 3));
    window.Settle();
    // The mark and the running item's frame are laid over the picture.
    EXPECT_EQ(window.picture().Primitives().size(), plain + 1);

    // E runs the first Process (int01 becomes 1) and stops before item 3, the second Process, so
    // it has not yet added its 1.
    Click("key_E");
    EXPECT_EQ(window.statusText().toStdString(), "Stopped at the breakpoint of Online item 3");
    EXPECT_EQ(Value(kInt01), "1");
    const Primitive& frame = window.picture().Primitives().back();
    EXPECT_EQ(frame.fill, kRunningFrame);
    const PixelRect box = BoxOf(3);
    // The running frame starts at the box's right edge, so it is drawn beside item 3 rather than
    // over it.
    EXPECT_EQ(frame.rect.left, box.right) << "the frame's right side, beside item 3";
    EXPECT_EQ(frame.rect.top, box.top);

    // One instruction: item 3 adds its 1 and the session moves to item 4.
    Click("Step");
    EXPECT_EQ(Value(kInt01), "2");
    EXPECT_EQ(window.session()->running().id, 4);
    Click("Run");
    EXPECT_EQ(window.statusText().toStdString(), "Waiting for a key at Online item 4");

    // A second click clears the breakpoint.
    ClickItem(3);
    EXPECT_FALSE(window.session()->HasBreakpoint(MachineId::Online, 3));
}

TEST_F(TrialWindowTest, ForcedValuesTimersAndTheClock)
{
    TestProject p;
    Counting(p);
    window.SetProgram(Build(p));
    window.Settle();
    EXPECT_EQ(window.clockText().toStdString(), "2026-01-01 08:00:00");

    // The double-click on int01's value asks for a text; "41" forced, then E's two additions give
    // 43.
    messages.texts.push_back("41");
    window.watchTable().cellDoubleClicked(kInt01 - 1, 1);
    window.Settle();
    EXPECT_EQ(Value(kInt01), "41");
    Click("key_E");
    EXPECT_EQ(Value(kInt01), "43");

    // Fired at once, the timer runs at the clock as it stands.
    Click("FireTimer");
    EXPECT_EQ(Value(kStr02), "08:00:00");
    // 2500 ms moves 08:00:00 to 08:00:02.5, and both the clock and the timer's text show whole
    // seconds, 08:00:02.
    messages.integers.push_back(2500);
    Click("Advance");
    EXPECT_EQ(window.clockText().toStdString(), "2026-01-01 08:00:02");
    EXPECT_EQ(Value(kStr02), "08:00:02");

    // The picture follows the firing into the timer machine and back.
    window.session()->ToggleBreakpoint(MachineId::OnlineTimer, 2);
    Click("FireTimer");
    EXPECT_EQ(window.shownMachine(), MachineId::OnlineTimer);
    Click("Run");
    EXPECT_EQ(window.shownMachine(), MachineId::Online);
}

TEST_F(TrialWindowTest, AnEndlessLoopStopsWithItsMessageWhileTheWindowAnswers)
{
    TestProject p;
    AddEndlessLoop(p);
    window.SetProgram(Build(p));
    window.show();
    window.Settle();

    // Pressed without Settle, so this loop has to pump the events itself until the session stops,
    // giving up after 60 seconds.
    window.PressKey(TerminalKey::Enter);
    QElapsedTimer clock;
    clock.start();
    int turns = 0;
    while (window.session()->state() != RunState::Stopped && clock.elapsed() < 60000) {
        QApplication::processEvents();
        ++turns;
    }
    // More than two event rounds before the stop means the run yielded between slices instead of
    // blocking the window.
    EXPECT_GT(turns, 2) << "the program ran in slices between the window's events";
    EXPECT_EQ(window.stopText().toStdString(),
              "The program stopped: no wait after 100,000 instructions (warning W2 endless-loop)");
    // rfind from position 0 tests for a prefix: the item number after it is not fixed.
    EXPECT_EQ(window.statusText().toStdString().rfind("Stopped at Online item ", 0), 0u);
    EXPECT_EQ(window.picture().Primitives().back().fill, kStoppedFrame);
}

TEST_F(TrialWindowTest, ALabelPrintShowsThePreviewWithTheValuesOfThatMoment)
{
    const ProjectState stock = StockCountProject();
    ASSERT_FALSE(stock.labelText.empty());
    TestProject p;
    // The label and the variables come from the stock-count project, so the print has a real label
    // to fill in.
    p.project.labelText = stock.labelText;
    p.project.variables = stock.variables;
    auto& menu = p.add<TItcReadKeyMenu>(1);
    menu.stateNumber = 1;
    menu.enterTarget = 2;
    auto& print = p.add<TItcStrCopy>(2);
    // Copies the string in 115..200 into 101, the copy that counts as a print here.
    print.target = 101;
    print.source = 115;
    print.constEnd = 200;
    print.nextTarget = 3;
    // Resets int01 to 0 after the print, so a preview showing 4711 must hold the value from the
    // moment of the print.
    auto& clear = p.add<TItcProcess>(3); // the value changes right after the print
    clear.target = kInt01;
    clear.operation = OpAssign;
    clear.constValue = 0;
    clear.nextTarget = 1;
    window.SetProgram(Build(p));
    window.Settle();
    EXPECT_TRUE(window.labelPreview().Primitives().empty());

    messages.texts.push_back("4711");
    // The force prompt takes "4711" from the queued texts.
    window.ForceCommand(kInt01);
    Click("key_E");
    EXPECT_EQ(Value(kInt01), "0");
    const DisplayList& preview = window.labelPreview();
    ASSERT_FALSE(preview.Primitives().empty());
    bool shown = false;
    for (const Primitive& prim : preview.Primitives())
        shown = shown || (prim.kind == Primitive::Kind::Text && preview.TextOf(prim).find("4711") != std::string::npos);
    EXPECT_TRUE(shown) << "the quantity at the moment of the print";
    // The print also brings the Label panel to the front.
    EXPECT_EQ(window.panels().tabText(window.panels().currentIndex()), "Label");
}

TEST(TrialLauncher, TryCompilesInMemoryAndAProjectWithErrorsOpensItsFirstMachineInstead)
{
    ProjectState project = StockCountProject();
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    QWidget home;
    TrialLauncher launcher(project, messages, dialogs, &home);
    std::optional<MachineId> errorsIn;
    const auto showErrors = [&](MachineId machine, const ErrorList&) { errorsIn = machine; };
    // The project is compiled in memory; showErrors is called only when the build fails.
    ASSERT_TRUE(launcher.TryProject(showErrors));
    ASSERT_TRUE(launcher.window());
    launcher.window()->Settle();
    EXPECT_EQ(launcher.window()->statusText().toStdString(), "Waiting for a key at Online item 1");
    EXPECT_FALSE(errorsIn);
    EXPECT_TRUE(messages.shown.empty()) << "no save question: a trial writes nothing";

    TestProject broken;
    // An Offline input menu with no target and no exits, written over the project's Offline
    // machine text so that the next Try fails to compile.
    broken.add<TItcInputMenu>(MachineId::Offline, 1).stateNumber = 1; // no target, no exits
    broken.lists[size_t(storagePosition(MachineId::Offline))]->SaveToMachineText(
        project.machineText(MachineId::Offline));
    TrialRunWindow* before = launcher.window();
    // The failure names the Offline machine through showErrors and leaves the existing window and
    // its program in place.
    EXPECT_FALSE(launcher.TryProject(showErrors));
    EXPECT_EQ(errorsIn, MachineId::Offline);
    EXPECT_EQ(launcher.window(), before) << "still the one window, on the program it had";
}

TEST(TrialLauncher, TryFromTheDesignWindowRunsTheMachineAsDrawnBesideIt)
{
    ProjectState project = StockCountProject();
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<TFTasarim> design = TFTasarim::Create(project, MachineId::Online, messages, dialogs);
    ASSERT_TRUE(design);
    QAction* tryIt = design->findChild<QAction*>("Try");
    ASSERT_TRUE(tryIt);
    QSignalSpy asked(design.get(), &TFTasarim::tryRequested);
    tryIt->trigger();
    EXPECT_EQ(asked.count(), 1);

    // Unsaved: item 1 moved to an empty cell.
    ASSERT_TRUE(design->document().MoveItem(1, 10, 5));
    QWidget home;
    TrialLauncher launcher(project, messages, dialogs, &home);
    ASSERT_TRUE(launcher.TryDrawn(*design));
    TrialRunWindow& window = *launcher.window();
    window.Settle();
    EXPECT_TRUE(window.windowTitle().contains("Online as drawn, not saved")) << window.windowTitle().toStdString();
    EXPECT_EQ(window.parentWidget(), design.get()) << "usable beside the modal design window";
    const PixelRect moved = CellBox(10, 5);
    const Primitive& frame = window.picture().Primitives().back();
    EXPECT_EQ(frame.rect.left, moved.right) << "the running item's frame where the item is drawn now";

    // When the design window closes, the trial window is handed back to the launcher's home
    // widget, so it outlives the design window.
    launcher.DesignWindowClosing(*design);
    EXPECT_EQ(window.parentWidget(), &home);
}

TEST(TrialLauncher, TheMainWindowOffersTryWithAShortcutOnceAProjectIsOpen)
{
    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    TMainForm main(project, messages, dialogs);
    QAction* tryIt = main.findChild<QAction*>("aTry");
    ASSERT_TRUE(tryIt);
    EXPECT_EQ(tryIt->shortcut(), QKeySequence(Qt::Key_F9));
    // Off until a project is open, then enabled by OpenProjectFile.
    EXPECT_FALSE(tryIt->isEnabled());
    main.OpenProjectFile(sourcePath("examples/stockcount.zmk"), false);
    EXPECT_TRUE(tryIt->isEnabled());
    tryIt->trigger();
    ASSERT_TRUE(main.trialLauncher().window());
    EXPECT_TRUE(main.trialLauncher().window()->isVisible());
}

TEST(TrialKeyboard, KeysMapToTheTerminalsKeys)
{
    // Each Qt key with the label of the terminal key it must map to; F6 and A must map to none.
    const std::pair<int, const char*> cases[] = {
        {Qt::Key_F1, "F1"},    {Qt::Key_F5, "F5"},   {Qt::Key_0, "0"},      {Qt::Key_9, "9"},
        {Qt::Key_Return, "E"}, {Qt::Key_Enter, "E"}, {Qt::Key_Escape, "C"}, {Qt::Key_Backspace, "D"},
        {Qt::Key_Space, "S"},  {Qt::Key_Up, "^"},    {Qt::Key_Down, "v"},   {Qt::Key_Left, "<"},
        {Qt::Key_Right, ">"},
    };
    for (const auto& [key, label] : cases) {
        const std::optional<TerminalKey> mapped = KeyOfKeyboard(key);
        ASSERT_TRUE(mapped) << label;
        EXPECT_EQ(KeyLabel(*mapped), label);
    }
    EXPECT_FALSE(KeyOfKeyboard(Qt::Key_F6));
    EXPECT_FALSE(KeyOfKeyboard(Qt::Key_A));
}

} // namespace
} // namespace qvt::test
