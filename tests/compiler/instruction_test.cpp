// Every kind's instruction bytes, checks and error codes.
#include "compile_fixture.h"

#include "compiler/compile_driver.h"
#include "compiler/compile_failure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace qvt::test {
namespace {

// Item 5 of an Online machine; its instruction is the machine's whole code.
constexpr int kId = 5;

// Builds the 20-byte text field of a string instruction: characters first, then zero bytes; longer
// text is cut at 20, as StrCpyConstantTextCutAt20 expects.
Bytes TextBytes(std::string_view text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.resize(20, 0);
    return bytes;
}

// Joins the parts in order, so an expected instruction can be written as header, text and jump
// pieces.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives the bit pattern of a single-precision value, low byte first, the way Real constants are
// expected in the code; memcpy copies the bits without a pointer cast.
Bytes FloatBytes(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)};
}

// build adds one item with id kId to a fresh machine, expected is the machine's whole Online code,
// and errorCodes lists the recorded codes in order, empty for a complete item.
struct InstructionCase {
    const char* name;
    std::function<void(Machine&)> build;
    Bytes expected;
    std::vector<int> errorCodes = {};
};

// Lets gtest print a case by its name, since a std::function member has nothing readable to show.
void PrintTo(const InstructionCase& c, std::ostream* out)
{
    *out << c.name;
}

class InstructionTest : public testing::TestWithParam<InstructionCase> {};

TEST_P(InstructionTest, EncodesItem)
{
    // The list is compiled as the Online machine. Only the code bytes are compared, and the error
    // records are reduced to their codes, so the item number is not checked here.
    const InstructionCase& c = GetParam();
    Machine m;
    c.build(m);
    TIT builder("x.zmk", "V1");
    ErrorList errors;
    builder.CompileMachine(MachineId::Online, m.list, errors);
    EXPECT_EQ(CodeOf(builder.onlineCode), c.expected);
    std::vector<int> codes;
    for (const ErrorRecord& e : errors.records())
        codes.push_back(e.code);
    EXPECT_EQ(codes, c.errorCodes);
}

// A connection goes out as two bytes, target id minus one, low byte first: okTarget 6 gives 5, 0
// and cancelTarget 1000 gives 0xE7, 0x03, which is 999. In these cases a jump left at 0 comes out
// as 4, the value item 5 itself would get.
INSTANTIATE_TEST_SUITE_P(
    Kinds, InstructionTest,
    testing::Values(
        InstructionCase{"InputDefaults",
                        [](Machine& m) {
                            // Expected bytes: opcode 57 and state 2, then a 0, then the default
                            // format 0x1F, size 20, the target 33 as operand 3, 2, column 8, row
                            // 8, maximum length 20, show flag 0, and the OK, Error and Cancel
                            // jumps. Error and Cancel are unset and both become 4.
                            auto& i = m.add<TItcInputMenu>(kId);
                            i.stateNumber = 2;
                            i.target = 33;
                            i.okTarget = 6;
                        },
                        {57, 2, 0, 0x1F, 20, 3, 2, 8, 8, 20, 0, 5, 0, 4, 0, 4, 0}},
        InstructionCase{"InputEveryField",
                        [](Machine& m) {
                            // With every field set, format and size go out as given, target 1
                            // becomes operand 2, 0, showInitial goes out as 1, and the three jumps
                            // follow in OK, Error, Cancel order.
                            auto& i = m.add<TItcInputMenu>(kId);
                            i.stateNumber = 7;
                            i.target = 1;
                            i.inputFormat = 0x62;  // signed real, 2 integer digits
                            i.inputSize = 3;
                            i.inputColumn = 20;
                            i.inputRow = 8;
                            i.maxLength = 10;
                            i.showInitial = true;
                            i.okTarget = 6;
                            i.errorTarget = 7;
                            i.cancelTarget = 1000;
                        },
                        {57, 7, 0, 0x62, 3, 2, 0, 20, 8, 10, 1, 5, 0, 6, 0, 0xE7, 0x03}},
        InstructionCase{"InputStringFormat",
                        [](Machine& m) {
                            // Format 128 comes out as 0x9F, and target 100, the last of its range,
                            // as operand 4, 19.
                            auto& i = m.add<TItcInputMenu>(kId);
                            i.target = 100;
                            i.inputFormat = 128;
                            i.okTarget = 1;
                        },
                        {57, 0, 0, 0x9F, 20, 4, 19, 8, 8, 20, 0, 0, 0, 4, 0, 4, 0}},
        InstructionCase{"ReadKeyEnterOnly",
                        [](Machine& m) { m.add<TItcReadKeyMenu>(kId).enterTarget = 3; },
                        {129, 0, 0, 0x00, 0x04, 0x00, 2, 0}},
        InstructionCase{"ReadKeyJumpsInKeyOrderNotBitOrder",
                        [](Machine& m) {
                            // The three mask bytes 0x42, 0x01, 0x00 hold bits 1, 6 and 8. The
                            // jumps follow the key order of ReadKeyEveryKey, not the bit order.
                            auto& r = m.add<TItcReadKeyMenu>(kId);
                            r.stateNumber = 9;
                            r.rightTarget = 7;   // bit 6, last jump
                            r.digit8Target = 8;  // bit 8
                            r.f2Target = 9;      // bit 1, first jump
                        },
                        {129, 9, 0, 0x42, 0x01, 0x00, 8, 0, 7, 0, 6, 0}},
        InstructionCase{"ReadKeyEveryKey",
                        [](Machine& m) {
                            // The 23 targets get 11..33 in the array's order, so jumps 10..32
                            // appearing in the same order show that the array lists the keys as
                            // the encoder walks them.
                            auto& r = m.add<TItcReadKeyMenu>(kId);
                            std::int32_t* targets[] = {
                                &r.f1Target,     &r.f2Target,     &r.f3Target,     &r.f4Target,
                                &r.f5Target,     &r.enterTarget,  &r.spaceTarget,  &r.deleteTarget,
                                &r.cancelTarget, &r.digit0Target, &r.digit1Target, &r.digit2Target,
                                &r.digit3Target, &r.digit4Target, &r.digit5Target, &r.digit6Target,
                                &r.digit7Target, &r.digit8Target, &r.digit9Target, &r.upTarget,
                                &r.downTarget,   &r.leftTarget,   &r.rightTarget};
                            int target = 11;
                            for (std::int32_t* t : targets)
                                *t = target++;
                        },
                        [] {
                            // Every bit but 5; jumps 10..32 in the order of the keys.
                            Bytes b{129, 0, 0, 0xDF, 0xFF, 0xFF};
                            for (int j = 10; j <= 32; ++j)
                                AppendWord(b, j);
                            return b;
                        }()},
        InstructionCase{"Sync", [](Machine& m) {
                            // Opcode 13, state 3, then source 81 as the full operand 4, 0; no jump
                            // follows.
                            auto& s = m.add<TItcSync>(kId);
                            s.stateNumber = 3;
                            s.source = 81;
                        },
                        {13, 3, 4, 0}},
        InstructionCase{"GetSeq", [](Machine& m) {
                            // The targets of GetSeq, Now, GetDate and GetTime each go out as one
                            // byte, the value within the type. So 1 gives 0, 32 gives 1, 2 gives
                            // 1, and 30 gives 29.
                            auto& g = m.add<TItcGetSequence>(kId);
                            g.target = 1;
                            g.nextTarget = 6;
                        },
                        {7, 0, 5, 0}},
        InstructionCase{"Now", [](Machine& m) {
                            auto& g = m.add<TitcSecOfCentury>(kId);
                            g.target = 32;
                            g.nextTarget = 6;
                        },
                        {101, 1, 5, 0}},
        InstructionCase{"GetDate", [](Machine& m) {
                            auto& g = m.add<TItcGetDate>(kId);
                            g.target = 2;
                            g.nextTarget = 1;
                        },
                        {197, 1, 0, 0}},
        InstructionCase{"GetTime", [](Machine& m) {
                            auto& g = m.add<TItcGetTime>(kId);
                            g.target = 30;
                            g.nextTarget = 6;
                        },
                        {198, 29, 5, 0}},
        InstructionCase{"WriteToFlash", [](Machine& m) {
                            // Tag 255 is the largest that fits its byte, and source2 103 becomes
                            // operand 7, 0. The Error jump (6, 0) comes before the OK jump (5, 0).
                            auto& w = m.add<TItcWriteToFlash>(kId);
                            w.tag = 255;
                            w.source1 = 81;
                            w.source2 = 103;
                            w.okTarget = 6;
                            w.errorTarget = 7;
                        },
                        {20, 255, 4, 0, 7, 0, 5, 0, 6, 0}},
        InstructionCase{"StrCpyConstantText",
                        [](Machine& m) {
                            // Target 1 is operand 2, 0, and the absent source is the constant
                            // marker 1, 0. Start 1 goes out counted from 0 as 1, 0, and the unset
                            // end as 1, 200, through EndAdjusted. The 20 text bytes and the jump
                            // follow.
                            auto& s = m.add<TItcStrCopy>(kId);
                            s.target = 1;
                            s.constText = "ABC";
                            s.constStart = 1;
                            s.nextTarget = 6;
                        },
                        Concat({{192, 2, 0, 1, 0, 1, 0, 1, 200}, TextBytes("ABC"), {5, 0}})},
        InstructionCase{"StrCpyConstantTextCutAt20",
                        [](Machine& m) {
                            // The 22-character text is cut to 20. Start 3 becomes 2, end 9 stays
                            // 9, and target 101 is operand 5, 0.
                            auto& s = m.add<TItcStrCopy>(kId);
                            s.target = 101;
                            s.constText = "0123456789ABCDEFGHIJKL";
                            s.constStart = 3;
                            s.constEnd = 9;
                            s.nextTarget = 6;
                        },
                        Concat({{192, 5, 0, 1, 0, 1, 2, 1, 9}, TextBytes("0123456789ABCDEFGHIJ"), {5, 0}})},
        InstructionCase{"StrCpyHighestStartAndEnd",
                        [](Machine& m) {
                            // Start 256 is the highest accepted for a constant text and goes out
                            // as 255; end 255 is the highest end.
                            auto& s = m.add<TItcStrCopy>(kId);
                            s.target = 1;
                            s.constText = "A";
                            s.constStart = 256;
                            s.constEnd = 255;
                            s.nextTarget = 6;
                        },
                        Concat({{192, 2, 0, 1, 0, 1, 255, 1, 255}, TextBytes("A"), {5, 0}})},
        InstructionCase{"StrCpyOfRealKeepsStart",
                        [](Machine& m) {
                            // With a Real source (81), StrCpy sends start 1 as typed, the end
                            // still becomes 200, and no text bytes follow.
                            auto& s = m.add<TItcStrCopy>(kId);
                            s.target = 1;
                            s.source = 81;
                            s.constStart = 1;
                            s.nextTarget = 6;
                        },
                        {192, 2, 0, 4, 0, 1, 1, 1, 200, 5, 0}},
        InstructionCase{"StrCpyVariablePositions",
                        [](Machine& m) {
                            // Variable positions go out as full operands with no adjustment: 31
                            // gives 3, 0 and 32 gives 3, 1.
                            auto& s = m.add<TItcStrCopy>(kId);
                            s.target = 1;
                            s.source = 2;
                            s.start = 31;
                            s.end = 32;
                            s.constStart = 77;  // unused: the positions are variables
                            s.constEnd = 0;
                            s.nextTarget = 6;
                        },
                        {192, 2, 0, 2, 1, 3, 0, 3, 1, 5, 0}},
        InstructionCase{"StrCatOfRealAdjustsStart",
                        [](Machine& m) {
                            // Unlike StrCpy, StrCat moves the start back by one even for a Real
                            // source, so 1 becomes 0.
                            auto& s = m.add<TItcStrCat>(kId);
                            s.target = 1;
                            s.source = 81;
                            s.constStart = 1;
                            s.nextTarget = 6;
                        },
                        {193, 2, 0, 4, 0, 1, 0, 1, 200, 5, 0}},
        InstructionCase{"StrCatConstantText",
                        [](Machine& m) {
                            // Target 30 is operand 2, 29, start 2 becomes 1, and end 4 stays 4.
                            auto& s = m.add<TItcStrCat>(kId);
                            s.target = 30;
                            s.constText = "Z";
                            s.constStart = 2;
                            s.constEnd = 4;
                            s.nextTarget = 6;
                        },
                        Concat({{193, 2, 29, 1, 0, 1, 1, 1, 4}, TextBytes("Z"), {5, 0}})},
        InstructionCase{"StrLen", [](Machine& m) {
                            // StrLen writes target and source as single value bytes: 31 gives 0, 1
                            // gives 0, and no constant follows.
                            auto& s = m.add<TItcStrLen>(kId);
                            s.target = 31;
                            s.source = 1;
                            s.nextTarget = 6;
                        },
                        {194, 0, 0, 5, 0}},
        InstructionCase{"StrPosOccurrenceZeroSendsOne",
                        [](Machine& m) {
                            // The target 40 is one byte (9), and the source 3 a full operand (2,
                            // 2). An occurrence of 0 goes out as 1.
                            auto& s = m.add<TItcStrPos>(kId);
                            s.target = 40;
                            s.source = 3;
                            s.constText = "AB";
                            s.nextTarget = 6;
                        },
                        Concat({{195, 9, 2, 2, 1}, TextBytes("AB"), {5, 0}})},
        InstructionCase{"StrPosInSerialData",
                        [](Machine& m) {
                            // Source 101 is operand 5, 0, and occurrence 3 goes out unchanged.
                            auto& s = m.add<TItcStrPos>(kId);
                            s.target = 31;
                            s.source = 101;
                            s.constText = "\\";
                            s.occurrence = 3;
                            s.nextTarget = 6;
                        },
                        Concat({{195, 0, 5, 0, 3}, TextBytes("\\"), {5, 0}})},
        InstructionCase{"StrCmpConstantFallsBackToItself",
                        [](Machine& m) {
                            // With no source the constant text is compared. The bytes are target
                            // 0, marker 1, 0, the 20 text bytes, Equal 5, 0, then Not Equal, which
                            // is unset, gives 4, 0 and records ErrNotEqualNotConnected.
                            auto& s = m.add<TItcStrCmp>(kId);
                            s.target = 1;
                            s.constText = "XY";
                            s.equalTarget = 6;
                            s.notEqualTarget = 0;
                        },
                        Concat({{196, 0, 1, 0}, TextBytes("XY"), {5, 0, 4, 0}}),
                        {ErrNotEqualNotConnected}},
        InstructionCase{"StrCmpVariable",
                        [](Machine& m) {
                            // A variable source 2 (operand 2, 1) takes the place of the text, so
                            // constText does not reach the code.
                            auto& s = m.add<TItcStrCmp>(kId);
                            s.target = 1;
                            s.source = 2;
                            s.constText = "ignored";
                            s.equalTarget = 6;
                            s.notEqualTarget = 7;
                        },
                        {196, 0, 2, 1, 5, 0, 6, 0}},
        InstructionCase{"ProcessIntegerConstantTiesToEven",
                        [](Machine& m) {
                            // An Integer target gets the constant rounded to a 32-bit integer, low
                            // byte first, so 2.5 gives 2. The bytes before it are target 3, 0,
                            // constant marker 1, 0, and OpAdd as 1.
                            auto& p = m.add<TItcProcess>(kId);
                            p.target = 31;
                            p.operation = OpAdd;
                            p.constValue = 2.5;
                            p.nextTarget = 6;
                        },
                        {200, 3, 0, 1, 0, 1, 2, 0, 0, 0, 5, 0}},
        InstructionCase{"ProcessNegativeConstant",
                        [](Machine& m) {
                            // -3.5 rounds to -4, written as 0xFC, 0xFF, 0xFF, 0xFF. Target 103 is
                            // operand 7, 0, and OpSubstract goes out as 2.
                            auto& p = m.add<TItcProcess>(kId);
                            p.target = 103;  // a counter takes integers
                            p.operation = OpSubstract;
                            p.constValue = -3.5;
                            p.nextTarget = 6;
                        },
                        {200, 7, 0, 1, 0, 2, 0xFC, 0xFF, 0xFF, 0xFF, 5, 0}},
        InstructionCase{"ProcessRealConstant",
                        [](Machine& m) {
                            // A Real target gets the constant as a float: OpMultiply (3) is
                            // followed by the four bytes of 2.5f.
                            auto& p = m.add<TItcProcess>(kId);
                            p.target = 81;
                            p.operation = OpMultiply;
                            p.constValue = 2.5;
                            p.nextTarget = 6;
                        },
                        Concat({{200, 4, 0, 1, 0, 3}, FloatBytes(2.5f), {5, 0}})},
        InstructionCase{"ProcessVariableSource",
                        [](Machine& m) {
                            // A variable source (112, operand 16, 0) drops the constant entirely.
                            // Target 114 is 18, 0, and OpOr goes out as 7.
                            auto& p = m.add<TItcProcess>(kId);
                            p.target = 114;
                            p.source = 112;
                            p.operation = OpOr;
                            p.constValue = 9;
                            p.nextTarget = 6;
                        },
                        {200, 18, 0, 16, 0, 7, 5, 0}},
        InstructionCase{"NumCmpJumpsEqualLessGreater",
                        [](Machine& m) {
                            // The three jumps go out as Equal, Less, Greater. Targets 7, 6, 8
                            // therefore give 6, 0, 5, 0, 7, 0.
                            auto& n = m.add<TItcNumCmp>(kId);
                            n.target = 81;
                            n.constValue = 1.5;
                            n.lessTarget = 6;
                            n.equalTarget = 7;
                            n.greaterTarget = 8;
                        },
                        Concat({{201, 4, 0, 1, 0}, FloatBytes(1.5f), {6, 0, 5, 0, 7, 0}})},
        InstructionCase{"NumCmpFallsBackToItself",
                        [](Machine& m) {
                            // For the Integer target, -0.5 becomes 0. The unset Equal and Less
                            // both give 4, and each records its error, Equal first.
                            auto& n = m.add<TItcNumCmp>(kId);
                            n.target = 31;
                            n.constValue = -0.5;  // ties to even: 0
                            n.greaterTarget = 8;
                        },
                        {201, 3, 0, 1, 0, 0, 0, 0, 0, 4, 0, 4, 0, 7, 0},
                        {ErrEqualNotConnected, ErrLessNotConnected}},
        InstructionCase{"NumCmpVariableSource",
                        [](Machine& m) {
                            // Source 100 is operand 4, 19, and no constant bytes follow it.
                            auto& n = m.add<TItcNumCmp>(kId);
                            n.target = 31;
                            n.source = 100;
                            n.lessTarget = 6;
                            n.equalTarget = 7;
                            n.greaterTarget = 8;
                        },
                        {201, 3, 0, 4, 19, 6, 0, 5, 0, 7, 0}},
        InstructionCase{"Wdt", [](Machine& m) {
                            // Each Wdt field goes out as one byte, the value within its type: 31
                            // gives 0, 32 gives 1, 80 gives 49.
                            auto& w = m.add<TItcWdt>(kId);
                            w.startTime = 31;
                            w.increment = 32;
                            w.flag = 80;
                            w.nextTarget = 6;
                        },
                        {100, 0, 1, 49, 5, 0}},
        InstructionCase{"Return", [](Machine& m) { m.add<TItcTmrReturn>(kId); }, {254}}),
    [](const testing::TestParamInfo<InstructionCase>& info) { return info.param.name; });

// Items 5, 6 and 7 are compiled in list order. The Input takes 17 bytes, so the ReadKey starts 17
// bytes after kCodeStart, and its byte 2 holds its screen number.
TEST(Instruction, InputAndReadKeyFillStateTableAndScreens)
{
    Machine m;
    auto& input = m.add<TItcInputMenu>(5);
    input.stateNumber = 2;
    input.target = 33;
    input.okTarget = 6;
    input.screenText = "HELLO";
    auto& key = m.add<TItcReadKeyMenu>(6);
    key.stateNumber = 255;
    key.screenText = "\r\nKEY";
    key.f1Target = 5;
    auto& sync = m.add<TItcSync>(7);
    sync.stateNumber = 0;
    sync.source = 1;
    TIT builder("x.zmk", "V1");
    ErrorList errors;
    builder.CompileMachine(MachineId::Online, m.list, errors);
    ASSERT_TRUE(errors.empty());
    // A state table entry holds the item id minus one, so 5 gives 4, 6 gives 5 and 7 gives 6. A
    // state no item claims, such as 1, stays 0.
    EXPECT_EQ(StateEntry(builder.onlineCode, 2), 4);
    EXPECT_EQ(StateEntry(builder.onlineCode, 255), 5);
    EXPECT_EQ(StateEntry(builder.onlineCode, 0), 6);
    EXPECT_EQ(StateEntry(builder.onlineCode, 1), 0);
    // Only the Input and the ReadKey add screens, numbered in compile order; the Sync adds none.
    EXPECT_EQ(builder.onlineScreenCount, 2);
    // The ReadKey's screen number is 1.
    EXPECT_EQ(builder.onlineCode[kCodeStart + 17 + 2], 1);
    // Screen 0 holds HELLO padded to 20 columns. Screen 1 starts at byte 160, and its leading CR
    // LF leaves the first line blank, so KEY begins the second line.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&builder.onlineScreens[0]), 20),
              "HELLO" + std::string(15, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&builder.onlineScreens[160]), 40),
              std::string(20, ' ') + "KEY" + std::string(17, ' '));
}

// Each check of each kind, in the order the checks run.
struct ErrorCase {
    // expected lists item id and code pairs, in the order CheckMachine records them.
    const char* name;
    std::function<void(Machine&)> build;
    std::vector<ErrorRecord> expected;
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class ItemErrorsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ItemErrorsTest, RecordsErrors)
{
    const ErrorCase& c = GetParam();
    Machine m;
    c.build(m);
    // CheckMachine only checks; no case in this table breaks a limit, so failure must stay empty.
    const CheckResult result = CheckMachine(MachineId::Online, m.list);
    // The streamed message is evaluated only when the expectation fails, that is when failure
    // holds a value, so the dereference is reached only then.
    EXPECT_FALSE(result.failure) << *result.failure;
    EXPECT_EQ(result.errors.records(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ItemErrorsTest,
    testing::Values(
        ErrorCase{"InputEveryCheck",
                  [](Machine& m) {
                      // Target 0 and the missing OK jump give their errors. Column 21 and row 9
                      // are each one past 20 and 8, which InputLimitsAccepted shows are allowed.
                      auto& i = m.add<TItcInputMenu>(2);
                      i.inputColumn = 21;
                      i.inputRow = 9;
                  },
                  {{2, ErrTargetNotSelected}, {2, ErrOkNotConnected}, {2, ErrColumnOutOfRange}, {2, ErrRowOutOfRange}}},
        ErrorCase{"InputLimitsAccepted",
                  [](Machine& m) {
                      // Target 100 is a valid Input target, and column 20, row 8 are the largest
                      // accepted.
                      auto& i = m.add<TItcInputMenu>(2);
                      i.target = 100;
                      i.okTarget = 2;
                      i.inputColumn = 20;
                      i.inputRow = 8;
                  },
                  {}},
        ErrorCase{"StateNumberUsedTwice",
                  [](Machine& m) {
                      // Item 1 claims state 4 first. Items 2 and 3 reuse it and each records
                      // ErrStateNumberNotUnique, while item 4 with state 5 passes. Item 3 then
                      // also records its missing source, after the state check.
                      auto& i = m.add<TItcInputMenu>(1);
                      i.target = 1;
                      i.okTarget = 1;
                      i.stateNumber = 4;
                      auto& r = m.add<TItcReadKeyMenu>(2);
                      r.stateNumber = 4;
                      r.f1Target = 1;
                      auto& s = m.add<TItcSync>(3);
                      s.stateNumber = 4;
                      auto& other = m.add<TItcSync>(4);
                      other.stateNumber = 5;
                      other.source = 1;
                  },
                  {{2, ErrStateNumberNotUnique}, {3, ErrStateNumberNotUnique}, {3, ErrSourceNotSelected}}},
        ErrorCase{"ReadKeyWithoutKeys", [](Machine& m) { m.add<TItcReadKeyMenu>(3); }, {{3, ErrNoKeyConnected}}},
        ErrorCase{"GetSeqNeedsString",
                  [](Machine& m) { m.add<TItcGetSequence>(1).target = 31; },
                  {{1, ErrTargetNotSelected}, {1, ErrNextNotConnected}}},
        ErrorCase{"NowNeedsInteger",
                  [](Machine& m) {
                      // Target 81 is refused for Now. Next is connected, so only the target error
                      // is recorded.
                      auto& n = m.add<TitcSecOfCentury>(1);
                      n.target = 81;
                      n.nextTarget = 1;
                  },
                  {{1, ErrTargetNotSelected}}},
        ErrorCase{"GetDateNeedsString",
                  [](Machine& m) {
                      // Target 101 is refused for GetDate.
                      auto& n = m.add<TItcGetDate>(1);
                      n.target = 101;
                      n.nextTarget = 1;
                  },
                  {{1, ErrTargetNotSelected}}},
        ErrorCase{
            "GetTimeNeedsNext", [](Machine& m) { m.add<TItcGetTime>(1).target = 30; }, {{1, ErrNextNotConnected}}},
        ErrorCase{
            "WriteToFlashEveryCheck",
            [](Machine& m) {
                // source1 left at 0 and the Real source2 are each refused, then OK and Error are
                // missing: four records for the one item.
                auto& w = m.add<TItcWriteToFlash>(1);
                w.source2 = 81;
            },
            {{1, ErrSourceNotSelected}, {1, ErrSourceNotSelected}, {1, ErrOkNotConnected}, {1, ErrErrNotConnected}}},
        ErrorCase{"WriteToFlashSecondSourceSpecials",
                  [](Machine& m) {
                      // Source1 100 and source2 112 both pass. Only item 2's source2 113 is
                      // refused.
                      auto& a = m.add<TItcWriteToFlash>(1);
                      a.source1 = 100;
                      a.source2 = 112;
                      a.okTarget = a.errorTarget = 1;
                      auto& b = m.add<TItcWriteToFlash>(2);
                      b.source1 = 1;
                      b.source2 = 113;
                      b.okTarget = b.errorTarget = 1;
                  },
                  {{2, ErrSourceNotSelected}}},
        ErrorCase{"StrCpyEveryCheck",
                  [](Machine& m) {
                      // Target 102 and source 103 are both refused for StrCpy, and Next is
                      // missing.
                      auto& s = m.add<TItcStrCopy>(1);
                      s.target = 102;
                      s.source = 103;
                  },
                  {{1, ErrTargetNotSelected}, {1, ErrSourceNotSelected}, {1, ErrNextNotConnected}}},
        ErrorCase{"StrCpySourcesAccepted",
                  [](Machine& m) {
                      // Sources 0, 102, 108, 112 and 115 pass with target 101, so items 1..5
                      // record nothing. Only item 6, with source 113, records an error.
                      int id = 1;
                      for (int source : {0, 102, 108, 112, 115}) {
                          auto& s = m.add<TItcStrCopy>(id++);
                          s.target = 101;
                          s.source = source;
                          s.nextTarget = 1;
                      }
                      auto& bad = m.add<TItcStrCopy>(id);
                      bad.target = 1;
                      bad.source = 113;
                      bad.nextTarget = 1;
                  },
                  {{6, ErrSourceNotSelected}}},
        ErrorCase{"StrCatNeedsStringTarget",
                  [](Machine& m) {
                      // An Integer target (31) is refused for StrCat, whose other fields pass.
                      auto& s = m.add<TItcStrCat>(1);
                      s.target = 31;
                      s.nextTarget = 1;
                  },
                  {{1, ErrTargetNotSelected}}},
        ErrorCase{"StrLenEveryCheck",
                  [](Machine& m) {
                      // StrLen refuses a String target (1) and an Integer source (31).
                      auto& s = m.add<TItcStrLen>(1);
                      s.target = 1;
                      s.source = 31;
                  },
                  {{1, ErrTargetNotSelected}, {1, ErrSourceNotSelected}, {1, ErrNextNotConnected}}},
        ErrorCase{"StrPosEveryCheck",
                  [](Machine& m) {
                      // Target 1 and source 103 are refused. The empty constant text records
                      // ErrConstantStringMissing before the Next check.
                      auto& s = m.add<TItcStrPos>(1);
                      s.target = 1;
                      s.source = 103;
                  },
                  {{1, ErrTargetNotSelected},
                   {1, ErrSourceNotSelected},
                   {1, ErrConstantStringMissing},
                   {1, ErrNextNotConnected}}},
        ErrorCase{"StrPosIntegerTargetAccepted",
                  [](Machine& m) {
                      // An Integer target 40 and source 102 both pass for StrPos.
                      auto& s = m.add<TItcStrPos>(1);
                      s.target = 40;
                      s.source = 102;
                      s.constText = "x";
                      s.nextTarget = 1;
                  },
                  {}},
        ErrorCase{"StrCmpEveryCheck",
                  [](Machine& m) {
                      // Index 31 is refused both as target and as source, and both jumps are
                      // missing, Equal first.
                      auto& s = m.add<TItcStrCmp>(1);
                      s.target = 31;
                      s.source = 31;
                  },
                  {{1, ErrTargetNotSelected},
                   {1, ErrSourceNotSelected},
                   {1, ErrEqualNotConnected},
                   {1, ErrNotEqualNotConnected}}},
        ErrorCase{"ProcessEveryCheck",
                  [](Machine& m) {
                      // The Process checks run target, source, then Next.
                      auto& p = m.add<TItcProcess>(1);
                      p.target = 108; // a digital input cannot be written
                      p.source = 113; // nor a digital output read
                  },
                  {{1, ErrTargetNotSelected}, {1, ErrSourceNotSelected}, {1, ErrNextNotConnected}}},
        ErrorCase{"ProcessSpecialsAccepted",
                  [](Machine& m) {
                      // Target 107 with source 108, and target 113 with the constant source 0,
                      // pass.
                      auto& a = m.add<TItcProcess>(1);
                      a.target = 107;
                      a.source = 108;
                      a.nextTarget = 1;
                      auto& b = m.add<TItcProcess>(2);
                      b.target = 113;
                      b.source = 0;
                      b.nextTarget = 1;
                  },
                  {}},
        ErrorCase{"NumCmpEveryCheck",
                  [](Machine& m) {
                      // Target 103 and source 101 are refused, and the three missing jumps are
                      // recorded as Equal, Less, Greater.
                      auto& n = m.add<TItcNumCmp>(1);
                      n.target = 103;
                      n.source = 101;
                  },
                  {{1, ErrTargetNotSelected},
                   {1, ErrSourceNotSelected},
                   {1, ErrEqualNotConnected},
                   {1, ErrLessNotConnected},
                   {1, ErrGreaterNotConnected}}},
        ErrorCase{"WdtEveryCheck",
                  [](Machine& m) {
                      // Start time 1 and increment 81 are refused, the unset flag 0 counts as
                      // unselected, and Next is missing.
                      auto& w = m.add<TItcWdt>(1);
                      w.startTime = 1;
                      w.increment = 81;
                  },
                  {{1, ErrStartTimeNotSelected},
                   {1, ErrIncrementNotSelected},
                   {1, ErrFlagNotSelected},
                   {1, ErrNextNotConnected}}},
        ErrorCase{"ReturnNeverFails", [](Machine& m) { m.add<TItcTmrReturn>(1); }, {}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ItemErrors, EveryCodeHasItsText)
{
    EXPECT_EQ(ErrorText(ErrTargetNotSelected), "Target must be selected");
    EXPECT_EQ(ErrorText(ErrStateNumberNotUnique), "State number mast be unique");
    EXPECT_EQ(ErrorText(ErrNotEqualNotConnected), "[Not Equal] Connection must be defined");
    EXPECT_EQ(ErrorText(ErrFlagNotSelected), "Flag must be selected");
    // Codes with no text, such as 0 and 18, give an empty string.
    EXPECT_EQ(ErrorText(0), "");
    EXPECT_EQ(ErrorText(18), "");
}

// All 120 items record one error each, but the list keeps only the first 99, items 1..99 in order.
TEST(ItemErrors, ListKeepsTheFirst99)
{
    Machine m;
    for (int id = 1; id <= 120; ++id)
        m.add<TitcSecOfCentury>(id).target = 31; // Next not connected
    const CheckResult result = CheckMachine(MachineId::Online, m.list);
    ASSERT_EQ(result.errors.count(), 99);
    EXPECT_EQ(result.errors[0], (ErrorRecord{1, ErrNextNotConnected}));
    EXPECT_EQ(result.errors[98], (ErrorRecord{99, ErrNextNotConnected}));
}

TEST(ItemErrors, InstructionIsWrittenDespiteErrors)
{
    // Item 1's Next is unconnected: its jump is base - 1, and item 2 is still
    // compiled right after it.
    Machine m;
    m.add<TItcGetSequence>(1).target = 1;
    auto& date = m.add<TItcGetDate>(2);
    date.target = 2;
    date.nextTarget = 1;
    TIT builder("x.zmk", "V1");
    ErrorList errors;
    builder.CompileMachine(MachineId::Online, m.list, errors);
    EXPECT_EQ(errors.records(), (std::vector<ErrorRecord>{{1, ErrNextNotConnected}}));
    // Item 2's GetDate starts at byte 4, right after item 1's four bytes, so the error neither
    // drops nor shortens item 1.
    EXPECT_EQ(CodeOf(builder.onlineCode), (Bytes{7, 0, 0xFF, 0xFF, 197, 1, 0, 0}));
}

// State numbers need only be unique within one machine. Both machines use 9, and the shared error
// list stays empty after both compiles.
TEST(ItemErrors, SameStateNumberInAnotherMachineIsFine)
{
    Machine online;
    auto& a = online.add<TItcSync>(1);
    a.stateNumber = 9;
    a.source = 1;
    Machine offline;
    auto& b = offline.add<TItcSync>(1);
    b.stateNumber = 9;
    b.source = 1;
    TIT builder("x.zmk", "V1");
    ErrorList errors;
    builder.CompileMachine(MachineId::Online, online.list, errors);
    EXPECT_TRUE(errors.empty());
    builder.CompileMachine(MachineId::Offline, offline.list, errors);
    EXPECT_TRUE(errors.empty());
}

// Values that do not fit their field abandon the compile and say where.
struct FailureCase {
    // expected is the exact text returned through CheckResult::failure.
    const char* name;
    std::function<void(Machine&)> build;
    const char* expected; // the failure's description
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class LimitTest : public testing::TestWithParam<FailureCase> {};

// Breaking a limit stops the check: failure carries a description that names the machine, the item
// and the field.
TEST_P(LimitTest, FailsTheCompile)
{
    const FailureCase& c = GetParam();
    Machine m;
    c.build(m);
    const CheckResult result = CheckMachine(MachineId::Online, m.list);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(*result.failure, c.expected);
}

// Worked: ConstantStart allows 0..256 because a constant text's start goes out minus one. A Real
// source keeps the start as typed, so there 256 is refused. Connections must lie in 1..1000; -2
// and 1001 fail, and 0 stays the unset value.
INSTANTIATE_TEST_SUITE_P(
    Fields, LimitTest,
    testing::Values(FailureCase{"StateNumberAbove255", [](Machine& m) { m.add<TItcSync>(3).stateNumber = 256; },
                                "Online: item 3: State # 256 is outside 0..255"},
                    FailureCase{"NegativeStateNumber", [](Machine& m) { m.add<TItcReadKeyMenu>(3).stateNumber = -1; },
                                "Online: item 3: State # -1 is outside 0..255"},
                    FailureCase{"InputColumnBeyondByte", [](Machine& m) { m.add<TItcInputMenu>(2).inputColumn = 256; },
                                "Online: item 2: Input Pos. Col 256 does not fit in one byte (0..255)"},
                    FailureCase{"InputFormatBeyondByte",
                                [](Machine& m) { m.add<TItcInputMenu>(2).inputFormat = 0x121; },
                                "Online: item 2: input format 289 does not fit in one byte (0..255)"},
                    FailureCase{"Tag", [](Machine& m) { m.add<TItcWriteToFlash>(1).tag = 256; },
                                "Online: item 1: Const.Integer 256 does not fit in one byte (0..255)"},
                    FailureCase{"Operation", [](Machine& m) { m.add<TItcProcess>(1).operation = -1; },
                                "Online: item 1: Operation -1 does not fit in one byte (0..255)"},
                    FailureCase{"Occurrence", [](Machine& m) { m.add<TItcStrPos>(1).occurrence = 256; },
                                "Online: item 1: Position 256 does not fit in one byte (0..255)"},
                    // Start goes out counted from 0; the failure names what was typed.
                    FailureCase{"ConstantStart", [](Machine& m) { m.add<TItcStrCopy>(1).constStart = 300; },
                                "Online: item 1: Cons.Start 300 is outside 0..256"},
                    FailureCase{"ConstantStartOfARealGoesOutAsTyped",
                                [](Machine& m) {
                                    // With the Real source 81 the start is not moved back, so 256
                                    // no longer fits its byte.
                                    auto& s = m.add<TItcStrCopy>(1);
                                    s.source = 81;
                                    s.constStart = 256;
                                },
                                "Online: item 1: Cons.Start 256 is outside 0..255"},
                    FailureCase{"ConstantEnd", [](Machine& m) { m.add<TItcStrCat>(1).constEnd = -4; },
                                "Online: item 1: Cons.End -4 is outside 0..255"},
                    FailureCase{"ConstantEndBeyondByte", [](Machine& m) { m.add<TItcStrCat>(1).constEnd = 256; },
                                "Online: item 1: Cons.End 256 is outside 0..255"},
                    FailureCase{"IntegerConstantBeyond32Bits",
                                [](Machine& m) {
                                    // 2147483648 is one past the largest 32-bit integer, and
                                    // Integer target 31 needs the constant in that form.
                                    auto& p = m.add<TItcProcess>(1);
                                    p.target = 31;
                                    p.constValue = 2147483648.0;
                                },
                                "Online: item 1: constant 2147483648.000000 does not fit a 32-bit integer"},
                    FailureCase{"ConnectionBeyondIds", [](Machine& m) { m.add<TItcGetSequence>(4).nextTarget = 1001; },
                                "Online: item 4: connection to item 1001, which is outside 1..1000"},
                    FailureCase{"NegativeLocalConnection",
                                [](Machine& m) { m.add<TItcInputMenu>(4).cancelTarget = -2; },
                                "Online: item 4: connection to item -2, which is outside 1..1000"},
                    FailureCase{"UncheckedVariableIndex",
                                [](Machine& m) {
                                    // end is a field with no item check, so index 116 fails the
                                    // compile instead of recording an error.
                                    auto& s = m.add<TItcStrCopy>(1);
                                    s.target = 1;
                                    s.source = 2;
                                    s.end = 116;
                                    s.nextTarget = 1;
                                },
                                "Online: item 1: variable index 116 names no variable (0..115)"},
                    FailureCase{"ScreenTooLong",
                                [](Machine& m) {
                                    // The marker falls in column 20 with B after it, so the
                                    // variable's two bytes make 161 in all.
                                    m.add<TItcInputMenu>(1).screenText = std::string(19, ' ')
                                                                         + "\xB2"
                                                                           "BC";
                                },
                                "Online: item 1: screen text does not fit in 160 bytes"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// target is checked, so index 500 records ErrTargetNotSelected and failure stays empty.
TEST(Limits, VariableIndexOutsideTableOnlyReportedWhenChecked)
{
    // A checked field out of range is the item's error, not a failure.
    Machine m;
    auto& s = m.add<TItcStrCopy>(1);
    s.target = 500;
    s.nextTarget = 1;
    const CheckResult result = CheckMachine(MachineId::Online, m.list);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.errors.records(), (std::vector<ErrorRecord>{{1, ErrTargetNotSelected}}));
}

TEST(Limits, MoreThan256ScreensFail)
{
    Machine m;
    for (int id = 1; id <= 257; ++id) {
        auto& r = m.add<TItcReadKeyMenu>(id);
        // The state numbers cycle through 0..255 so that none breaks its range; item 257 would be
        // the 257th screen, and the failure names it.
        r.stateNumber = (id - 1) % 256;
        r.f1Target = 1;
    }
    const CheckResult result = CheckMachine(MachineId::Online, m.list);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(*result.failure, "Online: item 257: more than 256 screens in one machine");
}

TEST(Limits, CodeAreaOfMachineAndTimerMachine)
{
    // 1000 StrCpy of a constant take 31000 bytes; the timer machine's code
    // follows in the same 37460 bytes, and its 209th item no longer fits.
    Machine online, timer;
    // A StrCpy of a constant is 31 bytes: opcode, four two-byte operands, 20 text bytes and a
    // jump. 1000 of them take 31000, leaving 6460; 208 timer items take 6448, and the 209th would
    // need 6479.
    for (int id = 1; id <= 1000; ++id) {
        auto& s = online.add<TItcStrCopy>(id);
        s.target = 1;
        s.nextTarget = 1;
    }
    for (int id = 1; id <= 300; ++id) {
        auto& s = timer.add<TItcStrCopy>(id);
        s.target = 1;
        s.nextTarget = 1;
    }
    TIT builder("x.zmk", "V1");
    ErrorList errors;
    builder.CompileMachine(MachineId::Online, online.list, errors);
    try {
        // The second call on the same builder places the timer machine's code after the Online
        // code and throws CompileFailure at the first item that passes the end.
        builder.CompileMachine(MachineId::OnlineTimer, timer.list, errors);
        FAIL() << "compiled past the end of the code area";
    } catch (const CompileFailure& failure) {
        EXPECT_EQ(failure.describe(),
                  "Online/Timer: item 209: code does not fit in the code area (37460 bytes for a machine and its "
                  "timer machine)");
    }
}

} // namespace
} // namespace qvt::test
