/*
 * Keeps one machine open for editing and makes each edit a step on its own QUndoStack. An edit
 * method first checks its arguments. It then calls RecordItemsEdit, which saves the records of the
 * affected item ids before and after the change, or RecordMachineEdit, which saves the whole
 * machine text and the grid size. Each step's restore callback sets restoring_ and writes its
 * saved state back. The stack's indexChanged handler repairs the selection, reports changes and
 * clears restoring_. Every selection or content signal first increases revision_, so a picture
 * built earlier can tell that it is out of date.
 */
#include "editor/machine_document.h"

#include "core/messages.h"
#include "core/snapshot_step.h"
#include "editor/property_rows.h"
#include "model/item_kinds.h"
#include "model/item_record.h"

#include <algorithm>

namespace qvt {

std::unique_ptr<MachineDocument> MachineDocument::Open(ProjectState& project, MachineId machine, Messages& messages,
                                                       const TextMeasurer* measurer)
{
    try {
        TitcItemsList items(project.machineText(machine), messages, measurer);
        return std::unique_ptr<MachineDocument>(
            new MachineDocument(project, machine, messages, measurer, std::move(items)));
    } catch (const MachineTextError& error) {
        // error.lineIndex counts from zero, so the line number shown is one higher.
        messages.ShowError(std::string("The ") + machineName(machine) + " machine cannot be read: line "
                           + std::to_string(error.lineIndex + 1) + " holds an item with the id "
                           + std::to_string(error.id) + ", outside 1..1000.");
        return nullptr;
    }
}

MachineDocument::MachineDocument(ProjectState& project, MachineId machine, Messages& messages,
                                 const TextMeasurer* measurer, TitcItemsList items)
    : project_(project), machine_(machine), messages_(messages), measurer_(measurer),
      items_(std::make_unique<TitcItemsList>(std::move(items)))
{
    // EmitModified signals only when isModified actually flips.
    connect(&undoStack_, &QUndoStack::cleanChanged, this, [this] { EmitModified(); });
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        // After an undo or redo the selected cell may hold another item.
        const std::int32_t id = selectedRow_ < 0 ? -1 : items_->IdAt(selectedRow_, selectedColumn_);
        if (id != selectedItemId_) {
            selectedItemId_ = id;
            selectedExit_.clear();
        }
        // An undone insert can shrink the grid so that it no longer contains the selected cell.
        if (selectedRow_ >= project_.gridRows || selectedColumn_ >= project_.gridColumns)
            Deselect();
        EmitModified();
        EmitContentChanged();
        // Clearing this here ends the period in which NameUnnamedVariables adds no step.
        restoring_ = false;
    });
}

MachineDocument::~MachineDocument()
{
    // The stack empties itself when destroyed and says so; nobody must hear
    // that from a document half gone.
    undoStack_.disconnect(this);
    blockSignals(true);
}

void MachineDocument::SelectCell(int row, int column)
{
    selectedRow_ = row;
    selectedColumn_ = column;
    // IdAt gives -1 for an empty cell, and row -1 means nothing is selected.
    selectedItemId_ = row < 0 ? -1 : items_->IdAt(row, column);
    selectedExit_.clear();
    EmitSelectionChanged();
}

void MachineDocument::Deselect()
{
    selectedRow_ = -1;
    selectedColumn_ = -1;
    selectedItemId_ = -1;
    selectedExit_.clear();
    EmitSelectionChanged();
}

void MachineDocument::SetSelectedExit(std::string label)
{
    selectedExit_ = std::move(label);
    EmitSelectionChanged();
}

void MachineDocument::EmitSelectionChanged()
{
    // The revision grows even when the same cell is selected again.
    ++revision_;
    emit selectionChanged();
}

void MachineDocument::EmitContentChanged()
{
    ++revision_;
    emit contentChanged();
}

void MachineDocument::MarkModified()
{
    forcedModified_ = true;
    EmitModified();
}

void MachineDocument::EmitModified()
{
    // Two edits in a row send modifiedChanged(true) only once.
    const bool now = isModified();
    if (now != lastModified_) {
        lastModified_ = now;
        emit modifiedChanged(now);
    }
}

std::vector<MachineDocument::ItemRecord> MachineDocument::RecordsOf(const std::vector<std::int32_t>& ids) const
{
    std::vector<ItemRecord> records;
    records.reserve(ids.size());
    for (std::int32_t id : ids) {
        const TitcItem* item = items_->ItemById(id);
        // An id with no item is recorded as nullopt, so a step can remove an item or create it
        // again.
        records.push_back({id, item ? std::optional<std::string>(item->WriteRecord()) : std::nullopt});
    }
    return records;
}

void MachineDocument::PutRecords(const std::vector<ItemRecord>& records)
{
    for (const ItemRecord& r : records) {
        // Each id is first cleared. A nullopt record leaves it empty, which is how a placement is
        // undone. A record whose kind cannot be read or created also leaves the id empty.
        items_->TakeItem(r.id);
        if (!r.record)
            continue;
        const std::optional<std::int32_t> kind = KindOfRecord(*r.record);
        std::unique_ptr<TitcItem> item = kind ? CreateItem(*kind, measurer_) : nullptr;
        if (!item)
            continue;
        item->ReadRecord(*r.record);
        // The kind field is taken from the object just created, so it matches the class.
        item->kind = item->KindNumber();
        items_->PutItem(std::move(item));
    }
}

void MachineDocument::ReplaceItems(const MachineText& text, int gridColumns, int gridRows)
{
    *items_ = TitcItemsList(text, messages_, measurer_);
    project_.gridColumns = gridColumns;
    project_.gridRows = gridRows;
}

MachineText MachineDocument::CurrentText() const
{
    MachineText text;
    items_->ForEachItem([&](const TitcItem& item) { text.push_back(item.WriteRecord()); });
    return text;
}

bool MachineDocument::RecordItemsEdit(const QString& name, const std::vector<std::int32_t>& ids, int mergeKey,
                                      const std::function<bool()>& edit)
{
    std::vector<ItemRecord> before = RecordsOf(ids);
    // A refused edit returns false here and leaves no step and no signal.
    if (!edit())
        return false;
    std::vector<ItemRecord> after = RecordsOf(ids);
    // The ids are the same and in the same order, so comparing the records position by position is
    // enough.
    const bool same = std::equal(before.begin(), before.end(), after.begin(), after.end(),
                                 [](const ItemRecord& a, const ItemRecord& b) { return a.record == b.record; });
    if (same) {
        // An edit that changed nothing still reports new content, so the picture is built again,
        // and it counts as done.
        EmitContentChanged();
        return true;
    }
    // Edits merge only on the same item.
    const std::int32_t itemId = ids.empty() ? 0 : ids.front();
    undoStack_.push(new SnapshotStep<std::vector<ItemRecord>>(
        name, std::move(before), std::move(after),
        [this](const std::vector<ItemRecord>& records) {
            restoring_ = true;
            PutRecords(records);
        },
        mergeKey, itemId));
    return true;
}

void MachineDocument::RecordMachineEdit(const QString& name, const std::function<void()>& edit)
{
    // No before and after comparison is made here, so every call pushes a step, even one whose
    // edit only showed an error.
    GridState before{CurrentText(), project_.gridColumns, project_.gridRows};
    edit();
    GridState after{CurrentText(), project_.gridColumns, project_.gridRows};
    undoStack_.push(
        new SnapshotStep<GridState>(name, std::move(before), std::move(after), [this](const GridState& state) {
            restoring_ = true;
            ReplaceItems(state.text, state.gridColumns, state.gridRows);
        }));
}

void MachineDocument::NameUnnamedVariables(const std::vector<int>& indexes)
{
    using Names = std::vector<std::pair<int, std::string>>;
    Names before;
    Names after;
    for (int index : indexes) {
        // The old name is read only for indexes inside the table. Only the variables that
        // NameUnnamedVariable actually renamed go into the step.
        std::string old = index >= 0 && index < kVariableCount ? project_.variables[index].name : std::string();
        if (NameUnnamedVariable(project_.variables, index)) {
            before.emplace_back(index, std::move(old));
            after.emplace_back(index, project_.variables[index].name);
        }
    }
    // While an undo or redo is being shown, a new step would drop the steps
    // left to redo: the names are then given with no step of their own.
    if (before.empty() || restoring_)
        return;
    undoStack_.push(
        new SnapshotStep<Names>(tr("Name Variable"), std::move(before), std::move(after), [this](const Names& names) {
            restoring_ = true;
            for (const auto& [index, name] : names)
                project_.variables[index].name = name;
        }));
}

bool MachineDocument::PlaceItem(std::int32_t kind, int row, int column)
{
    // The step records the id that FirstFreeId gives. A result of zero or below leaves the list of
    // ids empty.
    const std::int32_t id = items_->FirstFreeId();
    const std::vector<std::int32_t> ids = id > 0 ? std::vector<std::int32_t>{id} : std::vector<std::int32_t>{};
    return RecordItemsEdit(tr("Place Item"), ids, -1, [&] {
        // The item is placed at the centre of the cell in pixels, so row 2, column 3 gives
        // (3*kCellWidth + kCellWidth/2, 2*kCellHeight + kCellHeight/2).
        return items_->AddItem(kind, column * kCellWidth + kCellWidth / 2, row * kCellHeight + kCellHeight / 2);
    });
}

bool MachineDocument::MoveItem(std::int32_t id, int row, int column)
{
    TitcItem* item = items_->ItemById(id);
    // A move to a cell off the grid or already taken is refused silently, with no step.
    if (!item || row < 0 || column < 0 || row >= project_.gridRows || column >= project_.gridColumns
        || items_->IdAt(row, column) != -1)
        return false;
    return RecordItemsEdit(tr("Move Item"), {id}, -1, [&] {
        item->row = row;
        item->column = column;
        return true;
    });
}

void MachineDocument::SetConnection(std::int32_t id, const std::string& exitLabel, std::int32_t target)
{
    TitcItem* item = items_->ItemById(id);
    if (!item)
        return;
    RecordItemsEdit(target == 0 ? tr("Delete Connection") : tr("Connect"), {id}, -1, [&] {
        item->SetConnection(exitLabel, target, messages_);
        return true;
    });
}

void MachineDocument::DeleteItem(std::int32_t id)
{
    if (!items_->ItemById(id))
        return;
    // The item and every item whose connections lead to it.
    std::vector<std::int32_t> ids{id};
    // Items whose connections lead to the deleted item are recorded too, so undo restores their
    // records as they were.
    items_->ForEachItem([&](const TitcItem& item) {
        if (item.id == id)
            return;
        const std::vector<std::int32_t> targets = item.ExitTargets();
        if (std::find(targets.begin(), targets.end(), id) != targets.end())
            ids.push_back(item.id);
    });
    RecordItemsEdit(tr("Delete Item"), ids, -1, [&] {
        items_->DeleteItem(id);
        return true;
    });
}

void MachineDocument::MakeEntryPoint(std::int32_t id)
{
    // Item 1 is already the entry point.
    if (id == 1 || !items_->ItemById(id))
        return;
    RecordMachineEdit(tr("Mark Entry Point"), [&] { items_->MakeEntryPoint(id); });
}

void MachineDocument::InsertRowOrColumn(int row, int column, bool before, bool isRow)
{
    RecordMachineEdit(isRow ? tr("Insert Row") : tr("Insert Column"), [&] {
        // The grid size changes in the same step as the items, so undo restores both together.
        items_->InsertRowOrColumn(row, column, before, isRow);
        if (isRow)
            ++project_.gridRows;
        else
            ++project_.gridColumns;
    });
}

bool MachineDocument::DeleteRowOrColumn(int row, int column, bool isRow)
{
    // A row or column beyond the grid (selected there by locating an item
    // that lies beyond it) is no part of the grid to delete.
    const int count = isRow ? project_.gridRows : project_.gridColumns;
    const int index = isRow ? row : column;
    if (index < 0 || index >= count)
        return false;
    // A refused delete changes nothing and leaves no step.
    const bool occupied = [&] {
        bool found = false;
        items_->ForEachItem([&](const TitcItem& item) {
            if (isRow ? item.row == row : item.column == column)
                found = true;
        });
        return found;
    }();
    if (occupied) {
        items_->DeleteRowOrColumn(row, column, isRow); // shows the refusal
        return false;
    }
    // The grid is the project's: without a row or a column no cell of any
    // machine could be selected to insert one again.
    if (count <= 1) {
        messages_.ShowError(isRow ? "The last row cannot be deleted." : "The last column cannot be deleted.");
        return false;
    }
    bool done = false;
    RecordMachineEdit(isRow ? tr("Delete Row") : tr("Delete Column"), [&] {
        done = items_->DeleteRowOrColumn(row, column, isRow);
        if (done) {
            if (isRow)
                --project_.gridRows;
            else
                --project_.gridColumns;
        }
    });
    return done;
}

void MachineDocument::EditItem(std::int32_t id, const QString& stepName, int mergeKey,
                               const std::function<void(TitcItem&)>& edit)
{
    TitcItem* item = items_->ItemById(id);
    if (!item)
        return;
    RecordItemsEdit(stepName, {id}, mergeKey, [&] {
        // The edit always counts as done. If it changed nothing, RecordItemsEdit adds no step.
        edit(*item);
        return true;
    });
}

bool MachineDocument::Save()
{
    // The project is marked modified whether or not the store succeeds.
    project_.modified = true;
    const bool saved = items_->SaveToMachineText(project_.machineText(machine_));
    if (saved) {
        forcedModified_ = false;
        // On success the current undo position becomes the clean state. On failure forcedModified_
        // keeps the design counted as unsaved.
        undoStack_.setClean();
    } else {
        forcedModified_ = true;
    }
    EmitModified();
    return saved;
}

bool MachineDocument::Export(const std::string& path)
{
    return items_->ExportToFile(path);
}

void MachineDocument::Import(const std::string& path)
{
    RecordMachineEdit(tr("Import"), [&] {
        // Errors are shown inside the edit, so the step still records whatever the list holds
        // afterwards.
        try {
            items_->ImportFromFile(path);
        } catch (const DesignFileError& error) {
            messages_.ShowError(error.what());
        } catch (const MachineTextError& error) {
            messages_.ShowError(error.what());
        }
    });
    // Any cell selected before the import may now hold a different item or none.
    Deselect();
}

CheckResult MachineDocument::Check() const
{
    return CheckMachine(machine_, *items_);
}

} // namespace qvt
