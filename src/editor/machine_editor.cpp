/*
 * Turns mouse, key, menu and dialog events on one machine's grid into document edits, and returns
 * a Gesture telling the window what to show. Each handler reads the selection from MachineDocument
 * and calls its edit methods. It then compares an EditMark taken before the edit with one taken
 * after to set Gesture::edited. Picture is cached against the document revision and is rebuilt
 * through ConnectionRouter and BuildMachinePicture only when that revision moved. A press arms a
 * drag only when selecting did not scroll the view; the next release then either moves the item to
 * an empty cell or connects the selected exit to the item under it.
 */
#include "editor/machine_editor.h"

#include "editor/connection_routing.h"
#include "editor/machine_document.h"
#include "editor/machine_picture.h"
#include "model/items_list.h"

#include <utility>

namespace qvt {

namespace {

// Inside a cell, the part above and left of the exit strips is body whatever
// is drawn there.
constexpr int kStripStart = 185;

// Callers check that p lies on the picture first, so both remainders are non-negative. The channel
// test comes before any colour. Past it, the empty-cell fill wins, then the top-left body area or
// the box fill. Anything else, such as strip fill, labels or dividers, is an exit.
MouseZone ZoneOf(PixelPoint p, Rgb colour)
{
    const int xr = p.x % kCellWidth;
    const int yr = p.y % kCellHeight;
    if (xr < kChannelWidth || yr < kChannelWidth)
        return MouseZone::Outside;
    if (colour == kEmptyCellFill)
        return MouseZone::EmptyCell;
    if ((yr < kStripStart && xr < kStripStart) || colour == kItemBoxFill)
        return MouseZone::Body;
    return MouseZone::Exit;
}

bool OnList(const DisplayList& picture, PixelPoint p)
{
    // Bounds ColourAt to the list's own size, so no pixel outside it is read.
    return p.x >= 0 && p.y >= 0 && p.x < picture.width && p.y < picture.height;
}

// The point a selected cell is remembered by, as the arrow keys and the error
// list have always given it: near the cell's bottom-right corner.
PixelPoint PointInCell(int row, int column)
{
    // SelectCellAt divides this point back into row and column and also stores it as mousePoint_,
    // which MarkEntryPoint reuses later.
    return {column * kCellWidth + 193, row * kCellHeight + 198};
}

} // namespace

MouseZone MouseZoneAt(const DisplayList& picture, PixelPoint p)
{
    // Off the list the zone is Outside without reading any colour.
    if (!OnList(picture, p))
        return MouseZone::Outside;
    return ZoneOf(p, ColourAt(picture, p));
}

QuestionText TextOf(Question question)
{
    // The strings are literals, so the returned views stay valid after the call. Question::None
    // falls through to an empty title and text.
    switch (question) {
    case Question::DeleteItem: return {"Confirm", "Delete the item?"};
    case Question::DeleteConnection: return {"Confirm", "Delete the connection?"};
    case Question::EntryItemStays:
        return {"UYARI", "Ba\xfe"
                         "lang\xfd\xe7 ekran\xfd silinemez...\rBa\xfe"
                         "ka bir ekran\xfd ba\xfe"
                         "lang\xfd\xe7 olarak atay\xfdn ve tekrar deneyin..."};
    case Question::None: break;
    }
    return {};
}

// The router is owned here. The view may be null, in which case SelectCellAt treats every reveal
// as needing no scroll.
MachineEditor::MachineEditor(MachineDocument& document, const FontMetrics& metrics, CellView* view)
    : document_(document), metrics_(metrics), view_(view), router_(std::make_unique<ConnectionRouter>())
{}

MachineEditor::~MachineEditor() = default;

const DisplayList& MachineEditor::Picture()
{
    // pictureRevision_ starts empty, so the first call always builds, and after that only a
    // changed revision does.
    if (pictureRevision_ == document_.revision())
        return picture_;
    MachineSelection selection;
    selection.row = document_.selectedRow();
    selection.column = document_.selectedColumn();
    selection.itemId = document_.selectedItemId();
    selection.exit = document_.selectedExit();
    const ProjectState& project = document_.project();
    // Routing runs before the build because Lines() is handed to it. Routing uses the selected
    // item and exit, which the picture highlights.
    router_->Route(document_.items(), selection.itemId, selection.exit);
    BuildMachinePicture(picture_, document_.items(), project.variables, project.gridColumns, project.gridRows,
                        selection, metrics_, router_->Lines());
    // Routing names every connection whose exit the item does not have, each
    // time the picture is built.
    const std::vector<std::string>& said = router_->Messages();
    // Messages accumulate across builds until TakeRoutingMessages empties them.
    routingMessages_.insert(routingMessages_.end(), said.begin(), said.end());
    // The revision is recorded only after a complete build.
    pictureRevision_ = document_.revision();
    return picture_;
}

int MachineEditor::PictureWidth() const
{
    return qvt::PictureWidth(document_.gridColumns());
}

int MachineEditor::PictureHeight() const
{
    return qvt::PictureHeight(document_.gridRows());
}

std::vector<std::string> MachineEditor::TakeRoutingMessages()
{
    // Brings a stale picture up to date first, so its routing messages are included in what is
    // taken.
    Picture();
    return std::exchange(routingMessages_, {});
}

bool MachineEditor::OnPicture(PixelPoint p) const
{
    // The view may be larger than the picture (zoomed out, or a small grid);
    // what shows beside it is no cell.
    return p.x >= 0 && p.y >= 0 && p.x < PictureWidth() && p.y < PictureHeight();
}

MouseCursor MachineEditor::CursorFor(MouseZone zone) const
{
    // With a tool chosen, only an empty cell accepts the placement. Every other zone shows
    // Forbidden.
    if (!tool_) {
        if (zone == MouseZone::Body)
            return MouseCursor::Hand;
        if (zone == MouseZone::Exit)
            return MouseCursor::Drag;
        return MouseCursor::Arrow;
    }
    return zone == MouseZone::EmptyCell ? MouseCursor::Drag : MouseCursor::Forbidden;
}

MachineEditor::EditMark MachineEditor::Mark() const
{
    const QUndoStack& stack = document_.undoStack();
    // An undo step changes the index, a new push changes both index and count, and the modified
    // flag covers edits made without the stack.
    return {stack.index(), stack.count(), document_.isModified()};
}

void MachineEditor::NoteEdits(const EditMark& mark, Gesture& gesture) const
{
    const EditMark now = Mark();
    // The modified flag counts only when it turned on. Example: before {3, 3, false}, after a push
    // {4, 4, true} marks the gesture edited, while a save that clears the flag does not.
    if (now.index != mark.index || now.count != mark.count || (now.modified && !mark.modified))
        gesture.edited = true;
}

bool MachineEditor::SelectCellAt(PixelPoint p, Gesture& gesture)
{
    mousePoint_ = p;
    // A negative coordinate maps to -1 rather than truncating toward cell 0.
    const int row = p.y < 0 ? -1 : p.y / kCellHeight;
    const int column = p.x < 0 ? -1 : p.x / kCellWidth;
    if (row < 0 || column < 0) {
        // Deselecting never scrolls, so it answers true.
        document_.Deselect();
        return true;
    }
    document_.SelectCell(row, column);
    gesture.showSelection = true;
    // This return value becomes dragArmed_ in MousePress, so a press that scrolled the view starts
    // no drag.
    return view_ ? view_->RevealCell(row, column) : true;
}

Gesture MachineEditor::SelectCell(int row, int column)
{
    Gesture gesture;
    SelectCellAt(PointInCell(row, column), gesture);
    return gesture;
}

Gesture MachineEditor::MouseMove(PixelPoint p)
{
    mousePoint_ = p;
    // Reads the current picture, building it if the document changed since the last build.
    zone_ = MouseZoneAt(Picture(), p);
    Gesture gesture;
    gesture.cursor = CursorFor(zone_);
    return gesture;
}

Gesture MachineEditor::MousePress(PixelPoint p, MouseButton button)
{
    Gesture gesture;
    // Beside the picture there is nothing to press on.
    if (!OnPicture(p))
        return gesture;
    const EditMark mark = Mark();
    // The colour pressed on is read before the press changes the picture.
    const Rgb colour = ColourAt(Picture(), p);
    mousePoint_ = p;
    zone_ = ZoneOf(p, colour);
    gesture.cursor = CursorFor(zone_);
    // Every press on the picture clears the selected exit first, so only a press that lands on an
    // exit leaves one selected.
    document_.SetSelectedExit({});
    const int xr = p.x % kCellWidth;
    const int yr = p.y % kCellHeight;
    if (!tool_) {
        if (zone_ == MouseZone::Outside) {
            document_.Deselect();
        } else {
            // SelectCellAt also returns true when the press selects an empty cell. The release
            // then finds no item and does nothing.
            dragArmed_ = SelectCellAt(p, gesture);
            // The item is looked up after selecting, so it is the one under the press, or null on
            // an empty cell.
            const TitcItem* item = document_.items().ItemById(document_.selectedItemId());
            if (colour != kEmptyCellFill && colour != kItemBoxFill && xr >= kChannelWidth && yr >= kChannelWidth
                && item)
                document_.SetSelectedExit(ExitAt(*item, xr, yr, metrics_));
        }
    } else if (zone_ == MouseZone::EmptyCell) {
        // A tool places only on an empty cell. A press elsewhere with a tool changes nothing but
        // the cursor.
        document_.Deselect();
        document_.PlaceItem(*tool_, p.y / kCellHeight, p.x / kCellWidth);
        SelectCellAt(p, gesture);
        // The tool is used once: after one placement the editor goes back to Select.
        tool_.reset();
        gesture.toolReset = true;
        gesture.cursor = MouseCursor::Hand;
    }
    // The menu opens on the picture as the press left it.
    gesture.openMenu = button == MouseButton::Right && document_.selectedRow() >= 0;
    NoteEdits(mark, gesture);
    return gesture;
}

Gesture MachineEditor::MouseRelease(PixelPoint p, MouseButton button)
{
    Gesture gesture;
    // Taken before any edit, so MoveItem's undo step is seen by NoteEdits.
    const EditMark mark = Mark();
    // A click shows the selected cell in the panel, also when it took the
    // selection away (a press in a channel).
    gesture.showSelection = button == MouseButton::Left;
    if (!dragArmed_)
        return gesture;
    // Disarmed before any early return, so one press drives at most one release.
    dragArmed_ = false;
    const int fromRow = document_.selectedRow();
    const int fromColumn = document_.selectedColumn();
    const std::int32_t id = document_.selectedItemId();
    // zone_ is refreshed by MouseMove during the drag, so releasing over a channel drops the drag.
    if (fromRow < 0 || id < 1 || tool_ || zone_ == MouseZone::Outside || p.x < 0 || p.y < 0)
        return gesture;
    const int row = p.y / kCellHeight;
    const int column = p.x / kCellWidth;
    // Releasing on the starting cell, or past the last row or column, is a plain click.
    if ((row == fromRow && column == fromColumn) || row >= document_.gridRows() || column >= document_.gridColumns())
        return gesture;
    const std::int32_t target = document_.items().IdAt(row, column);
    // IdAt answers -1 for an empty cell. Example: item 5 dragged from (1,2) to an empty (3,4) is
    // moved there and (3,4) is selected.
    if (target == -1) {
        document_.MoveItem(id, row, column);
        SelectCellAt(p, gesture);
    } else {
        // A drag from the item's body onto another item counts as an edit.
        const std::string exit = document_.selectedExit();
        document_.MarkModified();
        gesture.edited = true;
        if (!exit.empty())
            document_.SetConnection(id, exit, target);
    }
    NoteEdits(mark, gesture);
    return gesture;
}

Gesture MachineEditor::MouseDoubleClick(PixelPoint p)
{
    Gesture gesture;
    // Opens the panel only on a real cell press with a selection left by the preceding press.
    gesture.openPanel = OnPicture(p) && document_.selectedRow() >= 0;
    return gesture;
}

Gesture MachineEditor::Key(EditorKey key)
{
    const int row = document_.selectedRow();
    const int column = document_.selectedColumn();
    Gesture gesture;
    if (key == EditorKey::Delete) {
        // With no item selected, Delete is not marked handled, so the window may pass it on.
        if (row < 0 || document_.selectedItemId() < 1)
            return gesture;
        // An answered Delete counts as an edit, whatever the answer.
        document_.MarkModified();
        // An exit chosen by the last press means the connection is meant, otherwise the item.
        gesture = document_.selectedExit().empty() ? AskToDeleteItem() : AskToDeleteConnection();
        gesture.handled = true;
        gesture.edited = true;
        return gesture;
    }
    gesture.handled = true;
    // Any arrow with nothing selected starts at the top-left cell.
    if (row < 0) {
        SelectCellAt(PointInCell(0, 0), gesture);
        return gesture;
    }
    // At a grid edge the key is still handled but the selection stays put.
    if (key == EditorKey::Left && column > 0)
        SelectCellAt(PointInCell(row, column - 1), gesture);
    else if (key == EditorKey::Right && column + 1 < document_.gridColumns())
        SelectCellAt(PointInCell(row, column + 1), gesture);
    else if (key == EditorKey::Up && row > 0)
        SelectCellAt(PointInCell(row - 1, column), gesture);
    else if (key == EditorKey::Down && row + 1 < document_.gridRows())
        SelectCellAt(PointInCell(row + 1, column), gesture);
    return gesture;
}

Gesture MachineEditor::AskToDeleteItem()
{
    Gesture gesture;
    const std::int32_t id = document_.selectedItemId();
    if (document_.selectedRow() < 0 || id < 1)
        return gesture;
    // Id 1 is kept while other items exist. Example: three items with id 1 selected gives the
    // notice, but a lone item 1 may be deleted.
    gesture.question = document_.items().Count() > 1 && id == 1 ? Question::EntryItemStays : Question::DeleteItem;
    return gesture;
}

Gesture MachineEditor::AskToDeleteConnection()
{
    Gesture gesture;
    if (document_.selectedRow() >= 0 && document_.selectedItemId() >= 1 && !document_.selectedExit().empty())
        gesture.question = Question::DeleteConnection;
    return gesture;
}

Gesture MachineEditor::Answer(Question question, bool yes)
{
    Gesture gesture;
    const std::int32_t id = document_.selectedItemId();
    // A "no", a notice or a lost selection changes nothing. The answer acts on the selection as it
    // stands now.
    if (!yes || document_.selectedRow() < 0 || id < 1)
        return gesture;
    const EditMark mark = Mark();
    if (question == Question::DeleteItem) {
        document_.DeleteItem(id);
    } else if (question == Question::DeleteConnection && !document_.selectedExit().empty()) {
        // Confirmed, it counts as an edit even on an exit that had no connection.
        const std::string exit = document_.selectedExit();
        document_.MarkModified();
        gesture.edited = true;
        // Target 0 clears the connection on that exit.
        document_.SetConnection(id, exit, 0);
    }
    NoteEdits(mark, gesture);
    return gesture;
}

Gesture MachineEditor::Command(ContextCommand command)
{
    Gesture gesture;
    const EditMark mark = Mark();
    switch (command) {
    // Delete commands only ask; the edit happens later in Answer, so NoteEdits is skipped here.
    case ContextCommand::DeleteItem: return AskToDeleteItem();
    case ContextCommand::DeleteConnection: return AskToDeleteConnection();
    case ContextCommand::MarkEntryPoint: {
        const std::int32_t id = document_.selectedItemId();
        // An id of 1 or less is already the entry item, or no item at all.
        if (document_.selectedRow() < 0 || id <= 1)
            return gesture;
        document_.MakeEntryPoint(id);
        tool_.reset();
        gesture.toolReset = true;
        // Reselects the cell at mousePoint_, so the selection is taken again from the document as
        // MakeEntryPoint left it.
        SelectCellAt(mousePoint_, gesture);
        break;
    }
    case ContextCommand::InsertRowAbove: InsertRowOrColumn(true, true, gesture); break;
    case ContextCommand::InsertRowBelow: InsertRowOrColumn(false, true, gesture); break;
    case ContextCommand::InsertColumnLeft: InsertRowOrColumn(true, false, gesture); break;
    case ContextCommand::InsertColumnRight: InsertRowOrColumn(false, false, gesture); break;
    case ContextCommand::DeleteRow: DeleteRowOrColumn(true, gesture); break;
    case ContextCommand::DeleteColumn: DeleteRowOrColumn(false, gesture); break;
    }
    NoteEdits(mark, gesture);
    return gesture;
}

void MachineEditor::InsertRowOrColumn(bool before, bool isRow, Gesture& gesture)
{
    const int row = document_.selectedRow();
    const int column = document_.selectedColumn();
    if (row < 0)
        return;
    document_.Deselect();
    // Deselects first so the document holds no selection across the grid change.
    document_.InsertRowOrColumn(row, column, before, isRow);
    // The selection stays on the same item.
    const int newRow = isRow && before ? row + 1 : row;
    const int newColumn = !isRow && before ? column + 1 : column;
    SelectCellAt(PointInCell(newRow, newColumn), gesture);
}

void MachineEditor::DeleteRowOrColumn(bool isRow, Gesture& gesture)
{
    const int row = document_.selectedRow();
    const int column = document_.selectedColumn();
    if (row < 0)
        return;
    // After a deletion no cell is reselected, so the selection stays empty.
    document_.Deselect();
    // Counts as an edit also when the grid refuses it.
    document_.MarkModified();
    gesture.edited = true;
    document_.DeleteRowOrColumn(row, column, isRow);
}

Gesture MachineEditor::Import(const std::string& path)
{
    Gesture gesture;
    const EditMark mark = Mark();
    // The mark is taken before the import so NoteEdits sees whatever the import changed.
    document_.Import(path);
    tool_.reset();
    gesture.toolReset = true;
    SelectCellAt(PointInCell(0, 0), gesture);
    NoteEdits(mark, gesture);
    return gesture;
}

} // namespace qvt
