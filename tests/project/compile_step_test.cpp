/*
 * Tests CompileStep, which checks a project's machines, may ask whether to save unsaved changes,
 * and writes a compiled image named after the project file. The fixture builds a ProjectSession
 * over a fresh project, scripted message boxes, scripted file dialogs and a view that ignores its
 * calls. CompileStep receives a callback that records which machine's errors it shows and how many
 * there are. The cases cover a never-saved project, each answer to the save question, the first
 * machine with errors, limit and file-creation failures, and the text of error lines.
 */
#include "project/compile_step.h"

#include "model/item_kinds.h"

#include "scripted_messages.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

namespace {

// Both view calls do nothing, because these tests look only at messages, files and shown errors.
struct NullView : ProjectView {
    void RefreshTitle() override {}
    void SetProjectCommandsEnabled(bool) override {}
};

// A StrLen with neither target nor source nor exit: three errors.
std::string brokenRecord(int id)
{
    // The caller's id is set on the item before its record is written, so the returned text can be
    // placed straight into a machine's lines.
    auto item = CreateItem(KindStrLen, nullptr);
    item->id = id;
    return item->WriteRecord();
}

class CompileStepTest : public ::testing::Test {
protected:
    TempDir dir;
    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    NullView view;
    ProjectSession session{project, messages, dialogs, view};
    std::vector<std::pair<MachineId, int>> shownErrors; // machine, error count

    // Each call appends one entry, so the vector's size counts how many times machine errors were
    // shown.
    ShowMachineErrors recordErrors()
    {
        return [this](MachineId m, const ErrorList& errors) { shownErrors.emplace_back(m, errors.count()); };
    }

    // Each test starts from an open new project; looping tests call newProject again to reset
    // between cases.
    void SetUp() override { project.newProject(); }
};

} // namespace

// An unnamed project compiles to noname.ITF in the current directory, so the directory is switched
// to the temporary one and restored straight after the call; the image out-parameter receives the
// written name.
TEST_F(CompileStepTest, NeverSavedProjectCompilesToNonameWithoutAsking)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path(""))));
    std::string image;
    const bool compiled = CompileStep(session, recordErrors(), &image);
    QDir::setCurrent(previous);

    EXPECT_TRUE(compiled);
    // No message box of any kind appears on this path.
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    EXPECT_EQ(image, "noname.ITF");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.path("noname.ITF"))));
}

TEST_F(CompileStepTest, SaveQuestionAnswers)
{
    struct Case {
        const char* name;
        int answer;
        bool named;                            // the project already has a file name
        std::optional<std::string> saveDialog; // the save dialog's answer, when it opens
        bool compiled;
        bool modifiedAfter;
    };
    const Case cases[] = {
        {"No compiles the unsaved state", AnswerNo, true, {}, true, true},
        {"Yes saves, then compiles", AnswerYes, true, {}, true, false},
        {"closing the box compiles nothing", AnswerCancel, true, {}, false, true},
        {"Yes with the save dialog cancelled", AnswerYes, false, std::nullopt, false, true},
    };
    // Each case resets the project, marks it modified so the question is asked, and scripts one
    // answer; an unnamed project also scripts the save dialog, where nullopt means the dialog was
    // cancelled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project.newProject();
        project.projectFileName = c.named ? dir.path("p.zmk") : "";
        project.modified = true;
        messages.shown.clear();
        messages.answers = {c.answer};
        if (!c.named)
            dialogs.paths = {c.saveDialog};

        EXPECT_EQ(CompileStep(session, recordErrors()), c.compiled);
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].kind, "yesno");
        EXPECT_EQ(messages.shown[0].title, kConfirmTitle);
        // Only a completed save clears modified; No compiles the unsaved state and leaves the flag
        // set.
        EXPECT_EQ(project.modified, c.modifiedAfter);
        // The image takes the project's name with ITF, so p.zmk gives p.ITF; it is removed so the
        // next case starts without it.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(dir.path("p.ITF"))), c.compiled);
        QFile::remove(QString::fromStdString(dir.path("p.ITF")));
    }
}

// Both machines are broken, but only OnlineTimer is reported, and the image is not written.
TEST_F(CompileStepTest, FirstMachineWithErrorsIsShownAndNothingIsWritten)
{
    project.projectFileName = dir.path("p.zmk");
    project.machineText(MachineId::OnlineTimer) = {brokenRecord(1)};
    project.machineText(MachineId::Offline) = {brokenRecord(1)};

    EXPECT_FALSE(CompileStep(session, recordErrors()));
    ASSERT_EQ(shownErrors.size(), 1u);
    EXPECT_EQ(shownErrors[0].first, MachineId::OnlineTimer);
    EXPECT_GT(shownErrors[0].second, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path("p.ITF"))));
}

// A compile that stops at a limit says why in one error box; one that could
// not create its file shows only the compiler's own box.
TEST_F(CompileStepTest, FailuresAreReportedOnce)
{
    project.projectFileName = dir.path("p.zmk");
    // 6000 bytes of label data exceed what the image holds; the single error box names that size.
    project.labelData.assign(6000, 'x'); // more than the image holds
    EXPECT_FALSE(CompileStep(session, recordErrors()));
    ASSERT_EQ(messages.errors().size(), 1u) << messages.transcript();
    EXPECT_NE(messages.errors()[0].find("compiled label data is 6000 bytes"), std::string::npos)
        << messages.errors()[0];

    messages.shown.clear();
    project.labelData.clear();
    // A folder that does not exist makes file creation fail, and only the compiler's own message
    // appears.
    project.projectFileName = dir.path("missing/folder/p.zmk");
    EXPECT_FALSE(CompileStep(session, recordErrors()));
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"Could not create the file..."}) << messages.transcript();
}

TEST(CompileStepText, ErrorLinesNameMachineItemAndText)
{
    ErrorList errors;
    // Each error becomes one line of machine name, item number and message text; lines are joined
    // by CR LF with none after the last.
    errors.AddError(7, ErrTargetNotSelected);
    errors.AddError(12, ErrNextNotConnected);
    EXPECT_EQ(DescribeMachineErrors(MachineId::OfflineTimer, errors),
              "Offline/Timer: item 7: Target must be selected\r\n"
              "Offline/Timer: item 12: [Next] Connection must be defined");
}
