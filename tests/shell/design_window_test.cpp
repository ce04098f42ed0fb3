/*
 * Drives the design window through a shared fixture and checks the document, the picture and the
 * widgets after each action. Each test opens a TFTasarim for one machine with Open, then acts
 * through Click, Press, Release and Place at points from Cell, or through keys and commands. It
 * then reads back items, selection, undo state, the error list and the warning markers. Answers
 * queued in messages.answers are used up by the window's questions in order, and messages.shown
 * records each box, so a test can check both what was asked and that nothing was asked.
 */
#include "shell/design_window.h"

#include "design_window_driver.h"

#include "editor/machine_picture.h"
#include "model/item_kinds.h"
#include "shell/design_canvas.h"
#include "shell/property_panel.h"

#include "scripted_messages.h"
#include "test_files.h"

#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Adds one lookup over the window's current display list to the fixture.
class DesignWindowTest : public DesignWindowFixture {
protected:
    // Whether the picture holds a text primitive with these bytes.
    bool PictureShows(std::string_view text) const
    {
        const DisplayList& picture = window->picture();
        // The text is read back through the display list's TextOf and not from the primitive
        // itself; the first match ends the scan.
        for (const Primitive& p : picture.Primitives())
            if (p.kind == Primitive::Kind::Text && picture.TextOf(p) == text)
                return true;
        return false;
    }
};

TEST_F(DesignWindowTest, OpensWithTitleToolsAndSelection)
{
    // One row per machine holds its window title and the item kinds whose tool action must be
    // hidden; every other kind in kItemKinds must be visible.
    struct Row {
        MachineId machine;
        const char* title;
        std::vector<std::int32_t> hidden;
    };
    const Row rows[] = {
        {MachineId::Online, "Online State Machine", {KindTmrReturn}},
        {MachineId::Offline, "Offline State Machine", {KindSync, KindTmrReturn}},
        {MachineId::OnlineTimer, "Online/Timer State Machine", {KindInput, KindReadKey, KindSync}},
        {MachineId::OfflineTimer, "Offline/Timer State Machine", {KindInput, KindReadKey, KindSync}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // Each row opens a fresh window and closes it at the end without an edit, so no close
        // question appears; the final empty-messages check relies on this.
        TFTasarim& w = Open(row.machine);
        EXPECT_EQ(w.windowTitle().toStdString(), row.title);
        for (ItemKind kind : kItemKinds) {
            // A kind is hidden exactly when it appears in the row's list; for Offline that is
            // KindSync and KindTmrReturn.
            const bool hidden = std::find(row.hidden.begin(), row.hidden.end(), kind) != row.hidden.end();
            QToolButton* button = w.toolButton(kind);
            // ASSERT ends this row when a kind has no button, so the next line never dereferences
            // a null pointer.
            ASSERT_TRUE(button) << kind;
            EXPECT_EQ(button->defaultAction()->isVisible(), !hidden) << kind;
        }
        // The window starts on the first of four tool pages, with the page at index 3 captioned
        // "Exp/Imp", and with the error list and property panel hidden.
        EXPECT_EQ(w.toolPages().currentIndex(), 0);
        EXPECT_EQ(w.toolPages().count(), 4);
        EXPECT_EQ(w.toolPages().tabText(3), "Exp/Imp");
        EXPECT_FALSE(w.errorList().isVisible());
        EXPECT_FALSE(w.panel().isVisible());
        EXPECT_EQ(w.document().selectedRow(), 0);
        EXPECT_EQ(w.document().selectedColumn(), 0);
        EXPECT_EQ(w.picture().width, 1595);
        // Height follows rows × 200 + 35, as RowsAndColumns shows; 25 × 200 + 35 = 5035 for the
        // default grid.
        EXPECT_EQ(w.picture().height, 5035);
        window->close();
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

// A placing tool acts only on an empty cell. A click on a channel or an occupied cell keeps the
// tool chosen, while a placement clears it and selects the new item.
TEST_F(DesignWindowTest, PlacingWithAToolOnlyInAnEmptyCell)
{
    TFTasarim& w = Open(MachineId::Online);
    w.ChooseTool(KindInput);
    // A point between cells is not a cell, so nothing is placed.
    Click(QPoint(20, 300)); // a channel
    EXPECT_EQ(w.document().items().Count(), 0);
    EXPECT_EQ(w.currentTool(), KindInput);

    Click(Cell(1, 1));
    ASSERT_EQ(w.document().items().Count(), 1);
    // The first placed item gets id 1.
    EXPECT_EQ(w.document().items().IdAt(1, 1), 1);
    EXPECT_EQ(w.currentTool(), std::nullopt);
    EXPECT_EQ(w.document().selectedItemId(), 1);
    EXPECT_TRUE(PictureShows("Input (0) Start"));

    // On an item, a placing tool does nothing.
    w.ChooseTool(KindProcess);
    Click(Cell(1, 1));
    EXPECT_EQ(w.document().items().Count(), 1);
    EXPECT_EQ(w.currentTool(), KindProcess);
}

TEST_F(DesignWindowTest, DraggingMovesAndConnects)
{
    TFTasarim& w = Open(MachineId::Online);
    Place(KindInput, 0, 0);
    Place(KindProcess, 2, 3);
    // Snapshot taken after placing, compared after the no-op drags and again after undoing
    // everything back.
    const MachineText placed = w.document().CurrentText();

    // Onto its own cell, a channel or outside the grid: nothing changes.
    Press(Cell(0, 0));
    // A release 20 pixels into the same cell still counts as its own cell.
    Release(Cell(0, 0) + QPoint(20, 20));
    Press(Cell(0, 0));
    Release(QPoint(10, 10));
    EXPECT_EQ(w.document().CurrentText(), placed);

    // The body onto an empty cell moves the item.
    Press(Cell(0, 0));
    // The item moves to row 1, column 2, and the selection follows it.
    Release(Cell(1, 2));
    EXPECT_EQ(w.document().items().IdAt(1, 2), 1);
    EXPECT_EQ(w.document().selectedRow(), 1);

    // The "OK" label onto another item connects it (OK spans 1..53 of the bottom strip).
    const QPoint ok(2 * kCellWidth + 36 + 20, 1 * kCellHeight + 192);
    Press(ok);
    // The press alone picks the exit, before any release.
    EXPECT_EQ(w.document().selectedExit(), "OK");
    Release(Cell(2, 3));
    // The cast holds because item 1 was placed with KindInput.
    const auto& input = static_cast<const TItcInputMenu&>(*w.document().items().ItemById(1));
    EXPECT_EQ(input.okTarget, 2);
    EXPECT_TRUE(w.document().isModified());

    // Undo names the last step in its tooltip (its caption stays short), on
    // every tool page.
    EXPECT_EQ(w.undoAction()->text(), "Undo");
    EXPECT_EQ(w.undoAction()->toolTip(), "Undo Connect");
    // The same action object must be on each page's widget, not a copy per page.
    for (int page = 0; page < w.toolPages().count(); ++page)
        EXPECT_TRUE(w.toolPages().widget(page)->actions().contains(w.undoAction())) << page;
    // After undoing Connect, the top step is the move, and redo offers Connect back.
    w.undoAction()->trigger();
    EXPECT_EQ(w.undoAction()->toolTip(), "Undo Move Item");
    EXPECT_EQ(w.redoAction()->text(), "Redo");
    EXPECT_EQ(w.redoAction()->toolTip(), "Redo Connect");

    // Every step undoes back to the placed machine.
    while (w.document().undoStack().canUndo() && w.document().undoStack().index() > 2)
        w.document().undoStack().undo();
    EXPECT_EQ(w.document().CurrentText(), placed);
}

TEST_F(DesignWindowTest, DeleteKeyAndTheEntryItem)
{
    TFTasarim& w = Open(MachineId::Online);
    Place(KindInput, 0, 0);
    Place(KindProcess, 0, 1);

    // Delete on the item at (0, 0) only shows a warning titled "UYARI" and asks nothing, so both
    // items stay.
    Click(Cell(0, 0));
    QTest::keyClick(&w.canvas(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "UYARI");
    EXPECT_EQ(w.document().items().Count(), 2);

    Click(Cell(0, 1));
    // The two answers are used in order: No keeps the item on the first press, and Yes deletes it
    // on the second.
    messages.answers = {AnswerNo, AnswerYes};
    QTest::keyClick(&w.canvas(), Qt::Key_Delete);
    EXPECT_EQ(w.document().items().Count(), 2);
    QTest::keyClick(&w.canvas(), Qt::Key_Delete);
    EXPECT_EQ(w.document().items().Count(), 1);
    EXPECT_EQ(messages.shown.back().message, "Delete the item?");
}

TEST_F(DesignWindowTest, ArrowKeysMoveTheSelectionWithinTheGrid)
{
    TFTasarim& w = Open(MachineId::Online);
    // With nothing selected, the first Right selects (0, 0) instead of moving.
    w.document().Deselect();
    QTest::keyClick(&w.canvas(), Qt::Key_Right);
    EXPECT_EQ(std::pair(w.document().selectedRow(), w.document().selectedColumn()), std::pair(0, 0));
    // Ten more presses stop at column 7 and go no further; two Up presses from row 1 stop at row
    // 0.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&w.canvas(), Qt::Key_Right);
    EXPECT_EQ(w.document().selectedColumn(), 7);
    QTest::keyClick(&w.canvas(), Qt::Key_Down);
    QTest::keyClick(&w.canvas(), Qt::Key_Left);
    EXPECT_EQ(std::pair(w.document().selectedRow(), w.document().selectedColumn()), std::pair(1, 6));
    QTest::keyClick(&w.canvas(), Qt::Key_Up);
    QTest::keyClick(&w.canvas(), Qt::Key_Up);
    EXPECT_EQ(w.document().selectedRow(), 0);
}

TEST_F(DesignWindowTest, RowsAndColumns)
{
    TFTasarim& w = Open(MachineId::Online);
    Place(KindInput, 3, 1);
    Click(Cell(3, 1));
    // Inserting above row 3 shifts the item to row 4 and grows the grid to 26 rows, so the height
    // becomes 26 × 200 + 35 = 5235.
    w.InsertRowOrColumnCommand(true, true); // Insert Row To Up
    EXPECT_EQ(project.gridRows, 26);
    EXPECT_EQ(w.document().items().IdAt(4, 1), 1);
    EXPECT_EQ(w.document().selectedRow(), 4);
    EXPECT_EQ(w.picture().height, 26 * 200 + 35);

    // Row 4 holds the item, so the delete is refused with an error and the grid stays at 26. The
    // next undo reverts the insertion, so the refusal left nothing on the stack.
    w.DeleteRowOrColumnCommand(true); // the row holds the item
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"The row should be empty."});
    EXPECT_EQ(project.gridRows, 26);

    w.document().undoStack().undo();
    EXPECT_EQ(project.gridRows, 25);
    EXPECT_EQ(w.document().items().IdAt(3, 1), 1);
}

TEST_F(DesignWindowTest, ClosingAsksOnlyAfterAnEdit)
{
    // No edit: nothing asked.
    Open(MachineId::Online).close();
    EXPECT_TRUE(messages.shown.empty());

    // Cancel keeps the window with the edit; No discards it.
    TFTasarim& w = Open(MachineId::Online);
    Place(KindInput, 0, 0);
    // Cancel keeps the window open and its edit unsaved.
    messages.answers = {AnswerCancel};
    w.close();
    EXPECT_TRUE(w.isVisible());
    messages.answers = {AnswerNo};
    w.close();
    EXPECT_FALSE(w.isVisible());
    // No closes without writing, so the project stays empty and unmodified.
    EXPECT_TRUE(project.machineText(MachineId::Online).empty());
    EXPECT_FALSE(project.modified);

    // Yes saves into the project.
    TFTasarim& again = Open(MachineId::Online);
    Place(KindInput, 0, 0);
    messages.answers = {AnswerYes};
    again.close();
    // Yes writes the window's one item into the project and marks the project modified.
    EXPECT_EQ(project.machineText(MachineId::Online).size(), 1u);
    EXPECT_TRUE(project.modified);

    // Save, then close: nothing asked.
    messages.shown.clear();
    TFTasarim& third = Open(MachineId::Online);
    Place(KindProcess, 0, 1);
    // After SaveCommand, closing asks nothing; the project now holds the earlier item and this
    // one.
    third.SaveCommand();
    third.close();
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    EXPECT_EQ(project.machineText(MachineId::Online).size(), 2u);

    // Undoing back to the saved state leaves nothing to ask.
    TFTasarim& fourth = Open(MachineId::Online);
    Place(KindProcess, 0, 2);
    // Undoing back to the opened state leaves the document unmodified, so close has nothing to
    // ask.
    fourth.document().undoStack().undo();
    fourth.close();
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(DesignWindowTest, CompileListsAndLocatesErrors)
{
    TFTasarim& w = Open(MachineId::Online);
    Place(KindInput, 0, 0);
    // Item 2 sits at row 20, far below the visible part of the canvas.
    Place(KindInput, 20, 6);
    w.CompileCommand();
    ASSERT_TRUE(w.errorList().isVisible());
    int targetRow = -1;
    for (int r = 0; r < w.errorList().rowCount(); ++r) {
        // Column 0 numbers the rows from 1, and column 1 holds the message.
        EXPECT_EQ(w.errorList().item(r, 0)->text(), QString::number(r + 1));
        if (w.errorList().item(r, 1)->text() == "Target must be selected" && targetRow < 0)
            targetRow = r;
    }
    // The first loop proves at least one target error exists; the second one moves targetRow to
    // the last such row.
    ASSERT_GE(targetRow, 0);
    // The last "Target" error is item 2's, far down the picture.
    for (int r = w.errorList().rowCount() - 1; r >= 0; --r)
        if (w.errorList().item(r, 1)->text() == "Target must be selected") {
            targetRow = r;
            break;
        }
    w.errorList().scrollToItem(w.errorList().item(targetRow, 0));
    // Locating the row selects item 2 and scrolls the canvas down to it, so the vertical scroll
    // bar leaves 0.
    w.LocateError(targetRow);
    EXPECT_EQ(w.document().selectedItemId(), 2);
    EXPECT_GT(w.canvas().verticalScrollBar()->value(), 0);

    // A correct machine hides the list.
    w.document().DeleteItem(2);
    w.document().DeleteItem(1);
    w.CompileCommand();
    EXPECT_FALSE(w.errorList().isVisible());
}

TEST_F(DesignWindowTest, CompileListsWarningsAfterErrorsWithMarkersOverThePicture)
{
    TFTasarim& w = Open(MachineId::Online);
    Place(KindReadKey, 0, 0);
    Place(KindProcess, 3, 2);
    w.CompileCommand();
    // The ReadKey's missing connection, the Process's missing target and
    // Next, then the Process that nothing leads to.
    ASSERT_EQ(w.errorList().rowCount(), 4);
    const int last = 3;
    EXPECT_EQ(w.errorList().item(last, 0)->text(), "4");
    EXPECT_EQ(w.errorList().item(last, 1)->text().toStdString(),
              "W1 unreachable: item 2 can never run: no connection leads to it");
    // Only warning rows carry an icon; the error row at index 0 has none.
    EXPECT_FALSE(w.errorList().item(last, 1)->icon().isNull());
    EXPECT_TRUE(w.errorList().item(0, 1)->icon().isNull());

    w.LocateError(last);
    EXPECT_EQ(w.document().selectedItemId(), 2);

    // One marker, on item 2, over the picture and not in it.
    ASSERT_EQ(w.markers().size(), 1u);
    const WarningMarker marker = w.markers()[0];
    EXPECT_EQ(marker.item, 2);
    // Bounds for item 2's cell at row 3, column 2: from 35 to 196 pixels across and from 35 to 201
    // pixels down from the cell's corner. The marker must fit inside them.
    const PixelRect box{2 * kCellWidth + 35, 3 * kCellHeight + 35, 2 * kCellWidth + 196, 3 * kCellHeight + 201};
    EXPECT_TRUE(marker.rect.left >= box.left && marker.rect.right <= box.right && marker.rect.top >= box.top
                && marker.rect.bottom <= box.bottom);
    ASSERT_NE(w.canvas().overlay(), nullptr);
    EXPECT_FALSE(w.canvas().overlay()->Primitives().empty());
    // No primitive of the picture has the marker's rectangle, so the marker lives only in the
    // canvas overlay.
    for (const Primitive& p : w.picture().Primitives())
        EXPECT_FALSE(p.rect == marker.rect);
    // The tip at the marker's centre is the warning text without its "W1 unreachable: " prefix,
    // and an unmarked item has no tip.
    const QPoint inMarker((marker.rect.left + marker.rect.right) / 2, (marker.rect.top + marker.rect.bottom) / 2);
    EXPECT_EQ(w.canvas().OverlayTipAt(inMarker).toStdString(), "item 2 can never run: no connection leads to it");
    EXPECT_TRUE(w.canvas().OverlayTipAt(Cell(0, 0)).isEmpty());

    // The marker follows its item when it moves.
    Press(Cell(3, 2));
    Release(Cell(4, 2));
    ASSERT_EQ(w.markers().size(), 1u);
    // Moving the item down one row moves its marker by exactly one cell height.
    EXPECT_EQ(w.markers()[0].rect.top, marker.rect.top + kCellHeight);

    // Without the Process, the next Compile takes its marker away.
    w.document().DeleteItem(2);
    w.CompileCommand();
    // The next compile without the warning clears the markers and drops the overlay to null.
    EXPECT_TRUE(w.markers().empty());
    EXPECT_EQ(w.canvas().overlay(), nullptr);
}

TEST_F(DesignWindowTest, ErrorsOfTheMainWindowsCompileShowOnOpening)
{
    ErrorList errors;
    errors.AddError(1, ErrTargetNotSelected);
    // The errors passed in at opening show the list at once with one row, before any compile in
    // this window.
    TFTasarim& w = Open(MachineId::OnlineTimer, errors);
    EXPECT_TRUE(w.errorList().isVisible());
    EXPECT_EQ(w.errorList().rowCount(), 1);
}

TEST_F(DesignWindowTest, ExportAndImport)
{
    TFTasarim& w = Open(MachineId::Online);
    Place(KindInput, 0, 0);
    Place(KindProcess, 1, 1);
    const MachineText placed = w.document().CurrentText();
    const std::string path = dir.path("machine.zmkexp");
    // dialogs.paths queues the path the next file dialog returns, and dialogs.requests records
    // each dialog's title and default extension.
    dialogs.paths = {path};
    w.ExportCommand();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Design FileName");
    EXPECT_EQ(dialogs.requests[0].defaultExtension, "zmkexp");
    // The exported file starts with the version line "V100\r\n".
    EXPECT_EQ(readFile(path).substr(0, 6), "V100\r\n");

    // Import asks to save first; No goes on; the file replaces the design.
    w.document().DeleteItem(2);
    messages.answers = {AnswerNo};
    dialogs.paths = {path};
    w.ImportCommand();
    EXPECT_EQ(dialogs.requests.back().title, "Select the design file...");
    EXPECT_EQ(w.document().CurrentText(), placed);
    EXPECT_TRUE(w.document().isModified());

    // A file of another format empties the design; undo gives it back.
    const std::string wrong = dir.path("wrong.zmkexp");
    // A file whose version line differs is refused with an error, but the design is already
    // emptied. One undo brings the placed machine back.
    writeFile(wrong, "V999\r\n");
    messages.answers = {AnswerNo};
    dialogs.paths = {wrong};
    w.ImportCommand();
    EXPECT_EQ(w.document().items().Count(), 0);
    EXPECT_EQ(messages.errors().back(), "Incorrect version or file format.");
    w.undoAction()->trigger();
    EXPECT_EQ(w.document().CurrentText(), placed);
}

TEST_F(DesignWindowTest, ZoomKeepsHitTestingRight)
{
    TFTasarim& w = Open(MachineId::Online);
    for (double zoom : {0.25, 0.5, 2.0, 4.0}) {
        SCOPED_TRACE(zoom);
        w.canvas().SetZoom(zoom);
        // Scrolling brings the cell into view before the click, and each zoom must still select
        // (2, 3).
        w.canvas().ScrollToCell(2, 3);
        Click(Cell(2, 3));
        EXPECT_EQ(std::pair(w.document().selectedRow(), w.document().selectedColumn()), std::pair(2, 3));
    }
    w.canvas().SetZoom(1.0);
    // Zoom changes only the view; the picture keeps its 1595-pixel width.
    EXPECT_EQ(w.picture().width, 1595); // the picture itself does not scale
    // Ctrl+Plus steps the zoom from 1.0 to 1.25, and Ctrl+0 resets it to 1.0.
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.canvas().zoom(), 1.25);
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.canvas().zoom(), 1.0);
}

} // namespace
