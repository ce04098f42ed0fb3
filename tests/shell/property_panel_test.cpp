/*
 * Drives the property panel with real widget events (typing, picking from drop-down lists,
 * pasting, clicking and context menus) and checks what reaches the document's items, its undo
 * stack and the messages shown. The PropertyPanelTest fixture opens a document on a new project,
 * shows a panel over it, and places each new item in its own grid cell, so every case works on a
 * fresh item. Its helpers type and pick the way a user does, so the panel's own change handling
 * runs. PanelInWindowTest builds the whole design window instead, to check double clicks,
 * selection, redraws and one undo history shared by the picture, the screen editor and the panel's
 * boxes.
 */
#include "shell/property_panel.h"

#include "core/cp1254.h"
#include "editor/machine_document.h"
#include "editor/item_texts.h"
#include "editor/machine_picture.h"
#include "editor/property_rows.h"
#include "model/item_kinds.h"
#include "shell/design_canvas.h"
#include "shell/design_window.h"
#include "shell/screen_editor.h"

#include "scripted_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QAbstractItemView>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

using namespace qvt;
using namespace qvt::test;

namespace {

using enum PanelRow;

// The byte that marks a variable field in an item's stored screen text; the screen editor shows
// each such field with kShownMarker instead, as the screen tests below expect.
const char kStoredMarker = '\xB2';
const QChar kShownMarker(0xB9);

// Each test gets a new project, a document opened on it and a panel shown on screen. Focus,
// drop-down popups and key events need a visible, exposed widget, so SetUp waits for exposure
// before any test runs.
class PropertyPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        project.newProject();
        document = MachineDocument::Open(project, MachineId::Online, messages, nullptr);
        ASSERT_TRUE(document);
        panel = std::make_unique<PropertyPanel>(*document, messages);
        // Gives the panel a fixed size, so that a row's visibility depends only on the shown item
        // and not on how much room the panel has.
        panel->resize(228, 760);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    // Places an item in the next free cell and shows it in the panel.
    std::int32_t Place(std::int32_t kind)
    {
        // Cells fill row by row, eight to a row, so each call gets a cell no earlier item holds.
        // Worked example: the ninth call has nextCell_ 8 and places at row 1, column 0.
        const int row = nextCell_ / 8;
        const int column = nextCell_ % 8;
        ++nextCell_;
        // The new item's id is read back from its cell rather than assumed, then shown so that the
        // panel's boxes belong to it.
        EXPECT_TRUE(document->PlaceItem(kind, row, column));
        const std::int32_t id = document->items().IdAt(row, column);
        panel->ShowItem(id);
        return id;
    }
    TitcItem& Item(std::int32_t id) { return *document->items().ItemById(id); }
    template <typename T>
    T& ItemAs(std::int32_t id)
    {
        // Throws std::bad_cast if the item is not of type T, which fails the test instead of
        // reading a wrong field.
        return dynamic_cast<T&>(Item(id));
    }

    // isVisibleTo the panel, not isVisible, so that the answer depends only on the panel's own
    // choice of rows for the item.
    bool Shows(PanelRow row) const { return panel->rowWidget(row)->isVisibleTo(panel.get()); }
    std::vector<PanelRow> ShownRows() const
    {
        std::vector<PanelRow> rows;
        // Walks the PanelRow values from StateNumber to Screen in order. This relies on those
        // enumerators being consecutive, and it gives the rows in the same order the expected
        // lists in the tests use.
        for (int r = static_cast<int>(StateNumber); r <= static_cast<int>(PanelRow::Screen); ++r)
            if (Shows(static_cast<PanelRow>(r)))
                rows.push_back(static_cast<PanelRow>(r));
        return rows;
    }

    // Types into a box as the user does: the box's text is selected, so the
    // first key replaces it.
    static void Type(QLineEdit* box, const QString& text)
    {
        // Focus first, so the key events reach the box as a user's would and the box's edit
        // handling runs.
        box->setFocus();
        box->selectAll();
        Keys(box, text);
    }
    // Picks the entry `text` of a list box from its drop-down list.
    static void Pick(QComboBox* box, const QString& text)
    {
        // Fails the test at once if the entry is missing, rather than picking row -1.
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        // Opens the real popup and confirms with Return, so the list box reports the choice the
        // way a user's pick does rather than through a direct setCurrentIndex.
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(view->isVisible());
        view->setCurrentIndex(view->model()->index(target, box->modelColumn(), box->rootModelIndex()));
        QTest::keyClick(view, Qt::Key_Return);
        // After Return the box must show the entry and the popup must be closed, or later key
        // events would go to the popup.
        ASSERT_EQ(box->currentText(), text);
        ASSERT_FALSE(view->isVisible());
    }
    // Types any text, also characters that have no key of their own.
    static void Keys(QWidget* widget, const QString& text)
    {
        for (QChar c : text) {
            // Printable ASCII goes through keyClicks. Any other character goes as a key event with
            // Qt::Key_unknown that carries only the text, so characters such as Ş or 中 arrive as
            // typed text.
            if (c.unicode() < 128 && c.isPrint())
                QTest::keyClicks(widget, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static QStringList Entries(const QComboBox* box)
    {
        // Reads every entry in list order, so tests can check both the order and whether an entry
        // is present.
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    ScreenTextEdit* Screen() const { return panel->screenEditor()->textEdit(); }
    QString ScreenShown() const { return Screen()->toPlainText(); }
    void PutCursor(int line, int column)
    {
        // A block's position plus a column gives the absolute position. For example, PutCursor(2,
        // 3) on "line one", "line two", "abcdef" stands after "abc".
        QTextCursor c = Screen()->textCursor();
        c.setPosition(Screen()->document()->findBlockByNumber(line).position() + column);
        Screen()->setTextCursor(c);
    }

    ProjectState project;
    ScriptedMessages messages;
    std::unique_ptr<MachineDocument> document;
    std::unique_ptr<PropertyPanel> panel;

private:
    // Index of the next free cell, counted row by row. Place reads it and then advances it.
    int nextCell_ = 0;
};

TEST_F(PropertyPanelTest, EveryKindShowsItsRowsUnderItsCaptions)
{
    // Each case pairs an item kind with the rows it must show, in PanelRow order.
    struct Case {
        std::int32_t kind;
        std::vector<PanelRow> rows;
    };
    const Case cases[] = {
        {KindInput, {StateNumber, Target, InputType, InputLength, InputPos, InputInit, PanelRow::Screen}},
        {KindReadKey, {StateNumber, PanelRow::Screen}},
        {KindSync, {StateNumber, Source}},
        {KindGetSequence, {Target}},
        {KindSecOfCentury, {Target}},
        {KindGetDate, {Target}},
        {KindGetTime, {Target}},
        {KindWriteToFlash, {Source, Source2, ConstInteger}},
        {KindWdt, {Target, Source, Source2}},
        // The three constant rows show when the panel is filled.
        {KindStrCopy, {Target, Source, Start, ConsStart, End, ConsEnd, ConstString}},
        {KindStrCat, {Target, Source, Start, ConsStart, End, ConsEnd, ConstString}},
        {KindStrLen, {Target, Source}},
        {KindStrPos, {Target, Source, ConstString, Position}},
        {KindStrCmp, {Target, Source, ConstString}},
        // A new item's source is the constant.
        {KindProcess, {Target, Operation, Source, ConstInteger}},
        {KindNumCmp, {Target, Source, ConstInteger}},
        {KindTmrReturn, {}},
    };
    for (const Case& c : cases) {
        // Names the kind in any failure, since the cases share one loop.
        SCOPED_TRACE(std::string(ToolCaption(c.kind)));
        const std::int32_t id = Place(c.kind);
        EXPECT_EQ(panel->shownItemId(), id);
        // The title carries the shown item's id in parentheses.
        EXPECT_EQ(panel->title()->text(), QStringLiteral("Properties (%1)").arg(id));
        EXPECT_EQ(ShownRows(), c.rows);
        // A watchdog item renames three shared rows. Every other kind keeps the default captions,
        // even where those rows are hidden.
        const bool wdt = c.kind == KindWdt;
        EXPECT_EQ(panel->caption(Target)->text(), wdt ? "Flag" : "Target");
        EXPECT_EQ(panel->caption(Source)->text(), wdt ? "Initial Time" : "Source");
        EXPECT_EQ(panel->caption(Source2)->text(), wdt ? "Increment" : "Source 2");
    }
    // An empty cell shows an empty panel.
    panel->ShowItem(-1);
    EXPECT_EQ(panel->title()->text(), "Properties");
    EXPECT_TRUE(ShownRows().empty());
}

// Variable list boxes are built from the project's variable names: sorted ignoring case, with
// blank names left out, and with a "Constant" entry where a source may be a constant.
TEST_F(PropertyPanelTest, VariableListsAreSortedAndNameTheUnnamed)
{
    // Worked example for the count below: int01 through int50 and flt01 through flt20 make 70
    // names. Variable 33 gets a blank name and 45 an empty one, leaving 68. Renaming 31 and 32
    // makes "Amount" and "count" sort first.
    project.variables[31].name = "count";
    project.variables[32].name = "Amount";
    project.variables[33].name = "  ";
    project.variables[45].name.clear();
    const std::int32_t id = Place(KindNumCmp);
    const QStringList targets = Entries(panel->listBox(Target));
    // int01..int50 and flt01..flt20 under their names, sorted, blank ones left out.
    EXPECT_EQ(targets.size(), 68);
    EXPECT_EQ(targets.front(), "Amount");
    EXPECT_EQ(targets.at(1), "count");
    EXPECT_TRUE(std::is_sorted(targets.begin(), targets.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    // "Constant" is a choice of the source list, and a new comparison item starts with it
    // selected.
    EXPECT_TRUE(Entries(panel->listBox(Source)).contains("Constant"));
    EXPECT_EQ(panel->listBox(Source)->currentText(), "Constant");

    // An item naming a variable without a name: the variable becomes
    // noname45 and is selected, in Start and End alike.
    const std::int32_t copy = Place(KindStrCopy);
    // Clearing the panel first so that the later ShowItem refills it from the changed items rather
    // than keeping the boxes it showed.
    panel->ShowItem(-1);
    // Written directly, bypassing undo, so that naming the variable is the only step the later
    // ShowItem can add.
    ItemAs<TItcNumCmp>(id).target = 45;
    // The copy's start is changed through EditItem, so this change is its own undo step.
    document->EditItem(copy, "test", -1, [](TitcItem& item) { static_cast<TItcStrCopy&>(item).start = 45; });
    panel->ShowItem(id);
    // Showing an item that refers to an unnamed variable gives the variable the name noname plus
    // its number and selects that name.
    EXPECT_EQ(project.variables[45].name, "noname45");
    EXPECT_EQ(panel->listBox(Target)->currentText(), "noname45");
    // The new name is an edit of the project like any other: a step that
    // undoes and redoes, and the design counts as modified.
    EXPECT_EQ(document->undoStack().undoText(), "Name Variable");
    EXPECT_TRUE(document->isModified());
    // Undoing the naming step must restore the empty name, and redo must bring noname45 back.
    document->undoStack().undo();
    EXPECT_EQ(project.variables[45].name, "");
    document->undoStack().redo();
    EXPECT_EQ(project.variables[45].name, "noname45");
    const int steps = document->undoStack().count();
    // Showing the copy, whose start also refers to variable 45, must not add a second naming step.
    panel->ShowItem(copy);
    EXPECT_EQ(document->undoStack().count(), steps) << "a named variable is not named again";
    EXPECT_EQ(panel->listBox(Start)->currentText(), "noname45");
    EXPECT_TRUE(Entries(panel->listBox(End)).contains("noname45"));
    // Variable 33 has a blank name and is left out, so its default name does not come back either.
    EXPECT_FALSE(Entries(panel->listBox(End)).contains("int03"));
    EXPECT_TRUE(Entries(panel->listBox(Start)).contains("Constant"));

    // A variable the list does not offer shows no selection and is kept.
    ItemAs<TItcStrCopy>(copy).target = 110;
    panel->ShowItem(-1);
    panel->ShowItem(copy);
    EXPECT_EQ(panel->listBox(Target)->currentIndex(), -1);
    EXPECT_EQ(ItemAs<TItcStrCopy>(copy).target, 110);
}

// Each row of each kind writes its field: the box, what is typed or picked,
// and the field afterwards.
TEST_F(PropertyPanelTest, EveryRowWritesItsField)
{
    project.variables[1].name = "code";
    // Each case names a kind, a row, the text typed or the entry picked, a reader for the item
    // field that row writes, and the field's expected value as text.
    struct Case {
        std::int32_t kind;
        PanelRow row;
        QString input;
        std::function<std::string(TitcItem&)> field;
        std::string expected;
    };
// std::to_string gives doubles six decimals, so the expected values for real constants read like
// "2.500000".
#define FIELD(Class, member) [](TitcItem& i) { return std::to_string(dynamic_cast<Class&>(i).member); }
    // The numbers follow the project's variable numbering as the cases show it: strN is N, intN is
    // 30 + N and fltN is 80 + N. For example, int01 is 31, int50 is 80 and flt20 is 100. Named
    // inputs and outputs such as "Counter 1" (103) have numbers above 100.
    const Case cases[] = {
        {KindInput, StateNumber, "12", FIELD(TItcInputMenu, stateNumber), "12"},
        {KindInput, StateNumber, "300", FIELD(TItcInputMenu, stateNumber), "0"},
        {KindInput, StateNumber, "x", FIELD(TItcInputMenu, stateNumber), "0"},
        {KindInput, Target, "int01", FIELD(TItcInputMenu, target), "31"},
        {KindReadKey, StateNumber, "255", FIELD(TItcReadKeyMenu, stateNumber), "255"},
        {KindSync, StateNumber, "7", FIELD(TItcSync, stateNumber), "7"},
        {KindSync, Source, "flt01", FIELD(TItcSync, source), "81"},
        {KindGetSequence, Target, "code", FIELD(TItcGetSequence, target), "1"},
        {KindSecOfCentury, Target, "int50", FIELD(TitcSecOfCentury, target), "80"},
        {KindGetDate, Target, "str02", FIELD(TItcGetDate, target), "2"},
        {KindGetTime, Target, "str30", FIELD(TItcGetTime, target), "30"},
        {KindWriteToFlash, Source, "str05", FIELD(TItcWriteToFlash, source1), "5"},
        {KindWriteToFlash, Source2, "Counter 1", FIELD(TItcWriteToFlash, source2), "103"},
        {KindWriteToFlash, ConstInteger, "42", FIELD(TItcWriteToFlash, tag), "42"},
        {KindWdt, Target, "int02", FIELD(TItcWdt, flag), "32"},
        {KindWdt, Source, "int03", FIELD(TItcWdt, startTime), "33"},
        {KindWdt, Source2, "int04", FIELD(TItcWdt, increment), "34"},
        {KindStrCopy, Target, "Serial Data", FIELD(TItcStrCopy, target), "101"},
        {KindStrCopy, Source, "Label", FIELD(TItcStrCopy, source), "115"},
        {KindStrCopy, Start, "int05", FIELD(TItcStrCopy, start), "35"},
        {KindStrCopy, ConsStart, "3", FIELD(TItcStrCopy, constStart), "3"},
        {KindStrCopy, End, "int06", FIELD(TItcStrCopy, end), "36"},
        {KindStrCopy, ConsEnd, "9", FIELD(TItcStrCopy, constEnd), "9"},
        {KindStrCat, Source, "Digital In 1", FIELD(TItcStrCat, source), "108"},
        {KindStrCat, ConsEnd, "-2", FIELD(TItcStrCat, constEnd), "-2"},
        {KindStrLen, Target, "int07", FIELD(TItcStrLen, target), "37"},
        {KindStrLen, Source, "code", FIELD(TItcStrLen, source), "1"},
        {KindStrPos, Source, "PS2 Data", FIELD(TItcStrPos, source), "102"},
        {KindStrPos, Position, "2", FIELD(TItcStrPos, occurrence), "2"},
        {KindStrCmp, Target, "str09", FIELD(TItcStrCmp, target), "9"},
        {KindStrCmp, Source, "str10", FIELD(TItcStrCmp, source), "10"},
        {KindProcess, Target, "Digital Out 2", FIELD(TItcProcess, target), "114"},
        {KindProcess, Operation, "Mod", FIELD(TItcProcess, operation), "5"},
        {KindProcess, Source, "Digital In 5", FIELD(TItcProcess, source), "112"},
        {KindNumCmp, Target, "flt20", FIELD(TItcNumCmp, target), "100"},
        {KindNumCmp, Source, "Counter 2", FIELD(TItcNumCmp, source), "104"},
        {KindNumCmp, ConstInteger, "2.5", FIELD(TItcNumCmp, constValue), "2.500000"},
        {KindProcess, ConstInteger, "-0.125", FIELD(TItcProcess, constValue), "-0.125000"},
        {KindStrCat, Target, "str03", FIELD(TItcStrCat, target), "3"},
        {KindStrCat, Start, "int08", FIELD(TItcStrCat, start), "38"},
        {KindStrCat, ConsStart, "4", FIELD(TItcStrCat, constStart), "4"},
        {KindStrCat, End, "int09", FIELD(TItcStrCat, end), "39"},
        {KindStrPos, Target, "int10", FIELD(TItcStrPos, target), "40"},
    };
#undef FIELD
    // Each case places a new item, so no case sees a value left by another.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ToolCaption(c.kind)) + " row " + std::to_string(int(c.row)) + " "
                     + c.input.toStdString());
        const std::int32_t id = Place(c.kind);
        // The count before the edit, so the test can require exactly one more step.
        const int steps = document->undoStack().count();
        // A row that has a list box is picked from it. Any other row is typed into its text box.
        if (QComboBox* list = panel->listBox(c.row))
            Pick(list, c.input);
        else
            Type(panel->textBox(c.row), c.input);
        EXPECT_EQ(c.field(Item(id)), c.expected);
        // One step, the window marked modified, and the record reads back.
        if (c.expected != "0") {
            EXPECT_EQ(document->undoStack().count(), steps + 1);
            EXPECT_TRUE(document->isModified());
        }
        // A new item of the same kind reads the edited item's record, proving that the field
        // survives writing and reading the record.
        auto copy = CreateItem(c.kind, nullptr);
        ASSERT_TRUE(copy->ReadRecord(Item(id).WriteRecord()));
        EXPECT_EQ(c.field(*copy), c.expected);
    }

    // Texts, as Windows-1254 bytes.
    for (std::int32_t kind : {KindStrCopy, KindStrCat, KindStrPos, KindStrCmp}) {
        const std::int32_t id = Place(kind);
        Type(panel->textBox(ConstString), QStringLiteral(u"Şeker \\ 1"));
        std::string text;
        // Finds the ConstString field through the item's field table, so one loop serves all four
        // kinds whatever their member is called.
        for (const ItemField& field : ItemFields(Item(id)))
            if (field.row == ConstString)
                text = *std::get<std::string*>(FieldOf(Item(id), field));
        EXPECT_EQ(text, "\xDE"
                        "eker \\ 1")
            << ToolCaption(kind);
    }
    // None of the typed or picked values may raise an error message.
    EXPECT_TRUE(messages.errors().empty()) << messages.transcript();
}

TEST_F(PropertyPanelTest, ConstantRowsFollowTheSource)
{
    // Picking a variable as the source hides the constant row and stores the variable's number.
    // Picking "Constant" shows the row again and stores 0.
    const std::int32_t cmp = Place(KindNumCmp);
    Pick(panel->listBox(Source), "int01");
    EXPECT_FALSE(Shows(ConstInteger));
    EXPECT_EQ(ItemAs<TItcNumCmp>(cmp).source, 31);
    // The item is drawn anew with the variable's name.
    EXPECT_NE(ItemDescription(Item(cmp), project.variables).find("int01"), std::string::npos);
    Pick(panel->listBox(Source), "Constant");
    EXPECT_TRUE(Shows(ConstInteger));
    EXPECT_EQ(ItemAs<TItcNumCmp>(cmp).source, 0);
    // Filled again for an item whose source is a variable: no constant row.
    Pick(panel->listBox(Source), "int02");
    // Refilled from an item whose source is variable int02, the panel must again hide the constant
    // row.
    panel->ShowItem(-1);
    panel->ShowItem(cmp);
    EXPECT_FALSE(Shows(ConstInteger));

    const std::int32_t copy = Place(KindStrCat);
    // For a string concatenation, each of the three lists controls its own constant row: source
    // with the text, start and end with their numbers.
    for (auto [list, row] : {std::pair{Source, ConstString}, {Start, ConsStart}, {End, ConsEnd}}) {
        Pick(panel->listBox(list), list == Source ? "str01" : "int01");
        EXPECT_FALSE(Shows(row));
        Pick(panel->listBox(list), "Constant");
        EXPECT_TRUE(Shows(row));
    }
    // The loop ended with "Constant" in the source list, so the stored source is 0.
    EXPECT_EQ(ItemAs<TItcStrCat>(copy).source, 0);
}

TEST_F(PropertyPanelTest, ConstantsAreReadInThousandths)
{
    // Constant values are kept to thousandths. Further digits are dropped, text that is no number
    // gives 0, and thousands separators are accepted.
    const std::int32_t id = Place(KindProcess);
    QLineEdit* box = panel->textBox(ConstInteger);
    struct Case {
        const char* typed;
        double stored;
    };
    // Worked example: "1.2344" keeps three decimals and stores 1.234, and "-2,500.25" stores
    // -2500.25.
    const Case cases[] = {{"1.5", 1.5}, {"1.2344", 1.234}, {"abc", 0.0}, {"-2,500.25", -2500.25}, {"", 0.0}};
    for (const Case& c : cases) {
        Type(box, c.typed);
        // Typing an empty string types nothing and leaves the box's text selected, so a Backspace
        // clears it.
        if (!*c.typed)
            QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_DOUBLE_EQ(ItemAs<TItcProcess>(id).constValue, c.stored) << c.typed;
    }
    // None of these entries raises an error, not even the ones that are no number.
    EXPECT_TRUE(messages.errors().empty());

    // Shown as the picture shows it.
    Type(box, "1234.5");
    // Refilled, the box shows the value with a thousands separator, as the picture shows it.
    panel->ShowItem(-1);
    panel->ShowItem(id);
    EXPECT_EQ(panel->textBox(ConstInteger)->text(), "1,234.5");

    // A thousandfold beyond 32 bits is refused where it is typed; the item
    // keeps its last good value and the box its last good text.
    Type(box, "2147483");
    QTest::keyClick(box, Qt::Key_9);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{std::string(kConstantTooLarge)});
    EXPECT_DOUBLE_EQ(ItemAs<TItcProcess>(id).constValue, 2147483.0);
    EXPECT_EQ(box->text(), "2147483");
    // The kept value must survive writing and reading the record as well.
    auto copy = CreateItem(KindProcess, nullptr);
    ASSERT_TRUE(copy->ReadRecord(Item(id).WriteRecord()));
    EXPECT_DOUBLE_EQ(static_cast<TItcProcess&>(*copy).constValue, 2147483.0);
}

TEST_F(PropertyPanelTest, InputTypeAndLengthFollowTheirRules)
{
    // The item is held by reference, so the checks below read its fields as the panel writes them.
    const std::int32_t id = Place(KindInput);
    auto& input = ItemAs<TItcInputMenu>(id);
    QComboBox* type = panel->listBox(InputType);
    // lengthBox(0) is the length and lengthBox(1) the decimals, which are enabled only for a real
    // type.
    QLineEdit* length = panel->lengthBox(0);
    QLineEdit* decimals = panel->lengthBox(1);
    EXPECT_EQ(type->currentText(), "Unsigned Integer");
    EXPECT_FALSE(decimals->isEnabled());

    Pick(type, "Signed Real");
    EXPECT_TRUE(decimals->isEnabled());
    Type(length, "5");
    Type(decimals, "2");
    // Expected values for Signed Real with length 5 and decimals 2: the panel stores the type and
    // length as 101 and the decimals as 2.
    EXPECT_EQ(input.inputFormat, 101);
    EXPECT_EQ(input.inputSize, 2);

    Pick(type, "String");
    EXPECT_FALSE(decimals->isEnabled());
    Type(length, "10");
    // For String the length goes into inputSize as it stands, and the format becomes 128.
    EXPECT_EQ(input.inputFormat, 128);
    EXPECT_EQ(input.inputSize, 10);

    // 12 is accepted; 13 is refused and the box returns to "0".
    Type(length, "12");
    EXPECT_EQ(input.inputSize, 12);
    EXPECT_TRUE(messages.errors().empty());
    Type(length, "13");
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"Should be less than 12!"});
    EXPECT_EQ(length->text(), "0");
    EXPECT_EQ(input.inputSize, 0);

    // Text that is no whole number stores nothing.
    Type(length, "7");
    // Clears earlier messages so that errors() lists only the one this key causes.
    messages.shown.clear();
    QTest::keyClick(length, Qt::Key_A);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"'7a' is not a valid integer value."});
    // The last whole number, 7, stays stored, and the format is untouched.
    EXPECT_EQ(input.inputSize, 7);
    EXPECT_EQ(input.inputFormat, 128);

    // Filled again: the type and lengths come back from the item.
    input.inputFormat = 101;
    input.inputSize = 2;
    panel->ShowItem(-1);
    panel->ShowItem(id);
    EXPECT_EQ(type->currentText(), "Signed Real");
    EXPECT_EQ(length->text(), "5");
    EXPECT_EQ(decimals->text(), "2");
}

TEST_F(PropertyPanelTest, InputPositionFollowsItsRules)
{
    // Row, column and length of the input on the screen have limits. A refused value sets its box
    // and field to 0 and leaves the other fields as they stand.
    const std::int32_t id = Place(KindInput);
    auto& input = ItemAs<TItcInputMenu>(id);
    QLineEdit* row = panel->positionBox(0);
    QLineEdit* column = panel->positionBox(1);
    QLineEdit* length = panel->positionBox(2);
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* message; // null: accepted
        int inputRow, inputColumn, maxLength;
    };
    // Worked example: with the column at 15, a length of 5 is accepted (15 + 5 = 20) and 6 is
    // refused (21). A row of 9 is refused after 8 was accepted, so the row goes back to 0.
    const Case cases[] = {
        {row, "8", nullptr, 8, 0, 0},
        {row, "9", "Row should be less than 8!", 0, 0, 0},
        {column, "19", nullptr, 0, 19, 0},
        {column, "20", "Col. should be less than 19!", 0, 0, 0},
        {column, "15", nullptr, 0, 15, 0},
        {length, "5", nullptr, 0, 15, 5},
        {length, "6", "Col+Len should be less than 20!", 0, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing messages per case lets each accepted case require no error at all.
        messages.shown.clear();
        Type(c.box, c.typed);
        if (c.message) {
            EXPECT_EQ(messages.errors(), std::vector<std::string>{c.message});
            EXPECT_EQ(c.box->text(), "0");
        } else {
            EXPECT_TRUE(messages.errors().empty()) << messages.transcript();
        }
        EXPECT_EQ(input.inputRow, c.inputRow);
        EXPECT_EQ(input.inputColumn, c.inputColumn);
        EXPECT_EQ(input.maxLength, c.maxLength);
    }
    // A click near the left edge at mid height hits the check box's indicator and sets
    // showInitial.
    QTest::mouseClick(panel->initBox(), Qt::LeftButton, {}, QPoint(5, panel->initBox()->height() / 2));
    EXPECT_TRUE(input.showInitial);
    EXPECT_TRUE(document->isModified());
}

TEST_F(PropertyPanelTest, TypingInOneBoxIsOneUndoStep)
{
    const std::int32_t id = Place(KindStrCmp);
    const int steps = document->undoStack().count();
    Type(panel->textBox(ConstString), "hello");
    EXPECT_EQ(ItemAs<TItcStrCmp>(id).constText, "hello");
    EXPECT_EQ(document->undoStack().count(), steps + 1);
    EXPECT_TRUE(document->isModified());
    document->undoStack().undo();
    EXPECT_EQ(ItemAs<TItcStrCmp>(id).constText, "");
    // The panel shows the item as the undo left it.
    EXPECT_EQ(panel->textBox(ConstString)->text(), "");
    document->undoStack().redo();
    EXPECT_EQ(panel->textBox(ConstString)->text(), "hello");

    // Another box, then the first again: separate steps.
    Pick(panel->listBox(Source), "str01");
    Pick(panel->listBox(Source), "Constant");
    Type(panel->textBox(ConstString), "x");
    EXPECT_EQ(document->undoStack().count(), steps + 4);
}

TEST_F(PropertyPanelTest, WhatTheRecordCannotCarryNeverReachesTheItem)
{
    const std::int32_t id = Place(KindStrCopy);
    auto& copy = ItemAs<TItcStrCopy>(id);
    QLineEdit* box = panel->textBox(ConstString);
    Type(box, "ab");
    box->setCursorPosition(1);

    // A pasted line break: what follows it in the pasted text is dropped, the
    // rest of the box stays.
    QGuiApplication::clipboard()->setText("XY\r\nZ");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "aXYb");
    EXPECT_EQ(copy.constText, "aXYb");
    EXPECT_TRUE(messages.errors().empty());

    struct Case {
        const char* what;
        QString typed;
    };
    const Case cases[] = {
        {"the end mark", "#3"},
        {"byte 248", QString(QChar(0xF8))},
        {"byte 249", QString(QChar(0xF9))},
        {"byte 255", QString(QChar(0xFF))},
        {"outside the code page", QStringLiteral(u"中")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        box->setCursorPosition(box->text().size());
        Keys(box, c.typed);
        ASSERT_EQ(messages.errors().size(), 1u) << messages.transcript();
        EXPECT_EQ(copy.constText.find("#3"), std::string::npos);
        // "#" was good on its own; the "3" was not.
        EXPECT_EQ(box->text(), "aXYb#");
    }
    EXPECT_NE(messages.errors().front().find("U+4E2D"), std::string::npos);
    EXPECT_EQ(copy.constText, "aXYb#");
    // The machine still reads back item for item.
    for (const std::string& line : document->CurrentText())
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    auto back = CreateItem(KindStrCopy, nullptr);
    EXPECT_TRUE(back->ReadRecord(copy.WriteRecord()));

    // A line break typed into a number box is dropped as well.
    QGuiApplication::clipboard()->setText("4\n5");
    QLineEdit* start = panel->textBox(ConsStart);
    start->setFocus();
    start->selectAll();
    QTest::keyClick(start, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(start->text(), "4");
    EXPECT_EQ(copy.constStart, 4);
}

TEST_F(PropertyPanelTest, ScreenEditorShowsFieldsNumberedAndRed)
{
    // Naming variable 31 gives the first field a name to show.
    project.variables[31].name = "qty";
    const std::int32_t id = Place(KindInput);
    auto& input = ItemAs<TItcInputMenu>(id);
    // Stored text: two fields, each the marker, a letter and '#' padding, with CRLF between lines.
    // The first field's letter is '`', which counts to variable 31 by the same 'A' + number rule
    // the insert test uses; the second field's letter is 'B'.
    input.screenText = std::string("Qty:") + kStoredMarker + '`' + "####\r\nItem " + kStoredMarker + 'B' + "##";
    // Refilled so that the editor reads the screen text just written to the item.
    panel->ShowItem(-1);
    panel->ShowItem(id);

    // The ruler marks every fifth column over twenty columns.
    EXPECT_EQ(panel->screenEditor()->ruler()->text(), "....+....+....+....+");
    // Shown, each marker becomes kShownMarker and each letter becomes the field's place in the
    // text (A, B, ...), and CRLF becomes a plain line break.
    EXPECT_EQ(ScreenShown(), QString("Qty:") + kShownMarker + "A####\nItem " + kShownMarker + "B##");
    ASSERT_EQ(panel->screenFields().size(), 2u);
    EXPECT_EQ(panel->screenFields()[0], (ScreenField{31, 6, 0, 4, 4}));
    EXPECT_EQ(panel->screenFields()[1].line, 1);
    // Each field is coloured red by an extra selection that covers the marker, the letter and the
    // padding.
    const QList<QTextEdit::ExtraSelection> red = Screen()->extraSelections();
    ASSERT_EQ(red.size(), 2);
    EXPECT_EQ(red[0].cursor.selectedText(), kShownMarker + QString("A####"));
    EXPECT_EQ(red[0].format.foreground().color(), QColor(Qt::red));
    EXPECT_EQ(red[1].cursor.selectedText(), kShownMarker + QString("B##"));

    // Typing before a field keeps the field and its colour.
    Screen()->setFocus();
    // Typing before a field must move the field without breaking it, both in the stored text and
    // in its red selection.
    PutCursor(0, 0);
    QTest::keyClicks(Screen(), "My ");
    EXPECT_EQ(input.screenText,
              std::string("My Qty:") + kStoredMarker + '`' + "####\r\nItem " + kStoredMarker + 'B' + "##");
    EXPECT_EQ(Screen()->extraSelections()[0].cursor.selectedText(), kShownMarker + QString("A####"));

    // Deleting the first field's marker leaves its letter as text as shown;
    // the second field becomes field A.
    PutCursor(0, 7);
    QTest::keyClick(Screen(), Qt::Key_Delete);
    EXPECT_EQ(input.screenText, std::string("My Qty:A####\r\nItem ") + kStoredMarker + 'B' + "##");
    EXPECT_EQ(ScreenShown(), QString("My Qty:A####\nItem ") + kShownMarker + "A##");
    ASSERT_EQ(panel->screenFields().size(), 1u);

    // A new line.
    PutCursor(1, 4);
    QTest::keyClick(Screen(), Qt::Key_Return);
    EXPECT_EQ(input.screenText, std::string("My Qty:A####\r\nItem\r\n ") + kStoredMarker + 'B' + "##");
    EXPECT_EQ(Screen()->extraSelections()[0].cursor.selectedText(), kShownMarker + QString("A##"));
    EXPECT_TRUE(messages.errors().empty()) << messages.transcript();
}

TEST_F(PropertyPanelTest, ScreenEditorRefusesWhatTheRecordCannotCarry)
{
    // The stored text must never get what its record cannot carry. Each refused key leaves the
    // text, the editor and the cursor exactly as they were.
    const std::int32_t id = Place(KindReadKey);
    auto& readKey = ItemAs<TItcReadKeyMenu>(id);
    Screen()->setFocus();
    QTest::keyClicks(Screen(), "Menu #");
    EXPECT_EQ(readKey.screenText, "Menu #");
    for (const QString& typed :
         {QStringLiteral("3"), QString(QChar(0xFF)), QStringLiteral(u"€"), QStringLiteral(u"→")}) {
        messages.shown.clear();
        Keys(Screen(), typed);
        // Only "€" is accepted here. "3" after "#" would make "#3", 0xFF is refused as in the
        // panel's text boxes, and "→" has no Windows-1254 byte.
        const bool cp1254 = FitsCp1254(typed) && typed != QString(QChar(0xFF)) && typed != "3";
        if (cp1254) {
            EXPECT_TRUE(messages.errors().empty());
            // The accepted character is removed again, so every round starts from "Menu #".
            QTest::keyClick(Screen(), Qt::Key_Backspace);
        } else {
            EXPECT_EQ(messages.errors().size(), 1u) << typed.toStdString();
        }
        EXPECT_EQ(readKey.screenText, "Menu #");
        EXPECT_EQ(ScreenShown(), "Menu #");
        EXPECT_EQ(Screen()->textCursor().position(), 6);
    }
}

TEST_F(PropertyPanelTest, InsertVariableAtTheCursor)
{
    const std::int32_t id = Place(KindInput);
    auto& input = ItemAs<TItcInputMenu>(id);
    Screen()->setFocus();
    QTest::keyClicks(Screen(), "line one");
    QTest::keyClick(Screen(), Qt::Key_Return);
    QTest::keyClicks(Screen(), "line two");
    QTest::keyClick(Screen(), Qt::Key_Return);
    QTest::keyClicks(Screen(), "abcdef");
    PutCursor(2, 3);

    // The scripted dialog answers with variable 35 and a field width of 6. The stored letter is
    // 'A' + 35, 'd', and the width covers the marker and the letter, so four '#' follow.
    messages.variables.push_back(ScriptedMessages::VariableChoice{35, 6});
    QTest::mouseClick(panel->screenEditor()->insertVariableButton(), Qt::LeftButton);
    ASSERT_EQ(messages.shown.back().kind, "variable");
    // The dialog is offered "20" as its message.
    EXPECT_EQ(messages.shown.back().message, "20");
    const std::string field = std::string(1, kStoredMarker) + "d####"; // 'A' + 35
    EXPECT_EQ(input.screenText, "line one\r\nline two\r\nabc" + field + "def\r\n");
    // 3 + 6 + 3 = 12 characters on the line, and the cursor ends after the field, at 3 + 6 = 9.
    EXPECT_EQ(Screen()->document()->findBlockByNumber(2).text().size(), 12);
    EXPECT_EQ(Screen()->document()->findBlockByNumber(2).text(), QString("abc") + kShownMarker + "A####def");
    ASSERT_EQ(Screen()->extraSelections().size(), 1);
    EXPECT_EQ(Screen()->extraSelections()[0].cursor.selectedText(), kShownMarker + QString("A####"));
    EXPECT_EQ(Screen()->textCursor().positionInBlock(), 9);

    // Again, on the same line: the text does not grow empty lines.
    messages.variables.push_back(ScriptedMessages::VariableChoice{1, 2});
    QTest::mouseClick(panel->screenEditor()->insertVariableButton(), Qt::LeftButton);
    EXPECT_EQ(input.screenText, "line one\r\nline two\r\nabc" + field + std::string(1, kStoredMarker) + "Bdef\r\n");
    // Inserting again must not add lines. The fourth block is the empty line after the stored
    // text's final CRLF.
    EXPECT_EQ(Screen()->blockCount(), 4); // the empty line after the final break

    // Cancelled: nothing changes.
    const std::string before = input.screenText;
    // A cancelled dialog (no choice) must leave the text unchanged.
    messages.variables.push_back(std::nullopt);
    QTest::mouseClick(panel->screenEditor()->insertVariableButton(), Qt::LeftButton);
    EXPECT_EQ(input.screenText, before);

    // A field whose padding would run into a 3 would end the record early.
    PutCursor(0, 0);
    QTest::keyClicks(Screen(), "3");
    PutCursor(0, 0);
    messages.variables.push_back(ScriptedMessages::VariableChoice{2, 4});
    QTest::mouseClick(panel->screenEditor()->insertVariableButton(), Qt::LeftButton);
    EXPECT_EQ(messages.errors().size(), 1u);
    EXPECT_EQ(input.screenText, "3" + before);
}

TEST_F(PropertyPanelTest, CopyWithVariablePutsTheStoredTextOnTheClipboard)
{
    const std::int32_t id = Place(KindInput);
    // The stored letter 'b' and a NUL followed by more bytes. Copy must take the stored text, not
    // the shown text, and stop at the NUL.
    ItemAs<TItcInputMenu>(id).screenText = std::string("Total ") + kStoredMarker + "b###\r\nOK" + '\0' + "hidden";
    panel->ShowItem(-1);
    panel->ShowItem(id);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(panel->screenEditor()->copyButton(), Qt::LeftButton);
    // The marker reaches the clipboard as U+00B2, the character whose code equals the stored byte,
    // and the letter stays 'b'.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("Total ") + QChar(0xB2) + "b###\r\nOK");
}

TEST_F(PropertyPanelTest, EightyFieldsAtMostAreFields)
{
    const std::int32_t id = Place(KindInput);
    std::string text;
    // 81 fields of width two, one more than the editor recognises.
    for (int i = 0; i < 81; ++i)
        text += std::string(1, kStoredMarker) + "B#";
    ItemAs<TItcInputMenu>(id).screenText = text;
    panel->ShowItem(-1);
    panel->ShowItem(id);
    // Only the first 80 become fields. The 81st is shown as stored, with the stored marker and its
    // own letter.
    EXPECT_EQ(panel->screenFields().size(), 80u);
    EXPECT_EQ(ScreenShown().right(3), QString(QChar(0xB2)) + "B#");
    // Typing at the end keeps all 81 variables.
    Screen()->setFocus();
    // Typing at the end rewrites the stored text from the editor, and the 81st variable must
    // survive that.
    Screen()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Screen(), "!");
    EXPECT_EQ(ItemAs<TItcInputMenu>(id).screenText, text + "!");
}

// The panel inside the design window: a double click shows it, it follows
// the selection, and an edit marks the window modified and redraws the item.
class PanelInWindowTest : public ::testing::Test {
protected:
    // Each test builds its own window with Create, so the fixture only makes a new project.
    void SetUp() override { project.newProject(); }

    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
};

// Two items side by side in row 0: an input at column 0 (id 1) and a process at column 1 (id 2).
TEST_F(PanelInWindowTest, DoubleClickShowsThePanelAndEditsRedrawTheItem)
{
    std::unique_ptr<TFTasarim> window = TFTasarim::Create(project, MachineId::Online, messages, dialogs);
    ASSERT_TRUE(window);
    window->resize(1300, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(window->document().PlaceItem(KindInput, 0, 0));
    ASSERT_TRUE(window->document().PlaceItem(KindProcess, 0, 1));
    QWidget* view = window->canvas().viewport();
    // Converts a cell to a viewport point through the canvas's ToViewport, at a fixed offset from
    // the cell's corner in design coordinates.
    auto at = [&](int row, int column) {
        return window->canvas().ToViewport(QPoint(column * kCellWidth + 110, row * kCellHeight + 110));
    };
    PropertyPanel& panel = window->panel();
    // The panel stays hidden until an item is double clicked.
    EXPECT_FALSE(panel.isVisible());
    QTest::mouseDClick(view, Qt::LeftButton, {}, at(0, 0));
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.shownItemId(), 1);
    EXPECT_EQ(panel.title()->text(), "Properties (1)");

    QLineEdit* state = panel.textBox(StateNumber);
    state->setFocus();
    state->selectAll();
    // Typing into the panel writes the item, marks the window title with " *", and redraws the
    // item with its new state number.
    QTest::keyClicks(state, "17");
    EXPECT_EQ(static_cast<TItcInputMenu&>(*window->document().items().ItemById(1)).stateNumber, 17);
    EXPECT_TRUE(window->windowTitle().endsWith(" *"));
    bool drawn = false;
    // The picture must hold a text primitive with the new description, which proves the redraw.
    for (const Primitive& p : window->picture().Primitives())
        if (p.kind == Primitive::Kind::Text && window->picture().TextOf(p) == "Input (17) Start")
            drawn = true;
    EXPECT_TRUE(drawn);
    // Undo in the window undoes the whole typing and the panel follows.
    window->undoAction()->trigger();
    EXPECT_EQ(static_cast<TItcInputMenu&>(*window->document().items().ItemById(1)).stateNumber, 0);
    EXPECT_EQ(state->text(), "0");

    // Delete and the arrow keys on a box of the panel stay in the panel.
    QComboBox* target = panel.listBox(Target);
    // Delete on a list box and Left in a text box must not reach the design window: the item
    // stays, the selection stays in column 0, and no message is shown.
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClick(panel.textBox(StateNumber), Qt::Key_Left);
    EXPECT_TRUE(window->document().items().ItemById(1));
    EXPECT_EQ(window->document().selectedColumn(), 0);
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();

    // A click on another item shows it.
    QTest::mouseClick(view, Qt::LeftButton, {}, at(0, 1));
    EXPECT_EQ(panel.shownItemId(), 2);
    EXPECT_TRUE(panel.rowWidget(Operation)->isVisible());
    EXPECT_TRUE(messages.errors().empty()) << messages.transcript();
}

TEST_F(PanelInWindowTest, OneUndoHistoryWhereverTheFocusIs)
{
    std::unique_ptr<TFTasarim> window = TFTasarim::Create(project, MachineId::Online, messages, dialogs);
    ASSERT_TRUE(window);
    window->resize(1300, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Activates the window so that Ctrl+Z and Ctrl+Y reach the focused widgets.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(window->document().PlaceItem(KindInput, 0, 0));
    QWidget* picture = window->canvas().viewport();
    QTest::mouseDClick(picture, Qt::LeftButton, {}, window->canvas().ToViewport(QPoint(110, 110)));
    PropertyPanel& panel = window->panel();
    ASSERT_EQ(panel.shownItemId(), 1);
    // Undo puts items back as new objects: look the item up each time.
    const auto input = [&window]() -> TItcInputMenu& {
        return static_cast<TItcInputMenu&>(*window->document().items().ItemById(1));
    };
    QUndoStack& stack = window->document().undoStack();
    ScreenTextEdit* screen = panel.screenEditor()->textEdit();
    // Every shortcut below is Ctrl plus the key given.
    auto press = [](QWidget* where, Qt::Key key) { QTest::keyClick(where, key, Qt::ControlModifier); };

    // Typing is one step, a paste another.
    const int before = stack.count();
    screen->setFocus();
    QTest::keyClicks(screen, "A");
    // 0xE9 (é) has no key of its own, so it is sent as text. Stored in Windows-1254 it is the byte
    // 0xE9.
    QTest::sendKeyEvent(QTest::Click, screen, Qt::Key_unknown, QString(QChar(0xE9)), Qt::NoModifier);
    const std::string typed = "A\xE9";
    ASSERT_EQ(input().screenText, typed);
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("line %1").arg(i);
    // An eleven-line paste, joined with plain line breaks. It must be one step apart from the
    // typing before it.
    QGuiApplication::clipboard()->setText(eleven.join('\n'));
    press(screen, Qt::Key_V);
    const std::string pasted = input().screenText;
    ASSERT_NE(pasted.find("line 11"), std::string::npos);
    EXPECT_EQ(stack.count(), before + 2);

    // Undo and redo in the editor are the window's: the editor follows them.
    press(screen, Qt::Key_Z);
    EXPECT_EQ(input().screenText, typed);
    EXPECT_EQ(screen->toPlainText(), QString::fromUtf8("Aé"));
    EXPECT_EQ(screen->textCursor().position(), 2) << "the cursor stands where the paste was";
    EXPECT_EQ(QApplication::focusWidget(), screen);
    press(screen, Qt::Key_Y);
    EXPECT_EQ(input().screenText, pasted);
    EXPECT_TRUE(screen->toPlainText().endsWith("line 11"));

    // The same on the picture.
    picture->setFocus();
    press(picture, Qt::Key_Z);
    EXPECT_EQ(input().screenText, typed);
    press(picture, Qt::Key_Y);
    EXPECT_EQ(input().screenText, pasted);
    press(picture, Qt::Key_Z);
    press(picture, Qt::Key_Z);
    EXPECT_EQ(input().screenText, "");
    press(picture, Qt::Key_Y);
    press(picture, Qt::Key_Y);
    EXPECT_EQ(input().screenText, pasted) << "redo brings the paste back too";

    // And in a box of the panel, whose own undo would keep a history apart.
    QLineEdit* state = panel.textBox(StateNumber);
    state->setFocus();
    state->selectAll();
    QTest::keyClicks(state, "17");
    ASSERT_EQ(input().stateNumber, 17);
    press(state, Qt::Key_Z);
    EXPECT_EQ(input().stateNumber, 0);
    EXPECT_EQ(state->text(), "0");
    EXPECT_EQ(QApplication::focusWidget(), state);
    press(state, Qt::Key_Y);
    EXPECT_EQ(input().stateNumber, 17);
    EXPECT_EQ(state->text(), "17");
    // After the state step is undone in the box, Ctrl+Z in the editor undoes the next older step,
    // the paste.
    press(state, Qt::Key_Z);
    press(screen, Qt::Key_Z);
    EXPECT_EQ(input().screenText, typed) << "the editor's undo reaches the steps of every box";

    // The boxes' context menus undo on the window's history too.
    const auto undoFromMenu = [](QWidget* box, QWidget* receiver) {
        bool found = false;
        QTimer::singleShot(50, [&found] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;

            for (QAction* action : menu->actions())
                if (action->text().section('\t', 0, 0) == "&Undo" && action->isEnabled()) {
                    found = true;
                    action->trigger();
                }
            menu->close();
        });
        // The event is sent to the given receiver. For the screen editor that is its viewport,
        // through which a scroll area gets context menu events.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(receiver, &event);
        return found;
    };
    state->setFocus();
    state->selectAll();
    QTest::keyClicks(state, "9");
    ASSERT_EQ(input().stateNumber, 9);
    // The stack's index after typing "9". A menu undo must lower it by one and not push a new
    // step.
    const int typedAt = stack.index();
    EXPECT_TRUE(undoFromMenu(state, state));
    EXPECT_EQ(input().stateNumber, 0);
    EXPECT_EQ(stack.index(), typedAt - 1) << "a step undone, not a new one recorded";
    // Redo puts the 9 back, so the editor's menu can undo that same step.
    window->redoAction()->trigger();
    ASSERT_EQ(input().stateNumber, 9);
    EXPECT_TRUE(undoFromMenu(screen, screen->viewport()));
    EXPECT_EQ(input().stateNumber, 0);
    EXPECT_EQ(stack.index(), typedAt - 1);

    // With nothing left to undo, the box's own history stays unused.
    while (stack.canUndo())
        stack.undo();
    state->setFocus();
    press(state, Qt::Key_Z);
    EXPECT_EQ(state->text(), "0");
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

} // namespace
