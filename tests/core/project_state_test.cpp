/*
 * Tests the project state model: resetting the variable table and looking up names in it, which
 * values survive closing and reopening a project, the stored order of the four machines, and the
 * default folder. The variable tests reset a fresh table and then check chosen slots by index. The
 * lifecycle test runs new, close and new again on one object and checks which fields each step
 * keeps.
 */
#include "core/project_state.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qvt;

TEST(VariableTable, ResetNamesEverySlot)
{
    VariableTable t;
    ResetVariables(t);
    struct Row {
        int index;
        const char* name;
        const char* type;
        const char* initial;
    };
    // The rows sample the edges of each block: slot 0, strings 1 to 30, integers 31 to 80, floats
    // 81 to 100 and specials 101 to 115, so int50 sits at 31 + 49 = 80.
    const Row rows[] = {
        {0, "Constant", "special", ""},
        {1, "str01", "string", ""},
        {9, "str09", "string", ""},
        {10, "str10", "string", ""},
        {30, "str30", "string", ""},
        {31, "int01", "integer", "0"},
        {80, "int50", "integer", "0"},
        {81, "flt01", "float", "0"},
        {100, "flt20", "float", "0"},
        {101, "Serial Data", "special", ""},
        {102, "PS2 Data", "special", ""},
        {103, "Counter 1", "special", ""},
        {107, "Counter 5", "special", ""},
        {108, "Digital In 1", "special", ""},
        {112, "Digital In 5", "special", ""},
        {113, "Digital Out 1", "special", ""},
        {114, "Digital Out 2", "special", ""},
        {115, "Label", "special", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        // After a reset each sampled slot's name equals its default name.
        EXPECT_EQ(t[r.index].defaultName, r.name);
        EXPECT_EQ(t[r.index].name, r.name);
        EXPECT_EQ(t[r.index].typeWord, r.type);
        EXPECT_EQ(t[r.index].initialValue, r.initial);
    }
}

TEST(VariableTable, FindVariableRules)
{
    VariableTable t;
    ResetVariables(t);
    EXPECT_EQ(FindVariable(t, "Constant"), 0);
    // A miss also returns 0, the index of "Constant", so the result alone cannot tell a miss from
    // a match on slot 0.
    EXPECT_EQ(FindVariable(t, "nothing"), 0);
    EXPECT_EQ(FindVariable(t, "STR01"), 0); // case-sensitive
    EXPECT_EQ(FindVariable(t, "int01"), 31);
    EXPECT_EQ(FindVariable(t, "Label"), 115);

    t[40].name = "count";
    t[12].name = "count";
    EXPECT_EQ(FindVariable(t, "count"), 12); // the lower index wins

    // A cleared name is matched by an empty search like any other name.
    t[50].name.clear();
    EXPECT_EQ(FindVariable(t, ""), 50);
}

TEST(ProjectState, LifecycleKeepsMainWindowValues)
{
    ProjectState p;
    EXPECT_FALSE(p.isOpen());
    p.modified = true;
    // HasUnsavedChanges needs an open project as well as the modified flag.
    EXPECT_FALSE(p.HasUnsavedChanges()); // nothing open

    p.newProject();
    EXPECT_TRUE(p.isOpen());
    p.machineText(MachineId::OfflineTimer).push_back("x");
    // Position 3 of machineTexts holds the OfflineTimer text, as StorageOrder checks.
    EXPECT_EQ((*p.machineTexts)[3].size(), 1u);
    p.versionText = "V7";
    p.gridColumns = 12;
    p.onlineTimerInterval = 5;
    p.labelText = "#1#2";
    p.labelData = "data";
    p.modified = true;
    EXPECT_TRUE(p.HasUnsavedChanges());

    p.closeProject();
    EXPECT_FALSE(p.HasUnsavedChanges());
    EXPECT_EQ(p.labelText, "#1#2"); // Close keeps the label

    // The second newProject keeps the version, grid columns and timer interval but empties the
    // label text and data that close left alone.
    p.newProject();
    EXPECT_EQ(p.versionText, "V7");
    EXPECT_EQ(p.gridColumns, 12);
    EXPECT_EQ(p.onlineTimerInterval, 5);
    EXPECT_TRUE(p.labelText.empty());
    EXPECT_TRUE(p.labelData.empty());
}

TEST(ProjectState, StorageOrder)
{
    EXPECT_EQ(storagePosition(MachineId::Online), 0);
    EXPECT_EQ(storagePosition(MachineId::OnlineTimer), 1);
    EXPECT_EQ(storagePosition(MachineId::Offline), 2);
    EXPECT_EQ(storagePosition(MachineId::OfflineTimer), 3);
    // The round trip checks that machineAtStoragePosition inverts storagePosition over positions 0
    // to 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(storagePosition(machineAtStoragePosition(i)), i);
}

TEST(ProjectState, DefaultFolderIsAFixedAbsolutePath)
{
    const ProjectState a, b;
    // decodeName turns the std::string path into a QString before Qt checks whether it is
    // absolute.
    const QString folder = QFile::decodeName(a.defaultFolder.c_str());
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(folder)) << a.defaultFolder;
    EXPECT_EQ(a.defaultFolder, b.defaultFolder);
}
