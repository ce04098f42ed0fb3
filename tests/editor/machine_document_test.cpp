/*
 * Exercises MachineDocument on the online machine of a fresh project: each test edits through the
 * document's methods, then checks the undo stack, the machine text, the project's grid size and
 * the errors gathered by ScriptedMessages. SetUp opens the document after newProject, so every
 * test starts from a new project. Snapshot joins the machine text with the project's grid counts,
 * so one comparison covers an edit to either. Steps are counted through undoStack().count(), and
 * undo, redo and isModified are checked against states recorded earlier in the same test.
 */
#include "editor/machine_document.h"
#include "model/item_kinds.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qvt;
using qvt::test::ScriptedMessages;

namespace {

// The grid size is kept on the project, not in the machine text, so it is part of the snapshot;
// without it an inserted or deleted empty row or column would look like no change.
struct Snapshot {
    MachineText text;
    int columns = 0;
    int rows = 0;
    bool operator==(const Snapshot&) const = default;
};

class MachineDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        project.newProject();
        document = MachineDocument::Open(project, MachineId::Online, messages, nullptr);
        ASSERT_TRUE(document);
    }
    // Taken before and after each edit; defaulted equality compares the text and both counts.
    Snapshot Now() const { return {document->CurrentText(), project.gridColumns, project.gridRows}; }

    ProjectState project;
    ScriptedMessages messages;
    test::TempDir temp;
    std::unique_ptr<MachineDocument> document;
};

// Every kind of edit, one after another; each is then undone and redone, and
// the machine must read exactly as it did before and after that edit.
TEST_F(MachineDocumentTest, EveryEditUndoesAndRedoesToTheSameMachine)
{
    MachineDocument& doc = *document;
    // Placed in the test's temporary directory, which the fixture owns.
    const std::string importPath = temp.path("undo.zmkexp");

    struct Step {
        const char* name;
        std::function<void()> edit;
    };
    // A failed ASSERT inside one of these lambdas ends only that lambda, so the count check after
    // the call still reports the step by name.
    const std::vector<Step> steps = {
        {"Place Item", [&] { ASSERT_TRUE(doc.PlaceItem(KindInput, 0, 0)); }},
        {"Place Item", [&] { ASSERT_TRUE(doc.PlaceItem(KindProcess, 1, 2)); }},
        {"Place Item", [&] { ASSERT_TRUE(doc.PlaceItem(KindNumCmp, 3, 1)); }},
        {"Connect", [&] { doc.SetConnection(1, "OK", 2); }},
        {"Connect", [&] { doc.SetConnection(2, "Next", 3); }},
        {"Move Item", [&] { ASSERT_TRUE(doc.MoveItem(2, 2, 4)); }},
        {"Edit",
         [&] { doc.EditItem(2, "Edit", -1, [](TitcItem& item) { static_cast<TItcProcess&>(item).operation = 1; }); }},
        {"Delete Connection", [&] { doc.SetConnection(2, "Next", 0); }},
        {"Mark Entry Point", [&] { doc.MakeEntryPoint(3); }},
        {"Insert Row", [&] { doc.InsertRowOrColumn(1, 0, true, true); }},
        {"Insert Column", [&] { doc.InsertRowOrColumn(0, 0, false, false); }},
        {"Delete Row", [&] { ASSERT_TRUE(doc.DeleteRowOrColumn(1, 0, true)); }},
        {"Delete Column", [&] { ASSERT_TRUE(doc.DeleteRowOrColumn(0, 3, false)); }},
        {"Delete Item", [&] { doc.DeleteItem(2); }},
        {"Import",
         [&] {
             // The design file holds one item; importing replaces the machine.
             test::writeFile(importPath, "V100\r\n" + doc.items().ItemById(1)->WriteRecord() + "\r\n");
             // Import runs last because it replaces the whole machine; the file is built from item
             // 1 as it stands at that point.
             doc.Import(importPath);
         }},
    };

    // states[i] is the machine before step i and states[i + 1] the machine after it; with 15 steps
    // the vector ends with 16 entries.
    std::vector<Snapshot> states{Now()};
    for (const Step& step : steps) {
        const int before = doc.undoStack().count();
        step.edit();
        ASSERT_EQ(doc.undoStack().count(), before + 1) << step.name;
        states.push_back(Now());
        // Each edit must change the snapshot, or its undo and redo checks would pass without
        // testing anything.
        ASSERT_NE(states.back(), states[states.size() - 2]) << step.name;
    }
    // Walks back from the last step: undo reaches states[i], redo returns to states[i + 1], and a
    // second undo leaves states[i] for the next pass.
    for (std::size_t i = steps.size(); i-- > 0;) {
        doc.undoStack().undo();
        EXPECT_EQ(Now(), states[i]) << "undo " << steps[i].name;
        doc.undoStack().redo();
        EXPECT_EQ(Now(), states[i + 1]) << "redo " << steps[i].name;
        doc.undoStack().undo();
    }
    // With every step undone, the machine and grid must match the fresh project.
    EXPECT_EQ(Now(), states.front());
    EXPECT_TRUE(messages.errors().empty()) << messages.transcript();
}

TEST_F(MachineDocumentTest, UndoBackToTheSavedStateLeavesNothingModified)
{
    EXPECT_FALSE(document->isModified());
    document->PlaceItem(KindInput, 0, 0);
    EXPECT_TRUE(document->isModified());
    ASSERT_TRUE(document->Save());
    EXPECT_FALSE(document->isModified());
    // Saving writes the machine into the project, here one entry for the one placed item.
    EXPECT_EQ(project.machineText(MachineId::Online).size(), 1u);

    document->PlaceItem(KindInput, 0, 1);
    EXPECT_TRUE(document->isModified());
    // Undoing back to the saved step clears the modified flag; one more undo goes past the save,
    // so the flag is set again.
    document->undoStack().undo();
    EXPECT_FALSE(document->isModified());
    document->undoStack().undo();
    EXPECT_TRUE(document->isModified());
}

TEST_F(MachineDocumentTest, RefusedEditsLeaveNoStep)
{
    document->PlaceItem(KindInput, 0, 0);
    const int steps = document->undoStack().count();

    messages.answers.clear();
    EXPECT_FALSE(document->PlaceItem(KindInput, 0, 0)); // cell is full
    EXPECT_FALSE(document->MoveItem(1, 0, 0));          // onto itself
    EXPECT_FALSE(document->MoveItem(1, 99, 0));         // outside the grid
    // Row 0 holds the item placed at 0, 0, so this deletion is refused too; two of the four
    // refusals report an error.
    EXPECT_FALSE(document->DeleteRowOrColumn(0, 0, true));
    EXPECT_EQ(document->undoStack().count(), steps);
    EXPECT_EQ(project.gridRows, 25);
    EXPECT_EQ(messages.errors().size(), 2u) << messages.transcript();
}

TEST_F(MachineDocumentTest, TypingInOneBoxMergesIntoOneStep)
{
    document->PlaceItem(KindProcess, 0, 0);
    const MachineText placed = document->CurrentText();
    // The same box number, 7, on each call folds the three edits into one step, so the count is
    // the placement plus that one edit.
    for (int op = 1; op <= 3; ++op)
        document->EditItem(1, "Operation", 7, [op](TitcItem& item) { static_cast<TItcProcess&>(item).operation = op; });
    EXPECT_EQ(document->undoStack().count(), 2);
    document->undoStack().undo();
    EXPECT_EQ(document->CurrentText(), placed);
}

// A window that names the variables of what it shows does so again when an
// undo or redo changes what it shows; a step pushed then would drop the steps
// left to redo.
TEST_F(MachineDocumentTest, NamingVariablesIsAStepExceptWhileAnUndoIsShown)
{
    MachineDocument& doc = *document;
    // A name of only a space is treated like an empty one and gets a generated name.
    project.variables[45].name = " ";
    project.variables[46].name.clear();
    doc.NameUnnamedVariables({45, 46, 31, -1, 200});
    EXPECT_EQ(project.variables[45].name, "noname45");
    EXPECT_EQ(project.variables[46].name, "noname46");
    ASSERT_EQ(doc.undoStack().count(), 1);
    doc.undoStack().undo();
    EXPECT_EQ(project.variables[45].name, " ");
    EXPECT_EQ(project.variables[46].name, "");
    doc.undoStack().redo();
    EXPECT_EQ(project.variables[46].name, "noname46");
    // Both variables are already named, so the call changes nothing and adds no step.
    doc.NameUnnamedVariables({45, 46});
    EXPECT_EQ(doc.undoStack().count(), 1) << "named variables make no step";

    ASSERT_TRUE(doc.PlaceItem(KindInput, 0, 0));
    project.variables[47].name.clear();
    // Stands in for a window that renames on every contentChanged; renaming during the undo must
    // push no step, so the redo is kept and the count stays at 2.
    QObject::connect(&doc, &MachineDocument::contentChanged, [&] { doc.NameUnnamedVariables({47}); });
    doc.undoStack().undo();
    EXPECT_EQ(project.variables[47].name, "noname47");
    EXPECT_TRUE(doc.undoStack().canRedo());
    EXPECT_EQ(doc.undoStack().count(), 2);
}

TEST_F(MachineDocumentTest, ImportOfAWrongFileCanBeUndone)
{
    document->PlaceItem(KindInput, 0, 0);
    document->PlaceItem(KindProcess, 0, 1);
    const MachineText before = document->CurrentText();
    const std::string path = temp.path("wrong.zmkexp");
    test::writeFile(path, "not a design file\r\n");

    document->Import(path);
    // The unreadable file still replaces the machine with an empty one as a step, which is why the
    // undo below restores the two items.
    EXPECT_EQ(document->items().Count(), 0);
    EXPECT_TRUE(document->isModified());
    EXPECT_FALSE(messages.errors().empty());

    document->undoStack().undo();
    EXPECT_EQ(document->CurrentText(), before);
}

TEST_F(MachineDocumentTest, UnreadableMachineTextDoesNotOpen)
{
    project.machineText(MachineId::Offline) = {"#1#id=1001\\#sat=0\\#sut=0\\#tip=194\\#2\\#3"};
    // Open returns null for machine text it cannot read, after reporting one error.
    EXPECT_EQ(MachineDocument::Open(project, MachineId::Offline, messages, nullptr), nullptr);
    EXPECT_EQ(messages.errors().size(), 1u);
}

} // namespace
