#pragma once

#include "core/display_list.h"
#include "model/item.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

class ConnectionRouter;
class MachineDocument;

// What lies under the mouse on a machine's picture, told by the colour there:
// a channel or no picture at all, the fill of an empty cell, an item's body,
// or its exit strips (labels, borders and whatever else is drawn there).
enum class MouseZone { Outside, EmptyCell, Body, Exit };

// The zone of picture pixel `p`: a channel (or a point beside the picture)
// first, then the colour of the picture there, the empty-cell fill or the
// box fill, with the part of a box above and left of the exit strips counting
// as body whatever its colour.
MouseZone MouseZoneAt(const DisplayList& picture, PixelPoint p);

enum class MouseCursor { Arrow, Hand, Drag, Forbidden };
enum class MouseButton { Left, Right, Other };
enum class EditorKey { Delete, Left, Right, Up, Down };

// The commands of the picture's pop-up menu.
enum class ContextCommand {
    DeleteItem,
    DeleteConnection,
    MarkEntryPoint,
    InsertRowAbove,
    InsertRowBelow,
    InsertColumnLeft,
    InsertColumnRight,
    DeleteRow,
    DeleteColumn,
};

// What the window must ask (or tell) before an edit goes on; the answer comes
// back through MachineEditor::Answer.
enum class Question {
    None,
    DeleteItem,       // yes or no
    DeleteConnection, // yes or no
    EntryItemStays,   // a notice: the entry item cannot be deleted while others exist
};
struct QuestionText {
    std::string_view title;
    std::string_view text; // Windows-1254 bytes
};
QuestionText TextOf(Question question);

// What one event did, for the window to show: nothing here needs the window
// to call back.
struct Gesture {
    std::optional<MouseCursor> cursor; // set when the event decides the cursor
    bool showSelection = false;        // a visible panel shows the selected cell's item (none: empty)
    bool toolReset = false;            // the tool went back to Select
    bool edited = false;               // an undo step was pushed, or the design counts as modified now
    bool handled = false;              // the key was used (not passed on)
    bool openMenu = false;             // the right button selected a cell: open the pop-up menu there
    bool openPanel = false;            // a double click: show the panel with the selected cell
    Question question = Question::None;
};

// The view a machine's picture is shown in. Selecting a cell brings it into
// view; the editor needs to know whether the view had to scroll, since a press
// that scrolled may not start a drag.
class CellView {
public:
    virtual ~CellView() = default;
    // Scrolls until the cell shows; true when nothing had to move.
    virtual bool RevealCell(int row, int column) = 0;
};

// The design window's mouse and keyboard rules on one open machine, and its
// picture. Events come in as picture pixels and keys; each returns what it
// did. Every edit goes through the document. The picture is built when it is
// read after the document changed, not on every change.
class MachineEditor {
public:
    MachineEditor(MachineDocument& document, const FontMetrics& metrics, CellView* view = nullptr);
    ~MachineEditor();
    MachineEditor(const MachineEditor&) = delete;
    MachineEditor& operator=(const MachineEditor&) = delete;

    MachineDocument& document() { return document_; }

    // The picture as the machine and its selection stand now.
    const DisplayList& Picture();
    // The size of the picture for the grid as it stands, without building it.
    int PictureWidth() const;
    int PictureHeight() const;
    // What routing said about connections it could not draw ("Connection (X)
    // is incorrect"), for every picture built since the last call: builds
    // the picture first when it is not current.
    std::vector<std::string> TakeRoutingMessages();

    // The tool: an item kind to place, or none for Select.
    std::optional<ItemKind> tool() const { return tool_; }
    void ChooseTool(std::optional<ItemKind> kind) { tool_ = kind; }
    // The zone under the mouse at its last movement, and that point.
    MouseZone mouseZone() const { return zone_; }
    PixelPoint mousePoint() const { return mousePoint_; }
    bool dragArmed() const { return dragArmed_; }

    Gesture MouseMove(PixelPoint p);
    Gesture MousePress(PixelPoint p, MouseButton button);
    Gesture MouseRelease(PixelPoint p, MouseButton button);
    Gesture MouseDoubleClick(PixelPoint p);
    Gesture Key(EditorKey key);
    Gesture Command(ContextCommand command);
    // The answer to the question an event returned (a notice takes any).
    Gesture Answer(Question question, bool yes);

    // Selects the cell and brings it into view (keys, the error list, the
    // window opening).
    Gesture SelectCell(int row, int column);
    // Empties the design and reads a design file into it, then selects the
    // first cell with the Select tool.
    Gesture Import(const std::string& path);

private:
    bool OnPicture(PixelPoint p) const;
    MouseCursor CursorFor(MouseZone zone) const;
    // Selects the cell under `p` and reveals it; true when the view did not
    // scroll.
    bool SelectCellAt(PixelPoint p, Gesture& gesture);
    Gesture AskToDeleteItem();
    Gesture AskToDeleteConnection();
    void InsertRowOrColumn(bool before, bool isRow, Gesture& gesture);
    void DeleteRowOrColumn(bool isRow, Gesture& gesture);
    // The undo stack and the modified state before an event, to tell
    // afterwards whether it edited.
    struct EditMark {
        int index = 0;
        int count = 0;
        bool modified = false;
    };
    EditMark Mark() const;
    void NoteEdits(const EditMark& mark, Gesture& gesture) const;

    MachineDocument& document_;
    const FontMetrics& metrics_;
    CellView* view_;
    std::unique_ptr<ConnectionRouter> router_;
    DisplayList picture_;
    std::optional<std::uint64_t> pictureRevision_; // of the document, when the picture was built
    std::vector<std::string> routingMessages_;

    std::optional<ItemKind> tool_;
    MouseZone zone_ = MouseZone::Outside;
    PixelPoint mousePoint_;
    bool dragArmed_ = false;
};

} // namespace qvt
