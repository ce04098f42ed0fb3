#include "shell/shared_undo.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUndoStack>

#include <memory>

namespace qvt {

namespace {

bool IsUndoOrRedoKey(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
           || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y)
           || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}

class UndoKeysToStack : public QObject {
public:
    UndoKeysToStack(QWidget* edit, QUndoStack& stack) : QObject(edit), edit_(edit), stack_(&stack) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Not taken by the box: the window's shortcuts get the key.
            if (IsUndoOrRedoKey(static_cast<QKeyEvent*>(event))) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress:
            // Reaches the box only when the window's action is off (nothing
            // to undo): the box's own undo must not run either.
            if (IsUndoOrRedoKey(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::ContextMenu: ShowMenu(static_cast<QContextMenuEvent*>(event)->globalPos()); return true;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void ShowMenu(QPoint at)
    {
        std::unique_ptr<QMenu> menu;
        if (auto* line = qobject_cast<QLineEdit*>(edit_))
            menu.reset(line->createStandardContextMenu());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(edit_))
            menu.reset(text->createStandardContextMenu(text->viewport()->mapFromGlobal(at)));
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            // A text view names its entries; a line box only captions them.
            const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
            const bool undo = action->objectName() == QLatin1String("edit-undo") || caption == QLineEdit::tr("&Undo");
            const bool redo = action->objectName() == QLatin1String("edit-redo") || caption == QLineEdit::tr("&Redo");
            if (!undo && !redo)
                continue;
            action->disconnect();
            QUndoStack* stack = stack_.data();
            action->setEnabled(stack && (undo ? stack->canUndo() : stack->canRedo()));
            // The stack is the connection's context: a gone stack drops it.
            if (stack)
                connect(action, &QAction::triggered, stack, [stack, undo] { undo ? stack->undo() : stack->redo(); });
        }
        menu->exec(at);
    }

    QWidget* edit_;
    QPointer<QUndoStack> stack_;
};

} // namespace

void ShareUndoHistory(QWidget* edit, QUndoStack& stack)
{
    auto* filter = new UndoKeysToStack(edit, stack);
    edit->installEventFilter(filter);
    // A text view gets its mouse (and context menu) events on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(edit))
        area->viewport()->installEventFilter(filter);
    if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->setUndoRedoEnabled(false);
}

} // namespace qvt
