/*
 * Tests the item table: adding items at pixel points that map to grid cells, the lowest free id
 * and the limit on ids, deleting items with their incoming connections, inserting and removing
 * grid rows and columns, lookups by cell and by id, and making an item the entry point with id 1.
 * Each test builds a TitcItemsList on a ScriptedMessages object that records every message the
 * list shows. Layout prints every item's id and cell in id order, so one string comparison checks
 * the whole grid.
 */
#include "model/item_kinds.h"
#include "model/items_list.h"
#include "model/text_measurer.h"
#include "scripted_messages.h"

#include <gtest/gtest.h>

using namespace qvt;
using qvt::test::ScriptedMessages;

namespace {

// Pixel point inside the cell at row r, column c.
int X(int column)
{
    // Adding 50 keeps the point inside the cell rather than on its edge, so X(c) always maps back
    // to column c.
    return column * kCellWidth + 50;
}
int Y(int row)
{
    return row * kCellHeight + 50;
}

// "id@row,column" of every item in id order.
std::string Layout(const TitcItemsList& list)
{
    std::string out;
    list.ForEachItem([&](const TitcItem& item) {
        out += std::to_string(item.id) + "@" + std::to_string(item.row) + "," + std::to_string(item.column) + " ";
    });
    return out;
}

// `messages` is declared before `list` because members are built in declaration order and the list
// keeps the messages object it is given.
struct Fixture {
    ScriptedMessages messages;
    TitcItemsList list{messages};

    // Items 1..n of `kind` in row 0, columns 0..n-1.
    void AddRow(int n, std::int32_t kind = KindStrLen)
    {
        for (int c = 0; c < n; ++c)
            ASSERT_TRUE(list.AddItem(kind, X(c), Y(0)));
    }
};

} // namespace

TEST(ItemsList, AddItemTakesTheLowestFreeIdAndTheCellUnderThePoint)
{
    Fixture f;
    ASSERT_TRUE(f.list.AddItem(KindInput, 0, 0));
    EXPECT_EQ(f.list.FirstFreeId(), 2);
    const TitcItem* entry = f.list.ItemById(1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, KindInput);
    EXPECT_NE(dynamic_cast<const TItcInputMenu*>(entry), nullptr);

    struct Row {
        int x, y, row, column;
    };
    // Cell boundaries: x 194 falls in column 0 and 195 in column 1; y 199 falls in row 0 and 200
    // in row 1. The last two rows check the next boundaries, 389/390 and 399/400.
    const Row rows[] = {{195, 199, 0, 1}, {194, 200, 1, 0}, {389, 399, 1, 1}, {390, 400, 2, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        const std::int32_t id = f.list.FirstFreeId();
        ASSERT_TRUE(f.list.AddItem(KindWdt, r.x, r.y));
        EXPECT_EQ(f.list.ItemById(id)->row, r.row);
        EXPECT_EQ(f.list.ItemById(id)->column, r.column);
        EXPECT_EQ(f.list.IdAt(r.row, r.column), id);
    }
    EXPECT_TRUE(f.messages.shown.empty()) << f.messages.transcript();
}

TEST(ItemsList, AddItemRefusals)
{
    Fixture f;
    f.AddRow(5);
    // Deleting id 3 leaves a gap, and FirstFreeId reports the lowest unused id rather than the one
    // after the highest.
    f.list.DeleteItem(3);
    EXPECT_EQ(f.list.FirstFreeId(), 3);

    const std::string before = Layout(f.list);
    // An occupied cell, then kinds 5 and 0, which name no item kind; each refusal shows one error
    // and changes nothing.
    EXPECT_FALSE(f.list.AddItem(KindStrLen, X(1), Y(0)));
    EXPECT_FALSE(f.list.AddItem(5, X(9), Y(9)));
    EXPECT_FALSE(f.list.AddItem(0, X(9), Y(9)));
    EXPECT_EQ(f.messages.errors(),
              (std::vector<std::string>{"Cell is full...  Can not insert...", "Unknown item", "Unknown item"}));
    EXPECT_EQ(Layout(f.list), before);

    ASSERT_TRUE(f.list.AddItem(KindStrLen, X(7), Y(7)));
    EXPECT_EQ(f.list.IdAt(7, 7), 3); // the gap is reused
}

TEST(ItemsList, AFullTableRefusesNewItemsButAFullCellIsReportedFirst)
{
    Fixture f;
    // 1000 items fill 8 columns and 125 rows (0..124), so row 200 below is still empty.
    for (int i = 0; i < kMaxItemId; ++i)
        ASSERT_TRUE(f.list.AddItem(KindWdt, X(i % 8), Y(i / 8)));
    EXPECT_EQ(f.list.FirstFreeId(), -1);
    EXPECT_EQ(f.list.Count(), 1000);
    // The order of checks is: occupied cell first, then the full table, then the kind. An empty
    // cell gives the limit error; an occupied cell gives "Cell is full" even when the table is
    // full; an unknown kind in an empty cell still gets the limit error.
    EXPECT_FALSE(f.list.AddItem(KindWdt, X(0), Y(200)));
    EXPECT_FALSE(f.list.AddItem(KindWdt, X(0), Y(0)));
    EXPECT_FALSE(f.list.AddItem(5, X(1), Y(200))); // the table check comes before the kind check
    EXPECT_EQ(f.messages.errors(), (std::vector<std::string>{"Component limit is exceeded.  Could not add item.",
                                                             "Cell is full...  Can not insert...",
                                                             "Component limit is exceeded.  Could not add item."}));
}

TEST(ItemsList, DeleteItemClearsEveryConnectionToIt)
{
    Fixture f;
    f.AddRow(3, KindNumCmp);
    auto& a = static_cast<TItcNumCmp&>(*f.list.ItemById(1));
    auto& c = static_cast<TItcNumCmp&>(*f.list.ItemById(3));
    a.lessTarget = 2;
    a.equalTarget = 2;
    a.greaterTarget = 3;
    c.lessTarget = 2;
    c.source = 2; // a variable index, not a connection
    auto& b = static_cast<TItcNumCmp&>(*f.list.ItemById(2));
    // Item 2 also points to itself; deleting it must not leave that reference behind in any
    // surviving item.
    b.equalTarget = 2; // to itself

    f.list.DeleteItem(2);
    EXPECT_EQ(f.list.ItemById(2), nullptr);
    // Targets 2 in items 1 and 3 are now 0; target 3 in item 1 stays, and item 3's operand
    // `source`, which holds 2, is kept.
    EXPECT_EQ(a.ExitTargets(), (std::vector<std::int32_t>{0, 0, 3}));
    EXPECT_EQ(c.ExitTargets(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(c.source, 2);

    // Ids outside the table are ignored.
    f.list.DeleteItem(0);
    f.list.DeleteItem(1001);
    EXPECT_EQ(Layout(f.list), "1@0,0 3@0,2 ");
}

TEST(ItemsList, InsertRowOrColumnMovesItemsAtOrBeyondTheThreshold)
{
    struct Row {
        const char* what;
        int row, column;
        bool before, isRow;
        const char* layout;
    };
    // Items 1..4 at (1,1), (2,2), (3,3), (2,0).
    const Row rows[] = {
        {"row 2, after", 2, 9, false, true, "1@1,1 2@2,2 3@4,3 4@2,0 "},
        {"row 2, before", 2, 9, true, true, "1@1,1 2@3,2 3@4,3 4@3,0 "},
        {"row 0, before", 0, 9, true, true, "1@2,1 2@3,2 3@4,3 4@3,0 "},
        {"column 1, after", 9, 1, false, false, "1@1,1 2@2,3 3@3,4 4@2,0 "},
        {"column 1, before", 9, 1, true, false, "1@1,2 2@2,3 3@3,4 4@2,0 "},
        {"beyond every item", 3, 3, false, true, "1@1,1 2@2,2 3@3,3 4@2,0 "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fixture f;
        for (auto [row, column] : {std::pair{1, 1}, {2, 2}, {3, 3}, {2, 0}})
            ASSERT_TRUE(f.list.AddItem(KindWdt, X(column), Y(row)));
        f.list.InsertRowOrColumn(r.row, r.column, r.before, r.isRow);
        EXPECT_EQ(Layout(f.list), r.layout);
    }
}

TEST(ItemsList, DeleteRowOrColumnRemovesOnlyEmptyOnes)
{
    struct Row {
        const char* what;
        int row, column;
        bool isRow;
        bool removed;
        const char* layout;
        const char* error;
    };
    // Items 1..3 at (0,0), (2,2), (3,1).
    const Row rows[] = {
        {"empty row", 1, 9, true, true, "1@0,0 2@1,2 3@2,1 ", nullptr},
        {"row with an item", 2, 0, true, false, "1@0,0 2@2,2 3@3,1 ", "The row should be empty."},
        {"empty column", 9, 3, false, true, "1@0,0 2@2,2 3@3,1 ", nullptr},
        {"column with an item", 9, 1, false, false, "1@0,0 2@2,2 3@3,1 ", "The column should be empty."},
        {"row beyond every item", 7, 0, true, true, "1@0,0 2@2,2 3@3,1 ", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fixture f;
        for (auto [row, column] : {std::pair{0, 0}, {2, 2}, {3, 1}})
            ASSERT_TRUE(f.list.AddItem(KindWdt, X(column), Y(row)));
        EXPECT_EQ(f.list.DeleteRowOrColumn(r.row, r.column, r.isRow), r.removed);
        EXPECT_EQ(Layout(f.list), r.layout);
        if (r.error) {
            EXPECT_EQ(f.messages.errors(), std::vector<std::string>{r.error});
        } else {
            EXPECT_TRUE(f.messages.shown.empty());
        }
    }
}

TEST(ItemsList, LookupsByCellAndId)
{
    ScriptedMessages messages;
    // Two items in one cell can only come from stored text.
    TitcItemsList list({"#1#id=5\\#sat=1\\#sut=1\\#tip=100\\#2\\#3", "#1#id=2\\#sat=1\\#sut=1\\#tip=13\\#2\\#3"},
                       messages);
    // Ids 5 and 2 share cell (1,1); a lookup by cell gives 2, and ItemAt returns the same object
    // as ItemById(2).
    EXPECT_EQ(list.IdAt(1, 1), 2);
    EXPECT_EQ(list.ItemAt(1, 1), list.ItemById(2));
    EXPECT_EQ(list.IdAt(0, 0), -1);
    EXPECT_EQ(list.ItemAt(0, 0), nullptr);
    EXPECT_EQ(list.FirstFreeId(), 1);
    // Id 1 is free here, and 0, negative values and 1001 lie outside the table, so all of them
    // find nothing.
    for (std::int32_t id : {0, -1, 1, 1001, std::numeric_limits<std::int32_t>::min()})
        EXPECT_EQ(list.ItemById(id), nullptr) << id;
    EXPECT_NE(list.ItemById(5), nullptr);
}

TEST(ItemsList, MakeEntryPointExchangesIdsAndKeepsEveryConnection)
{
    Fixture f;
    f.AddRow(5, KindStrCmp);
    auto cmp = [&](std::int32_t id) -> TItcStrCmp& { return static_cast<TItcStrCmp&>(*f.list.ItemById(id)); };
    TitcItem* oldEntry = f.list.ItemById(1);
    TitcItem* chosen = f.list.ItemById(4);
    cmp(2).equalTarget = 4;
    cmp(2).notEqualTarget = 1;
    cmp(4).equalTarget = 1;
    cmp(4).notEqualTarget = 3;
    cmp(1).equalTarget = 4;

    // Items 4 and 1 exchange ids and table slots but keep their cells. Every target equal to 4
    // becomes 1 and every target equal to 1 becomes 4: item 2's {4, 1} becomes {1, 4}, and the
    // chosen item's {1, 3} becomes {4, 3}.
    f.list.MakeEntryPoint(4);
    EXPECT_EQ(f.list.ItemById(1), chosen);
    EXPECT_EQ(f.list.ItemById(4), oldEntry);
    EXPECT_EQ(chosen->id, 1);
    EXPECT_EQ(oldEntry->id, 4);
    EXPECT_EQ(Layout(f.list), "1@0,3 2@0,1 3@0,2 4@0,0 5@0,4 "); // cells do not move
    EXPECT_EQ(cmp(2).ExitTargets(), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(cmp(1).ExitTargets(), (std::vector<std::int32_t>{4, 3})); // the chosen item, formerly 4
    EXPECT_EQ(cmp(4).ExitTargets(), (std::vector<std::int32_t>{1, 0}));
}

TEST(ItemsList, MakeEntryPointWithoutAnEntryItemMovesTheChosenItemToId1)
{
    Fixture f;
    f.AddRow(3, KindStrCmp);
    f.list.DeleteItem(1);
    auto& two = static_cast<TItcStrCmp&>(*f.list.ItemById(2));
    two.equalTarget = 3;
    TitcItem* chosen = f.list.ItemById(3);

    // With no item at id 1 the chosen item simply moves there, references to 3 become 1, and id 3
    // is free again.
    f.list.MakeEntryPoint(3);
    EXPECT_EQ(f.list.ItemById(1), chosen);
    EXPECT_EQ(chosen->id, 1);
    EXPECT_EQ(f.list.ItemById(3), nullptr);
    EXPECT_EQ(two.equalTarget, 1);
    EXPECT_EQ(f.list.FirstFreeId(), 3);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(ItemsList, MakeEntryPointIgnoresIdsItCannotExchange)
{
    // 1 is already the entry point, 0 and 1001 lie outside the table, and 3 holds no item since
    // only ids 1 and 2 exist.
    for (std::int32_t id : {1, 0, 1001, 3}) {
        SCOPED_TRACE(id);
        Fixture f;
        f.AddRow(2);
        const std::string before = Layout(f.list);
        f.list.MakeEntryPoint(id);
        EXPECT_EQ(Layout(f.list), before);
    }
}

TEST(ItemsList, ReadKeyItemsAreMeasuredWithTheListsMeasurer)
{
    class Wide : public TextMeasurer {
    public:
        int TextWidth(std::string_view t) const override { return 10 * static_cast<int>(t.size()); }
        int TextHeight(std::string_view) const override { return 12; }
    } wide;
    ScriptedMessages messages;
    TitcItemsList list(messages, &wide);
    ASSERT_TRUE(list.AddItem(KindReadKey, 0, 0));
    const TitcItem& key = *list.ItemById(1);
    // "F1" is 20 wide here, so the first bottom exit spans 1..21. Right exits are 12 high and each
    // starts one past the previous end: 1..13, 14..26 and so on, so the tenth, "0", ends at 130.
    EXPECT_EQ(key.bottomExits[0].last, 21);
    EXPECT_EQ(key.rightExits[9].last, 130);
    // Loaded items are measured too.
    TitcItemsList loaded({key.WriteRecord()}, messages, &wide);
    EXPECT_EQ(loaded.ItemById(1)->bottomExits, key.bottomExits);
}

TEST(ItemsList, CellsAtTheIntegerLimitDoNotOverflow)
{
    ScriptedMessages messages;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::string edge =
        "#1#id=1\\#sat=" + std::to_string(kMax) + "\\#sut=" + std::to_string(kMax) + "\\#tip=100\\#2\\#3";
    TitcItemsList list({edge, "#1#id=2\\#sat=5\\#sut=5\\#tip=100\\#2\\#3"}, messages);
    // Item 1 sits at the largest row and column. Inserting after that row moves nothing; inserting
    // a row and a column before 0 moves item 2 to (6,6) while item 1 stays at the limit instead of
    // wrapping.
    list.InsertRowOrColumn(kMax, kMax, false, true);
    list.InsertRowOrColumn(0, 0, true, true);
    list.InsertRowOrColumn(0, 0, true, false);
    EXPECT_EQ(Layout(list), "1@2147483647,2147483647 2@6,6 ");
    // Deleting the smallest row is allowed since no item is in it; every row above it moves down
    // one, item 1 to 2147483646 and item 2 to 5, while columns are left as they are.
    EXPECT_TRUE(list.DeleteRowOrColumn(std::numeric_limits<std::int32_t>::min(), 0, true));
    EXPECT_EQ(Layout(list), "1@2147483646,2147483647 2@5,6 ");
}
