/*
 * Tests CompileLabel and CompileProjectLabel, which turn label text into an Argox command stream.
 * That text comes from BuildLabelText on a LabelDesign or is written by hand. In print mode each
 * variable field carries its initial value inline. In image mode the stream is preceded by a
 * header whose entries give each variable's kind, its number and the offset of the CR its value
 * goes before. The tests cover exact layouts, header entries, the image size limit, text that
 * fails to compile, and loading projects, where a failure leaves its error message in labelData.
 */
#include "label/argox_stream.h"
#include "label/label_compiler.h"
#include "label/label_text.h"
#include "label_samples.h"
#include "scripted_messages.h"
#include "project/project_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;
using namespace std::string_literals;

namespace {

// clang-format off
const std::string kSetup = "\x02" "e\r\x02O0220\r\x02" "f275\r\x02KI7"s + '\0' + "\r\x02V0\r\x02L\rH09\rPC\rD11\r";
// clang-format on
const std::string kClosing = "^01\rQ0001\r:0001\rE\r";

// Builds a zeroed header of kLabelHeaderBytes and sets its leading bytes. Byte 0 is the entry
// count and bytes 1 and 2 are the stream length, low byte first. Four bytes follow per entry:
// kind, number and the CR offset, as in {3, 148, 0, 2, 0, 55, 0, ...}.
std::string header(std::initializer_list<int> bytes)
{
    std::string h(kLabelHeaderBytes, '\0');
    size_t i = 0;
    for (int b : bytes)
        h[i++] = char(b);
    return h;
}

std::string compiled(const LabelDesign& design, LabelMode mode, const VariableTable& vars, bool* ok = nullptr)
{
    // out starts as "stale", so each call also checks that CompileLabel overwrites the output
    // whether it succeeds or fails.
    std::string out = "stale";
    bool result = CompileLabel(BuildLabelText(design, vars), vars, mode, out);
    if (ok)
        *ok = result;
    return out;
}

} // namespace

TEST(LabelCompiler, WorkedExampleInImageMode)
{
    VariableTable vars = resetTable();
    bool ok = false;
    std::string data = compiled(workedExampleDesign(), LabelMode::Image, vars, &ok);
    ASSERT_TRUE(ok);
    // clang-format off
    const std::string stream = kSetup +
                               "2911101" "0060" "0111\r"
                               "2912101" "0060" "0081" "ABC\r"
                               "2X11000" "0005" "0071" "L002060\r"
                               "2911101" "0060" "0011\r"
                               "2d00041" "0060" "0023\r" +
                               kClosing;
    // clang-format on
    ASSERT_EQ(stream.size(), 148u);
    // Three entries over a 148-byte stream: kind 2 number 0 at offset 55, and kind 3 number 1 at
    // offsets 113 and 129. Offset 55 is 40 setup bytes + 7 + 4 + 4, the CR that ends the first
    // record.
    EXPECT_EQ(data, header({3, 148, 0, 2, 0, 55, 0, 3, 1, 113, 0, 3, 1, 129, 0}) + stream);
    // Each entry points at the CR its value goes before.
    for (size_t offset : {55u, 113u, 129u})
        EXPECT_EQ(stream[offset], '\r');
}

TEST(LabelCompiler, PrintModeFillsInitialValues)
{
    VariableTable vars = resetTable();
    // vars[1] fills the first field, and vars[32] fills both the later field and the barcode, as
    // the expected records show.
    vars[1].initialValue = "A-17";
    vars[32].initialValue = "1234";
    vars[32].name = "code"; // the label text holds default names, so renaming changes nothing
    bool ok = false;
    std::string stream = compiled(workedExampleDesign(), LabelMode::Print, vars, &ok);
    ASSERT_TRUE(ok);
    // clang-format off
    EXPECT_EQ(stream, kSetup +
                          "2911101" "0060" "0111" "A-17\r"
                          "2912101" "0060" "0081" "ABC\r"
                          "2X11000" "0005" "0071" "L002060\r"
                          "2911101" "0060" "0011" "1234\r"
                          "2d00041" "0060" "0023" "1234\r" +
                          kClosing);
    // clang-format on
}

// A line break in a fixed text would end its record early (the rest read as
// commands): each prints as a space, in both modes, while the label text
// keeps the text byte for byte.
TEST(LabelCompiler, LineBreaksInATextPrintAsSpaces)
{
    VariableTable vars = resetTable();
    LabelDesign d;
    // Vertical gives upright records (leading 1). SurfaceHeight 100 minus y 40 gives the row 0060.
    d.Direction = "Vertical";
    d.SurfaceHeight = 100;
    addElement(d, ElementKind::Text, 1, 40, 2, 3, "A\r\nB\rC\nD\n\r", 3);
    // A CR LF pair becomes one space, while a lone CR, a lone LF and an LF CR pair give one space
    // per byte, hence the two trailing spaces.
    const std::string record = "1911101"
                               "0060"
                               "0001"
                               "A B C D  \r";
    EXPECT_EQ(compiled(d, LabelMode::Print, vars), kSetup + record + kClosing);
    const std::string data = compiled(d, LabelMode::Image, vars);
    EXPECT_EQ(data.substr(kLabelHeaderBytes), kSetup + record + kClosing);

    // The round trip through LoadLabelText shows that the replacement happens only in the compiled
    // stream.
    LabelDesign back;
    ScriptedMessages messages;
    ASSERT_TRUE(LoadLabelText(BuildLabelText(d, vars), back, vars, messages));
    EXPECT_EQ(lettered(*back.Elements[0])->Text, "A\r\nB\rC\nD\n\r");
}

// Code 39 has capitals only: a value in small letters prints as the capitals
// its bars encode, caption included. Fields and Interleaved 2 of 5 print the
// value as it is.
TEST(LabelCompiler, Code39PrintsWhatItsBarsEncode)
{
    VariableTable vars = resetTable();
    vars[1].initialValue = "qvt-42a";
    for (const char* type : {"CODE39", "ITF25"}) {
        SCOPED_TRACE(type);
        LabelDesign d;
        d.Direction = "Vertical";
        d.SurfaceHeight = 100;
        d.BarcodeType = type;
        addElement(d, ElementKind::Field, 1, 40, 2, 3, "str01", 3);
        addElement(d, ElementKind::Barcode, 1, 90, 2, 20, "str01", 3);
        // Field row 100 - 40 = 60. Caption row 100 - 90 = 10. Bars row 10 + 4 * 3 = 22, with
        // height (100 - 20) - 22 = 58. CODE39 selects a00 and ITF25 selects d00.
        const bool code39 = std::string(type) == "CODE39";
        const std::string value = code39 ? "QVT-42A" : "qvt-42a";
        EXPECT_EQ(compiled(d, LabelMode::Print, vars), kSetup
                                                           + "1911101"
                                                             "0060"
                                                             "0001"
                                                             "qvt-42a\r"
                                                           + "1911101"
                                                             "0010"
                                                             "0001"
                                                           + value + "\r" + (code39 ? "1a00058" : "1d00058")
                                                           + "0022"
                                                             "0001"
                                                           + value + "\r" + kClosing);
    }
}

TEST(LabelCompiler, PrintModeShowsTheNameOfAnUnknownVariable)
{
    VariableTable vars = resetTable();
    std::string text = "#1#cnt=1\\#EtiketTipi=Et40x20\\#EtiketYon=Vertical\\#height=100\\"
                       "#Tip=Alan\\#alan=str99\\#font=3\\#x=1\\#y=40\\#x1=2\\#y1=3\\#2";
    std::string out;
    // Print mode accepts str99 and writes its name where a value would go.
    ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Print, out));
    // clang-format off
    EXPECT_EQ(out, kSetup + "1911101" "0060" "0001" "str99\r" + kClosing);
    // clang-format on
    // The terminal has no string 99: the image cannot refer to it.
    EXPECT_FALSE(CompileLabel(text, vars, LabelMode::Image, out));
    // The failing image compile leaves out empty, replacing the earlier print output.
    EXPECT_EQ(out, "");
}

TEST(LabelCompiler, EmptyDesignAndEmptyText)
{
    VariableTable vars = resetTable();
    LabelDesign empty;
    // An empty design has zero header entries and a stream length of 58, which is just the setup
    // and closing blocks.
    EXPECT_EQ(compiled(empty, LabelMode::Image, vars), header({0, 58, 0}) + kSetup + kClosing);
    EXPECT_EQ(compiled(empty, LabelMode::Print, vars), kSetup + kClosing);

    ProjectState project;
    project.labelData = "old data";
    std::string out = "stale";
    // A project with no label text compiles to an empty output, returns true and also clears the
    // old labelData.
    EXPECT_TRUE(CompileLabel(project, LabelMode::Print, out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(project.labelData, "");
}

TEST(LabelCompiler, InsertionEntries)
{
    struct Row {
        const char* variable;
        int kind;
        int number;
    };
    // Kind 2 is str, 3 is int and 4 is flt. The number is the value after the three-letter prefix
    // minus one, so int5 reads 5 and gives 4, and flt123 reads 12 and gives 11.
    const Row rows[] = {{"str01", 2, 0},
                        {"str30", 2, 29},
                        {"int01", 3, 0},
                        {"int50", 3, 49},
                        {"flt01", 4, 0},
                        {"flt20", 4, 19},
                        // Only the fourth and fifth characters count, however many there are.
                        {"int5", 3, 4},
                        {"flt123", 4, 11}};
    VariableTable vars = resetTable();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.variable);
        LabelDesign d;
        d.Direction = "Vertical";
        d.SurfaceHeight = 100;
        addElement(d, ElementKind::Field, 0, 0, 0, 0, r.variable);
        std::string data = compiled(d, LabelMode::Image, vars);
        // One field record is 7 + 4 + 4 + 1 = 16 bytes, with no value in image mode.
        ASSERT_EQ(data.size(), kLabelHeaderBytes + 58 + 16);
        // The first seven bytes hold one entry, a length of 74 (58 + 16) and the offset 55 (40 +
        // 15).
        EXPECT_EQ(data.substr(0, 7), header({1, 74, 0, r.kind, r.number, 55, 0}).substr(0, 7));
    }
}

TEST(LabelCompiler, FailuresGiveAnEmptyOutput)
{
    VariableTable vars = resetTable();
    const std::string good = "#Tip=Alan\\#alan=str01\\#font=3\\#x=1\\#y=1\\#x1=1\\#y1=1\\";
    struct Row {
        const char* what;
        std::string text;
    };
    // Each row breaks one rule: the markers #1 then #2, a lower-case str, int or flt prefix with a
    // readable number in range (str up to 30, int up to 50, flt up to 20, never zero), a font
    // within 0..400, or at most 30 header entries.
    const Row rows[] = {
        {"no end marker", "#1#cnt=0\\"},
        {"end marker before start marker", "#2#1#cnt=0\\"},
        {"variable of no kind", "#1#cnt=1\\#Tip=Alan\\#alan=abc01\\#font=3\\#2"},
        {"upper-case kind letter", "#1#cnt=1\\#Tip=Barkod\\#alan=Str01\\#font=3\\#2"},
        {"non-numeric number", "#1#cnt=1\\#Tip=Alan\\#alan=strXY\\#font=3\\#2"},
        {"short name", "#1#cnt=1\\#Tip=Alan\\#alan=s1\\#font=3\\#2"},
        {"no variable name", "#1#cnt=1\\#Tip=Alan\\#alan=\\#font=3\\#2"},
        {"half a number", "#1#cnt=1\\#Tip=Alan\\#alan=int1x\\#font=3\\#2"},
        {"number zero", "#1#cnt=1\\#Tip=Alan\\#alan=int00\\#font=3\\#2"},
        {"beyond the integers", "#1#cnt=1\\#Tip=Alan\\#alan=int51\\#font=3\\#2"},
        {"beyond the floats", "#1#cnt=1\\#Tip=Barkod\\#alan=flt21\\#font=3\\#2"},
        {"font above the table", "#1#cnt=1\\#Tip=Yazi\\#yazi=A\\#font=401\\#2"},
        {"negative font", "#1#cnt=1\\#Tip=Alan\\#alan=str01\\#font=-1\\#2"},
        {"31st entry", "#1#cnt=31\\" +
                           [&] {
                               std::string s;
                               for (int i = 0; i < 31; ++i)
                                   s += good;
                               return s;
                           }()
                           + "#2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string out = "stale";
        // Every failure returns false and leaves out empty.
        EXPECT_FALSE(CompileLabel(r.text, vars, LabelMode::Image, out));
        EXPECT_EQ(out, "");
    }
}

TEST(LabelCompiler, FifteenBarcodesFillTheHeader)
{
    VariableTable vars = resetTable();
    LabelDesign d;
    // Each barcode takes two header entries, one for its caption and one for its bars, so 15 of
    // them fill all 30.
    for (int i = 0; i < 15; ++i)
        addElement(d, ElementKind::Barcode, 10, 100, 40, 50, "int01");
    EXPECT_EQ(d.VariableSlots(), 30);
    bool ok = false;
    std::string data = compiled(d, LabelMode::Image, vars, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(data[0], 30);
    // Entries start at byte 3 and are four bytes long, so this is the kind byte of the 30th entry.
    EXPECT_NE(data[3 + 4 * 29], 0); // the last entry is filled in

    // One more field would need a 31st entry, so the compile fails with empty data.
    addElement(d, ElementKind::Field, 10, 100, 40, 50, "int01");
    data = compiled(d, LabelMode::Image, vars, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(data, "");
}

TEST(LabelCompiler, BarcodeRowsAndHeights)
{
    // Font 4 lifts the bars 5 rows; the bars start 4 rows per font number
    // above the caption and reach up to the element's top.
    struct Row {
        int font;
        int y;
        int y1;
        const char* caption;
        const char* bars;
    };
    // With SurfaceHeight 151 and y 140, the caption row is 11. For font 3 the bars row is 11 + 4 *
    // 3 = 23, the top is 151 - 87 = 64, and the height is 64 - 23 = 41. Font 4 gives row 11 + 16 +
    // 5 = 32 and height 32. Negative rows and heights are written as they come (00-9, 000-2).
    const Row rows[] = {
        // clang-format off
        {3, 140, 87, "1911101" "0011" "0010\r", "1d00041" "0023" "0010\r"},
        {4, 140, 87, "1912101" "0011" "0010\r", "1d00032" "0032" "0010\r"},
        {5, 140, 87, "1922101" "0011" "0010\r", "1d00033" "0031" "0010\r"},
        {3, 160, 150, "1911101" "00-9" "0010\r", "1d000-2" "0003" "0010\r"},
        {3, 140, 130, "1911101" "0011" "0010\r", "1d000-2" "0023" "0010\r"},
        // clang-format on
    };
    VariableTable vars = resetTable();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.font);
        LabelDesign d;
        d.Direction = "Vertical";
        d.SurfaceHeight = 151;
        addElement(d, ElementKind::Barcode, 10, r.y, 50, r.y1, "int02", r.font);
        std::string stream = compiled(d, LabelMode::Image, vars).substr(kLabelHeaderBytes);
        EXPECT_EQ(stream, kSetup + r.caption + r.bars + kClosing);
    }
}

TEST(LabelCompiler, OversizedLabelIsRefusedWhole)
{
    VariableTable vars = resetTable();
    LabelDesign d;
    d.Direction = "Vertical";
    d.SurfaceHeight = 200;
    // Each text line is 1 + 6 + 4 + 4 + 40 + 1 = 56 bytes.
    const std::string text(40, 'W');
    // Each loop adds one 56-byte text record and stops while the total is still at least one
    // record below kMaxLabelDataBytes.
    while (kLabelHeaderBytes + 58 + 56 * d.Elements.size() <= kMaxLabelDataBytes - 56)
        addElement(d, ElementKind::Text, 1, 100, 2, 90, text);
    bool ok = false;
    std::string data = compiled(d, LabelMode::Image, vars, &ok);
    ASSERT_TRUE(ok);
    EXPECT_LE(data.size(), kMaxLabelDataBytes);
    // Bytes 1 and 2 hold the stream length after the header, low byte first.
    EXPECT_EQ(uint8_t(data[1]) | uint8_t(data[2]) << 8, int(data.size() - kLabelHeaderBytes));

    // This loop pushes the total just past the limit.
    while (kLabelHeaderBytes + 58 + 56 * d.Elements.size() <= kMaxLabelDataBytes)
        addElement(d, ElementKind::Text, 1, 100, 2, 90, text);
    data = compiled(d, LabelMode::Image, vars, &ok);
    EXPECT_FALSE(ok);
    // An image that is too large returns false and yields kLabelTooLarge instead of an empty
    // output.
    EXPECT_EQ(data, kLabelTooLarge);
    // The print stream has no such limit.
    EXPECT_EQ(compiled(d, LabelMode::Print, vars, &ok).size(), 58 + 56 * d.Elements.size());
    EXPECT_TRUE(ok);
}

TEST(LabelCompiler, ExactlyFiveKilobytesIsAccepted)
{
    VariableTable vars = resetTable();
    LabelDesign d;
    d.Direction = "Vertical";
    d.SurfaceHeight = 200;
    // 123 + 58 + n lines of 16 + text bytes = 5120 exactly.
    size_t room = kMaxLabelDataBytes - kLabelHeaderBytes - 58;
    // Each 116-byte record is a 16-byte frame plus 100 characters. Forty-two of them leave 67
    // bytes, below 132, so the last text gets 51 'y's and fills exactly 5120.
    while (room >= 16 + 100 + 16) {
        addElement(d, ElementKind::Text, 1, 100, 2, 90, std::string(100, 'x'));
        room -= 116;
    }
    addElement(d, ElementKind::Text, 1, 100, 2, 90, std::string(room - 16, 'y'));
    bool ok = false;
    std::string data = compiled(d, LabelMode::Image, vars, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(data.size(), kMaxLabelDataBytes);
}

TEST(LabelCompiler, FieldsThatFailToReadPrintAsZeroAndEmpty)
{
    VariableTable vars = resetTable();
    std::string out;
    // A missing kind prints nothing; an unreadable number stops every later read.
    std::string text = "#1#cnt=3\\#EtiketYon=Vertical\\#height=50\\"
                       "#x=1\\#y=2\\"
                       "#Tip=Yazi\\#yazi=A\\#font=3\\#x=one\\#y=2\\#x1=1\\#y1=1\\"
                       "#Tip=Cizgi\\#x=1\\#y=2\\#x1=3\\#y1=0\\#2";
    // The first element has no Tip and prints nothing. The second fails on x=one, so x and y read
    // as 0, giving row 50 - 0 and column 0000. With reads stopped, the line element after it
    // prints nothing either.
    ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Print, out));
    // clang-format off
    EXPECT_EQ(out, kSetup + "1911101" "0050" "0000" "A\r" + kClosing);
    // clang-format on
}

TEST(LabelCompiler, CoordinatesAtTheIntegerLimitsAreWrittenInFull)
{
    // Rows, lengths and bar heights are differences of two stored numbers: at
    // the limits of a stored number they must not wrap round to the other sign.
    VariableTable vars = resetTable();
    std::string out;
    const std::string text = "#1#cnt=2\\#EtiketYon=Vertical\\#height=2147483647\\"
                             "#Tip=Cizgi\\#x=-2147483648\\#y=-2147483648\\#x1=2147483647\\#y1=2147483647\\"
                             "#Tip=Barkod\\#alan=str01\\#font=3\\#x=0\\#y=-2147483648\\#x1=0\\#y1=2147483647\\#2";
    // Row = 2147483647 - (-2147483648) = 4294967295. The bars row adds 4 * 3 to give 4294967307,
    // and the bar height is 0 - 4294967307.
    ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Print, out));
    // clang-format off
    EXPECT_EQ(out, kSetup +
                       "1X11000" "4294967295" "-2147483648" "L" "4294967295" "-4294967295\r"
                       "1911101" "4294967295" "0000\r"
                       "1a00-4294967307" "4294967307" "0000\r" +
                       kClosing);
    // clang-format on
}

TEST(LabelCompiler, HugeCountWithoutElementsEndsAtOnce)
{
    VariableTable vars = resetTable();
    std::string out;
    // A huge count with no element records behind it still compiles at once to the empty image.
    ASSERT_TRUE(CompileLabel("#1#cnt=2147483647\\#2", vars, LabelMode::Image, out));
    EXPECT_EQ(out, header({0, 58, 0}) + kSetup + kClosing);
}

TEST(LabelCompiler, ProjectLabelKeepsTheErrorText)
{
    struct Row {
        std::string text;
        bool ok;
        std::string data;
    };
    // 200 text records of 30 characters each exceed the image size limit.
    std::string huge = "#1#cnt=200\\#EtiketYon=Vertical\\";
    for (int i = 0; i < 200; ++i)
        huge += "#Tip=Yazi\\#yazi=" + std::string(30, 'x') + "\\#font=3\\#x=1\\#y=1\\#x1=1\\#y1=1\\";
    huge += "#2";
    const Row rows[] = {
        {"", true, ""},
        {"#1#cnt=0\\#2", true, header({0, 58, 0}) + kSetup + kClosing},
        {"#1#cnt=0\\", false, "Label File open error."},
        {huge, false, "Label File open error.\rFile Size max: 5 Kbyte"},
    };
    for (const Row& r : rows) {
        ProjectState project;
        project.labelText = r.text;
        project.labelData = "old";
        // CompileProjectLabel stores its result in labelData: empty for empty text, the image on
        // success, and the error text on failure, with the size limit added on a second line.
        EXPECT_EQ(CompileProjectLabel(project), r.ok);
        EXPECT_EQ(project.labelData, r.data);
    }
}

TEST(LabelCompiler, OpeningAProjectWithABrokenLabelStillOpensIt)
{
    TempDir dir;
    std::string bytes = readFile(sourcePath("examples/stockcount.zmk"));
    // Replace the last line, the label text, by one without its end marker.
    size_t lastLine = bytes.rfind("\r\n", bytes.size() - 3);
    ASSERT_NE(lastLine, std::string::npos);
    bytes = bytes.substr(0, lastLine + 2) + "#1#cnt=1\\#Tip=Yazi\\#yazi=A\\\r\n";
    writeFile(dir.path("broken.zmk"), bytes);

    ProjectState project;
    ScriptedMessages messages;
    // The project still opens: the label error is reported once and its text is kept in labelData.
    EXPECT_EQ(LoadProjectFile(dir.path("broken.zmk"), project, messages), LoadResult::Opened);
    EXPECT_TRUE(project.isOpen());
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"Label File open error."});
    EXPECT_EQ(project.labelText, "#1#cnt=1\\#Tip=Yazi\\#yazi=A\\");
    EXPECT_EQ(project.labelData, "Label File open error.");
}

TEST(LabelCompiler, OpeningAProjectCompilesItsLabel)
{
    TempDir dir;
    std::string bytes = readFile(sourcePath("examples/stockcount.zmk"));
    size_t lastLine = bytes.rfind("\r\n", bytes.size() - 3);
    VariableTable vars = resetTable();
    const std::string text = BuildLabelText(workedExampleDesign(), vars);
    writeFile(dir.path("label.zmk"), bytes.substr(0, lastLine + 2) + text + "\r\n");

    ProjectState project;
    ScriptedMessages messages;
    EXPECT_EQ(LoadProjectFile(dir.path("label.zmk"), project, messages), LoadResult::Opened);
    // A valid label opens with no messages, and labelData equals the image-mode compile of the
    // same text.
    EXPECT_EQ(messages.transcript(), "");
    std::string expected;
    ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Image, expected));
    EXPECT_EQ(project.labelData, expected);
}

TEST(LabelCompiler, LabelPropertiesPickSizeBarcodeAndTurn)
{
    struct Row {
        const char* type;
        const char* direction;
        const char* barcode;
        std::string lines;
    };
    // Only an exact "Horizontal" turns records (leading 2, column DimB - 10): 70 - 10 = 60 for
    // Et40x20, and 220 - 10 = 210 for Et60x60 and for the unknown Et1x1, which falls back to the
    // 30 by 60 size. Only an exact ITF25 selects d00; CODE39, itf25 and an empty value give a00.
    const Row rows[] = {
        // clang-format off
        {"Et40x20", "Horizontal", "ITF25", "2911101" "0060" "0011" "0\r" "2d00041" "0060" "0023" "0\r"},
        {"Et60x60", "Horizontal", "CODE39", "2911101" "0210" "0011" "0\r" "2a00041" "0210" "0023" "0\r"},
        {"Et1x1", "Horizontal", "itf25", "2911101" "0210" "0011" "0\r" "2a00041" "0210" "0023" "0\r"},
        {"Et40x20", "horizontal", "ITF25", "1911101" "0011" "0010" "0\r" "1d00041" "0023" "0010" "0\r"},
        {"Et40x20", "", "", "1911101" "0011" "0010" "0\r" "1a00041" "0023" "0010" "0\r"},
        // clang-format on
    };
    // Print mode: each line carries int02's initial value, 0.
    VariableTable vars = resetTable();
    for (const Row& r : rows) {
        // clang-format off
        SCOPED_TRACE(std::string(r.type) + " " + r.direction + " " + r.barcode);
        // clang-format on
        const std::string text = "#1#cnt=1\\#DegiskenCnt=2\\#EtiketTipi=" + std::string(r.type)
                                 + "\\#EtiketYon=" + r.direction + "\\#BarkodTipi=" + r.barcode
                                 + "\\#width=76\\#height=151\\"
                                   "#Tip=Barkod\\#alan=int02\\#font=3\\#x=10\\#y=140\\#x1=50\\#y1=87\\#2";
        std::string out;
        ASSERT_TRUE(CompileLabel(text, vars, LabelMode::Print, out));
        EXPECT_EQ(out, kSetup + r.lines + kClosing);
    }
}
