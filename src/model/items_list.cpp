/*
 * Keeps a machine's items in a fixed array where slot i owns the item with id i + 1, and edits
 * them by adding, deleting, shifting rows or columns, and swapping the entry point. Refusals go
 * through the Messages object given at construction. Grid edits visit every item through
 * ForEachItem because cells are not indexed, and IdAt and FirstFreeId scan all slots. PutItem and
 * TakeItem move ownership in and out of a slot without touching any connection.
 */
#include "model/items_list.h"

#include "model/item_kinds.h"
#include "core/messages.h"

#include <limits>
#include <utility>

namespace qvt {

namespace {
bool InRange(std::int32_t id)
{
    return id >= 1 && id <= kMaxItemId;
}
} // namespace

MachineTextError::MachineTextError(int lineIndex_, std::int32_t id_, bool recordRefused_)
    : std::runtime_error(recordRefused_ ? "Line " + std::to_string(lineIndex_ + 1)
                                              + " holds text after its end mark; reading stopped."
                                        : "Line " + std::to_string(lineIndex_ + 1) + " holds item id "
                                              + std::to_string(id_) + ", outside 1 to 1000; reading stopped."),
      lineIndex(lineIndex_), id(id_), recordRefused(recordRefused_)
{}

DesignFileError::DesignFileError(const std::string& path_) : std::runtime_error("Cannot read " + path_), path(path_) {}

TitcItemsList::TitcItemsList(Messages& messages, const TextMeasurer* measurer)
    : messages_(&messages), measurer_(measurer)
{}

TitcItemsList::TitcItemsList(const MachineText& lines, Messages& messages, const TextMeasurer* measurer)
    : TitcItemsList(messages, measurer)
{
    ReadLines(lines, 0);
}

TitcItemsList::~TitcItemsList() = default;
TitcItemsList::TitcItemsList(TitcItemsList&&) noexcept = default;
TitcItemsList& TitcItemsList::operator=(TitcItemsList&&) noexcept = default;

bool TitcItemsList::AddItem(std::int32_t kind, int x, int y)
{
    const int row = y / kCellHeight;
    const int column = x / kCellWidth;
    // Refusal order is full cell, then full table, then unknown kind; no item is created until
    // both checks pass.
    if (IdAt(row, column) != -1) {
        messages_->ShowError("Cell is full...  Can not insert...");
        return false;
    }
    const std::int32_t id = FirstFreeId();
    if (id == -1) {
        messages_->ShowError("Component limit is exceeded.  Could not add item.");
        return false;
    }
    std::unique_ptr<TitcItem> item = CreateItem(kind, measurer_);
    if (!item) {
        messages_->ShowError("Unknown item");
        return false;
    }
    // CreateItem only knows the kind, so id and cell are set here; FirstFreeId guarantees slot id
    // - 1 is empty.
    item->id = id;
    item->row = row;
    item->column = column;
    item->kind = kind;
    items_[id - 1] = std::move(item);
    return true;
}

void TitcItemsList::DeleteItem(std::int32_t id)
{
    if (!InRange(id))
        return;
    // Every remaining item drops its links to id before the slot is destroyed, so no connection is
    // left pointing at a freed id.
    ForEachItem([&](TitcItem& item) { item.ClearConnectionsTo(id); });
    items_[id - 1].reset();
}

void TitcItemsList::InsertRowOrColumn(int row, int column, bool before, bool isRow)
{
    // Cells read from stored text can be anything; an item already in the
    // last representable row or column stays there instead of overflowing.
    const std::int64_t threshold = std::int64_t{isRow ? row : column} + (before ? 0 : 1);
    ForEachItem([&](TitcItem& item) {
        std::int32_t& cell = isRow ? item.row : item.column;
        // The threshold is 64-bit so column + 1 cannot overflow. Example: row 3 with before false
        // gives threshold 4; items in row 4 and beyond move down one, and row 3 stays.
        if (cell >= threshold && cell < std::numeric_limits<std::int32_t>::max())
            ++cell;
    });
}

bool TitcItemsList::DeleteRowOrColumn(int row, int column, bool isRow)
{
    // A first pass only checks the row or column, so a refusal leaves every cell unchanged.
    bool occupied = false;
    ForEachItem([&](const TitcItem& item) {
        if (isRow ? item.row == row : item.column == column)
            occupied = true;
    });
    if (occupied) {
        messages_->ShowError(isRow ? "The row should be empty." : "The column should be empty.");
        return false;
    }
    ForEachItem([&](TitcItem& item) {
        if (isRow && item.row > row)
            --item.row;
        else if (!isRow && item.column > column)
            --item.column;
    });
    return true;
}

void TitcItemsList::MakeEntryPoint(std::int32_t id)
{
    // InRange is tested before indexing, so an id of 0 or 1001 never reaches items_.
    if (id == 1 || !InRange(id) || !items_[id - 1])
        return;
    // With no entry item the exchange is one-sided: the chosen item becomes
    // the entry point and its old id is left free.
    std::swap(items_[0], items_[id - 1]);
    // Example: for id 5, item 5 becomes id 1 and the old entry becomes id 5; then each item's
    // references are rewritten through SwapEntryReferences(5).
    items_[0]->id = 1;
    if (items_[id - 1])
        items_[id - 1]->id = id;
    ForEachItem([&](TitcItem& item) { item.SwapEntryReferences(id); });
}

std::int32_t TitcItemsList::FirstFreeId() const
{
    for (std::int32_t i = 0; i < kMaxItemId; ++i)
        if (!items_[i])
            return i + 1;
    return -1;
}

std::int32_t TitcItemsList::IdAt(int row, int column) const
{
    // When several items share a cell, as text read from a file may allow, the lowest id wins.
    for (std::int32_t i = 0; i < kMaxItemId; ++i)
        if (items_[i] && items_[i]->row == row && items_[i]->column == column)
            return i + 1;
    return -1;
}

TitcItem* TitcItemsList::ItemAt(int row, int column)
{
    // IdAt's -1 fails InRange, so an empty cell yields null.
    return ItemById(IdAt(row, column));
}
const TitcItem* TitcItemsList::ItemAt(int row, int column) const
{
    return ItemById(IdAt(row, column));
}

TitcItem* TitcItemsList::ItemById(std::int32_t id)
{
    return InRange(id) ? items_[id - 1].get() : nullptr;
}
const TitcItem* TitcItemsList::ItemById(std::int32_t id) const
{
    return InRange(id) ? items_[id - 1].get() : nullptr;
}

int TitcItemsList::Count() const
{
    int n = 0;
    for (const auto& slot : items_)
        n += slot ? 1 : 0;
    return n;
}

void TitcItemsList::Clear()
{
    for (auto& slot : items_)
        slot.reset();
}

bool TitcItemsList::PutItem(std::unique_ptr<TitcItem> item)
{
    if (!item || !InRange(item->id))
        return false;
    // Any item already under this id is destroyed.
    items_[item->id - 1] = std::move(item);
    return true;
}

std::unique_ptr<TitcItem> TitcItemsList::TakeItem(std::int32_t id)
{
    if (!InRange(id))
        return nullptr;
    // The slot is left null; connections in other items still name this id.
    return std::move(items_[id - 1]);
}

} // namespace qvt
