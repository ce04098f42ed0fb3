/*
 * Tests the INI reader and writer and the label design export and import built on it. The IniFile
 * cases check case-blind section and key lookup, that the first section of a name wins, that value
 * bytes are kept raw, integer fallbacks, and that set() edits the file in place. Design cases
 * export to a temporary directory, then either compare the exact CRLF bytes or import again and
 * compare both designs through describe(). Variables are stored by their default names and shown
 * by their current names from the VariableTable. Failure cases check the one error posted to
 * ScriptedMessages and how many elements a broken import leaves.
 */
#include "label/label_design_file.h"
#include "label/label_text.h"
#include "label_samples.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Flattens a design into a header line of label type, direction and barcode type, then one line
// per element, so two designs compare as strings and a failure shows a readable diff; an imported
// text element might read "Yazi 3 [Talvek] 7,8,10,10".
std::string describe(const LabelDesign& d)
{
    std::string out = d.LabelType + " " + d.Direction + " " + d.BarcodeType + "\n";
    for (const auto& e : d.Elements) {
        out += std::string(kindName(e->kind()));
        // Only lettered elements add font number and bracketed text; a line prints just its
        // coordinates, as in "Cizgi 0,0,10,10".
        if (const TLettered* l = lettered(*e))
            out += " " + std::to_string(l->FontNo) + " [" + l->Text + "]";
        out += " " + std::to_string(e->X) + "," + std::to_string(e->Y) + "," + std::to_string(e->X1) + ","
               + std::to_string(e->Y1) + "\n";
    }
    return out;
}

// Puts a '\r' before each '\n', so expected file bytes can be written with plain newlines:
// "a\nb\n" becomes "a\r\nb\r\n".
std::string crlf(std::string_view lines)
{
    std::string out;
    for (char c : lines) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

// value() gives nullopt when no key matches; lookups ignore letter case in both section and key,
// and the value is everything after the first '=', blanks included.
TEST(IniFile, ReadsAsInitializationFilesDo)
{
    // The input mixes CRLF lines with one bare LF line ("Quoted"), has a key before any section, a
    // commented line, a second section named " main " with blanks, and a value holding high bytes
    // and a second '='.
    const IniFile file(std::string_view("Stray=1\r\n"
                                        "[Main]\r\n"
                                        "  Key = spaced value  \r\n"
                                        "key=second\r\n"
                                        "; comment=no\r\n"
                                        "Number= -42 \r\n"
                                        "Bad=4x\r\n"
                                        "Quoted=\"q\"\n"
                                        "Empty=\r\n"
                                        "[ main ]\r\n"
                                        "Other=later section\r\n"
                                        "[Bytes]\r\n"
                                        "v=\x80\xFF\xF8=\x01\r\n"));
    struct Row {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Row rows[] = {
        {"main", "KEY", " spaced value  "}, // the value's bytes are kept as written
        {"MAIN", "number", " -42 "},
        {"Main", "Quoted", "\"q\""},
        {"Main", "Empty", ""},
        {"Main", "Other", std::nullopt}, // the first section of a name counts
        {"Main", "; comment", std::nullopt},
        {"Main", "Stray", std::nullopt},
        {"Bytes", "v", std::string("\x80\xFF\xF8=\x01")},
        {"None", "v", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        EXPECT_EQ(file.value(r.section, r.key), r.value);
    }
    // " -42 " parses despite its blanks; a trailing non-digit ("4x"), an empty value or a missing
    // key all give the default 7.
    EXPECT_EQ(file.integer("Main", "Number", 7), -42);
    EXPECT_EQ(file.integer("Main", "Bad", 7), 7);
    EXPECT_EQ(file.integer("Main", "Empty", 7), 7);
    EXPECT_EQ(file.integer("Main", "Missing", 7), 7);
    EXPECT_EQ(file.text("Main", "Missing", "fallback"), "fallback");
}

// set() finds section and key without regard to letter case, and keeps every line it does not
// touch, including the comment and the blank line.
TEST(IniFile, SettingKeepsEverythingElse)
{
    IniFile file(std::string_view("; made by hand\r\n"
                                  "[a]\r\n"
                                  "X=1\r\n"
                                  "keep=this\r\n"
                                  "\r\n"
                                  "[b]\r\n"
                                  "y=2\r\n"));
    file.set("A", "x", "10");  // replaced in place
    file.set("a", "new", "n"); // added at the end of its section, before the blank line
    file.set("c", "z", "3");   // a new section at the end
    // An empty value still writes the key, as "y=", rather than dropping it.
    file.set("b", "y", "");
    // The replaced key is written in the letter case passed to set(), so "X=1" becomes "x=10".
    EXPECT_EQ(file.bytes(), crlf("; made by hand\n"
                                 "[a]\n"
                                 "x=10\n"
                                 "keep=this\n"
                                 "new=n\n"
                                 "\n"
                                 "[b]\n"
                                 "y=\n"
                                 "[c]\n"
                                 "z=3\n"));
}

// The layout is [CNT] element count, [DEGISKENCNT] variable slots, [ETIKET] label properties,
// [EBAT] surface size, then one numbered section per element. DegiskenCnt=3 is one slot for the
// field plus two for the barcode. The barcode names variable 32 by its current name "count", but
// the file stores that entry's default name, int02.
TEST(LabelDesignFile, ExportWritesEveryKeyInOrder)
{
    TempDir dir;
    VariableTable vars = resetTable();
    vars[32].name = "count";
    LabelDesign d = workedExampleDesign();
    // The cast relies on element 3 of the worked example being a barcode.
    static_cast<TBarKod&>(*d.Elements[3]).Text = "count";
    ScriptedMessages messages;
    ASSERT_TRUE(ExportDesign(d, dir.path("label.ini"), vars, messages));
    EXPECT_EQ(readFile(dir.path("label.ini")),
              crlf("[CNT]\nCnt=4\n[DEGISKENCNT]\nDegiskenCnt=3\n"
                   "[ETIKET]\nEtiketTipi=Et40x20\nEtiketYon=Horizontal\nBarkodTipi=ITF25\n"
                   "[EBAT]\nwidth=76\nheight=151\n"
                   "[0]\nx=10\ny=40\nx1=40\ny1=30\nTip=Alan\nalan=str01\nfont=3\n"
                   "[1]\nx=10\ny=70\nx1=40\ny1=55\nTip=Yazi\nyazi=ABC\nfont=4\n"
                   "[2]\nx=5\ny=80\nx1=65\ny1=78\nTip=Cizgi\n"
                   "[3]\nx=10\ny=140\nx1=50\ny1=87\nTip=Barkod\nalan=int02\nfont=3\n"));
    // A successful export posts no message at all.
    EXPECT_EQ(messages.transcript(), "");
}

TEST(LabelDesignFile, RoundTripFollowsRenamedVariables)
{
    TempDir dir;
    VariableTable vars = resetTable();
    vars[1].name = "item";
    LabelDesign d = workedExampleDesign();
    d.LabelType = "Et85x120";
    d.Direction = "Vertical";
    d.BarcodeType = "CODE39";
    static_cast<TAlan&>(*d.Elements[0]).Text = "item";
    auto& text = static_cast<TYazi&>(*d.Elements[1]);
    // Quotes, '=', ';', a backslash, high bytes and outer blanks must all come back unchanged.
    text.Text = std::string(" \"quoted\" = ;x \x80\xDE\xFF\\ "); // every byte kept, blanks included
    // A field naming "nobody", which matches no variable, is stored and read back as written.
    addElement(d, ElementKind::Field, 1, 2, 3, 4, "nobody", 5);
    ScriptedMessages messages;
    ASSERT_TRUE(ExportDesign(d, dir.path("d.ini"), vars, messages));

    LabelDesign back;
    ASSERT_TRUE(ImportDesign(back, dir.path("d.ini"), vars, messages));
    EXPECT_EQ(describe(back), describe(d));
    EXPECT_EQ(back.VariableSlots(), d.VariableSlots());

    // Renaming entry 1 after the export: import maps the stored default name to whatever the entry
    // is called now, so the field reads "article", while the unmatched "nobody" stays.
    vars[1].name = "article";
    ASSERT_TRUE(ImportDesign(back, dir.path("d.ini"), vars, messages));
    EXPECT_EQ(static_cast<TAlan&>(*back.Elements[0]).Text, "article");
    EXPECT_EQ(static_cast<TAlan&>(*back.Elements[4]).Text, "nobody");
    EXPECT_EQ(messages.transcript(), "");
}

// The text holds CR, LF and a line that looks like a [CNT] header; after a round trip it is still
// one element with the same bytes, so the embedded breaks cannot start a new section.
TEST(LabelDesignFile, LineBreaksCannotSplitTheFile)
{
    TempDir dir;
    VariableTable vars = resetTable();
    LabelDesign d;
    addElement(d, ElementKind::Text, 1, 2, 3, 4, "A\r\n[CNT]\r\nCnt=99\nB", 3);
    ScriptedMessages messages;
    ASSERT_TRUE(ExportDesign(d, dir.path("d.ini"), vars, messages));
    LabelDesign back;
    ASSERT_TRUE(ImportDesign(back, dir.path("d.ini"), vars, messages));
    ASSERT_EQ(back.Elements.size(), 1u);
    EXPECT_EQ(describe(back), describe(d));
    // Stored as in the label text, so the project gets the same label either way.
    EXPECT_EQ(BuildLabelText(back, vars), BuildLabelText(d, vars));
}

// A design with no elements writes the four header sections only; a default-constructed design
// gives direction Horizontal and a 0 by 0 surface.
TEST(LabelDesignFile, EmptyDesign)
{
    TempDir dir;
    VariableTable vars = resetTable();
    LabelDesign d;
    d.LabelType = "Et50x35";
    d.BarcodeType = "CODE39";
    ScriptedMessages messages;
    ASSERT_TRUE(ExportDesign(d, dir.path("e.ini"), vars, messages));
    EXPECT_EQ(readFile(dir.path("e.ini")),
              crlf("[CNT]\nCnt=0\n[DEGISKENCNT]\nDegiskenCnt=0\n"
                   "[ETIKET]\nEtiketTipi=Et50x35\nEtiketYon=Horizontal\nBarkodTipi=CODE39\n"
                   "[EBAT]\nwidth=0\nheight=0\n"));
    // Importing into a design that already has four elements leaves none, so import replaces
    // rather than appends.
    LabelDesign back = workedExampleDesign();
    ASSERT_TRUE(ImportDesign(back, dir.path("e.ini"), vars, messages));
    EXPECT_EQ(describe(back), "Et50x35 Horizontal CODE39\n");
}

// Expected defaults: label type Et30x60, direction Horizontal for the unknown "Sideways", barcode
// ITF25, and a box of 0,0,10,10. A text without yazi becomes "Talvek" and a missing font becomes
// 3. A field without alan takes entry 31, shown here by its current name. An explicit empty yazi,
// x1=-1 and a line's font=9 are handled as written.
TEST(LabelDesignFile, MissingKeysTakeTheirDefaults)
{
    TempDir dir;
    VariableTable vars = resetTable();
    vars[31].name = "first int";
    // Written by hand, in other letter cases, with keys left out.
    writeFile(dir.path("h.ini"), crlf("[cnt]\ncNT=5\n"
                                      "[etiket]\nEtiketYon=Sideways\n"
                                      "[0]\ntip=Yazi\nX=7\nY=8\n"
                                      "[1]\nTip=Alan\n"
                                      "[2]\nTip=Barkod\nalan=flt02\nfont=5\nx1=-1\n"
                                      "[3]\nTip=Cizgi\nfont=9\n"
                                      "[4]\nTip=Yazi\nyazi=\n"));
    LabelDesign back;
    ScriptedMessages messages;
    ASSERT_TRUE(ImportDesign(back, dir.path("h.ini"), vars, messages));
    EXPECT_EQ(describe(back), "Et30x60 Horizontal ITF25\n"
                              "Yazi 3 [Talvek] 7,8,10,10\n"
                              "Alan 3 [first int] 0,0,10,10\n"
                              "Barkod 5 [flt02] 0,0,-1,10\n"
                              "Cizgi 0,0,10,10\n"
                              "Yazi 3 [] 0,0,10,10\n");
}

// Blanks around '=' and a tab are trimmed from keys and names, so "alan = str05" finds entry 5,
// now named "lot". A barcode value that names no variable keeps its blanks, as a text does.
TEST(LabelDesignFile, HandEditedBlanksAroundNames)
{
    TempDir dir;
    VariableTable vars = resetTable();
    vars[5].name = "lot";
    writeFile(dir.path("b.ini"), crlf("[CNT]\nCnt = 4\n"
                                      "[ETIKET]\nEtiketTipi = Et60x60\nEtiketYon =\tVertical \nBarkodTipi= CODE39\n"
                                      "[0]\nTip = Alan\nalan = str05\n"
                                      "[1]\nTip =Barkod \nalan= not a name \n"
                                      "[2]\nTip = Yazi\nyazi =  two blanks  \n"
                                      "[3]\nTip = Cizgi\n"));
    LabelDesign back;
    ScriptedMessages messages;
    ASSERT_TRUE(ImportDesign(back, dir.path("b.ini"), vars, messages));
    // Names find what they name; texts keep every byte, blanks included.
    EXPECT_EQ(describe(back), "Et60x60 Vertical CODE39\n"
                              "Alan 3 [lot] 0,0,10,10\n"
                              "Barkod 3 [ not a name ] 0,0,10,10\n"
                              "Yazi 3 [  two blanks  ] 0,0,10,10\n"
                              "Cizgi 0,0,10,10\n");
}

// Exporting over an existing file edits it through IniFile rather than rewriting it. The
// hand-written head stays first, sections [1] to [3] from the longer design remain, and section 0
// keeps the old field's alan and font. Import then reads only the Cnt=1 element, so these
// leftovers are ignored.
TEST(LabelDesignFile, ShorterDesignLeavesOlderSections)
{
    TempDir dir;
    VariableTable vars = resetTable();
    ScriptedMessages messages;
    const std::string path = dir.path("s.ini");
    writeFile(path, crlf("; shared between projects\n[Notes]\nby=hand\n"));
    ASSERT_TRUE(ExportDesign(workedExampleDesign(), path, vars, messages));
    LabelDesign shorter;
    addElement(shorter, ElementKind::Line, 1, 1, 2, 2);
    ASSERT_TRUE(ExportDesign(shorter, path, vars, messages));

    const std::string bytes = readFile(path);
    const std::string kept = crlf("; shared between projects\n[Notes]\nby=hand\n");
    EXPECT_EQ(bytes.substr(0, kept.size()), kept);
    EXPECT_NE(bytes.find(crlf("[3]\nx=10\ny=140\n")), std::string::npos);
    // Section 0 keeps the keys of the old field that a line does not write.
    EXPECT_NE(bytes.find(crlf("[0]\nx=1\ny=1\nx1=2\ny1=2\nTip=Cizgi\nalan=str01\nfont=3\n")), std::string::npos);

    LabelDesign back;
    ASSERT_TRUE(ImportDesign(back, path, vars, messages));
    EXPECT_EQ(describe(back), "Et40x20 Horizontal ITF25\nCizgi 1,1,2,2\n");
}

// Each row must fail with exactly one "Label File open error.". Elements read before the failure
// are kept: an unknown or missing kind at index 1 keeps 1. Cnt=101 is refused before any element
// is read. Sixteen barcodes need 32 slots, so the first 15, at 30 slots, are kept.
TEST(LabelDesignFile, ImportFailures)
{
    TempDir dir;
    VariableTable vars = resetTable();
    std::string barcodes = "[CNT]\nCnt=16\n";
    for (int i = 0; i < 16; ++i)
        barcodes += "[" + std::to_string(i) + "]\nTip=Barkod\n";
    struct Row {
        const char* what;
        std::optional<std::string> file;
        size_t kept;
    };
    const Row rows[] = {
        {"no such file", std::nullopt, 0},
        {"unknown kind", "[CNT]\nCnt=3\n[0]\nTip=Cizgi\n[1]\nTip=Daire\n[2]\nTip=Cizgi\n", 1},
        {"missing kind", "[CNT]\nCnt=2\n[0]\nTip=Cizgi\n", 1},
        {"more than 100 elements", "[CNT]\nCnt=101\n[0]\nTip=Cizgi\n", 0},
        {"more than 30 variable slots", barcodes, 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = dir.path(std::string(r.what) + ".ini");
        if (r.file)
            writeFile(path, crlf(*r.file));
        // Starting from the four-element example shows that the old elements are discarded even
        // when the file does not exist.
        LabelDesign d = workedExampleDesign();
        ScriptedMessages messages;
        EXPECT_FALSE(ImportDesign(d, path, vars, messages));
        EXPECT_EQ(messages.errors(), std::vector<std::string>{"Label File open error."});
        EXPECT_EQ(d.Elements.size(), r.kept);
    }

    // A negative count reads no element at all.
    writeFile(dir.path("neg.ini"), crlf("[CNT]\nCnt=-3\n"));
    LabelDesign d;
    ScriptedMessages messages;
    // A negative count is not an error: the import succeeds with no elements.
    EXPECT_TRUE(ImportDesign(d, dir.path("neg.ini"), vars, messages));
    EXPECT_TRUE(d.Elements.empty());
}

// A save into a missing folder fails with a single "Label File save error." message.
TEST(LabelDesignFile, ExportFailureLeavesNoHalfFile)
{
    TempDir dir;
    VariableTable vars = resetTable();
    ScriptedMessages messages;
    EXPECT_FALSE(ExportDesign(workedExampleDesign(), dir.path("missing/folder/x.ini"), vars, messages));
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"Label File save error."});

    // A directory where the file should be: not replaced, not touched.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.path("taken.ini"))));
    ScriptedMessages again;
    // A directory at the target path also fails the save, and the directory is still there
    // afterwards.
    EXPECT_FALSE(ExportDesign(workedExampleDesign(), dir.path("taken.ini"), vars, again));
    EXPECT_EQ(again.errors(), std::vector<std::string>{"Label File save error."});
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.path("taken.ini"))).isDir());
}
