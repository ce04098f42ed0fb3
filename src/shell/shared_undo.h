#pragma once

class QUndoStack;
class QWidget;

namespace qvt {

// Leaves the undo history of the text box `edit` (a QLineEdit or a
// QPlainTextEdit) to `stack`, the one history of its window: Ctrl+Z, Ctrl+Y
// and Ctrl+Shift+Z reach the window's Undo and Redo instead of the box's own,
// and the Undo and Redo of the box's context menu undo and redo on `stack`.
// Otherwise the box would undo its own typing behind the window's back, and a
// later Undo of the window would throw away what the box's Redo never brought
// back. The box's own history must stay empty (QPlainTextEdit: undo turned
// off), or it is merely never used.
void ShareUndoHistory(QWidget* edit, QUndoStack& stack);

} // namespace qvt
