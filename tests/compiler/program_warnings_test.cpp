// Faults proved from a program's items and label: one small program per rule
// with exactly its finding, and the near misses that must stay silent.

#include "compiler/program_warnings.h"
#include "core/display_list.h"
#include "compile_fixture.h"
#include "fixed_metrics.h"
#include "compiler/compile_driver.h"
#include "core/headless_messages.h"
#include "random_program.h"
#include "label/label_design.h"
#include "label/label_text.h"
#include "project/project_file.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qvt;
using namespace qvt::test;

namespace {

// A small program for one case: four machines, the variable table, the label text and the
// measuring metrics, which findings() hands to the rule checker in one call. A case adds its items
// through operator[] first and then calls findings(). Nothing is cached, so a second call checks
// the program as it stands at that moment.
struct Program {
    Program()
    {
        ResetVariables(variables);
        // Every number starts as something, so only the cases about reads of
        // unset variables meet the rule about them.
        for (int v = kFirstString; v <= kLastFloat; ++v)
            variables[size_t(v)].initialValue = "7";
    }

    // Machines are stored by storagePosition, not by the enum's own value, so every access goes
    // through this mapping. The returned reference is where helpers such as waitKey add their
    // items.
    Machine& operator[](MachineId id) { return machines[size_t(storagePosition(id))]; }

    // The source only points at this object's members, so it must not outlive the Program. The
    // checker reads the machines, variables and label text as they are when the call is made.
    std::vector<ProgramFinding> findings()
    {
        ProgramSource source;
        source.variables = &variables;
        source.labelText = labelText;
        // All four slots are filled, including machines a case never touches, so an untouched
        // machine reaches the checker as an empty list.
        for (size_t i = 0; i < 4; ++i)
            source.machines[i] = &machines[i].list;
        return FindProgramWarnings(source, metrics);
    }

    // Indexed by storagePosition; the checker gets them in this order through source.machines.
    std::array<Machine, 4> machines;
    VariableTable variables;
    std::string labelText;
    // Label widths come from these metrics; the texts test below counts each letter as 6 units.
    FixedMetrics metrics;
};

// Short names for the machines the cases use. The Offline/Timer machine appears only once, spelled
// out.
constexpr MachineId kOn = MachineId::Online;
constexpr MachineId kOnTimer = MachineId::OnlineTimer;
constexpr MachineId kOff = MachineId::Offline;

// kInt01 is the variable every helper writes or reads, and the constructor gives it a starting
// value, so helper-built items never read an unset number. kInt02 is kept for cases that need a
// variable no other item touches.
constexpr int kInt01 = kFirstInteger;
constexpr int kInt02 = kFirstInteger + 1;
// kStr01 is both the copy target and the string used by the screen case for unset reads.
constexpr int kStr01 = kFirstString;
constexpr int kFlt01 = kFirstFloat;

// A ReadKey whose E key leads to `enter`: a state that waits.
TItcReadKeyMenu& waitKey(Machine& m, int id, int enter)
{
    // Only the E exit is set; other exits are left as the item is constructed, and the
    // missing-target test sets the C exit by hand.
    auto& k = m.add<TItcReadKeyMenu>(id);
    k.enterTarget = enter;
    return k;
}

// An assignment to kInt01 with one exit. A next of 0 leaves that exit open, which is what the
// timer case that never returns relies on.
TItcProcess& assign(Machine& m, int id, int next)
{
    auto& p = m.add<TItcProcess>(id);
    p.target = kInt01;
    p.nextTarget = next;
    return p;
}

// Each outcome gets its own target, so a case decides whether the comparison can leave a loop: 2,
// 2, 2 traps it, while 2, 2, 1 lets it out through item 1.
TItcNumCmp& compare(Machine& m, int id, int less, int equal, int greater)
{
    auto& c = m.add<TItcNumCmp>(id);
    c.target = kInt01;
    c.lessTarget = less;
    c.equalTarget = equal;
    c.greaterTarget = greater;
    return c;
}

// Only the OK exit is set; the field's row, column and length stay as constructed unless a case
// changes them.
TItcInputMenu& input(Machine& m, int id, int ok)
{
    auto& i = m.add<TItcInputMenu>(id);
    i.target = kInt01;
    i.okTarget = ok;
    return i;
}

// Copies characters constStart to constEnd of "ABCDEF" into kStr01. The cases expect the
// following: an end of 0 means "to the end", equal bounds copy one character, and an end below the
// start is W7 unless the source is a real.
TItcStrCopy& copy(Machine& m, int id, int next, int constStart, int constEnd)
{
    auto& c = m.add<TItcStrCopy>(id);
    c.target = kStr01;
    c.constText = "ABCDEF";
    c.constStart = constStart;
    c.constEnd = constEnd;
    c.nextTarget = next;
    return c;
}

// Builds the saved text of a label holding one element with corners (x, y) and (x1, y1). For
// example, text from 120 to 150 overruns the 140-unit width. A freshly reset table is used, so no
// case's variables change the label text.
std::string labelWith(ElementKind kind, int x, int y, int x1, int y1, const std::string& text)
{
    LabelDesign design;
    design.LabelType = "Et40x20";  // 140 units across the head, 70 along the feed
    design.Direction = "Vertical"; // printed as drawn, without a turn
    design.SurfaceWidth = 140;
    design.SurfaceHeight = 70;
    addElement(design, kind, x, y, x1, y1, text, 3);
    VariableTable variables;
    ResetVariables(variables);
    return BuildLabelText(design, variables);
}

// One finding as a case expects it. machine is empty for findings about the label, and item is 0
// when the finding belongs to no item, as with the label and empty-main-machine rules.
struct Expected {
    std::string_view rule;
    std::optional<MachineId> machine;
    int item;
};

// build fills a fresh Program. expected lists the findings in the exact order the checker returns
// them, because they are matched by position.
struct Case {
    const char* name;
    std::function<void(Program&)> build;
    std::vector<Expected> expected; // empty: a near miss
};

// Built once on the first call and shared after that. Each group below gives a rule its hit and
// then the near misses that must stay silent.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        // Reachability follows the terminal's jumps.
        {"an item nothing leads to",
         [](Program& p) {
             // Item 1 only waits and jumps back to itself, so nothing leads to item 2, even though
             // item 2 jumps to item 1: W1 names item 2.
             waitKey(p[kOn], 1, 1);
             assign(p[kOn], 2, 1);
         },
         {{"W1", kOn, 2}}},
        {"an Input only the host can reach, beside a Sync",
         [](Program& p) {
             // With a Sync in the machine, an Input that no exit reaches still counts as reachable
             // from the host. Item 3, the Sync itself, is not reached either, yet draws no
             // finding.
             waitKey(p[kOn], 1, 1);
             input(p[kOn], 2, 1);
             p[kOn].add<TItcSync>(3).source = kInt02;
         },
         {}},
        {"an Input only the host could reach, without a Sync",
         [](Program& p) {
             // The same program without the Sync: item 2 becomes an unreached item.
             waitKey(p[kOn], 1, 1);
             input(p[kOn], 2, 1);
         },
         {{"W1", kOn, 2}}},
        {"without item 1 the lowest id is the start",
         [](Program& p) {
             // There is no item 1, so the walk starts at item 2. Item 2 waits and goes to 3, and 3
             // goes back to 2, so everything is reached.
             waitKey(p[kOn], 2, 3);
             assign(p[kOn], 3, 2);
         },
         {}},
        {"a jump to a missing id runs the next item",
         [](Program& p) {
             // Item 1's exit names id 2, which has no item, so the terminal runs item 3 instead.
             // W10 falls on item 1, and item 3 counts as reached.
             waitKey(p[kOn], 1, 2);
             waitKey(p[kOn], 3, 1);
         },
         {{"W10", kOn, 1}}},
        {"a jump past the last item reaches nothing",
         [](Program& p) {
             // Target 9 lies past item 3, the last id, so nothing runs after it. Item 1 gets W10,
             // and item 3, reached by nothing, gets W1, in that order.
             waitKey(p[kOn], 1, 9);
             assign(p[kOn], 3, 1);
         },
         {{"W10", kOn, 1}, {"W1", kOn, 3}}},

        // Loops that never wait.
        {"a loop of calculations",
         [](Program& p) {
             // Items 2 and 3 lead to each other, and every outcome of the comparison returns to 2,
             // so the loop never waits. It is reported once, at item 2.
             waitKey(p[kOn], 1, 2);
             assign(p[kOn], 2, 3);
             compare(p[kOn], 3, 2, 2, 2);
         },
         {{"W2", kOn, 2}}},
        {"an item that jumps to itself",
         [](Program& p) {
             waitKey(p[kOn], 1, 2);
             assign(p[kOn], 2, 2);
         },
         {{"W2", kOn, 2}}},
        {"a loop whose comparison can leave it",
         [](Program& p) {
             // The greater outcome goes to item 1, which waits, so the loop has a way out.
             waitKey(p[kOn], 1, 2);
             assign(p[kOn], 2, 3);
             compare(p[kOn], 3, 2, 2, 1);
         },
         {}},
        {"a loop with an unconnected exit",
         [](Program& p) {
             // Only the OK exit is connected, and it leads back to item 2. The open exits count as
             // a way out, so no loop is reported.
             waitKey(p[kOn], 1, 2);
             auto& flash = p[kOn].add<TItcWriteToFlash>(2);
             flash.source1 = kInt01;
             flash.source2 = kInt01;
             flash.okTarget = 2;
         },
         {}},
        {"a loop that waits for a key",
         [](Program& p) {
             // The loop passes through item 1, which waits for a key.
             waitKey(p[kOn], 1, 2);
             assign(p[kOn], 2, 1);
         },
         {}},
        {"a loop left through an id without an item",
         [](Program& p) {
             // Greater leads to id 4, which has no item, so the terminal goes on to item 5, which
             // waits. The loop is therefore left, and only the missing target is reported, as W10
             // on item 3.
             waitKey(p[kOn], 1, 2);
             assign(p[kOn], 2, 3);
             compare(p[kOn], 3, 2, 2, 4);
             waitKey(p[kOn], 5, 1);
         },
         {{"W10", kOn, 3}}},

        // Timer machines.
        {"a timer machine that never reaches Return",
         [](Program& p) {
             // The timer's only item has its exit open (0), so it never reaches a Return.
             waitKey(p[kOn], 1, 1);
             assign(p[kOnTimer], 1, 0);
         },
         {{"W3", kOnTimer, 1}}},
        {"a timer machine that returns, started at its lowest id",
         [](Program& p) {
             // There is no timer item 1, so the timer starts at item 2, which leads to the Return
             // at 3.
             waitKey(p[kOn], 1, 1);
             assign(p[kOnTimer], 2, 3);
             p[kOnTimer].add<TItcTmrReturn>(3);
         },
         {}},
        {"an Input in a timer machine",
         [](Program& p) {
             // Input 1 does lead to a Return, so only the waiting item is wrong. The texts test
             // below checks that W4 is an error.
             waitKey(p[kOn], 1, 1);
             input(p[kOnTimer], 1, 2);
             p[kOnTimer].add<TItcTmrReturn>(2);
         },
         {{"W4", kOnTimer, 1}}},
        {"a timer machine beside an empty main machine",
         [](Program& p) { p[kOnTimer].add<TItcTmrReturn>(1); },
         {{"W8", kOnTimer, 0}}},

        // Screens and fields.
        {"an input field past column 20",
         [](Program& p) {
             // A field at column 15 with length 10 covers columns 15 to 24, four past the
             // 20-column screen.
             auto& i = input(p[kOn], 1, 1);
             i.inputColumn = 15;
             i.maxLength = 10;
         },
         {{"W5", kOn, 1}}},
        {"an input field below row 8", [](Program& p) { input(p[kOn], 1, 1).inputRow = 9; }, {{"W5", kOn, 1}}},
        {"an input field ending in column 20",
         [](Program& p) {
             // Column 11 with length 10 ends exactly at column 20, the last one allowed.
             auto& i = input(p[kOn], 1, 1);
             i.inputColumn = 11;
             i.maxLength = 10;
         },
         {}},
        {"an input field at the terminal's own column", [](Program& p) { input(p[kOn], 1, 1).maxLength = 30; }, {}},
        {"a screen line of 24 characters",
         [](Program& p) { waitKey(p[kOn], 1, 1).screenText = "one\r\ntwo\r\n123456789012345678901234"; },
         {{"W6", kOn, 1}}},
        {"a screen with a ninth line",
         [](Program& p) { waitKey(p[kOn], 1, 1).screenText = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9"; },
         {{"W6", kOn, 1}}},
        {"a full screen of eight lines of 20",
         [](Program& p) {
             // Each of the eight lines is followed by a line break; the last break does not open a
             // ninth line.
             std::string line(20, 'x');
             std::string text;
             for (int i = 0; i < 8; ++i)
                 text += line + "\r\n";
             waitKey(p[kOn], 1, 1).screenText = text;
         },
         {}},
        {"a variable in columns 19 and 20",
         [](Program& p) { waitKey(p[kOn], 1, 1).screenText = std::string(18, ' ') + "\xB2" + char('A' + kInt01); },
         {}},

        // Copies.
        {"a copy whose end lies before its start",
         [](Program& p) {
             // The end, 3, lies before the start, 5, in a copy from a string.
             waitKey(p[kOn], 1, 2);
             copy(p[kOn], 2, 1, 5, 3);
         },
         {{"W7", kOn, 2}}},
        {"a copy of one character",
         [](Program& p) {
             // Start and end are both 5, so one character is copied.
             waitKey(p[kOn], 1, 2);
             copy(p[kOn], 2, 1, 5, 5);
         },
         {}},
        {"a copy to the end",
         [](Program& p) {
             // An end of 0 copies through to the end of the text.
             waitKey(p[kOn], 1, 2);
             copy(p[kOn], 2, 1, 5, 0);
         },
         {}},
        {"a copy of a real's decimals",
         [](Program& p) {
             // With a real as the source, the same bounds 5 and 3 that give W7 on a string draw
             // nothing.
             waitKey(p[kOn], 1, 2);
             copy(p[kOn], 2, 1, 5, 3).source = kFlt01;
         },
         {}},

        // Reads of variables nothing sets.
        {"a comparison of a number nothing sets",
         [](Program& p) {
             // A starting value of "0" counts as unset, unlike the "7" the Program gives every
             // other number. Only the comparison reads kInt02.
             p.variables[kInt02].initialValue = "0";
             waitKey(p[kOn], 1, 2);
             compare(p[kOn], 2, 1, 1, 1).target = kInt02;
         },
         {{"N1", kOn, 2}}},
        {"a number nothing sets but that starts as 3",
         [](Program& p) {
             // A starting value of 3 counts as set, so reading the variable alone is not reported.
             p.variables[kInt02].initialValue = "3";
             waitKey(p[kOn], 1, 2);
             compare(p[kOn], 2, 1, 1, 1).target = kInt02;
         },
         {}},
        {"a number set in another machine",
         [](Program& p) {
             // The start is empty, but the Offline machine assigns kInt02. A write in any machine
             // counts, so the Online read is not reported.
             p.variables[kInt02].initialValue = "";
             waitKey(p[kOn], 1, 2);
             compare(p[kOn], 2, 1, 1, 1).target = kInt02;
             waitKey(p[kOff], 1, 2);
             assign(p[kOff], 2, 1).target = kInt02;
         },
         {}},
        {"a string on a screen and nothing sets it",
         [](Program& p) {
             // The byte "\xB2" followed by 'A' plus a variable's index shows that variable on the
             // screen. Here kStr01 is shown, and nothing sets it.
             p.variables[kStr01].initialValue = "";
             waitKey(p[kOn], 1, 1).screenText = std::string("\xB2") + char('A' + kStr01) + "####";
         },
         {{"N1", kOn, 1}}},
        {"a string the label prints and nothing sets",
         [](Program& p) {
             // str05 is kStr01 + 4. The label's field prints it, so the finding belongs to no
             // machine and no item.
             p.variables[kStr01 + 4].initialValue = "";
             p.labelText = labelWith(ElementKind::Field, 10, 40, 40, 28, "str05");
         },
         {{"N1", std::nullopt, 0}}},

        // The label.
        {"a label text past the label's edge",
         [](Program& p) { p.labelText = labelWith(ElementKind::Text, 120, 40, 150, 28, "STOCK"); },
         {{"W9", std::nullopt, 0}}},
        {"a label line above the label",
         [](Program& p) { p.labelText = labelWith(ElementKind::Line, 10, -5, 50, -8, ""); },
         {{"W9", std::nullopt, 0}}},
        {"a label text inside the label",
         [](Program& p) { p.labelText = labelWith(ElementKind::Text, 100, 40, 130, 28, "STOCK"); },
         {}},
    };
    return cases;
}

// Each case runs on a fresh Program. The full list of findings goes with every failure, so a
// mismatch shows everything the checker said.
TEST(ProgramWarnings, EachRuleOnItsSmallestProgram)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Program p;
        c.build(p);
        const std::vector<ProgramFinding> found = p.findings();
        std::string got;
        for (const ProgramFinding& f : found)
            got += std::string(f.rule) + " " + std::string(FindingPlace(f)) + " " + std::to_string(f.item) + ": "
                   + f.text + "\n";
        // ASSERT leaves the whole test, so a count mismatch stops the cases after it. The field
        // checks below use EXPECT and report every difference.
        ASSERT_EQ(found.size(), c.expected.size()) << got;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].rule, c.expected[i].rule) << got;
            EXPECT_EQ(found[i].machine, c.expected[i].machine) << got;
            EXPECT_EQ(found[i].item, c.expected[i].item) << got;
        }
    }
}

// Builds a fresh Program with `build` and returns its findings, for tests that check texts and
// severities rather than positions.
std::vector<ProgramFinding> FindingsOf(const std::function<void(Program&)>& build)
{
    Program p;
    build(p);
    return p.findings();
}

TEST(ProgramWarnings, TextsNameWhatIsWrong)
{
    // A loop through items 4, 7 and 9 with no wait. The text and the items list name all three,
    // from 4 up.
    const auto loop = FindingsOf([](Program& p) {
        waitKey(p[kOn], 1, 4);
        assign(p[kOn], 4, 7);
        assign(p[kOn], 7, 9);
        compare(p[kOn], 9, 4, 4, 4);
    });
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0].text, "items 4, 7, 9 loop without waiting for a key: the terminal would hang");
    EXPECT_EQ(loop[0].items, (std::vector<int>{4, 7, 9}));
    EXPECT_EQ(loop[0].severity, FindingSeverity::Warning);

    // The cancel exit is the C exit; id 77 has no item.
    const auto missing = FindingsOf([](Program& p) { waitKey(p[kOn], 1, 1).cancelTarget = 77; });
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].text, "the C exit of item 1 leads to item 77, which does not exist");

    // The timer's items start at 3 here, and the text names the Input by that id.
    const auto waits = FindingsOf([](Program& p) {
        waitKey(p[kOn], 1, 1);
        input(p[kOnTimer], 3, 4);
        p[kOnTimer].add<TItcTmrReturn>(4);
    });
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].text, "Input 3 in a timer machine: timers cannot wait for keys");
    EXPECT_EQ(waits[0].severity, FindingSeverity::Error);

    const auto cut = FindingsOf([](Program& p) {
        assign(p[kOn], 1, 5);
        waitKey(p[kOn], 5, 1).screenText = "a\r\nb\r\n123456789012345678901234";
    });
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].text, "line 3 of the screen of item 5 is 24 characters; 4 are dropped");

    // Offline/Timer has a Return, but Offline has no items; the text names both machines.
    const auto off = FindingsOf([](Program& p) { p[MachineId::OfflineTimer].add<TItcTmrReturn>(1); });
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].text, "the Offline/Timer machine has items but the Offline machine is empty: it never runs");

    const auto label =
        FindingsOf([](Program& p) { p.labelText = labelWith(ElementKind::Text, 120, 40, 150, 28, "STOCK"); });
    ASSERT_EQ(label.size(), 1u);
    // Five letters of 6 units from column 120 end at 150, on a label 140 wide.
    EXPECT_EQ(label[0].text, "label text 'STOCK' ends 10 units past the label's edge");

    // The text uses the variable's own name, "Code". An unset read is only a Note.
    const auto unset = FindingsOf([](Program& p) {
        p.variables[kStr01 + 4].initialValue = "";
        p.variables[kStr01 + 4].name = "Code";
        waitKey(p[kOn], 1, 6);
        auto& cmp = p[kOn].add<TItcStrCmp>(6);
        cmp.target = kStr01 + 4;
        cmp.equalTarget = 1;
        cmp.notEqualTarget = 1;
    });
    ASSERT_EQ(unset.size(), 1u);
    EXPECT_EQ(unset[0].text, "Code is read by item 6 but never set");
    EXPECT_EQ(unset[0].severity, FindingSeverity::Note);
}

// A timer machine's ids follow its main machine's in the one jump table of
// 1000 entries: an id past the table has no entry, and a jump there stops
// the terminal instead of looping.
TEST(ProgramWarnings, TimerJumpsPastTheTableLeaveTheLoop)
{
    // Item 995 pushes the main machine's ids to the end of the table, so the timer's items land
    // past it. Timer item 6 jumps to itself, and that loop must not be reported. Other findings,
    // such as unreached items, are allowed here; only W2 is checked.
    const auto found = FindingsOf([](Program& p) {
        waitKey(p[kOn], 1, 1);
        p[kOn].add<TItcProcess>(995).nextTarget = 1;
        assign(p[kOnTimer], 1, 6);
        p[kOnTimer].add<TItcTmrReturn>(2);
        assign(p[kOnTimer], 6, 6);
    });
    for (const ProgramFinding& f : found)
        EXPECT_NE(f.rule, "W2") << f.text;
}

// The sample project is a working program: nothing in it is a fault.
TEST(ProgramWarnings, TheSampleProjectHasNone)
{
    // The project must open first. After that, any finding fails the test and is shown with its
    // rule, place and item.
    ProjectState project;
    ScriptedMessages messages;
    ASSERT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    FixedMetrics metrics;
    const std::vector<ProgramFinding> found = FindProjectWarnings(project, metrics);
    for (const ProgramFinding& f : found)
        ADD_FAILURE() << f.rule << " " << FindingPlace(f) << " item " << f.item << ": " << f.text;
}

// Random projects: odd records never upset the rules, and projects that
// provably have no waiting item in a timer machine, no cut screen, no label
// and no exit to a missing item get no finding saying otherwise.
TEST(ProgramWarnings, RandomProjects)
{
    // The fixed seed makes the 200 projects the same on every run.
    RandomPrograms random(20261213);
    FixedMetrics metrics;
    for (int n = 0; n < 200; ++n) {
        // Every other project carries odd records.
        const bool odd = n % 2 == 1;
        const ProjectState project = random.Project(odd);
        SilentMessages messages;
        // The compiler's checks and then the rules run on every project, odd ones included, so odd
        // records that break either one fail the test. For odd projects, the findings themselves
        // are not checked.
        CheckProject(project, CompileSettings::ForProject(project), messages);
        const std::vector<ProgramFinding> found = FindProjectWarnings(project, metrics);
        if (odd)
            continue;
        for (const ProgramFinding& f : found) {
            // A plain project cannot break these four rules. The generator keeps Input and ReadKey
            // out of timer machines, keeps screens within 8 lines of 20, writes no label text, and
            // points exits only at existing ids or leaves them open. Rules such as W5 and W7 stay
            // allowed, because plain projects can still break them.
            EXPECT_TRUE(f.rule != "W4" && f.rule != "W6" && f.rule != "W9" && f.rule != "W10")
                << "project " << n << ": " << f.rule << " " << FindingPlace(f) << " " << f.item << ": " << f.text;
        }
    }
}

} // namespace
