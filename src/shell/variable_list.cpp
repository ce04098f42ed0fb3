/*
 * A dialog edits the names and initial values of the project's variables in a tree grouped by
 * type, with a filter line above it. Edits go into a VariableListModel built from
 * project.variables, shown through a VariableNameFilter proxy. A VariableCellDelegate commits each
 * keystroke, keeps the text within Windows-1254 and marks shared names. The project table changes
 * only when Save or a confirmed Exit calls SaveVariableList. Save, Exit and Esc first finish the
 * open cell edit, so the typed text reaches the model before it is compared or written.
 */
#include "shell/variable_list.h"

#include "core/cp1254.h"
#include "shell/command_images.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qvt {

namespace {

// Shows every variable whose name or slot name contains the filter text, with
// the group it belongs to; a group without such a variable is left out.
class VariableNameFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The text is trimmed, so surrounding spaces do not narrow the list. Because dynamic filtering
    // is off, invalidateFilter is what makes every row be judged again.
    void setText(const QString& text)
    {
        text_ = text.trimmed();
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        // An empty filter accepts group rows and variable rows alike.
        if (text_.isEmpty())
            return true;
        // With recursive filtering enabled by the window, the proxy still shows a group when any
        // of its children is accepted. A group with no match disappears.
        if (!sourceParent.isValid())
            return false; // a group is shown for its matching rows (recursive filtering)
        // A case-insensitive substring test on the cell's displayed text: "oun" matches a name
        // "Counter".
        const auto contains = [&](int column) {
            const QModelIndex cell = sourceModel()->index(sourceRow, column, sourceParent);
            return cell.data().toString().contains(text_, Qt::CaseInsensitive);
        };
        return contains(VariableListModel::ColName) || contains(VariableListModel::ColVariable);
    }

private:
    QString text_;
};

// The dynamic property under which the editor keeps the cell's text from when editing began, for
// Esc to restore.
constexpr const char* kOriginalText = "qvtOriginalText";

// Editors commit on every keystroke and never hold a line break; a Name cell
// that another variable also uses carries a warning mark.
class VariableCellDelegate : public QStyledItemDelegate {
public:
    VariableCellDelegate(Messages& messages, QObject* parent) : QStyledItemDelegate(parent), messages_(messages) {}

    // For a line editor, each user edit cuts the text at its first line break and drops characters
    // outside the code page. The cursor is put back among the kept characters, and the text is
    // committed to the model at once.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setProperty(kOriginalText, index.data(Qt::EditRole));
            connect(line, &QLineEdit::textEdited, this, [this, line](const QString& text) {
                const QString oneLine = withoutLineBreak(text);
                // What the code page holds is kept, typed or pasted, and the
                // rest is named: stored, it would become '?'.
                const QString outside = CharactersOutsideCp1254(oneLine);
                const QString kept = WithoutCharactersOutsideCp1254(oneLine);
                if (kept != text) {
                    const int cursor = line->cursorPosition();
                    // The cursor is counted in the cleaned text before it. For "x€y" with the
                    // cursor after '€', the left part "x€" cleans to "x", so the cursor lands at 1
                    // in "xy".
                    const int before = int(WithoutCharactersOutsideCp1254(withoutLineBreak(text.left(cursor))).size());
                    line->setText(kept);
                    line->setCursorPosition(std::min(before, int(kept.size())));
                }
                // commitData is a signal and this lambda was made in a const member, so the
                // const_cast is needed to emit it. Committing on every keystroke lets the model
                // recount shared names live.
                emit const_cast<VariableCellDelegate*>(this)->commitData(line);
                if (!outside.isEmpty())
                    messages_.ShowError(CharactersLeftOutMessage(CodePointNames(outside)));
            });
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The cell changes under its editor with every keystroke; setting the
        // same text again would only throw the cursor to the end.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && line->text() == index.data(Qt::EditRole).toString())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Esc gives the cell back the text it had when the edit began.
        auto* line = qobject_cast<QLineEdit*>(object);
        // The base filter closes the editor on Esc without committing. The earlier keystrokes are
        // already in the model, so the original text is committed first to undo them.
        if (line && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            line->setText(line->property(kOriginalText).toString());
            emit commitData(line);
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // DuplicateNameRole is true only on the Name column, so only that cell gets the tint and
        // the warning icon.
        if (index.data(VariableListModel::DuplicateNameRole).toBool()) {
            option->backgroundBrush = QColor(255, 236, 179);
            option->features |= QStyleOptionViewItem::HasDecoration;
            // Without a widget there is no style to take the icon from, and the cell keeps just
            // the tint.
            const QStyle* style = option->widget ? option->widget->style() : nullptr;
            if (style)
                option->icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
            option->decorationSize = QSize(14, 14);
        }
    }

private:
    Messages& messages_;
};

} // namespace

// Commits and closes the editor open on the current cell, if any, so its text is in the model
// before a save or comparison; with no editor it does nothing.
void VariableGrid::finishEditing()
{
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// The model is built from project.variables, and the dialog edits that copy, not the project.
TFDegisken::TFDegisken(ProjectState& project, Messages& messages, QWidget* parent)
    : QDialog(parent), project_(project), messages_(messages), model_(project.variables)
{
    setObjectName("TFDegisken");
    setWindowTitle(fromCp1254(kVariableListCaption));
    // Placed just inside the top-left of the screen's available area, not centred.
    resize(491, 587);
    if (const QScreen* s = screen())
        move(s->availableGeometry().topLeft() + QPoint(10, 90));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar2->setIconSize(QSize(24, 24));
    ToolBar2->setMovable(false);
    aSakla = new QAction(commandImage(1), tr("Save"), this);
    aSakla->setObjectName("aSakla");
    aSakla->setShortcut(QKeySequence::Save);
    aCik = new QAction(commandImage(0), tr("Exit"), this);
    aCik->setObjectName("aCik");
    ToolBar2->addAction(aSakla);
    ToolBar2->addAction(aCik);
    connect(aSakla, &QAction::triggered, this, &TFDegisken::aSaklaExecute);
    connect(aCik, &QAction::triggered, this, &TFDegisken::aCikExecute);
    layout->addWidget(ToolBar2);

    eFilter = new QLineEdit(this);
    eFilter->setObjectName("eFilter");
    eFilter->setPlaceholderText(tr("Find a variable by name"));
    eFilter->setClearButtonEnabled(true);
    auto* filterBox = new QVBoxLayout;
    filterBox->setContentsMargins(4, 0, 4, 0);
    filterBox->addWidget(eFilter);
    layout->addLayout(filterBox);

    // setFilterText later casts filter_ back to VariableNameFilter, so it must stay this type.
    filter_ = new VariableNameFilter(this);
    filter_->setRecursiveFilteringEnabled(true);
    // Editing a name must not make its row vanish under the cursor; the filter
    // applies again when its text changes.
    filter_->setDynamicSortFilter(false);
    filter_->setSourceModel(&model_);

    cxGrid1 = new VariableGrid(this);
    cxGrid1->setObjectName("cxGrid1");
    cxGrid1->setModel(filter_);
    cxGrid1->setItemDelegate(new VariableCellDelegate(messages_, cxGrid1));
    cxGrid1->setUniformRowHeights(true);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed starts an edit on the current cell with the key that was typed.
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cxGrid1->setTabKeyNavigation(true);
    cxGrid1->setAllColumnsShowFocus(false);
    // The Index column stays in the model for data lookups but is not shown.
    cxGrid1->setColumnHidden(VariableListModel::ColIndex, true);
    QHeaderView* header = cxGrid1->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(cxGrid1, 1);

    // Spanning is set per proxy row, so it must be redone whenever filtering changes the rows.
    // Each group row then shows its first-column text across the grid, and expandAll reopens every
    // group.
    const auto spanGroups = [this] {
        for (int row = 0; row < filter_->rowCount(); ++row)
            cxGrid1->setFirstColumnSpanned(row, {}, true);
        cxGrid1->expandAll();
    };
    spanGroups();
    // The filter is applied before spanGroups, so the spans follow the new rows.
    connect(eFilter, &QLineEdit::textChanged, this, [this, spanGroups](const QString& text) {
        setFilterText(text);
        spanGroups();
    });

    // Variable 1's Name cell, mapped into the proxy. load puts slot 0 in no group, so 1 is the
    // first variable that can have a row.
    const QModelIndex first = filter_->mapFromSource(model_.indexOf(1, VariableListModel::ColName));
    cxGrid1->setCurrentIndex(first);
    cxGrid1->setFocus();
}

// Counts only the variable rows under the groups the filter leaves visible; group rows themselves
// are not counted.
int TFDegisken::visibleVariableCount() const
{
    int count = 0;
    for (int group = 0; group < filter_->rowCount(); ++group)
        count += filter_->rowCount(filter_->index(group, 0));
    return count;
}

void TFDegisken::setFilterText(const QString& text)
{
    if (eFilter->text() != text) {
        eFilter->setText(text); // comes back through textChanged
        return;
    }
    // The proxy takes the text only once the line already shows it, so the filter line and the
    // proxy never disagree.
    static_cast<VariableNameFilter*>(filter_)->setText(text);
}

void TFDegisken::aSaklaExecute()
{
    // Commit the open cell first, or its typed text would be missing from the save.
    cxGrid1->finishEditing();
    SaveVariableList(model_, project_, messages_);
}

void TFDegisken::aCikExecute()
{
    cxGrid1->finishEditing();
    // Only a changed name or initial value raises the question. Cancel keeps the dialog open, and
    // No leaves without saving.
    if (model_.differsFrom(project_.variables)) {
        const int answer = messages_.AskYesNoCancel(kConfirmTitle, kSaveChangesQuestion);
        if (answer == AnswerCancel)
            return;
        if (answer == AnswerYes)
            SaveVariableList(model_, project_, messages_);
    }
    done(QDialog::Accepted);
}

void TFDegisken::keyPressEvent(QKeyEvent* event)
{
    // Esc leaves like Exit, so typed names are not lost without a question.
    // (While a cell is being edited, Esc only ends the edit.)
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        aCikExecute();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFDegisken::closeEvent(QCloseEvent* event)
{
    // The close box leaves without saving and without asking.
    event->accept();
    QDialog::closeEvent(event);
}

void ShowVariableList(ProjectState& project, Messages& messages, QWidget* parent)
{
    // Modal; the project is changed only by Save or a confirmed Exit inside it.
    TFDegisken window(project, messages, parent);
    window.exec();
}

} // namespace qvt
