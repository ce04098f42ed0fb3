/*
 * Tests the variable list window (TFDegisken) and its VariableListModel against a fixture-owned
 * ProjectState and ScriptedMessages. Each test starts from a new project, opens a window with
 * open(), and types into cells through edit(). Edits travel through the grid's proxy and its cell
 * editor into the model. The test then triggers aSakla or aCik and checks the project's variables,
 * its modified flag and the messages shown. ScriptedMessages records every message in shown, and
 * an answer must be queued in answers before the action that asks. Tests that loop over cases call
 * newProject() and clear shown on each pass, because the fixture's state outlives a single case.
 */
#include "shell/main_form.h"
#include "shell/variable_list.h"

#include "core/cp1254.h"
#include "project/project_file.h"

#include "modal_driver.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QAction>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <map>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Gives the texts of the error messages only, so a case's expected list can be compared with a
// plain vector of strings.
std::vector<std::string> errorTexts(const ScriptedMessages& messages)
{
    return messages.errors();
}

// Builds the expected duplicate-name warning, CR LF break included, which is compared verbatim
// with what SaveVariableList shows.
std::string duplicateMessage(const std::string& name)
{
    return "Variable name '" + name + "' is used for more than one variable.\r\nProgram can work wrong.";
}

// Builds the expected warning for an initial value that does not parse, compared verbatim like the
// duplicate-name text.
std::string initialValueMessage(const std::string& name)
{
    return "Initial value of variable '" + name + "' is incorrect.\r\nAssumed 0 (zero).";
}

// Shares one project and one message recorder between the window, the model and the checks.
class VariableListTest : public ::testing::Test {
protected:
    // Every test starts with each variable slot holding its default name, such as str07 or int01,
    // which later tests expect.
    void SetUp() override { project.newProject(); }

    // The window is shown so that visibility checks, key clicks and the cell editors work. The
    // caller owns it.
    std::unique_ptr<TFDegisken> open()
    {
        auto window = std::make_unique<TFDegisken>(project, messages);
        window->show();
        return window;
    }

    // Types into a cell the way the grid does: the cell's editor, then the model.
    static void edit(TFDegisken& window, int variable, int column, const QString& text)
    {
        QTreeView* grid = window.cxGrid1;
        // The grid shows a proxy over the model, so the source index must be mapped. A row the
        // filter hides maps to an invalid index, which the ASSERT reports. An ASSERT here leaves
        // only edit(), not the calling test.
        const auto* proxy = static_cast<const QAbstractProxyModel*>(grid->model());
        const QModelIndex cell = proxy->mapFromSource(window.model().indexOf(variable, column));
        ASSERT_TRUE(cell.isValid()) << "variable " << variable << " is not shown";
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        // Selecting all and pressing Delete clears the old text with a real key press, so an empty
        // text argument leaves the cell empty.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->insert(text);
        // insert() is not a user edit; the grid commits on what the user types.
        emit editor->textEdited(editor->text());
        // Closes the editor, so the next edit() opens a fresh one.
        window.cxGrid1->finishEditing();
    }

    ProjectState project;
    ScriptedMessages messages;
};

TEST_F(VariableListTest, ShowsTheGroupsInTheirOrderWithTheIndexHidden)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "Variable List");
    EXPECT_EQ(window->size(), QSize(491, 587));
    const QAbstractItemModel* grid = window->cxGrid1->model();

    struct Group {
        std::string type;
        int first, last;
    };
    // Groups appear in this order, not in index order: the special slots 101..115 sit between
    // strings and integers. Counts are last - first + 1, for example 80 - 31 + 1 = 50 integers.
    const Group groups[] = {{"string", 1, 30}, {"special", 101, 115}, {"integer", 31, 80}, {"float", 81, 100}};
    ASSERT_EQ(grid->rowCount(), 4);
    for (int g = 0; g < 4; ++g) {
        const QModelIndex group = grid->index(g, 0);
        EXPECT_TRUE(window->cxGrid1->isExpanded(group)) << groups[g].type;
        ASSERT_EQ(grid->rowCount(group), groups[g].last - groups[g].first + 1) << groups[g].type;
        for (int row = 0; row < grid->rowCount(group); ++row) {
            const int variable = groups[g].first + row;
            // The Index column is hidden in the view but still holds the variable number in the
            // model.
            EXPECT_EQ(grid->index(row, VariableListModel::ColIndex, group).data().toInt(), variable);
            EXPECT_EQ(grid->index(row, VariableListModel::ColType, group).data().toString().toStdString(),
                      groups[g].type);
            EXPECT_EQ(grid->index(row, VariableListModel::ColVariable, group).data().toString().toStdString(),
                      project.variables[size_t(variable)].defaultName);
        }
    }

    const QStringList captions = {"Variable", "Name", "Type", "Initial Value", "Index"};
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(grid->headerData(c, Qt::Horizontal).toString(), captions[c]);
    EXPECT_TRUE(window->cxGrid1->isColumnHidden(VariableListModel::ColIndex));
    EXPECT_FALSE(window->cxGrid1->header()->sectionsMovable());

    // Only Name and Initial Value take edits; a group row takes none.
    const QModelIndex firstRow = grid->index(0, 0, grid->index(0, 0));
    for (int c = 0; c < VariableListModel::ColumnCount; ++c) {
        // Checks every column of the first string row; only ColName and ColInitialValue may carry
        // ItemIsEditable.
        const bool editable = grid->flags(firstRow.siblingAtColumn(c)) & Qt::ItemIsEditable;
        EXPECT_EQ(editable, c == VariableListModel::ColName || c == VariableListModel::ColInitialValue) << c;
    }
    // A top-level index is a group row, and even its Name column takes no edit.
    EXPECT_FALSE(grid->flags(grid->index(0, VariableListModel::ColName)) & Qt::ItemIsEditable);
}

TEST_F(VariableListTest, SaveReportsEveryFindingInIndexOrder)
{
    struct Edit {
        int variable;
        std::string name;
        std::string value;
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        std::vector<std::string> errors;
        std::vector<std::pair<int, std::string>> storedValues;
    };
    // Each case gives edits applied straight to the model, the errors expected in order, and
    // stored values checked after the save. "findings come in index order": slot 2 is a string
    // named early, so it is not checked. Slot 35, an integer, repeats early and holds "?", which
    // gives a duplicate message and then a value message. Slot 90, a float named late with "?",
    // comes last even though it was edited first.
    const Case cases[] = {
        {"two integers with one name", {{31, "count", "1"}, {32, "count", "2"}}, {duplicateMessage("count")}, {}},
        {"three strings with one name: once per later namesake",
         {{1, "x", ""}, {2, "x", ""}, {3, "x", ""}},
         {duplicateMessage("x"), duplicateMessage("x"), duplicateMessage("x")},
         {}},
        {"the constant's name", {{5, "Constant", ""}}, {duplicateMessage("Constant")}, {}},
        {"an integer that is not a number keeps its text",
         {{40, "qty", "12a"}},
         {initialValueMessage("qty")},
         {{40, "12a"}}},
        {"an empty integer becomes 0", {{41, "n", ""}}, {}, {{41, "0"}}},
        {"integers with blanks and signs", {{42, "a", " -7 "}, {43, "b", "+3"}}, {}, {{42, " -7 "}, {43, "+3"}}},
        {"reals with either separator", {{81, "r1", "1,5"}, {82, "r2", "-2.25e3"}}, {}, {}},
        {"reals that are no numbers",
         {{83, "r3", "1,234.5"}, {84, "r4", "inf"}, {85, "r5", "1e999"}},
         {initialValueMessage("r3"), initialValueMessage("r4"), initialValueMessage("r5")},
         {}},
        {"special variables lose their initial value",
         {{101, "Serial Data", "5"}, {115, "Label", "x"}},
         {},
         {{101, ""}, {115, ""}}},
        {"an unnamed variable is not checked at all", {{50, "", "abc"}}, {}, {{50, "abc"}}},
        {"findings come in index order",
         {{90, "late", "?"}, {35, "early", "?"}, {2, "early", ""}},
         {duplicateMessage("early"), initialValueMessage("early"), initialValueMessage("late")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts fresh, because the previous case's names and values would otherwise
        // cause duplicates.
        project.newProject();
        messages.shown.clear();
        VariableListModel model(project.variables);
        for (const Edit& e : c.edits) {
            // fromCp1254 turns the case's bytes into the text the model takes; each setData must
            // be accepted.
            ASSERT_TRUE(model.setData(model.indexOf(e.variable, VariableListModel::ColName), fromCp1254(e.name)));
            ASSERT_TRUE(
                model.setData(model.indexOf(e.variable, VariableListModel::ColInitialValue), fromCp1254(e.value)));
        }
        SaveVariableList(model, project, messages);
        EXPECT_EQ(errorTexts(messages), c.errors);
        // An equal count shows that nothing but the listed errors was shown.
        EXPECT_EQ(messages.shown.size(), c.errors.size()) << messages.transcript();
        for (const Edit& e : c.edits)
            EXPECT_EQ(project.variables[size_t(e.variable)].name, e.name);
        for (const auto& [variable, value] : c.storedValues)
            EXPECT_EQ(project.variables[size_t(variable)].initialValue, value) << variable;
        // The project is marked modified even when the save reported findings.
        EXPECT_TRUE(project.modified);
    }
}

TEST_F(VariableListTest, SaveWithoutChangesStillMarksTheProject)
{
    auto window = open();
    // Saving with nothing changed still marks the project, and shows no message.
    window->aSakla->trigger();
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(VariableListTest, ExitAsksOnlyWhenTheGridDiffers)
{
    struct Case {
        const char* what;
        bool change;
        std::optional<int> answer;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"nothing changed", false, std::nullopt, true, false},
        {"Yes saves and closes", true, AnswerYes, true, true},
        {"No closes without saving", true, AnswerNo, true, false},
        {"Cancel keeps the window open", true, AnswerCancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.newProject();
        messages.shown.clear();
        auto window = open();
        // Renames slot 7 from its default str07, so the grid and the project differ.
        if (c.change)
            edit(*window, 7, VariableListModel::ColName, "barcode");
        // The answer is queued before the action that asks. With nothing changed none is queued,
        // and any question would make shown hold 1 and fail the check below.
        if (c.answer)
            messages.answers.push_back(*c.answer);
        window->aCik->trigger();
        ASSERT_EQ(messages.shown.size(), c.answer ? 1u : 0u) << messages.transcript();
        if (c.answer) {
            EXPECT_EQ(messages.shown[0].kind, "yesnocancel");
            EXPECT_EQ(messages.shown[0].title, "Confirm");
            EXPECT_EQ(messages.shown[0].message, "Would you like to save changes?");
        }
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(project.variables[7].name, c.saved ? "barcode" : "str07");
        // Only Yes writes the grid back, so only Yes marks the project.
        EXPECT_EQ(project.modified, c.saved);
    }
}

TEST_F(VariableListTest, AnEmptyIntegerSavedAsZeroStillDiffersFromTheGrid)
{
    auto window = open();
    // The save stores "0" for the empty integer but does not reload the grid. On Exit the grid's
    // "" still differs from the project's "0", so the question comes, answered No here.
    edit(*window, 31, VariableListModel::ColInitialValue, "");
    window->aSakla->trigger();
    EXPECT_EQ(project.variables[31].initialValue, "0");
    // The grid is not reloaded: it still shows the empty cell.
    EXPECT_EQ(window->model().initialValue(31), "");
    messages.answers.push_back(AnswerNo);
    window->aCik->trigger();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.transcript();
}

TEST_F(VariableListTest, TheCloseBoxAndEscape)
{
    {
        auto window = open();
        edit(*window, 3, VariableListModel::ColName, "lost");
        // The close box drops the typed name without asking: slot 3 keeps str03.
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
        EXPECT_EQ(project.variables[3].name, "str03");
    }
    {
        // Esc is Exit: the question comes before typed names are dropped.
        auto window = open();
        edit(*window, 3, VariableListModel::ColName, "kept");
        messages.answers.push_back(AnswerYes);
        // Escape goes through the same path as Exit, so the queued Yes saves "kept" before the
        // window closes.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(messages.shown.size(), 1u) << messages.transcript();
        EXPECT_EQ(project.variables[3].name, "kept");
    }
}

TEST_F(VariableListTest, EscapeInACellGivesItsTextBack)
{
    auto window = open();
    QTreeView* grid = window->cxGrid1;
    const auto* proxy = static_cast<const QAbstractProxyModel*>(grid->model());
    const QModelIndex cell = proxy->mapFromSource(window->model().indexOf(4, VariableListModel::ColName));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "abc");
    // Typing reaches the model at once, before the editor commits.
    EXPECT_EQ(window->model().name(4), "str04abc");
    // Escape inside the cell only gives back the text the cell had when editing began ("str04");
    // it does not close the window.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(window->model().name(4), "str04");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(VariableListTest, ALineBreakNeverReachesTheTable)
{
    struct Case {
        QString typed;
        std::string kept;
    };
    // Text is cut at the first LF, so "weight\r\nkg" keeps "weight" and "\nall" keeps "". A lone
    // CR stays in the text.
    const Case cases[] = {
        {"weight\r\nkg", "weight"},
        {"weight\nkg", "weight"},
        {"\nall", ""},
        {"a\rb", "a\rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        project.newProject();
        auto window = open();
        edit(*window, 31, VariableListModel::ColName, c.typed);
        edit(*window, 32, VariableListModel::ColInitialValue, c.typed);
        EXPECT_EQ(window->model().name(31), c.kept);
        EXPECT_EQ(window->model().initialValue(32), c.kept);

        // Even a caller that bypasses the editor cannot store one.
        VariableListModel& model = window->model();
        model.setData(model.indexOf(33, VariableListModel::ColName), c.typed);
        EXPECT_EQ(model.name(33), c.kept);

        messages.shown.clear();
        window->aSakla->trigger();
        const std::string bytes = ProjectFileBytes(project);
        // 11 header lines, 2 per variable, 1 per machine line (none), the label line.
        size_t lineFeeds = size_t(std::count(bytes.begin(), bytes.end(), '\n'));
        // 230 is two lines for each of the 115 variables, so any line feed that reached a name or
        // value would raise the count.
        EXPECT_EQ(lineFeeds, 11u + 230u + 1u);
    }
}

TEST_F(VariableListTest, CharactersOutsideTheCodePageAreLeftOutAndNamed)
{
    auto window = open();
    VariableListModel& model = window->model();
    // Every character here has a place in the code page, so the text round-trips with no message.
    const QString turkish = QStringLiteral(u"Ağırlık €");
    edit(*window, 8, VariableListModel::ColName, turkish);
    EXPECT_EQ(model.name(8), toCp1254(turkish));
    EXPECT_EQ(fromCp1254(model.name(8)), turkish);
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();

    // Typed or pasted into a cell: the characters the code page holds are
    // kept, the others named in one message.
    struct Case {
        const char* name;
        int column;
        QString start;
        QString typed; // one key press
        QString pasted;
        QString kept;
        int cursor;
        std::string leftOut;
    };
    // A pasted text loses each character outside the code page, and each such character is named
    // once, in order of first appearance. "Иванов" has six letters but five code points are named,
    // because в appears twice. An emoji is named as one code point (U+1F600) even though it is two
    // UTF-16 units. The cursor ends after the kept text: 3 in "mix", 4 in "12,5".
    const Case cases[] = {
        {"TypedCyrillic", VariableListModel::ColName, "Box", QStringLiteral(u"Ж"), "", "Box", 3, "U+0416"},
        {"TypedEmoji", VariableListModel::ColName, "Box", QStringLiteral(u"😀"), "", "Box", 3, "U+1F600"},
        {"PastedMixed", VariableListModel::ColName, "", "", QStringLiteral(u"Ивановmix"), "mix", 3,
         "U+0418, U+0432, U+0430, U+043D, U+043E"},
        {"PastedWithEmojiInside", VariableListModel::ColInitialValue, "", "", QStringLiteral(u"1😀2,5"), "12,5", 4,
         "U+1F600"},
    };
    QTreeView* grid = window->cxGrid1;
    const auto* proxy = static_cast<const QAbstractProxyModel*>(grid->model());
    // Each case takes its own slot, from 41 up to 44, so earlier cases leave no text behind.
    int variable = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++variable;
        // The start text is committed through edit() before the messages are cleared, so only the
        // left-out-characters message is counted.
        edit(*window, variable, c.column, c.start);
        messages.shown.clear();
        const QModelIndex cell = proxy->mapFromSource(model.indexOf(variable, c.column));
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        // Moves the cursor to the end without selecting, so the typed or pasted text is added
        // rather than replacing the old text.
        editor->end(false);
        if (!c.typed.isEmpty())
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, c.typed, Qt::NoModifier);
        if (!c.pasted.isEmpty()) {
            QApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(editor->text(), c.kept);
        EXPECT_EQ(editor->cursorPosition(), c.cursor);
        const std::string stored =
            c.column == VariableListModel::ColName ? model.name(variable) : model.initialValue(variable);
        EXPECT_EQ(stored, toCp1254(c.kept));
        ASSERT_EQ(messages.errors().size(), 1u) << messages.transcript();
        EXPECT_EQ(messages.errors()[0], CharactersLeftOutMessage(c.leftOut));
        window->cxGrid1->finishEditing();
    }

    // The model refuses such a text as a whole.
    EXPECT_FALSE(model.setData(model.indexOf(10, VariableListModel::ColInitialValue), QStringLiteral(u"5 ✓")));
    EXPECT_EQ(model.initialValue(10), "");
}

TEST_F(VariableListTest, UndoInACellGoesIntoTheList)
{
    // The list keeps no history of its own beside the cell's: what the cell's
    // undo brings back is what the list holds.
    auto window = open();
    QTreeView* grid = window->cxGrid1;
    const auto* proxy = static_cast<const QAbstractProxyModel*>(grid->model());
    const QModelIndex cell = proxy->mapFromSource(window->model().indexOf(31, VariableListModel::ColName));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->end(false);
    QTest::keyClicks(editor, "x");
    ASSERT_EQ(window->model().name(31), "int01x");
    // Ctrl+Z in the cell changes the model as well, and Ctrl+Shift+Z redoes the change.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), "int01");
    EXPECT_EQ(window->model().name(31), "int01");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->model().name(31), "int01x");
}

TEST_F(VariableListTest, EveryByteButTheLineFeedSurvivesGridSaveAndFile)
{
    // Names and values made of every byte 0..255 except 10, spread over the
    // string, integer and float slots.
    std::string all;
    // Leaves out byte 10 alone, giving 255 bytes.
    for (int b = 0; b < 256; ++b)
        if (b != '\n')
            all.push_back(char(b));
    std::map<int, std::string> texts;
    int variable = 1;
    // Slices of 20 bytes fill slots 1..13; slot 13 gets the last 15 bytes (240..254 of the run).
    for (size_t at = 0; at < all.size(); at += 20, ++variable)
        texts[variable] = all.substr(at, 20);
    texts[60] = all; // the whole run in one cell

    auto window = open();
    for (const auto& [v, text] : texts) {
        // fromCp1254 turns each byte into the character the grid shows for it. The ASSERT checks
        // that the model maps it back to the same byte.
        edit(*window, v, VariableListModel::ColName, fromCp1254(text));
        edit(*window, v, VariableListModel::ColInitialValue, fromCp1254(text));
        ASSERT_EQ(window->model().name(v), text) << v;
    }
    window->aSakla->trigger();

    TempDir dir;
    const std::string path = dir.path("bytes.zmk");
    ASSERT_TRUE(WriteProjectFile(path, project));
    // The file is loaded into a separate project with its own recorder, so the load's messages
    // stay apart from the fixture's.
    ProjectState reopened;
    ScriptedMessages quiet;
    ASSERT_EQ(LoadProjectFile(path, reopened, quiet), LoadResult::Opened) << quiet.transcript();
    for (const auto& [v, text] : texts) {
        EXPECT_EQ(reopened.variables[size_t(v)].name, text) << v;
        // Integer and real values that are not numbers keep their text.
        EXPECT_EQ(reopened.variables[size_t(v)].initialValue, text) << v;
    }
}

TEST_F(VariableListTest, ANameUsedTwiceIsMarkedBeforeSave)
{
    auto window = open();
    VariableListModel& model = window->model();
    // Reads the mark the model puts on a Name cell whose name another variable shares.
    const auto marked = [&](int v) {
        return model.indexOf(v, VariableListModel::ColName).data(VariableListModel::DuplicateNameRole).toBool();
    };
    EXPECT_FALSE(marked(31));
    // Slot 32 takes slot 31's default name, so both rows are marked, slot 33 is not, and the
    // Initial Value cell never is. The tooltip names the shared name.
    edit(*window, 32, VariableListModel::ColName, "int01");
    EXPECT_TRUE(marked(31));
    EXPECT_TRUE(marked(32));
    EXPECT_FALSE(marked(33));
    EXPECT_FALSE(
        model.indexOf(32, VariableListModel::ColInitialValue).data(VariableListModel::DuplicateNameRole).toBool());
    EXPECT_TRUE(model.indexOf(32, VariableListModel::ColName).data(Qt::ToolTipRole).toString().contains("int01"));

    // Slot 5 is marked after a single edit, because "Constant" is already another variable's name,
    // as the save test also shows.
    edit(*window, 5, VariableListModel::ColName, "Constant");
    EXPECT_TRUE(marked(5));
    // Unnamed variables share the empty name without a warning.
    edit(*window, 6, VariableListModel::ColName, "");
    edit(*window, 7, VariableListModel::ColName, "");
    EXPECT_FALSE(marked(6));

    // Renaming one namesake clears the mark on both rows.
    edit(*window, 32, VariableListModel::ColName, "weight");
    EXPECT_FALSE(marked(31));
    EXPECT_FALSE(marked(32));
    // Marking shows no message; the warning comes only on save.
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(VariableListTest, TheFilterKeepsMatchingRowsInTheirGroups)
{
    auto window = open();
    edit(*window, 35, VariableListModel::ColName, "Weight");
    edit(*window, 2, VariableListModel::ColName, "weight label");
    const QAbstractItemModel* grid = window->cxGrid1->model();

    struct Case {
        QString filter;
        int visible;
        QStringList groups;
    };
    // Matching ignores case and also covers slot names, as "int0" finding int01..int09 shows. A
    // group's caption gives its full size, not the rows shown: "Type: integer (50)" with one row
    // visible. Groups with no match disappear.
    const Case cases[] = {
        {"WEIGH", 2, {"Type: string (30)", "Type: integer (50)"}},
        {"int0", 9, {"Type: integer (50)"}}, // by slot name: int01..int09
        {"Counter", 5, {"Type: special (15)"}},
        {"no such variable", 0, {}},
        {"", 115, {"Type: string (30)", "Type: special (15)", "Type: integer (50)", "Type: float (20)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        QLineEdit* box = window->eFilter;
        // Each case starts from an empty box. The last case leaves the box empty for the edit
        // below.
        box->clear();
        QTest::keyClicks(box, c.filter);
        EXPECT_EQ(window->visibleVariableCount(), c.visible);
        QStringList groups;
        for (int g = 0; g < grid->rowCount(); ++g) {
            groups << grid->index(g, 0).data().toString();
            EXPECT_TRUE(window->cxGrid1->isExpanded(grid->index(g, 0)));
        }
        EXPECT_EQ(groups, c.groups);
    }

    // A filtered row is edited like any other.
    QTest::keyClicks(window->eFilter, "weight");
    edit(*window, 35, VariableListModel::ColName, "Weight kg");
    EXPECT_EQ(window->model().name(35), "Weight kg");
}

TEST_F(VariableListTest, OpensFromTheMainWindowAndPaintsAtOnce)
{
    TempDir dir;
    ScriptedFileDialogs dialogs;
    TMainForm main(project, messages, dialogs, QString::fromStdString(dir.path("recent.ini")));
    main.aYeniExecute();

    // Time from the command to the first frame painted in the list.
    struct PaintProbe : QObject {
        QElapsedTimer clock;
        qint64 firstPaint = -1;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && firstPaint < 0 && watched->isWidgetType()
                && static_cast<QWidget*>(watched)->window()->objectName() == "TFDegisken")
                firstPaint = clock.elapsed();
            return false;
        }
    } probe;
    // The callback runs once the modal list opens. A 1 ms timer, owned by the window so it dies
    // with it, triggers aCik after the first paint. This ends the modal loop and lets trigger()
    // below return.
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "TFDegisken");
        EXPECT_EQ(modal->windowTitle(), "Variable List");
        auto* window = static_cast<TFDegisken*>(modal);
        auto* poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [&probe, window] {
            if (probe.firstPaint >= 0)
                window->aCik->trigger();
        });
        poll->start(1);
    });
    // The filter is installed before the clock starts, and removed only after the modal loop ends,
    // while probe is still in scope.
    qApp->installEventFilter(&probe);
    probe.clock.start();
    main.aVariable->trigger();
    qApp->removeEventFilter(&probe);
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    ASSERT_GE(probe.firstPaint, 0) << "the window was never painted";
    std::printf("variable list: first frame %lld ms after the command\n", static_cast<long long>(probe.firstPaint));
    // A generous bound: only a window that stalls on opening fails here.
    EXPECT_LT(probe.firstPaint, 1000);
}

} // namespace
