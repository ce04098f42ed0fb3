/*
 * Drives the label design window through the real widgets and checks what lands in the shared
 * project state, the scripted message and file-dialog queues and a recording printer. Each test
 * opens the window on a label text through the fixture, then clicks tools, drags on the surface,
 * types into editors or triggers actions. Dialog and message answers must be queued before the
 * action that asks for them, because the scripted fakes consume them in order. The fixture owns
 * the temporary folder, the project and the fakes, and the window borrows them for its whole life.
 */
#include "shell/label_window.h"

#include "core/cp1254.h"
#include "label/label_compiler.h"
#include "label/label_design_file.h"
#include "label/label_text.h"
#include "clipped_text.h"
#include "label/label_preview.h"
#include "project/project_file.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QToolBar>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Printer fake that keeps every stream it is given, so tests can compare the printed bytes with a
// fresh compile of the same label.
class RecordingPrinter : public PrinterOutput {
public:
    std::vector<std::pair<std::string, std::string>> sent; // target, stream
    std::string failure;                                   // what Send reports when not empty

    // With failure set, it copies that text into detail and returns false without recording
    // anything; the window is expected to show that detail in its error.
    bool Send(std::string_view target, std::string_view stream, std::string& detail) override
    {
        if (!failure.empty()) {
            detail = failure;
            return false;
        }
        sent.emplace_back(std::string(target), std::string(stream));
        return true;
    }
};

// Pixels per millimetre at 96 dpi, about 3.78; for example 20 mm becomes 75.6 and shows as 76
// pixels, 40 mm becomes 151.2 and shows as 151.
constexpr double kScreen96 = 96.0 / 25.4;

class LabelWindowTest : public ::testing::Test {
protected:
    TempDir dir;
    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    RecordingPrinter printer;
    std::unique_ptr<TFEtiketDuzenle> window;

    // newProject runs before defaultFolder is set, and the folder need not exist yet;
    // OpensOnAnEmptyLabel checks that opening the window creates it.
    void SetUp() override
    {
        project.newProject();
        project.defaultFolder = dir.path("labels");
    }
    // Resetting to an empty design and reloading the stored label text brings the window back to
    // its saved state, so close raises no unsaved-changes question that has no scripted answer.
    void TearDown() override
    {
        if (window && window->isVisible()) {
            // Leave without questions.
            window->document().Reset(LabelDesign());
            window->LoadLabel(project.labelText);
            window->close();
        }
    }

    // Stores the text as the project's label text first, so TearDown and the unsaved-changes check
    // compare against the same text the window loads. Reopening replaces the previous window
    // through the unique_ptr.
    void open(const std::string& labelText)
    {
        project.labelText = labelText;
        // The test-print test expects these two targets back from the printer fake.
        PrinterPortMap ports;
        ports.lpt1 = "/dev/test-lpt";
        ports.com1 = "cups:test-queue";
        // Passing kScreen96 fixes the surface and preview sizes the tests assert, whatever the
        // real screen's resolution.
        window = std::make_unique<TFEtiketDuzenle>(project, messages, dialogs, printer, ports, nullptr, kScreen96);
        window->LoadLabel(labelText);
        window->show();
        // Waits until the window is mapped, so widget sizes, visibility and focus-based keys are
        // settled before any assertion.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    const LabelDesign& design() { return window->document().design(); }
    // at() throws on a bad index instead of reading past the vector, so a missing element fails
    // the test without undefined behaviour.
    const Tbase& element(int i) { return *design().Elements.at(size_t(i)); }
    // Gives the four coordinates in the order X, Y, X1, Y1. In these tests a fresh line at (60,30)
    // gives {60,30,70,20}: X1 lies 10 to the right and Y1 10 above Y.
    std::array<int, 4> box(int i) { return {element(i).X, element(i).Y, element(i).X1, element(i).Y1}; }

    // Press and release report LeftButton as the button that changed, and a move reports none. The
    // held buttons are passed separately, so a release passes NoButton and a move during a drag
    // passes LeftButton.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QWidget* surface = window->surface();
        QMouseEvent event(type, at, surface->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(surface, &event);
    }
    // Triggering the tool first picks the placing mode; the press and release at the same point
    // then place or select there.
    void click(QAction* tool, int x, int y)
    {
        tool->trigger();
        mouse(QEvent::MouseButtonPress, {x, y}, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, {x, y}, Qt::NoButton);
    }
    // The move to the midpoint gives the surface an intermediate motion before the final one, as a
    // real drag would.
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // Keys go to the surface with focus, so shortcuts such as Ctrl+Z reach the window from there.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        window->surface()->setFocus();
        QTest::keyClick(window->surface(), Qt::Key(key), modifiers);
    }
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. The path is returned even when the export failed.
    std::string put(const std::string& name, const LabelDesign& d)
    {
        const std::string path = dir.path(name);
        EXPECT_TRUE(ExportDesign(d, path, project.variables, messages));
        return path;
    }
};

// Builds count lines whose X cycles through 5..54 while Y climbs from 20, so 100 lines stay inside
// the 40x20 surface; used to fill a design up to its element limit.
LabelDesign lines(int count)
{
    LabelDesign d;
    for (int i = 0; i < count; ++i)
        addElement(d, ElementKind::Line, 5 + i % 50, 20 + i, 15 + i % 50, 18 + i);
    return d;
}

} // namespace

TEST_F(LabelWindowTest, OpensOnAnEmptyLabel)
{
    open("");
    // The title is compared with the exact string the window shows.
    EXPECT_EQ(window->windowTitle(), "Label Desing");
    EXPECT_TRUE(QDir(QString::fromStdString(project.defaultFolder)).exists());
    // "Et40x20" "Horizontal": 20 mm wide and 40 mm high on the screen.
    EXPECT_EQ(window->surface()->size(), QSize(76, 151));
    EXPECT_EQ(window->LEn()->text(), "40");
    EXPECT_EQ(window->LBoy()->text(), "20");
    // This caption is checked to be as tall as the surface, 151.
    EXPECT_EQ(window->LEn()->height(), 151);
    EXPECT_EQ(window->eEtiketTipi()->currentText(), "Et40x20");
    EXPECT_EQ(window->eEtiketTipi()->count(), 12);
    EXPECT_EQ(window->eYon()->currentText(), "Horizontal");
    EXPECT_EQ(window->eBarkodTipi()->currentText(), "ITF25");
    EXPECT_EQ(window->eAlan()->count(), 100);
    EXPECT_EQ(window->eAlan()->itemText(0), "str01 | str01");
    EXPECT_TRUE(window->aSec()->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{window->eX(), window->eY(), window->eX1(), window->eY1(),
                                                      window->eFont(), window->eAlan(), window->eYazi()})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // Nothing to save, nothing asked.
    EXPECT_FALSE(window->HasUnsavedChanges());
    // With nothing changed, Exit closes at once and no message is recorded.
    window->aCik()->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LabelWindowTest, VerticalSurfaceLimitsTheCoordinates)
{
    open("");
    // 30 mm by 60 mm at kScreen96 is 113.4 by 226.8, giving the 113 by 227 surface and the two
    // editor maxima below.
    window->eEtiketTipi()->setCurrentText("Et30x60");
    window->eYon()->setCurrentText("Vertical");
    EXPECT_EQ(window->surface()->size(), QSize(113, 227));
    EXPECT_EQ(window->LEn()->text(), "60");
    EXPECT_EQ(window->LBoy()->text(), "30");
    EXPECT_EQ(window->eX()->maximum(), 113);
    EXPECT_EQ(window->eY()->maximum(), 227);

    // A coordinate typed beyond the surface is refused at the digit that
    // passes its edge; one set beyond it stops at the edge.
    click(window->aYatay(), 20, 30);
    window->eX()->setFocus();
    window->eX()->selectAll();
    QTest::keyClicks(window->eX(), "500");
    // The first two key presses give 5 and then 50. The third would make 500, above the maximum of
    // 113, so it is refused and the value stays 50.
    EXPECT_EQ(window->eX()->value(), 50);
    // The line placed at (20,30) moves as a whole: X goes to 50 and X1 keeps its length of 10,
    // becoming 60.
    EXPECT_EQ(box(0), (std::array<int, 4>{50, 30, 60, 20}));
    window->eX()->setValue(500);
    // setValue clamps 500 to the maximum of 113; X1 keeps the length of 10 and reaches 123, past
    // the surface's edge.
    EXPECT_EQ(box(0), (std::array<int, 4>{113, 30, 123, 20}));
    // Negative sizes cannot be typed either.
    window->eX1()->setValue(-5);
    // -5 clamps to 0, so X1 equals X and the line has no length.
    EXPECT_EQ(box(0), (std::array<int, 4>{113, 30, 113, 20}));
}

TEST_F(LabelWindowTest, PlacingElementsAndTheirPanels)
{
    open("");
    click(window->aYatay(), 60, 30);
    // A new line gets a 10 by 10 box from the click point, and the selection tool is checked again
    // afterwards.
    EXPECT_EQ(box(0), (std::array<int, 4>{60, 30, 70, 20}));
    EXPECT_TRUE(window->aSec()->isChecked());
    EXPECT_EQ(window->document().selectedIndex(), 0);
    // The line's panel.
    EXPECT_EQ(window->lx()->text(), "Left");
    EXPECT_EQ(window->ly()->text(), "Top");
    EXPECT_EQ(window->lx1()->text(), "Length");
    EXPECT_EQ(window->ly1()->text(), "Heigth");
    EXPECT_EQ(window->eX1()->value(), 10);
    EXPECT_EQ(window->eY1()->value(), 10);
    EXPECT_TRUE(window->eX1()->isVisible());
    EXPECT_FALSE(window->eFont()->isVisible());

    // A field of the chosen variable in the chosen font; its panel at once.
    window->aAlan()->trigger();
    // Index 31 is int02 in the variable list.
    window->eAlan()->setCurrentIndex(31); // int02
    window->eFont()->setCurrentText("5");
    click(window->aAlan(), 10, 120);
    ASSERT_EQ(design().Elements.size(), 2u);
    EXPECT_EQ(element(1).kind(), ElementKind::Field);
    // The field takes the variable and font chosen before the click.
    EXPECT_EQ(lettered(element(1))->Text, "int02");
    EXPECT_EQ(lettered(element(1))->FontNo, 5);
    EXPECT_EQ(window->lx()->text(), "X");
    EXPECT_TRUE(window->eAlan()->isVisible());
    EXPECT_FALSE(window->eX1()->isVisible());
    EXPECT_FALSE(window->eY1()->isVisible());

    // A text with an empty editor prints "Talvek".
    window->aYazi()->trigger();
    window->eYazi()->clear();
    click(window->aYazi(), 10, 140);
    EXPECT_EQ(lettered(element(2))->Text, "Talvek");
    EXPECT_TRUE(window->eYazi()->isVisible());

    // A barcode: Height of the bars, Variable and Font.
    click(window->aBarkod(), 10, 100);
    EXPECT_EQ(element(3).kind(), ElementKind::Barcode);
    EXPECT_EQ(window->ly1()->text(), "Heigth");
    // A new barcode starts with a height of 40.
    EXPECT_EQ(window->eY1()->value(), 40);
    EXPECT_TRUE(window->eY1()->isVisible());
    EXPECT_FALSE(window->eX1()->isVisible());

    // The panel follows every selection, not only drags.
    click(window->aSec(), 65, 25);
    EXPECT_EQ(window->lx()->text(), "Left");
    EXPECT_TRUE(window->eX1()->isVisible());
}

TEST_F(LabelWindowTest, VariableSlotsAndElementLimits)
{
    open("");
    // The comment below counts 29 slots after 14 barcodes and one field, so each barcode here
    // takes two.
    for (int i = 0; i < 14; ++i)
        click(window->aBarkod(), 10, 100);
    click(window->aAlan(), 10, 30); // 29 slots
    // A 15th barcode would need two more slots, 31 in all, so it is refused with the message and
    // the selection tool is checked again.
    click(window->aBarkod(), 10, 100);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"Maximum 30 Variable"});
    EXPECT_TRUE(window->aSec()->isChecked());
    // One field fills the 30th slot; the field after it is refused, which is the second error.
    click(window->aAlan(), 10, 30); // 30 slots
    click(window->aAlan(), 10, 30);
    EXPECT_EQ(messages.errors().size(), 2u);
    EXPECT_EQ(design().VariableSlots(), 30);

    // Reset swaps in a design of exactly 100 elements, so one more placement hits the element
    // limit and the count stays at 100.
    window->document().Reset(lines(100));
    click(window->aYatay(), 5, 5);
    EXPECT_EQ(messages.errors().back(), "Unexpected matrix error");
    EXPECT_EQ(design().Elements.size(), 100u);
}

TEST_F(LabelWindowTest, OverlapsDraggingAndUndoKeys)
{
    open("");
    click(window->aYatay(), 50, 50);
    click(window->aYatay(), 55, 45);
    // The point (57,43) lies inside both lines' boxes, and the later line, index 1, is the one
    // selected.
    click(window->aSec(), 57, 43);
    EXPECT_EQ(window->document().selectedIndex(), 1);

    drag({57, 43}, {67, 63});
    // The drag moves by (10,20), so {55,45,65,35} becomes {65,65,75,55}.
    EXPECT_EQ(box(1), (std::array<int, 4>{65, 65, 75, 55}));
    EXPECT_EQ(window->eX()->value(), 65);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box(1), (std::array<int, 4>{55, 45, 65, 35}));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(design().Elements.size(), 1u);
    key(Qt::Key_Y, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(box(1), (std::array<int, 4>{65, 65, 75, 55}));

    // A click on empty surface deselects; the next drag moves nothing.
    click(window->aSec(), 70, 140);
    EXPECT_EQ(window->document().selectedIndex(), -1);
    drag({70, 140}, {20, 20});
    EXPECT_EQ(box(0), (std::array<int, 4>{50, 50, 60, 40}));
    EXPECT_EQ(box(1), (std::array<int, 4>{65, 65, 75, 55}));
}

TEST_F(LabelWindowTest, LineEditorsMoveOrResize)
{
    open("");
    click(window->aYatay(), 50, 50);
    window->eX()->setFocus();
    // Moving X carries X1 along and keeps the length of 10.
    window->eX()->setValue(20);
    EXPECT_EQ(box(0), (std::array<int, 4>{20, 50, 30, 40}));
    window->eX1()->setFocus();
    // Setting the length to 40 from X = 20 puts X1 at 60.
    window->eX1()->setValue(40);
    EXPECT_EQ(box(0), (std::array<int, 4>{20, 50, 60, 40}));
    // A height of 3 below Y = 50 puts Y1 at 47.
    window->eY1()->setValue(3);
    EXPECT_EQ(box(0), (std::array<int, 4>{20, 50, 60, 47}));
    // Several steps in one editor undo together.
    window->eX()->setValue(21);
    window->eX()->setValue(22);
    // The two steps from 20 to 21 and then to 22 form one undo step, so a single Undo goes
    // straight back to 20.
    window->aUndo()->trigger();
    EXPECT_EQ(box(0), (std::array<int, 4>{20, 50, 60, 47}));
}

TEST_F(LabelWindowTest, DeleteAndClearAsk)
{
    open("");
    // Nothing selected: nothing asked, nothing removed.
    click(window->aYatay(), 50, 50);
    // (5,140) hits no element, so nothing is selected when Delete is triggered.
    click(window->aSec(), 5, 140);
    window->aSil()->trigger();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(design().Elements.size(), 1u);

    click(window->aSec(), 51, 49);
    // Answers are used in order: No for the first Delete, which keeps the line, and Yes for the
    // second, which removes it.
    messages.answers = {AnswerNo, AnswerYes};
    window->aSil()->trigger();
    EXPECT_EQ(design().Elements.size(), 1u);
    window->aSil()->trigger();
    EXPECT_TRUE(design().Elements.empty());
    EXPECT_EQ(window->document().currentIndex(), 0);
    EXPECT_EQ(window->document().selectedIndex(), -1);
    EXPECT_EQ(messages.shown.back().title, "Warning");
    EXPECT_EQ(messages.shown.back().message, "Delete the item?");

    // Clear on an empty design asks nothing.
    const size_t asked = messages.shown.size();
    // An empty design gives Clear nothing to confirm, so the number of messages stays the same.
    window->aTemizle()->trigger();
    EXPECT_EQ(messages.shown.size(), asked);

    click(window->aYatay(), 50, 50);
    click(window->aBarkod(), 10, 100);
    messages.answers = {AnswerNo, AnswerYes};
    window->aTemizle()->trigger();
    EXPECT_EQ(design().Elements.size(), 2u);
    window->aTemizle()->trigger();
    EXPECT_TRUE(design().Elements.empty());
    EXPECT_EQ(messages.shown.back().message, "Delete the all item?");
    // Clear is undoable, and one Undo restores both elements.
    window->aUndo()->trigger();
    EXPECT_EQ(design().Elements.size(), 2u);
}

TEST_F(LabelWindowTest, CompileTakesTheSavedLabelSaveTheDrawing)
{
    LabelDesign first;
    addElement(first, ElementKind::Text, 10, 30, 40, 20, "OLD", 3);
    // The window opens on this saved text, and the line added next is left unsaved.
    const std::string firstText = BuildLabelText(first, project.variables);
    open(firstText);
    click(window->aYatay(), 50, 50);

    // Compile without Save compiles the label text as last saved.
    window->aCompile()->trigger();
    std::string expected;
    ASSERT_TRUE(CompileLabel(firstText, project.variables, LabelMode::Image, expected));
    EXPECT_EQ(project.labelData, expected);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, "info");
    EXPECT_EQ(messages.shown[0].title, "Compiled...");
    EXPECT_EQ(messages.shown[0].message, "Label Data Completed...");

    // Save stores the drawing and compiles it, without a message.
    window->aSakla()->trigger();
    EXPECT_EQ(project.labelText, window->document().LabelText());
    EXPECT_EQ(window->savedLabelText(), project.labelText);
    ASSERT_TRUE(CompileLabel(project.labelText, project.variables, LabelMode::Image, expected));
    EXPECT_EQ(project.labelData, expected);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(window->HasUnsavedChanges());
    EXPECT_FALSE(project.modified);

    // A label too large for the terminal: saved all the same, data emptied.
    LabelDesign large;
    // One hundred 60-character texts make the compiled data too large for the limit named in the
    // error.
    for (int i = 0; i < 100; ++i)
        addElement(large, ElementKind::Text, 5, 20 + i, 40, 10 + i, std::string(60, 'W'), 3);
    window->document().Reset(large);
    window->aSakla()->trigger();
    // The error string, with its \r separator, is compared exactly.
    EXPECT_EQ(messages.errors().back(), "Not Compiled..!\rFile Size max: 5 Kbyte");
    EXPECT_TRUE(project.labelData.empty());
    EXPECT_EQ(project.labelText, window->document().LabelText());
}

TEST_F(LabelWindowTest, ImportReplacesTheDrawingAndExportRewritesTheFile)
{
    LabelDesign imported;
    imported.LabelType = "Et60x60";
    addElement(imported, ElementKind::Text, 10, 30, 40, 20, "IMPORTED", 4);
    addElement(imported, ElementKind::Barcode, 10, 120, 40, 60, "int03", 3);
    // The file is written before the window opens, so the import reads a design made outside the
    // window.
    const std::string file = put("imported.ini", imported);

    open("");
    click(window->aYatay(), 50, 50);
    // Saving first means the import below has no unsaved changes to ask about.
    window->aSakla()->trigger();
    dialogs.paths = {file};
    window->aImport()->trigger();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_FALSE(dialogs.requests[0].save);
    EXPECT_EQ(dialogs.requests[0].title, "Select the design file...");
    EXPECT_EQ(dialogs.requests[0].filter, "Label Design File|*.ini|All Files|*.*");
    EXPECT_EQ(dialogs.requests[0].defaultExtension, "ini");
    ASSERT_EQ(design().Elements.size(), 2u);
    EXPECT_EQ(lettered(element(0))->Text, "IMPORTED");
    EXPECT_EQ(window->eEtiketTipi()->currentText(), "Et60x60");
    // The imported label type sets the surface: 60 mm at kScreen96 is 226.8, shown as 227 on each
    // side.
    EXPECT_EQ(window->surface()->size(), QSize(227, 227));
    EXPECT_EQ(window->windowTitle().toStdString(), "Label Desing [" + file + "]");
    EXPECT_EQ(window->currentDesignFile(), file);

    // Export into the file just imported rewrites it with the drawing.
    click(window->aYatay(), 100, 150);
    // Export asks a question first, and the queued No is its answer; the file is still rewritten
    // through the save dialog with three elements.
    messages.answers = {AnswerNo};
    dialogs.paths = {file};
    window->aExport()->trigger();
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_TRUE(dialogs.requests[1].save);
    EXPECT_EQ(dialogs.requests[1].title, "Design FileName");
    EXPECT_EQ(dialogs.requests[1].initialName, "");
    LabelDesign reread;
    ASSERT_TRUE(ImportDesign(reread, file, project.variables, messages));
    ASSERT_EQ(reread.Elements.size(), 3u);
    EXPECT_EQ(reread.Elements[2]->kind(), ElementKind::Line);

    // A file cut short replaces the drawing with what it holds, with the
    // message, and the whole import undoes in one step.
    const std::string cut = dir.path("cut.ini");
    // Keeps only the text before the "[1]" marker, which leaves the first element's section, so
    // the import reports an error yet keeps that element.
    writeFile(cut, readFile(file).substr(0, readFile(file).find("[1]")));
    messages.answers = {AnswerNo};
    dialogs.paths = {cut};
    window->aImport()->trigger();
    EXPECT_EQ(messages.errors().back(), "Label File open error.");
    ASSERT_EQ(design().Elements.size(), 1u);
    EXPECT_EQ(lettered(element(0))->Text, "IMPORTED");
    // The whole import, done with an error, is one undo step, so a single Undo brings back all
    // three elements.
    window->aUndo()->trigger();
    EXPECT_EQ(design().Elements.size(), 3u);
}

TEST_F(LabelWindowTest, UnsavedChangesAreAskedAbout)
{
    open("");
    click(window->aYatay(), 50, 50);
    ASSERT_TRUE(window->HasUnsavedChanges());

    // Exit: No keeps the window open.
    messages.answers = {AnswerNo};
    window->aCik()->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages.shown.back().message, "Are you sure to exit without saving change ?");

    // Import with no current design file: Yes asks where to save first.
    const std::string saved = dir.path("saved.ini");
    const std::string other = put("other.ini", lines(3));
    messages.answers = {AnswerYes};
    // Paths are used in order: the save dialog asked on Yes takes saved.ini, and the open dialog
    // after it takes other.ini.
    dialogs.paths = {saved, other};
    window->aImport()->trigger();
    EXPECT_EQ(messages.shown.back().message, "Would you like to save changes?");
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_TRUE(dialogs.requests[0].save);
    EXPECT_FALSE(dialogs.requests[1].save);
    LabelDesign kept;
    ASSERT_TRUE(ImportDesign(kept, saved, project.variables, messages));
    // The saved file holds the one unsaved line, and the window now shows the three imported
    // lines.
    EXPECT_EQ(kept.Elements.size(), 1u);
    EXPECT_EQ(design().Elements.size(), 3u);

    // Export with a current design file: Yes writes it, then the dialog.
    const std::string exported = dir.path("exported.ini");
    // Now other.ini is the current file, so Yes rewrites it with the drawing before the export
    // dialog writes exported.ini.
    messages.answers = {AnswerYes};
    dialogs.paths = {exported};
    window->aExport()->trigger();
    EXPECT_EQ(messages.shown.back().message, "Do you want to save change to current file?");
    LabelDesign rewritten;
    ASSERT_TRUE(ImportDesign(rewritten, other, project.variables, messages));
    EXPECT_EQ(rewritten.Elements.size(), 3u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(exported)));

    // Once saved, nothing is asked; Escape closes like Exit.
    window->aSakla()->trigger();
    const size_t asked = messages.shown.size();
    // After Save, Escape closes the window without a question, exactly as Exit would.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(messages.shown.size(), asked);
}

TEST_F(LabelWindowTest, TextsKeepLineBreaksAndEveryByte)
{
    // A line break cannot be typed or pasted into a text: it prints on one
    // line, so each break becomes a space.
    open("");
    click(window->aYazi(), 10, 40);
    window->eYazi()->setFocus();
    window->eYazi()->selectAll();
    // The pasted text mixes \r\n and \n breaks; each becomes a single space in the editor and in
    // the element.
    QGuiApplication::clipboard()->setText("Line 1\r\nLine 2\nLine 3");
    QTest::keyClick(window->eYazi(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window->eYazi()->text(), "Line 1 Line 2 Line 3");
    EXPECT_EQ(lettered(element(0))->Text, "Line 1 Line 2 Line 3");

    // One that comes with a label text (from a design file) is kept byte for
    // byte, through the window and back.
    LabelDesign broken;
    addElement(broken, ElementKind::Text, 10, 40, 40, 30, "A\r\nB", 3);
    open(BuildLabelText(broken, project.variables));
    click(window->aSec(), 11, 39);
    window->aSakla()->trigger();
    // Saving keeps the stored label text free of raw CR and LF bytes while the element keeps
    // "A\r\nB".
    EXPECT_EQ(project.labelText.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(lettered(element(0))->Text, "A\r\nB");
    // Reopening from the saved text gives back the exact bytes, so the encoding survives a round
    // trip.
    open(project.labelText);
    EXPECT_EQ(lettered(element(0))->Text, "A\r\nB");

    // Every byte: nothing breaks; only the three bytes that stand for line
    // breaks and backslashes in a stored text read back as those.
    std::string all;
    // Starts at 1 because a zero byte would end the text early in any C-string handling.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    LabelDesign d;
    addElement(d, ElementKind::Text, 10, 40, 60, 30, all, 3);
    open(BuildLabelText(d, project.variables));
    click(window->aSec(), 11, 39);
    // The editor shows the stored bytes decoded from CP1254.
    EXPECT_EQ(window->eYazi()->text(), fromCp1254(lettered(element(0))->Text));
    window->aSakla()->trigger();
    std::string back = lettered(element(0))->Text;
    // After Save the element's byte count is unchanged, so no byte was dropped or expanded.
    EXPECT_EQ(back.size(), all.size());
    EXPECT_EQ(project.labelText.find_first_of("\r\n"), std::string::npos);
    EXPECT_FALSE(window->previewPicture().Primitives().empty());
}

TEST_F(LabelWindowTest, TestPrintSendsTheDrawing)
{
    open("");
    EXPECT_TRUE(window->bYazdir()->isEnabled());
    // Gives the first integer variable an initial value, so the printed stream has a known value
    // to find.
    project.variables[kFirstInteger].initialValue = "77";
    click(window->aAlan(), 10, 40);
    // Index 30 is int01 in the variable list, the variable given 77 above.
    window->eAlan()->setCurrentIndex(30); // int01
    window->bYazdir()->click();
    ASSERT_EQ(printer.sent.size(), 1u);
    EXPECT_EQ(printer.sent[0].first, "/dev/test-lpt");
    std::string stream;
    // The printed bytes must equal a Print-mode compile of the drawing's current label text,
    // unsaved changes included.
    ASSERT_TRUE(CompileLabel(window->document().LabelText(), project.variables, LabelMode::Print, stream));
    EXPECT_EQ(printer.sent[0].second, stream);
    // The initial value appears in the stream followed by \r.
    EXPECT_NE(stream.find("77\r"), std::string::npos);

    window->prCom1()->setChecked(true);
    // With COM1 chosen and the fake failing, the error text must end with the printer's detail
    // after a \r.
    printer.failure = "lp: no such queue";
    window->bYazdir()->click();
    EXPECT_EQ(messages.errors().back(), "COM1: portuna eri\xFEimde hata olu\xFEtu.\rlp: no such queue");

    // A drawing that does not compile cannot be printed.
    open("#1#cnt=1\\#DegiskenCnt=1\\#EtiketTipi=Et40x20\\#EtiketYon=Horizontal\\#BarkodTipi=ITF25\\"
         "#width=76\\#height=151\\#Tip=Alan\\#alan=str01\\#font=999\\#x=5\\#y=30\\#x1=20\\#y1=20\\#2");
    // The text given here does not compile, so Print is disabled and the preview picture has a
    // width of 0.
    EXPECT_FALSE(window->bYazdir()->isEnabled());
    EXPECT_EQ(window->previewPicture().width, 0);
}

TEST_F(LabelWindowTest, PreviewFollowsEachEdit)
{
    // The preview is drawn at the screen's resolution: 96 dots per inch here.
    open("");
    // The preview sizes are compared exactly with the kScreen96 resolution the fixture passes.
    EXPECT_EQ(window->previewPicture().width, 134);
    EXPECT_EQ(window->previewPicture().height, 67);
    EXPECT_TRUE(window->previewPicture().Primitives().empty());
    EXPECT_EQ(window->preview()->size(), QSize(134, 67));

    // Finds the preview's text primitive that reads "Talvek", the default text of a new text
    // element.
    const auto printed = [&]() -> const Primitive* {
        for (const Primitive& p : window->previewPicture().Primitives())
            if (p.kind == Primitive::Kind::Text && window->previewPicture().TextOf(p) == "Talvek")
                return &p;
        return nullptr;
    };
    click(window->aYazi(), 10, 60);
    const Primitive* text = printed();
    ASSERT_NE(text, nullptr);
    // On the horizontal label the text prints turned by 90 degrees; after the switch to Vertical
    // it prints unturned.
    EXPECT_EQ(text->text.rotation, 90);
    const PixelPoint before = text->at;

    // The drag starts at (11,59), inside the text's box, and moves it 10 right and 20 down.
    drag({11, 59}, {21, 79});
    text = printed();
    ASSERT_NE(text, nullptr);
    // Down the design is left on the horizontal label's print, right is down.
    EXPECT_LT(text->at.x, before.x);
    EXPECT_GT(text->at.y, before.y);

    window->eYon()->setCurrentText("Vertical");
    text = printed();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.rotation, 0);
}

// Ctrl+Z and Ctrl+Y take back and do again the steps of the drawing wherever
// the focus is: a text box's own undo would fork the history.
TEST_F(LabelWindowTest, OneUndoHistoryWhereverTheFocusIs)
{
    open("");
    click(window->aYazi(), 10, 60); // "Talvek"
    window->eYazi()->setFocus();
    window->eYazi()->selectAll();
    QTest::keyClicks(window->eYazi(), "AB");
    ASSERT_EQ(lettered(element(0))->Text, "AB");
    EXPECT_EQ(window->aUndo()->text(), "Undo");
    EXPECT_EQ(window->aUndo()->toolTip(), "Undo Edit Text (Ctrl+Z)");

    // Ctrl+Z pressed inside the text editor goes to the window's undo stack: the element and the
    // editor both go back to "Talvek".
    QTest::keyClick(window->eYazi(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lettered(element(0))->Text, "Talvek");
    EXPECT_EQ(window->eYazi()->text(), "Talvek");
    EXPECT_EQ(window->aRedo()->toolTip(), "Redo Edit Text (Ctrl+Y)");
    QTest::keyClick(window->eYazi(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(lettered(element(0))->Text, "AB");
    EXPECT_EQ(window->eYazi()->text(), "AB");

    // The same in a number box, and from the surface after it.
    window->eX()->setFocus();
    window->eX()->selectAll();
    QTest::keyClicks(window->eX(), "25");
    ASSERT_EQ(element(0).X, 25);
    // Typing 25 was one step, so one Ctrl+Z returns X to 10, where the text was placed.
    QTest::keyClick(window->eX(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(element(0).X, 10);
    EXPECT_EQ(window->eX()->value(), 10);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(element(0).X, 25);
    // These two Ctrl+Z undo the X change and then the text edit; index 1 shows that only the
    // placement remains on the stack.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lettered(element(0))->Text, "Talvek");
    EXPECT_EQ(window->document().undoStack().index(), 1);
}

// A line's corner squares drag its length and height, a barcode's top ones
// the height of its bars; the number boxes follow and Ctrl+Z takes a resize
// back whole.
TEST_F(LabelWindowTest, CornerSquaresResize)
{
    open("");
    // The line's box is X 30..40 and Y1..Y 40..50.
    click(window->aYatay(), 30, 50); // 30..40 x 40..50
    window->surface()->setFocus();
    // (41,51) lies just outside the corner at X1 = 40, Y = 50, and hovering there shows the
    // diagonal resize cursor.
    mouse(QEvent::MouseMove, {41, 51}, Qt::NoButton);
    EXPECT_EQ(window->surface()->cursor().shape(), Qt::SizeFDiagCursor);
    // The drag moves that corner by (20,3): X1 goes to 60 and Y to 53, so the length is 30 and the
    // height is 53 - 40 = 13.
    drag({41, 51}, {61, 54});
    EXPECT_EQ(box(0), (std::array<int, 4>{30, 53, 60, 40}));
    EXPECT_EQ(window->eX1()->value(), 30);
    EXPECT_EQ(window->eY1()->value(), 13);
    // One Ctrl+Z undoes the whole resize, including the intermediate move inside the drag.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box(0), (std::array<int, 4>{30, 50, 40, 40}));
    EXPECT_EQ(window->eX1()->value(), 10);

    click(window->aBarkod(), 10, 140);
    const int before = window->eY1()->value();
    const int top = element(1).Y1;
    // For a barcode, the spot just outside its top corner at Y1 shows the vertical resize cursor.
    mouse(QEvent::MouseMove, {element(1).X1 + 1, top - 1}, Qt::NoButton);
    EXPECT_EQ(window->surface()->cursor().shape(), Qt::SizeVerCursor);
    // Dragging up by 20 lowers Y1 by 20 and raises the bar height by the same amount.
    drag({element(1).X1 + 1, top - 1}, {element(1).X1 + 1, top - 21});
    EXPECT_EQ(window->eY1()->value(), before + 20);
    EXPECT_EQ(element(1).Y1, top - 20);
}

// The surface draws a barcode as wide as it prints: for the variable's
// initial value, or else for a value as long as the machine's input.
TEST_F(LabelWindowTest, BarcodesHaveTheirPrintedWidth)
{
    // Loads a sample project shipped with the sources, then points the label folder back into the
    // temp directory.
    ASSERT_EQ(LoadProjectFile(sourcePath("examples/stockcount.zmk"), project, messages), LoadResult::Opened);
    project.defaultFolder = dir.path("labels");
    // The rightmost edge of the filled rectangles taller than 10 pixels, taken as the end of the
    // bars.
    const auto barsEnd = [&] {
        int right = 0;
        for (const Primitive& p : window->surfacePicture().Primitives())
            if (p.kind == Primitive::Kind::Rect && p.filled && p.rect.Height() > 10)
                right = std::max(right, p.rect.right);
        return right;
    };
    // The symbology passed to EncodeBarcode is picked by whether the label text contains CODE39.
    const char symbology = project.labelText.find("CODE39") != std::string::npos ? 'a' : 'd';
    const std::string initial = project.variables[kFirstString].initialValue;
    ASSERT_FALSE(initial.empty());
    // X of the first barcode in the design; it reports a failure and returns 0 if there is none.
    const auto barcodeX = [&] {
        for (const auto& e : design().Elements)
            if (e->kind() == ElementKind::Barcode)
                return e->X;
        ADD_FAILURE() << "the sample's label has no barcode";
        return 0;
    };
    open(project.labelText);
    // The bars end exactly modules pixels after X, so each module is drawn one pixel wide.
    EXPECT_EQ(barsEnd(), barcodeX() + EncodeBarcode(symbology, initial)->modules);

    // The item code is read as 13 characters.
    project.variables[kFirstString].initialValue.clear();
    open(project.labelText);
    EXPECT_EQ(barsEnd(), barcodeX() + EncodeBarcode(symbology, "1234567890123")->modules);
}

// At its default size the window shows every caption whole and every tool
// on its bar, each tool with a picture of its own, whatever Undo would undo.
TEST_F(LabelWindowTest, CaptionsFitAndEveryToolHasItsPicture)
{
    open("");
    // The default window size is compared exactly, since the caption and toolbar checks below
    // depend on it.
    EXPECT_EQ(window->size(), QSize(750, 560));
    click(window->aBarkod(), 10, 140);
    // A large label type together with a barcode gives the widest panel layout to check.
    window->eEtiketTipi()->setCurrentText("Et100x125");
    EXPECT_EQ(window->aUndo()->text(), "Undo");
    // Checks the captions and toolbar after each of three tools, since each shows a different
    // panel.
    for (QAction* tool : {window->aSec(), window->aYatay(), window->aYazi()}) {
        SCOPED_TRACE(tool->text().toStdString());
        if (tool != window->aSec())
            click(tool, 20, 40);
        QApplication::processEvents();
        const std::vector<std::string> clipped = ClippedCaptions(window.get());
        EXPECT_TRUE(clipped.empty()) << ::testing::PrintToString(clipped);
        const std::vector<std::string> hidden = ToolsWithoutRoom(window.get());
        EXPECT_TRUE(hidden.empty()) << ::testing::PrintToString(hidden);
    }

    const QToolBar* bar = window->findChild<QToolBar*>("ToolBar");
    ASSERT_NE(bar, nullptr);
    std::vector<std::pair<QString, QImage>> pictures;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator())
            continue;
        SCOPED_TRACE(action->text().toStdString());
        ASSERT_FALSE(action->icon().isNull());
        // Compares the icons rendered at 24 by 24, so two actions with the same image fail even if
        // their icon objects differ.
        const QImage picture = action->icon().pixmap(24, 24).toImage();
        for (const auto& [other, seen] : pictures)
            EXPECT_TRUE(picture != seen) << "the same picture as " << other.toStdString();
        pictures.emplace_back(action->text(), picture);
    }
    // The count of actions that are not separators on the bar is checked exactly.
    EXPECT_EQ(pictures.size(), 14u);
}
