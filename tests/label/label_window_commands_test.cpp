/*
 * Checks the label commands against a ProjectState started with newProject. SaveLabel stores built
 * label text together with its compiled data, CompileSavedLabel reports failures, and TestPrint
 * sends compiled output to a port mapped through PrinterPortMap. ScriptedMessages collects every
 * message the commands show, so each test asserts on the exact errors and how many there are.
 * RecordingOutput replaces SystemPrinterOutput in the last checks, so sends can be observed
 * without a device.
 */
#include "label/label_commands.h"
#include "label/label_compiler.h"
#include "label/label_text.h"
#include "label_samples.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Printer output that only records each target it is sent to and always reports success, so a test
// can see whether TestPrint sent anything and where.
struct RecordingOutput : PrinterOutput {
    std::vector<std::string> targets;
    bool Send(std::string_view target, std::string_view, std::string&) override
    {
        targets.emplace_back(target);
        return true;
    }
};

} // namespace

TEST(LabelCommands, SaveKeepsTheLabelWhenNoLabelTextCouldBeBuilt)
{
    ProjectState project;
    project.newProject();
    const std::string previous = BuildLabelText(workedExampleDesign(), project.variables);
    project.labelText = previous;
    std::string saved = previous;
    ScriptedMessages messages;

    // With no text (std::nullopt) the save fails with one error. It leaves both the project's
    // label text and the saved copy as they were.
    EXPECT_FALSE(SaveLabel(project, std::nullopt, saved, messages));
    EXPECT_EQ(project.labelText, previous);
    EXPECT_EQ(saved, previous);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"Label File save error."});

    const std::string next = BuildLabelText(sampleProjectDesign(), project.variables);
    EXPECT_TRUE(SaveLabel(project, next, saved, messages));
    EXPECT_EQ(project.labelText, next);
    EXPECT_EQ(saved, next);
    std::string data;
    // A successful save also compiles the text in Image mode into labelData; compiling it here
    // gives the bytes to compare against.
    ASSERT_TRUE(CompileLabel(next, project.variables, LabelMode::Image, data));
    EXPECT_EQ(project.labelData, data);
    EXPECT_EQ(messages.shown.size(), 1u); // Save says nothing on success

    // TryBuildLabelText yields a value for a buildable design, and that value equals
    // BuildLabelText's text.
    ASSERT_TRUE(TryBuildLabelText(sampleProjectDesign(), project.variables));
    EXPECT_EQ(*TryBuildLabelText(sampleProjectDesign(), project.variables), next);
}

TEST(LabelCommands, CompileReportsWhyAndEmptiesTheData)
{
    ProjectState project;
    project.newProject();
    ScriptedMessages messages;
    project.labelData = "stale";
    project.labelText = "#1#cnt=0\\"; // no end marker
    // A failed compile empties labelData rather than leaving the old "stale" bytes beside text
    // that no longer compiles.
    EXPECT_FALSE(CompileSavedLabel(project, messages, true));
    EXPECT_TRUE(project.labelData.empty());
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"Not Compiled..!"});

    project.labelText = BuildLabelText(workedExampleDesign(), project.variables);
    EXPECT_TRUE(CompileSavedLabel(project, messages, true));
    EXPECT_EQ(messages.shown.back().title, "Compiled...");
    EXPECT_EQ(messages.shown.back().message, "Label Data Completed...");
}

TEST(LabelCommands, TestPrintToAMissingPrinterSaysWhichAndWhy)
{
    TempDir dir;
    VariableTable vars = resetTable();
    ScriptedMessages messages;
    PrinterPortMap ports;
    ports.lpt1 = dir.path("no-such-device");
    ports.com1 = "cups:";
    SystemPrinterOutput system;
    const std::string text = BuildLabelText(workedExampleDesign(), vars);

    EXPECT_FALSE(TestPrint(text, vars, PrinterPort::LPT1, ports, system, messages));
    ASSERT_EQ(messages.errors().size(), 1u);
    // Only a prefix is checked, using rfind at position 0: the port name, the fixed message, a
    // carriage return and the mapped path. The reason after the colon comes from the system.
    EXPECT_EQ(messages.errors()[0].rfind("LPT1: portuna eri\xFEimde hata olu\xFEtu.\r" + ports.lpt1 + ": ", 0), 0u)
        << messages.errors()[0];
    EXPECT_FALSE(TestPrint(text, vars, PrinterPort::COM1, ports, system, messages));
    // This error is the second message, hence index 1; its reason names the missing queue.
    EXPECT_EQ(messages.errors()[1], "COM1: portuna eri\xFEimde hata olu\xFEtu.\rno printer queue named");

    // A label that does not compile in print mode is not sent.
    RecordingOutput recording;
    LabelDesign badFont = workedExampleDesign();
    // Font number 999 makes the print-mode compile fail, so TestPrint stops before any Send.
    lettered(*badFont.Elements[1])->FontNo = 999;
    EXPECT_FALSE(TestPrint(BuildLabelText(badFont, vars), vars, PrinterPort::LPT1, ports, recording, messages));
    EXPECT_EQ(messages.errors().back(), "Label file load error.");
    EXPECT_TRUE(recording.targets.empty());
    EXPECT_TRUE(TestPrint(text, vars, PrinterPort::COM1, ports, recording, messages));
    // Send receives the mapped port string, not the port's name.
    EXPECT_EQ(recording.targets, std::vector<std::string>{"cups:"});
}
