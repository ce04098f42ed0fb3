/*
 * Checks the command stream that TArgox builds for one label. BeginLabel resets Stream to a fixed
 * setup block and stores the size, the barcode type and the turn. Each Add call then appends one
 * CR-terminated record, and FinishLabel appends the closing block carrying its argument.
 * SizeCodeOf, FontCodeOf and numberField are checked on their own against literal tables. Expected
 * bytes are written out in full, so any change in record layout shows up as a mismatch.
 */
#include "label/argox_stream.h"

#include <gtest/gtest.h>

using namespace qvt;
using namespace std::string_literals;

namespace {

// clang-format off
const std::string kSetup = "\x02" "e\r\x02O0220\r\x02" "f275\r\x02KI7"s + '\0' + "\r\x02V0\r\x02L\rH09\rPC\rD11\r";
// clang-format on
const std::string kClosing = "^01\rQ0001\r:0001\rE\r";

} // namespace

// The closing block is 18 bytes (4 + 6 + 6 + 2), so the setup block takes the other 40 of the 58.
TEST(ArgoxStream, EmptyLabelIsSetupAndClosingBlocks)
{
    TArgox argox;
    // BeginLabel takes a size code, a barcode flag (1 picks d00, 0 picks a00) and a turn (1
    // upright, 2 turned, as the record tests show).
    argox.BeginLabel(SizeCodeOf("Et40x20"), 1, 2);
    const std::string& stream = argox.FinishLabel(1);
    EXPECT_EQ(kSetup.size(), kArgoxSetupBytes);
    EXPECT_EQ(kClosing.size(), kArgoxClosingBytes);
    EXPECT_EQ(stream, kSetup + kClosing);
    // 40 setup bytes plus 18 closing bytes; an empty label holds nothing else.
    EXPECT_EQ(stream.size(), 58u);

    // A new label discards the previous stream.
    argox.AddText(3, 1, 1, "x");
    // BeginLabel starts Stream again from the setup block, so the text record added just above is
    // gone.
    argox.BeginLabel(0, 0, 1);
    EXPECT_EQ(argox.Stream, kSetup);
    // FinishLabel writes its argument as the four-digit field after Q, so 12 becomes Q0012 while
    // the other closing fields stay the same.
    EXPECT_EQ(argox.FinishLabel(12), kSetup + "^01\rQ0012\r:0001\rE\r");
}

TEST(ArgoxStream, SizeTable)
{
    struct Row {
        const char* name;
        int code;
        int dimA;
        int dimB;
    };
    const Row rows[] = {
        {"Et30x60", 0, 110, 220},
        {"Et60x60", 2, 220, 220},
        {"Et50x50", 3, 180, 180},
        {"Et60x100", 4, 220, 365},
        {"Et60x140", 5, 220, 510},
        {"Et45x85", 6, 165, 310},
        {"Et50x35", 7, 175, 120},
        {"Et80x100", 8, 292, 365},
        {"Et125x100", 9, 455, 365},
        {"Et100x125", 10, 365, 455},
        {"Et85x120", 11, 310, 435},
        {"Et40x20", 12, 140, 70},
        // Unknown names, a different case included, fall back to the 30 x 60 label.
        {"", 0, 110, 220},
        {"et40x20", 0, 110, 220},
        {"Et40x21", 0, 110, 220},
    };
    // Each name goes through SizeCodeOf and then BeginLabel, so one row checks both the exact,
    // case-sensitive name lookup and the DimA and DimB stored for that code. An unknown name gets
    // code 0 and the 110 by 220 dimensions.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SizeCodeOf(r.name), r.code);
        TArgox argox;
        argox.BeginLabel(SizeCodeOf(r.name), 0, 1);
        EXPECT_EQ(argox.DimA, r.dimA);
        EXPECT_EQ(argox.DimB, r.dimB);
    }
}

TEST(ArgoxStream, FontCodesFollowTheRule)
{
    struct Row {
        int font;
        const char* code;
    };
    const Row rows[] = {
        {0, "911102"},
        {1, "912103"},
        {2, "923103"},
        {3, "911101"},
        {4, "912101"},
        {5, "922101"},
        {11, "911301"},
        {12, "921301"},
        {13, "912301"},
        {14, "922301"},
        {16, "911501"},
        {17, "921501"},
        {18, "912501"},
        {19, "922501"},
        {81, "911308"},
        {111, "911311"},
        {245, ""},
        {384, "922338"},
        {388, "912538"},
        {391, "911411"},
        // Gaps of the table: units 0 and 5, tens 9, 10, 19, 20, 29, 30 and above 38.
        {6, ""},
        {10, ""},
        {15, ""},
        {20, ""},
        {91, ""},
        {101, ""},
        {191, ""},
        {201, ""},
        {291, ""},
        {301, ""},
        {390, ""},
        {392, ""},
        {399, ""},
        {400, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.font);
        // known starts false, so the check below shows FontCodeOf setting it even where the
        // returned code is empty.
        bool known = false;
        EXPECT_EQ(FontCodeOf(r.font, &known), r.code);
        EXPECT_TRUE(known);
    }
    // known starts true so that each value outside the table must clear it. Fonts inside, gaps
    // included, keep it set.
    for (int outside : {-1, 401, 100000}) {
        bool known = true;
        EXPECT_EQ(FontCodeOf(outside, &known), "");
        EXPECT_FALSE(known) << outside;
    }
}

TEST(ArgoxStream, NumberFields)
{
    struct Row {
        int64_t value;
        int width;
        const char* text;
    };
    // numberField pads on the left with zeros up to the width and counts a minus sign as one of
    // the places (-5 at width 4 gives 00-5). It never truncates: 12345 at width 4 keeps all five
    // digits.
    const Row rows[] = {
        {0, 4, "0000"},  {60, 4, "0060"},   {1234, 4, "1234"},   {12345, 4, "12345"},
        {-5, 4, "00-5"}, {-123, 4, "-123"}, {-1234, 4, "-1234"}, {5, 3, "005"},
        {41, 3, "041"},  {120, 3, "120"},   {1000, 3, "1000"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(numberField(r.value, r.width), r.text) << r.value;
}

TEST(ArgoxStream, RecordLines)
{
    struct Row {
        const char* what;
        int rotation;
        int kind; // 0 text, 1 barcode, 2 line
        int64_t a, b, c, d;
        std::string text;
        std::string line;
    };
    // Et40x20: DimB is 70.
    const Row rows[] = {
        // clang-format off
        {"text turned", 2, 0, 3, 111, 10, 0, "", "2911101" "0060" "0111\r"},
        {"text upright", 1, 0, 4, 81, 10, 0, "ABC", "1912101" "0081" "0010" "ABC\r"},
        {"text without font code", 1, 0, 6, 5, 7, 0, "t", "1" "0005" "0007" "t\r"},
        {"text above the top edge", 1, 0, 3, -5, 10, 0, "", "1911101" "00-5" "0010\r"},
        {"column past the turn", 2, 0, 3, 11, 80, 0, "", "2911101" "0-10" "0011\r"},
        {"bars turned", 2, 1, 23, 10, 41, 0, "", "2d00041" "0060" "0023\r"},
        {"bars upright", 1, 1, 23, 10, 5, 0, "123", "1d00005" "0023" "0010" "123\r"},
        {"line turned", 2, 2, 71, 5, 60, 2, "", "2X11000" "0005" "0071" "L002060\r"},
        {"line upright", 1, 2, 71, 5, 60, 2, "", "1X11000" "0071" "0005" "L060002\r"},
        {"negative height", 1, 2, 10, 5, 60, -3, "", "1X11000" "0010" "0005" "L0600-3\r"},
        // clang-format on
    };
    // With Et40x20, DimB is 70. Upright text writes the font code, then b, then c. Turned text
    // writes DimB - c and then b, so c 10 gives 0060 and c 80 gives 0-10. Barcodes carry the
    // height in their type spec. Lines end with L and the two extents, written in the opposite
    // order when turned.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TArgox argox;
        argox.BeginLabel(SizeCodeOf("Et40x20"), 1, r.rotation);
        if (r.kind == 0)
            EXPECT_TRUE(argox.AddText(int(r.a), r.b, r.c, r.text));
        else if (r.kind == 1)
            argox.AddBarcode(r.a, r.b, r.text, r.c);
        else
            argox.AddLine(r.a, r.b, r.c, r.d);
        // Dropping the setup bytes leaves exactly the one record that the call appended.
        EXPECT_EQ(argox.Stream.substr(kArgoxSetupBytes), r.line);
        EXPECT_EQ(argox.Stream.back(), '\r');
    }
}

// A font outside 0..400 makes AddText return false and append nothing, so Stream stays the bare
// setup block.
TEST(ArgoxStream, FontOutsideTheTableAddsNothing)
{
    TArgox argox;
    argox.BeginLabel(0, 0, 1);
    EXPECT_FALSE(argox.AddText(401, 1, 1, "x"));
    EXPECT_FALSE(argox.AddText(-1, 1, 1, "x"));
    EXPECT_EQ(argox.Stream, kSetup);
}

TEST(ArgoxStream, EachBarcodeKeepsTheTypeAndItsOwnHeight)
{
    struct Row {
        int flag;
        const char* type;
    };
    for (Row r : {Row{1, "d00"}, Row{0, "a00"}}) {
        TArgox argox;
        argox.BeginLabel(0, r.flag, 1);
        // Before any barcode, the spec holds the flag's type with a default height.
        EXPECT_EQ(argox.BarcodeSpec, r.flag ? "d00049" : "a00048");
        // A height of four digits must not eat into the type of the next barcode.
        argox.AddBarcode(1, 2, "", 1500);
        argox.AddBarcode(3, 4, "", 7);
        // Each AddBarcode replaces the height in BarcodeSpec rather than appending to it. After
        // 1500, 7 and 41, the spec is the type followed by 041.
        argox.AddBarcode(5, 6, "", 41);
        // clang-format off
        EXPECT_EQ(argox.Stream.substr(kArgoxSetupBytes),
                  "1"s + r.type + "1500" "0001" "0002\r" "1" + r.type + "007" "0003" "0004\r" "1" + r.type +
                      "041" "0005" "0006\r");
        // clang-format on
        EXPECT_EQ(argox.BarcodeSpec, r.type + "041"s);
    }
}
