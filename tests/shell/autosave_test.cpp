// What the recovery copy holds while windows are open, and the designer
// opening a design file from the command line.
#include "shell/autosave.h"
#include "shell/design_window.h"
#include "shell/label_window.h"
#include "shell/main_form.h"
#include "shell/variable_list.h"

#include "label/label_commands.h"
#include "model/item.h"

#include "modal_driver.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QAction>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Members are built in the order they are declared, so dir exists before copy takes its recovery
// folder from it, and project, messages and dialogs exist before the main form is given references
// to them.
class AutosaveTest : public ::testing::Test {
protected:
    TempDir dir;
    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    TMainForm window{project, messages, dialogs};
    RecoveryCopy copy{QString::fromStdString(dir.path("recovery"))};

    void SetUp() override
    {
        project.defaultFolder = dir.path("labels");
        // Each test starts with the example project open; the ASSERT in SetUp stops the test
        // before its body runs if the example cannot be opened.
        window.OpenProjectFile(sourcePath("examples/stockcount.zmk"), false);
        ASSERT_TRUE(project.isOpen());
    }

    // The project as the recovery copy would hold it now.
    ProjectState unsavedProject()
    {
        // Returns nullopt when nothing is unsaved, as the first test shows; an empty string stands
        // in for that here so the load below still runs and reports.
        const std::optional<std::string> bytes = UnsavedProjectBytes(project, window);
        EXPECT_TRUE(bytes.has_value());
        ProjectState unsaved;
        ScriptedMessages quiet;
        // The bytes are written to a file and loaded back, so tests compare parsed fields such as
        // a variable's name rather than raw bytes.
        writeFile(dir.path("unsaved.zmk"), bytes.value_or(""));
        EXPECT_EQ(LoadProjectFile(dir.path("unsaved.zmk"), unsaved, quiet), LoadResult::Opened);
        return unsaved;
    }

    // Looks the action up by its object name among the window's children and fires it as a menu
    // would; any modal window it opens is met by the handler given to onNextModal.
    void trigger(const char* action) { window.findChild<QAction*>(action)->trigger(); }
};

} // namespace

TEST_F(AutosaveTest, EditsStillInsideEachWindowAreInTheCopy)
{
    EXPECT_EQ(UnsavedProjectBytes(project, window), std::nullopt) << "nothing unsaved yet";
    const ProjectState saved = project;

    // The handler runs while the design window is still modal, before trigger returns, so the copy
    // is read while the edit exists only inside that window.
    onNextModal([&](QWidget* modal) {
        auto* design = qobject_cast<TFTasarim*>(modal);
        ASSERT_NE(design, nullptr);
        ASSERT_TRUE(design->document().PlaceItem(KindInput, 10, 5));
        // The freshly placed item is already in the copy's Offline machine although the project
        // itself has not been given it.
        EXPECT_EQ(unsavedProject().machineText(MachineId::Offline), design->document().CurrentText());
        // No to the question asked on close, so the edit is dropped with the window.
        messages.answers = {AnswerNo};
        design->close();
    });
    trigger("aOffline");

    onNextModal([&](QWidget* modal) {
        auto* variables = qobject_cast<TFDegisken*>(modal);
        ASSERT_NE(variables, nullptr);
        // Renames variable 33 in the list window's model only; the project's own variable is not
        // written here.
        variables->model().setData(variables->model().indexOf(33, VariableListModel::ColName), "Pallets");
        EXPECT_EQ(unsavedProject().variables[33].name, "Pallets");
        messages.answers = {AnswerNo};
        variables->aCikExecute();
    });
    trigger("aVariable");

    onNextModal([&](QWidget* modal) {
        auto* label = qobject_cast<TFEtiketDuzenle*>(modal);
        ASSERT_NE(label, nullptr);
        label->document().Clear();
        const std::optional<std::string> cleared = TryBuildLabelText(label->document().design(), project.variables);
        ASSERT_TRUE(cleared.has_value());
        EXPECT_EQ(unsavedProject().labelText, *cleared);
        EXPECT_NE(*cleared, project.labelText);
        messages.answers = {AnswerYes};
        label->aCikExecute();
    });
    trigger("aEtiket");

    // Every window closed without saving: nothing is unsaved, and the
    // project was never touched.
    EXPECT_EQ(UnsavedProjectBytes(project, window), std::nullopt);
    // The project is compared byte for byte with the snapshot taken before any window opened.
    EXPECT_EQ(ProjectFileBytes(project), ProjectFileBytes(saved));
}

TEST_F(AutosaveTest, CopyFollowsTheWorkAndGoesOnceItIsSaved)
{
    // Check is called by hand at each step below, so the test, not a timer, decides when the copy
    // is written.
    Autosave autosave(project, window, copy, 3600000);
    autosave.Check();
    EXPECT_FALSE(copy.exists());

    onNextModal([&](QWidget* modal) {
        auto* design = qobject_cast<TFTasarim*>(modal);
        ASSERT_NE(design, nullptr);
        design->document().DeleteItem(1);
        autosave.Check();
        // After deleting item 1 inside the open window, Check writes what UnsavedProjectBytes
        // builds from that window.
        EXPECT_EQ(readFile(copy.copyPath().toStdString()), UnsavedProjectBytes(project, window).value_or("?"));
        design->SaveCommand();
        design->close();
    });
    trigger("aOnline");
    autosave.Check();
    // SaveCommand moved the design into the project, not into a file, so after the window closes
    // the copy matches the project's bytes.
    EXPECT_EQ(readFile(copy.copyPath().toStdString()), ProjectFileBytes(project)) << "saved into the project only";

    const std::string path = dir.path("saved.zmk");
    // Gives the project a file name before aKaydet is triggered; once the project is saved, the
    // next Check removes the copy.
    project.projectFileName = path;
    trigger("aKaydet");
    autosave.Check();
    EXPECT_FALSE(copy.exists());
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(AutosaveTest, DesignFileIsImportedIntoTheChosenMachineOfANewProject)
{
    // The design file is the header line "V100" followed by each line of the open project's Online
    // machine, all ending in CR LF.
    std::string design = "V100\r\n";
    for (const std::string& line : project.machineText(MachineId::Online))
        design += line + "\r\n";
    const std::string path = dir.path("online.zmkexp");
    writeFile(path, design);
    // aKapat closes the project so the import below has to make a new one.
    trigger("aKapat");

    // A nullopt choice is a cancelled choice box.
    messages.choices = {std::nullopt};
    window.ImportDesignFile(path);
    EXPECT_FALSE(project.isOpen()) << "cancelled: no project made";
    EXPECT_EQ(messages.shown.back().message,
              "Import online.zmkexp into which machine of a new project?\n- Online\n- Offline\n- Online/Timer\n"
              "- Offline/Timer");

    // Choice 3 counts from zero through the listed machines: Online 0, Offline 1, Online/Timer 2,
    // Offline/Timer 3, which the window title below confirms.
    messages.choices = {3};
    std::string title;
    onNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<TFTasarim*>(modal);
        ASSERT_NE(window, nullptr);
        title = window->windowTitle().toStdString();
        window->SaveCommand();
        window->close();
    });
    window.ImportDesignFile(path);
    EXPECT_EQ(title.rfind("Offline/Timer State Machine", 0), 0u) << title;
    ASSERT_TRUE(project.isOpen());
    EXPECT_TRUE(project.projectFileName.empty());
    // The Offline/Timer machine gets the seven lines the file was built from, and the Online
    // machine of the new project stays empty.
    EXPECT_EQ(project.machineText(MachineId::OfflineTimer).size(), 7u);
    EXPECT_TRUE(project.machineText(MachineId::Online).empty());
    EXPECT_TRUE(project.modified);

    // With a project open, the question says so.
    messages.choices = {std::nullopt};
    window.ImportDesignFile(path);
    EXPECT_NE(messages.shown.back().message.find("into which machine of the open project?"), std::string::npos);

    // The error joins its text and the path with CR LF.
    window.ImportDesignFile(dir.path("missing.zmkexp"));
    EXPECT_EQ(messages.errors().back(), "The design file does not exist:\r\n" + dir.path("missing.zmkexp"));
}
