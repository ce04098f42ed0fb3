// What each instruction does, on small projects compiled by the real compiler.
#include "terminal_fixture.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace qvt::test {
namespace {

// Project variable numbers; the SetLine calls below pair them with their names, e.g. 1 str01, 31
// int01, 81 flt01, and 3 str03.
constexpr int kStr01 = 1, kStr02 = 2, kInt01 = 31, kInt02 = 32, kInt03 = 33, kFlt01 = 81, kFlt02 = 82;
// Variables with special effects in the tests below: writing 101 sends serial data, 103 is a
// counter, 113 a digital output and 115 a label.
constexpr int kSerial = 101, kCounter1 = 103, kDigitalOut1 = 113, kLabel = 115;

// A ReadKey that takes E and then waits again: where a case comes to rest.
TItcReadKeyMenu& AddHalt(TestProject& p, int id, int stateNumber = 200)
{
    // Its E leads back to itself, so the run rests here whatever keys follow. stateNumber lets a
    // test tell halts apart when it needs to.
    auto& halt = p.add<TItcReadKeyMenu>(id);
    halt.stateNumber = stateNumber;
    halt.enterTarget = id;
    return halt;
}

void SetInitial(TestProject& p, int var, const std::string& value)
{
    // Variable 0 stands for the constant operand and an empty value keeps the project's default,
    // so neither gets an initial value.
    if (var != 0 && !value.empty())
        p.project.variables[size_t(var)].initialValue = value;
}

// Any case struct with a const char* name matches, so one PrintTo serves every table in this file;
// gtest finds it in the case's namespace.
template <typename T>
concept NamedCase = std::is_same_v<decltype(T::name), const char*>;

// A case of the tables below shows by its name in a failure.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The case's operands on `item`, their variables holding the case's values.
template <typename Item, typename Case>
void SetOperands(TestProject& p, Item& item, const Case& c)
{
    // Initial values go into the project before it is compiled, so the run starts with them;
    // constValue is set even when a source variable is used.
    SetInitial(p, c.target, c.targetValue);
    SetInitial(p, c.source, c.sourceValue);
    item.target = c.target;
    item.source = c.source;
    item.constValue = c.constant;
}

// --- Process -------------------------------------------------------------------

struct ProcessCase {
    const char* name;
    int target;
    std::string targetValue;
    int source; // 0: the constant
    std::string sourceValue;
    double constant;
    // The operation code; 8 has no Op constant and ends as an "unknown operation" note.
    int operation;
    std::string expected; // empty: the target stays and a note says why
    std::string note = {};
};

class ProcessTest : public testing::TestWithParam<ProcessCase> {};

// Each case runs one Process into a halt and checks its single Next step. Then either the target's
// last set value is checked, or no set may be traced and exactly one note must say why.
TEST_P(ProcessTest, ComputesAndStores)
{
    const ProcessCase& c = GetParam();
    TestProject p;
    auto& item = p.add<TItcProcess>(1);
    SetOperands(p, item, c);
    item.operation = c.operation;
    item.nextTarget = 2;
    AddHalt(p, 2);
    TestRun run(p.Image());
    EXPECT_EQ(run.Steps(), std::vector<std::string>{StepLine("online", 1, "Process", "Next")});
    if (c.expected.empty()) {
        EXPECT_TRUE(run.Only({"set"}).empty());
        EXPECT_EQ(run.Only({"note"}), std::vector<std::string>{"{\"event\":\"note\",\"text\":\"" + c.note + "\"}"});
    } else {
        EXPECT_EQ(run.LastSet(c.target), c.expected);
        EXPECT_TRUE(run.Only({"note"}).empty());
    }
}

// Worked values: 2.5 into an integer rounds to even, 2; in IntegerTimesReal 2.5 rounds to 2 first,
// so 3 × 2 = 6; 2147483647 + 1 wraps to -2147483648 and 65536 × 65536 = 2^32 wraps to 0; 12 AND 10
// is 1100 & 1010 = 1000 = 8, and OR is 1110 = 14; a real divisor of 0.4 rounds to 0, so it counts
// as division by zero. Real results are written with two decimals: 1/3 as 0.33, 7.5 fmod 2 as
// 1.50, 7 AND 3 as 3.00.
INSTANTIATE_TEST_SUITE_P(
    Operations, ProcessTest,
    testing::Values(
        ProcessCase{"AssignConstant", kInt01, "9", 0, "", 42, OpAssign, "42"},
        ProcessCase{"AssignRoundsTiesToEven", kInt01, "", 0, "", 2.5, OpAssign, "2"},
        ProcessCase{"AddConstant", kInt01, "5", 0, "", 3, OpAdd, "8"},
        ProcessCase{"SubtractVariable", kInt01, "5", kInt02, "7", 0, OpSubstract, "-2"},
        ProcessCase{"IntegerTimesRealRoundsTheRealFirst", kInt01, "3", kFlt01, "2.5", 0, OpMultiply, "6"},
        ProcessCase{"DivisionTruncatesTowardZero", kInt01, "-7", 0, "", 2, OpDivide, "-3"},
        ProcessCase{"ModKeepsTheDividendsSign", kInt01, "-7", 0, "", 3, OpMod, "-1"},
        ProcessCase{"AddWrapsTo32Bits", kInt01, "2147483647", 0, "", 1, OpAdd, "-2147483648"},
        ProcessCase{"MultiplyWrapsTo32Bits", kInt01, "65536", 0, "", 65536, OpMultiply, "0"},
        ProcessCase{"And", kInt01, "12", 0, "", 10, OpAnd, "8"}, ProcessCase{"Or", kInt01, "12", 0, "", 10, OpOr, "14"},
        ProcessCase{"IntegerDivisionByZero", kInt01, "5", 0, "", 0, OpDivide, "", "division by zero: int01 unchanged"},
        ProcessCase{"IntegerModByZero", kInt01, "5", kInt02, "0", 0, OpMod, "", "mod by zero: int01 unchanged"},
        ProcessCase{"DivisorRoundingToZero", kInt01, "5", kFlt01, "0.4", 0, OpDivide, "",
                    "division by zero: int01 unchanged"},
        ProcessCase{"UnknownOperation", kInt01, "5", 0, "", 1, 8, "", "unknown operation 8: int01 unchanged"},
        ProcessCase{"RealAdd", kFlt01, "1.5", 0, "", 0.25, OpAdd, "1.75"},
        ProcessCase{"RealDivide", kFlt01, "1", 0, "", 3, OpDivide, "0.33"},
        ProcessCase{"RealDivideByIntegerVariable", kFlt01, "7", kInt01, "2", 0, OpDivide, "3.50"},
        ProcessCase{"RealModIsFmod", kFlt01, "7.5", 0, "", 2, OpMod, "1.50"},
        ProcessCase{"RealAndTakesIntegerParts", kFlt01, "7.9", kFlt02, "3.2", 0, OpAnd, "3.00"},
        ProcessCase{"RealDivisionByZero", kFlt01, "1", 0, "", 0, OpDivide, "", "division by zero: flt01 unchanged"},
        ProcessCase{"RealNegativeZeroHasNoSign", kFlt01, "0", 0, "", -1, OpMultiply, "0.00"},
        ProcessCase{"RealOverflowIsInfinite", kFlt01, "3e38", 0, "", 10, OpMultiply, "inf"},
        ProcessCase{"CounterTarget", kCounter1, "", 0, "", 5, OpAdd, "5"},
        ProcessCase{"DigitalOutputTakesZeroOrOne", kDigitalOut1, "", 0, "", 7, OpAssign, "1"}));

// --- NumCmp --------------------------------------------------------------------

struct NumCmpCase {
    const char* name;
    int target;
    std::string targetValue;
    int source;
    std::string sourceValue;
    double constant;
    const char* exit;
};

class NumCmpTest : public testing::TestWithParam<NumCmpCase> {};

TEST_P(NumCmpTest, LeavesByTheComparison)
{
    const NumCmpCase& c = GetParam();
    TestProject p;
    auto& item = p.add<TItcNumCmp>(1);
    SetOperands(p, item, c);
    // Each exit leads to its own resting item, so the jump is checked too.
    item.equalTarget = 2;
    item.lessTarget = 3;
    item.greaterTarget = 4;
    AddHalt(p, 2, 2);
    AddHalt(p, 3, 3);
    AddHalt(p, 4, 4);
    TestRun run(p.Image());
    // Maps the exit name to the halt it leads to: Equal 2, Less 3, anything else Greater 4.
    const int expectedId = std::string(c.exit) == "Equal" ? 2 : std::string(c.exit) == "Less" ? 3 : 4;
    EXPECT_EQ(run.Steps(), std::vector<std::string>{StepLine("online", 1, "NumCmp", c.exit)});
    EXPECT_EQ(run.terminal->current().id, expectedId);
}

// 2.5 against int01 = 2 rounds to 2, hence Equal; flt01 = 2.5 against int01 = 2 is Greater; the
// double 0.1 matches flt01 = 0.1 because the constant is stored in single precision too; counter1
// starts at 0.
INSTANTIATE_TEST_SUITE_P(Comparisons, NumCmpTest,
                         testing::Values(NumCmpCase{"EqualToConstant", kInt01, "5", 0, "", 5, "Equal"},
                                         NumCmpCase{"LessThanConstant", kInt01, "4", 0, "", 5, "Less"},
                                         NumCmpCase{"GreaterThanConstant", kInt01, "6", 0, "", 5, "Greater"},
                                         NumCmpCase{"IntegerConstantIsRounded", kInt01, "2", 0, "", 2.5, "Equal"},
                                         NumCmpCase{"RealAgainstInteger", kFlt01, "2.5", kInt01, "2", 0, "Greater"},
                                         NumCmpCase{"RealConstantInSinglePrecision", kFlt01, "0.1", 0, "", 0.1,
                                                    "Equal"},
                                         NumCmpCase{"CounterSource", kInt01, "0", kCounter1, "", 0, "Equal"}));

TEST(NonFiniteReals, AreWrittenByNameAndNaNComparesGreater)
{
    // 3e38 × 10 is beyond single precision's largest value, about 3.4e38, so flt01 becomes inf.
    // inf − inf gives nan, nan into an integer gives 0, and NumCmp on nan takes the Greater exit.
    TestProject p;
    SetInitial(p, kFlt01, "3e38");
    auto& overflow = p.add<TItcProcess>(1); // flt01 = inf
    overflow.target = kFlt01;
    overflow.operation = OpMultiply;
    overflow.constValue = 10;
    overflow.nextTarget = 2;
    auto& nan = p.add<TItcProcess>(2); // inf - inf
    nan.target = kFlt01;
    nan.source = kFlt01;
    nan.operation = OpSubstract;
    nan.nextTarget = 3;
    auto& toInteger = p.add<TItcProcess>(3);
    toInteger.target = kInt01;
    toInteger.source = kFlt01;
    toInteger.operation = OpAssign;
    toInteger.nextTarget = 4;
    auto& compare = p.add<TItcNumCmp>(4);
    compare.target = kFlt01;
    // All three exits lead to the same halt, so only the step's exit name records the result.
    compare.equalTarget = compare.lessTarget = compare.greaterTarget = 5;
    AddHalt(p, 5);
    TestRun run(p.Image());
    EXPECT_EQ(run.Only({"set"}),
              (std::vector<std::string>{SetLine(kFlt01, "flt01", "inf"), SetLine(kFlt01, "flt01", "nan"),
                                        SetLine(kInt01, "int01", "0")}));
    EXPECT_EQ(run.Steps().back(), StepLine("online", 4, "NumCmp", "Greater"));
}

// --- Strings -------------------------------------------------------------------

struct SliceCase {
    const char* name;
    int kind; // KindStrCopy or KindStrCat
    int target;
    std::string targetValue;
    int source; // 0: the constant text
    std::string sourceValue;
    int start, constStart, end, constEnd; // variables, or 0 and the constant
    // For a real source the start gives the decimals: 3.14159 at 3 is 3.142 by StrCpy but 3.14 by
    // StrCat; 2.7 at 0 decimals is 3; -0 shows with no sign.
    std::string expected;
    std::string startValue = {}, endValue = {};
};

class SliceTest : public testing::TestWithParam<SliceCase> {};

TEST_P(SliceTest, StoresTheSlice)
{
    // StrCopy and StrCat share their operand fields through TItcStrCopyOrCat. A constant source
    // goes into constText; otherwise the source variable gets the case's value.
    const SliceCase& c = GetParam();
    TestProject p;
    SetInitial(p, c.target, c.targetValue);
    SetInitial(p, c.source, c.sourceValue);
    SetInitial(p, c.start, c.startValue);
    SetInitial(p, c.end, c.endValue);
    TItcStrCopyOrCat& item = c.kind == KindStrCopy ? static_cast<TItcStrCopyOrCat&>(p.add<TItcStrCopy>(1))
                                                   : static_cast<TItcStrCopyOrCat&>(p.add<TItcStrCat>(1));
    item.target = c.target;
    item.source = c.source;
    item.constText = c.source == 0 ? c.sourceValue : std::string();
    item.start = c.start;
    item.constStart = c.constStart;
    item.end = c.end;
    item.constEnd = c.constEnd;
    item.nextTarget = 2;
    AddHalt(p, 2);
    TestRun run(p.Image());
    EXPECT_EQ(run.LastSet(c.target), c.expected);
    EXPECT_EQ(run.Steps().front(), StepLine("online", 1, c.kind == KindStrCopy ? "StrCpy" : "StrCat", "Next"));
}

// Constant positions count from 1 and include the end: 2..4 of ABCDEF is BCD. Variable positions
// count from 0 and stop before the end: 1 and 3 give BC. A start of -4 counts as 0, so 0..2 gives
// AB, and a negative end gives nothing. An end past the text stops at the text's end, a start past
// it gives an empty string, and 0 leaves a bound open. StrCat cuts at 20 characters: 16 + 6 keeps
// only GHIJ.
INSTANTIATE_TEST_SUITE_P(
    Slices, SliceTest,
    testing::Values(
        SliceCase{"WholeConstant", KindStrCopy, kStr01, "", 0, "ABCDEF", 0, 0, 0, 0, "ABCDEF"},
        SliceCase{"ConstantStartCountsFromOne", KindStrCopy, kStr01, "", 0, "ABCDEF", 0, 2, 0, 4, "BCD"},
        SliceCase{"EndPastTheText", KindStrCopy, kStr01, "", kStr02, "ABC", 0, 2, 0, 9, "BC"},
        SliceCase{"StartPastTheEnd", KindStrCopy, kStr01, "x", kStr02, "ABC", 0, 5, 0, 0, ""},
        SliceCase{"VariablePositionsCountFromZero", KindStrCopy, kStr01, "", kStr02, "ABCDEF", kInt01, 0, kInt02, 0,
                  "BC", "1", "3"},
        SliceCase{"NegativeStartCountsAsZero", KindStrCopy, kStr01, "", kStr02, "ABCDEF", kInt01, 0, kInt02, 0, "AB",
                  "-4", "2"},
        SliceCase{"NegativeEndGivesNothing", KindStrCopy, kStr01, "x", kStr02, "ABCDEF", 0, 0, kInt02, 0, "", {}, "-1"},
        SliceCase{"RealSourceStartIsDecimals", KindStrCopy, kStr01, "", kFlt01, "3.14159", 0, 3, 0, 0, "3.142"},
        SliceCase{"RealSourceVariableDecimals", KindStrCopy, kStr01, "", kFlt01, "2.7", kInt01, 0, 0, 0, "3", "0"},
        SliceCase{"RealNegativeZeroAtAnyDecimals", KindStrCopy, kStr01, "", kFlt01, "-0", 0, 4, 0, 0, "0.0000"},
        SliceCase{"IntoAnInteger", KindStrCopy, kInt01, "", 0, " 123 ", 0, 0, 0, 0, "123"},
        SliceCase{"IntoARealParsesTheText", KindStrCopy, kFlt01, "", kStr02, "-.5", 0, 0, 0, 0, "-0.50"},
        SliceCase{"IntegerSource", KindStrCopy, kStr01, "", kInt01, "-42", 0, 1, 0, 2, "-4"},
        SliceCase{"CatAppendsAndCutsAt20", KindStrCat, kStr01, "0123456789ABCDEF", 0, "GHIJKL", 0, 0, 0, 0,
                  "0123456789ABCDEFGHIJ"},
        SliceCase{"CatWritesOneDecimalFewerThanTyped", KindStrCat, kStr01, "x=", kFlt01, "3.14159", 0, 3, 0, 0,
                  "x=3.14"}));

TEST(StrCpy, IntoSerialDataSendsTheTextAndKeepsTheValue)
{
    // Writing Serial Data emits a serial event and traces no set. Reading it back gives what the
    // script put there, which is nothing here, so str02 is set to an empty string.
    TestProject p;
    SetInitial(p, kStr01, "hello");
    auto& send = p.add<TItcStrCopy>(1);
    send.target = kSerial;
    send.source = kStr01;
    send.nextTarget = 2;
    auto& read = p.add<TItcStrCopy>(2); // Serial Data still holds what the script gave it
    read.target = kStr02;
    read.source = kSerial;
    read.nextTarget = 3;
    AddHalt(p, 3);
    TestRun run(p.Image());
    EXPECT_EQ(run.Only({"serial", "set"}),
              (std::vector<std::string>{"{\"event\":\"serial\",\"text\":\"hello\"}", SetLine(kStr02, "str02", "")}));
}

TEST(StrCpy, LabelIntoSerialDataPrints)
{
    TestProject p;
    auto& print = p.add<TItcStrCat>(1);
    print.target = kStr01;
    print.source = kLabel;
    print.nextTarget = 2;
    auto& copy = p.add<TItcStrCopy>(2);
    copy.target = kSerial;
    copy.source = kLabel;
    copy.nextTarget = 3;
    AddHalt(p, 3);
    TestRun run(p.Image());
    EXPECT_EQ(run.Only({"print", "serial", "set"}),
              (std::vector<std::string>{SetLine(kStr01, "str01", ""), "{\"event\":\"print\"}"}));
    // The print comes before the step of the item that printed.
    EXPECT_EQ(run.trace[run.trace.size() - 3], "{\"event\":\"print\"}");
}

TEST(StrLenStrPosStrCmp, MeasureSearchAndCompare)
{
    // For each case, one project measures str01, finds the given occurrence of the wanted text and
    // compares str01 with abc. Positions count from 1 and 0 means not found. Matches may overlap:
    // aaaa holds aa at 1, 2 and 3, so the second is at 2.
    struct Case {
        std::string text, wanted;
        int occurrence;
        int expected;
    };
    const std::vector<Case> positions = {
        {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 2, 5}, {"abcabc", "bc", 3, 0},
        {"aaaa", "aa", 2, 2},   {"abc", "x", 1, 0},     {"abcabc", "bc", 0, 2}, // 0 is sent as 1
    };
    for (const Case& c : positions) {
        TestProject p;
        SetInitial(p, kStr01, c.text);
        auto& length = p.add<TItcStrLen>(1);
        length.target = kInt01;
        length.source = kStr01;
        length.nextTarget = 2;
        auto& pos = p.add<TItcStrPos>(2);
        pos.target = kInt02;
        pos.source = kStr01;
        pos.constText = c.wanted;
        pos.occurrence = c.occurrence;
        pos.nextTarget = 3;
        auto& cmp = p.add<TItcStrCmp>(3);
        cmp.target = kStr01;
        cmp.constText = "abc";
        cmp.equalTarget = 4;
        cmp.notEqualTarget = 4;
        AddHalt(p, 4);
        TestRun run(p.Image());
        SCOPED_TRACE(c.text + " / " + c.wanted + " / " + std::to_string(c.occurrence));
        EXPECT_EQ(run.LastSet(kInt01), std::to_string(c.text.size()));
        EXPECT_EQ(run.LastSet(kInt02), std::to_string(c.expected));
        // Equal only for the text "abc" itself.
        EXPECT_EQ(run.Steps()[2], StepLine("online", 3, "StrCmp", c.text == "abc" ? "Equal" : "Not Equal"));
    }
}

// --- Values of the terminal ----------------------------------------------------

TEST(ReadingItems, SequenceClockDateAndTime)
{
    // The sequence counts 1 then 2. The seconds are counted from the start of 2000: 11381 days ×
    // 86400 + 86398 = 983404798. The date is written as dd.mm.yyyy and the time as hh:mm:ss, into
    // str03 and str04.
    TestProject p;
    auto& seq = p.add<TItcGetSequence>(1);
    seq.target = kStr01;
    seq.nextTarget = 2;
    auto& seq2 = p.add<TItcGetSequence>(2);
    seq2.target = kStr02;
    seq2.nextTarget = 3;
    auto& now = p.add<TitcSecOfCentury>(3);
    now.target = kInt01;
    now.nextTarget = 4;
    auto& date = p.add<TItcGetDate>(4);
    date.target = 3;
    date.nextTarget = 5;
    auto& time = p.add<TItcGetTime>(5);
    time.target = 4;
    time.nextTarget = 6;
    // Wdt only records its three variable numbers, read back through watchdog(); it traces no set.
    auto& wdt = p.add<TItcWdt>(6);
    wdt.startTime = kInt01;
    wdt.increment = kInt02;
    wdt.flag = kInt03;
    wdt.nextTarget = 7;
    AddHalt(p, 7);

    TerminalOptions options;
    options.clock = *ParseClock("2031-02-28T23:59:58");
    options.clockSet = true;
    TestRun run(p.Image(), options);
    EXPECT_EQ(run.Only({"set"}), (std::vector<std::string>{
                                     SetLine(kStr01, "str01", "1"),
                                     SetLine(kStr02, "str02", "2"),
                                     SetLine(kInt01, "int01", "983404798"),
                                     SetLine(3, "str03", "28.02.2031"),
                                     SetLine(4, "str04", "23:59:58"),
                                 }));
    EXPECT_EQ(run.Steps().back(), StepLine("online", 6, "Wdt", "Next"));
    EXPECT_EQ(run.terminal->watchdog(), (std::array<int, 3>{kInt01, kInt02, kInt03}));
}

TEST(Flash, RecordsWhatTheTerminalKnowsAndRefusesWhenFull)
{
    // The ReadKey in state 7 sends F2 to the write, whose OK exit leads back to it. With room for
    // one record, the second F2 takes the Error exit to halt 3. The record holds the tag, both
    // values, the clock, the ReadKey's state, the five counters and the key.
    TestProject p;
    SetInitial(p, kStr01, "4006381333931");
    SetInitial(p, kInt01, "12");
    auto& ask = p.add<TItcReadKeyMenu>(1);
    ask.stateNumber = 7;
    ask.f2Target = 2;
    auto& write = p.add<TItcWriteToFlash>(2);
    write.tag = 9;
    write.source1 = kStr01;
    write.source2 = kInt01;
    write.okTarget = 1;
    write.errorTarget = 3;
    AddHalt(p, 3);
    TerminalOptions options;
    options.flashCapacity = 1;
    TestRun run(p.Image(), options);
    // "counter 2 -5" sets the second counter, and "wait 5000" moves the clock on by five seconds,
    // as the record's time shows.
    run.Script("counter 2 -5\nwait 5000\nkey F2\nkey F2");
    EXPECT_EQ(run.Only({"flash"}),
              std::vector<std::string>{"{\"event\":\"flash\",\"record\":{\"tag\":9,\"var1\":\"4006381333931\","
                                       "\"var2\":\"12\",\"time\":\"2026-01-01 08:00:05\",\"state\":7,"
                                       "\"counters\":[0,-5,0,0,0],\"key\":\"F2\"}}"});
    const std::vector<std::string> steps = run.Steps();
    // The steps alternate: ReadKey F2, write OK, ReadKey F2, write Error.
    EXPECT_EQ(steps[1], StepLine("online", 2, "w2Flash", "OK"));
    EXPECT_EQ(steps[3], StepLine("online", 2, "w2Flash", "Error"));
    EXPECT_EQ(run.terminal->flash().size(), 1u);
}

TEST(Return, OutsideATimerMachineStopsTheRun)
{
    // With no timer machine, reaching the Return at item 2 stops the run just after the Wdt step.
    TestProject p;
    auto& first = p.add<TItcWdt>(1);
    first.startTime = first.increment = first.flag = kInt01;
    first.nextTarget = 2;
    p.add<TItcTmrReturn>(2);
    TestRun run(p.Image());
    EXPECT_EQ(run.terminal->state(), RunState::Stopped);
    EXPECT_EQ(run.terminal->stopReason(), StopReason::ReturnOutsideTimer);
    EXPECT_EQ(run.terminal->stopText(), "Return outside a timer machine");
    // The Return that stopped the run has no step.
    EXPECT_EQ(run.Steps(), std::vector<std::string>{StepLine("online", 1, "Wdt", "Next")});
    // End traces the stop text as its reason, with nothing being waited on.
    run.terminal->End();
    EXPECT_EQ(run.trace.back(),
              "{\"event\":\"end\",\"reason\":\"Return outside a timer machine\",\"waiting\":\"none\"}");
}

} // namespace
} // namespace qvt::test
