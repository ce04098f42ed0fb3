// The design window's mouse and keyboard rules, without a window: presses,
// drags, keys and the pop-up menu's commands on a document, with the mouse
// zone read from the picture as it stands.
#include "editor/machine_editor.h"

#include "editor/canvas_measurer.h"
#include "editor/machine_document.h"
#include "editor/machine_picture.h"
#include "model/item_kinds.h"

#include "scripted_messages.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>

using namespace qvt;
using qvt::test::ScriptedMessages;

namespace {

// The real canvas font's sizes: every character 7 x 12 pixels, every small
// one 5 x 10.
class FixedMetrics : public FontMetrics {
public:
    int TextWidth(FontRole font, int, std::string_view text) const override
    {
        return static_cast<int>(text.size()) * (font == FontRole::Small ? 5 : 7);
    }
    int TextHeight(FontRole font, int) const override { return font == FontRole::Small ? 10 : 12; }
};

// A view that records the cells it was asked to show and scrolls (answers
// false) for the cells it is told to.
class ScriptedView : public CellView {
public:
    bool RevealCell(int row, int column) override
    {
        revealed.emplace_back(row, column);
        if (scrolls.empty())
            return true;
        const bool scrolled = scrolls.front();
        scrolls.pop_front();
        return !scrolled;
    }
    std::vector<std::pair<int, int>> revealed;
    std::deque<bool> scrolls;
};

// A point in the middle of the box of a cell, and one on an item's bottom
// exit strip `dx` pixels into it.
PixelPoint Body(int row, int column)
{
    return {column * kCellWidth + 110, row * kCellHeight + 110};
}
PixelPoint Strip(int row, int column, int dx)
{
    return {column * kCellWidth + 36 + dx, row * kCellHeight + 192};
}

class MachineEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        project.newProject();
        document = MachineDocument::Open(project, MachineId::Online, messages, &measurer);
        ASSERT_TRUE(document);
        editor = std::make_unique<MachineEditor>(*document, metrics, &view);
    }

    Gesture Press(PixelPoint p, MouseButton button = MouseButton::Left)
    {
        editor->MouseMove(p);
        return editor->MousePress(p, button);
    }
    Gesture Release(PixelPoint p)
    {
        editor->MouseMove(p);
        return editor->MouseRelease(p, MouseButton::Left);
    }
    void Click(PixelPoint p)
    {
        Press(p);
        Release(p);
    }
    void Place(ItemKind kind, int row, int column)
    {
        editor->ChooseTool(kind);
        Click(Body(row, column));
        ASSERT_NE(document->items().IdAt(row, column), -1);
    }
    std::pair<int, int> Selected() const { return {document->selectedRow(), document->selectedColumn()}; }
    const TitcItem& Item(std::int32_t id) { return *document->items().ItemById(id); }

    ProjectState project;
    ScriptedMessages messages;
    FixedMetrics metrics;
    CanvasMeasurer measurer{metrics};
    ScriptedView view;
    std::unique_ptr<MachineDocument> document;
    std::unique_ptr<MachineEditor> editor;
};

TEST_F(MachineEditorTest, ZonesAreReadFromThePictureAsItStands)
{
    Place(KindInput, 1, 1);   // selected after placing
    editor->SelectCell(2, 2); // an empty cell with the selection frame
    const int x1 = kCellWidth, y1 = kCellHeight;
    struct Case {
        const char* name;
        PixelPoint p;
        MouseZone zone;
    };
    const Case cases[] = {
        {"vertical channel", {x1 + 20, y1 + 110}, MouseZone::Outside},
        {"horizontal channel", {x1 + 110, y1 + 34}, MouseZone::Outside},
        {"beside the picture", {8 * kCellWidth + 40, 40}, MouseZone::Outside},
        {"below the picture", {40, 25 * kCellHeight + 40}, MouseZone::Outside},
        {"left of the picture", {-5, 40}, MouseZone::Outside},
        {"inside an empty cell", Body(0, 3), MouseZone::EmptyCell},
        {"an empty cell's exit-strip corner", {3 * kCellWidth + 190, 195}, MouseZone::EmptyCell},
        {"a lit dot of an empty cell's frame", {35, 35}, MouseZone::Body},
        {"a gap in an empty cell's frame", {36, 35}, MouseZone::EmptyCell},
        {"the selection frame on an empty cell", {2 * kCellWidth + 36, 2 * kCellHeight + 35}, MouseZone::Body},
        {"an item's body", Body(1, 1), MouseZone::Body},
        {"an item's box right of its body", {x1 + 190, y1 + 100}, MouseZone::Body},
        {"an item's exit label", Strip(1, 1, 20), MouseZone::Exit},
        {"an item's exit strip between labels", Strip(1, 1, 60), MouseZone::Exit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MouseZoneAt(editor->Picture(), c.p), c.zone);
        editor->MouseMove(c.p);
        EXPECT_EQ(editor->mouseZone(), c.zone);
        EXPECT_EQ(editor->mousePoint(), c.p);
    }
}

TEST_F(MachineEditorTest, TheCursorFollowsTheToolAndTheZone)
{
    Place(KindInput, 0, 0);
    struct Case {
        std::optional<ItemKind> tool;
        PixelPoint p;
        MouseCursor cursor;
    };
    const Case cases[] = {
        {std::nullopt, Body(0, 0), MouseCursor::Hand},   {std::nullopt, Strip(0, 0, 20), MouseCursor::Drag},
        {std::nullopt, Body(1, 1), MouseCursor::Arrow},  {std::nullopt, {20, 20}, MouseCursor::Arrow},
        {KindProcess, Body(1, 1), MouseCursor::Drag},    {KindProcess, Body(0, 0), MouseCursor::Forbidden},
        {KindProcess, {20, 20}, MouseCursor::Forbidden},
    };
    for (const Case& c : cases) {
        editor->ChooseTool(c.tool);
        EXPECT_EQ(editor->MouseMove(c.p).cursor, c.cursor) << c.p.x << "," << c.p.y;
    }
}

TEST_F(MachineEditorTest, APlacingToolPlacesOnlyInsideAnEmptyCell)
{
    editor->ChooseTool(KindInput);
    for (PixelPoint p : {PixelPoint{20, 300}, PixelPoint{8 * kCellWidth + 20, 40}}) {
        const Gesture g = Press(p);
        EXPECT_FALSE(g.edited);
        EXPECT_EQ(document->items().Count(), 0);
        EXPECT_EQ(editor->tool(), KindInput);
    }

    const Gesture placed = Press(Body(1, 1));
    EXPECT_TRUE(placed.edited);
    EXPECT_TRUE(placed.toolReset);
    EXPECT_TRUE(placed.showSelection);
    EXPECT_EQ(placed.cursor, MouseCursor::Hand);
    EXPECT_EQ(editor->tool(), std::nullopt);
    EXPECT_EQ(document->items().IdAt(1, 1), 1); // the first item is the entry item
    EXPECT_EQ(document->selectedItemId(), 1);
    EXPECT_EQ(document->undoStack().undoText(), "Place Item");
    Release(Body(1, 1));

    // On an item a placing tool does nothing and stays chosen.
    editor->ChooseTool(KindProcess);
    EXPECT_FALSE(Press(Body(1, 1)).edited);
    EXPECT_EQ(document->items().Count(), 1);
    EXPECT_EQ(editor->tool(), KindProcess);

    // The right button places too, and the menu then opens on the new item.
    const Gesture right = Press(Body(2, 2), MouseButton::Right);
    EXPECT_EQ(document->items().IdAt(2, 2), 2);
    EXPECT_TRUE(right.openMenu);
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(MachineEditorTest, APressOnAnExitLabelSelectsThatExit)
{
    Place(KindWriteToFlash, 0, 0);
    Place(KindInput, 1, 2);
    ASSERT_TRUE(document->items().ItemById(1));
    document->SetConnection(1, "Error", 2);

    // "OK" spans 1..79 of the strip and "Error" 80..159.
    Press(Strip(0, 0, 100));
    EXPECT_EQ(document->selectedExit(), "Error");
    Release(Strip(0, 0, 100));
    // Its label shows darker, and its connection green.
    EXPECT_EQ(ColourAt(editor->Picture(), Strip(0, 0, 110)), (Rgb{160, 160, 160}));
    bool green = false;
    for (const Primitive& p : editor->Picture().Primitives())
        green = green || (p.kind == Primitive::Kind::Polyline && p.pen == ConnectionPen(2));
    EXPECT_TRUE(green);

    // A press on the body takes the exit away; one in a channel the cell.
    Click(Body(0, 0));
    EXPECT_EQ(document->selectedExit(), "");
    EXPECT_EQ(Selected(), std::pair(0, 0));
    Click({20, 20});
    EXPECT_EQ(Selected().first, -1);
    EXPECT_EQ(document->selectedItemId(), -1);
}

TEST_F(MachineEditorTest, DraggingMovesOrConnects)
{
    Place(KindInput, 0, 0);
    Place(KindProcess, 2, 3);
    const MachineText placed = document->CurrentText();
    const int steps = document->undoStack().count();

    // Onto its own cell, a channel or outside the grid: nothing changes.
    for (PixelPoint to : {Body(0, 0), PixelPoint{10, 10}, Body(25, 0), Body(0, 8)}) {
        Press(Body(0, 0));
        EXPECT_FALSE(Release(to).edited) << to.x << "," << to.y;
    }
    EXPECT_EQ(document->CurrentText(), placed);
    EXPECT_EQ(document->undoStack().count(), steps);

    // The body onto an empty cell moves the item and selects it there.
    Press(Body(0, 0));
    EXPECT_TRUE(Release(Body(1, 2)).edited);
    EXPECT_EQ(document->items().IdAt(1, 2), 1);
    EXPECT_EQ(Selected(), std::pair(1, 2));
    EXPECT_EQ(document->undoStack().undoText(), "Move Item");

    // The body onto another item connects nothing, yet counts as an edit.
    document->Save();
    Press(Body(1, 2));
    EXPECT_TRUE(Release(Body(2, 3)).edited);
    EXPECT_TRUE(document->isModified());
    EXPECT_EQ(static_cast<const TItcInputMenu&>(Item(1)).okTarget, 0);

    // The "OK" label onto another item connects that exit.
    Press(Strip(1, 2, 20));
    ASSERT_EQ(document->selectedExit(), "OK");
    Release(Body(2, 3));
    EXPECT_EQ(static_cast<const TItcInputMenu&>(Item(1)).okTarget, 2);
    EXPECT_EQ(document->undoStack().undoText(), "Connect");
}

// A press that had to scroll the view to show its cell starts no drag: the
// item under the mouse is no longer the one pressed on.
TEST_F(MachineEditorTest, APressThatScrolledStartsNoDrag)
{
    Place(KindInput, 0, 0);
    view.scrolls = {true};
    Press(Body(0, 0));
    EXPECT_FALSE(editor->dragArmed());
    Release(Body(1, 1));
    EXPECT_EQ(document->items().IdAt(0, 0), 1);

    Press(Body(0, 0));
    EXPECT_TRUE(editor->dragArmed());
    Release(Body(1, 1));
    EXPECT_FALSE(editor->dragArmed());
    EXPECT_EQ(document->items().IdAt(1, 1), 1);
}

TEST_F(MachineEditorTest, DeleteKeyAsksFirstAndKeepsTheEntryItem)
{
    Place(KindInput, 0, 0);
    Place(KindProcess, 0, 1);
    document->Save();

    // Nothing selected, or an empty cell: the key is not used.
    editor->SelectCell(3, 3);
    EXPECT_FALSE(editor->Key(EditorKey::Delete).handled);
    EXPECT_FALSE(document->isModified());

    Click(Body(0, 0));
    const Gesture entry = editor->Key(EditorKey::Delete);
    EXPECT_TRUE(entry.handled);
    EXPECT_EQ(entry.question, Question::EntryItemStays);
    EXPECT_EQ(TextOf(entry.question).title, "UYARI");
    EXPECT_TRUE(document->isModified()) << "an answered Delete counts as an edit";

    Click(Body(0, 1));
    const Gesture item = editor->Key(EditorKey::Delete);
    ASSERT_EQ(item.question, Question::DeleteItem);
    EXPECT_EQ(TextOf(item.question).text, "Delete the item?");
    editor->Answer(item.question, false);
    EXPECT_EQ(document->items().Count(), 2);
    EXPECT_TRUE(editor->Answer(item.question, true).edited);
    EXPECT_EQ(document->items().Count(), 1);

    // With an exit selected, Delete asks for the connection instead.
    Place(KindProcess, 1, 0);
    document->SetConnection(1, "OK", document->items().IdAt(1, 0));
    Click(Strip(0, 0, 20));
    const Gesture connection = editor->Key(EditorKey::Delete);
    ASSERT_EQ(connection.question, Question::DeleteConnection);
    editor->Answer(connection.question, true);
    EXPECT_EQ(static_cast<const TItcInputMenu&>(Item(1)).okTarget, 0);
    EXPECT_EQ(document->items().Count(), 2);
}

TEST_F(MachineEditorTest, ArrowKeysMoveTheSelectionWithinTheGrid)
{
    struct Case {
        std::pair<int, int> from; // row -1: nothing selected
        EditorKey key;
        std::pair<int, int> to;
    };
    const Case cases[] = {
        {{-1, -1}, EditorKey::Right, {0, 0}}, {{-1, -1}, EditorKey::Up, {0, 0}}, {{3, 4}, EditorKey::Left, {3, 3}},
        {{3, 4}, EditorKey::Right, {3, 5}},   {{3, 4}, EditorKey::Up, {2, 4}},   {{3, 4}, EditorKey::Down, {4, 4}},
        {{0, 0}, EditorKey::Left, {0, 0}},    {{0, 0}, EditorKey::Up, {0, 0}},   {{24, 7}, EditorKey::Right, {24, 7}},
        {{24, 7}, EditorKey::Down, {24, 7}},
    };
    for (const Case& c : cases) {
        if (c.from.first < 0)
            document->Deselect();
        else
            editor->SelectCell(c.from.first, c.from.second);
        view.revealed.clear();
        const Gesture g = editor->Key(c.key);
        EXPECT_TRUE(g.handled);
        EXPECT_EQ(Selected(), c.to) << c.from.first << "," << c.from.second;
        // Only a move brings a cell into view.
        EXPECT_EQ(view.revealed.size(), c.from == c.to ? 0u : 1u);
    }
}

TEST_F(MachineEditorTest, MenuCommandsOnRowsColumnsAndTheEntryPoint)
{
    Place(KindInput, 0, 0);
    Place(KindProcess, 3, 1);

    // Insert Row To Up keeps the selection on the same item.
    Click(Body(3, 1));
    Gesture g = editor->Command(ContextCommand::InsertRowAbove);
    EXPECT_TRUE(g.edited);
    EXPECT_EQ(project.gridRows, 26);
    EXPECT_EQ(document->items().IdAt(4, 1), 2);
    EXPECT_EQ(Selected(), std::pair(4, 1));
    editor->Command(ContextCommand::InsertColumnLeft);
    EXPECT_EQ(project.gridColumns, 9);
    EXPECT_EQ(Selected(), std::pair(4, 2));
    EXPECT_EQ(editor->PictureWidth(), 9 * kCellWidth + 35);
    EXPECT_EQ(editor->Picture().height, 26 * kCellHeight + 35);

    // A row that holds an item is refused, and the selection goes.
    document->Save();
    g = editor->Command(ContextCommand::DeleteRow);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"The row should be empty."});
    EXPECT_EQ(project.gridRows, 26);
    EXPECT_TRUE(g.edited);
    EXPECT_EQ(Selected().first, -1);

    // The entry point: ids exchange, the tool goes back to Select, the cell
    // stays selected.
    Click(Body(4, 2));
    editor->ChooseTool(KindSync);
    g = editor->Command(ContextCommand::MarkEntryPoint);
    EXPECT_TRUE(g.toolReset);
    EXPECT_EQ(editor->tool(), std::nullopt);
    EXPECT_EQ(document->items().IdAt(4, 2), 1);
    EXPECT_EQ(document->items().IdAt(0, 0), 2);
    EXPECT_EQ(Selected(), std::pair(4, 2));
    EXPECT_EQ(document->selectedItemId(), 1);

    // The menu's deletes ask first; nothing selected, nothing asked.
    EXPECT_EQ(editor->Command(ContextCommand::DeleteItem).question, Question::EntryItemStays);
    EXPECT_EQ(editor->Command(ContextCommand::DeleteConnection).question, Question::None);
    document->Deselect();
    for (ContextCommand c : {ContextCommand::DeleteItem, ContextCommand::InsertRowBelow, ContextCommand::DeleteColumn})
        EXPECT_FALSE(editor->Command(c).edited);
    EXPECT_EQ(project.gridRows, 26);
}

TEST_F(MachineEditorTest, RightButtonOpensTheMenuOnlyOnACell)
{
    Place(KindInput, 0, 0);
    EXPECT_TRUE(Press(Body(0, 0), MouseButton::Right).openMenu);
    EXPECT_FALSE(Press({20, 20}, MouseButton::Right).openMenu);
    EXPECT_FALSE(Press(Body(0, 0), MouseButton::Left).openMenu);
    EXPECT_FALSE(editor->MousePress({8 * kCellWidth + 50, 50}, MouseButton::Right).openMenu);
    // A double click opens the panel when a cell is selected.
    EXPECT_TRUE(editor->MouseDoubleClick(Body(0, 0)).openPanel);
    EXPECT_FALSE(editor->MouseDoubleClick({8 * kCellWidth + 50, 50}).openPanel);
    document->Deselect();
    EXPECT_FALSE(editor->MouseDoubleClick(Body(0, 0)).openPanel);
}

// The picture is built when read, once for any number of changes before; each
// build names the connections it cannot draw once.
TEST_F(MachineEditorTest, ThePictureIsBuiltWhenReadAndSaysWhatItCannotDraw)
{
    // Without a measurer a ReadKey's exits are left unmeasured; "E" then has
    // no offset to leave from.
    auto bare = MachineDocument::Open(project, MachineId::Online, messages, nullptr);
    MachineEditor plain(*bare, metrics);
    ASSERT_TRUE(bare->PlaceItem(KindReadKey, 0, 0));
    ASSERT_TRUE(bare->PlaceItem(KindSync, 0, 2));
    bare->SetConnection(1, "E", 2);
    bare->SelectCell(0, 0);
    bare->SelectCell(0, 2);

    const std::vector<std::string> said{"Connection (E) is incorrect"};
    EXPECT_EQ(plain.TakeRoutingMessages(), said);
    plain.Picture();
    EXPECT_TRUE(plain.TakeRoutingMessages().empty()) << "no new build, nothing new to say";

    bare->SelectCell(0, 0);
    EXPECT_EQ(plain.TakeRoutingMessages(), said);
    EXPECT_TRUE(messages.shown.empty()) << "the editor shows nothing itself";
}

} // namespace
