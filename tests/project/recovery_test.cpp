// Recovery copies: who may take a copy, what the question offers, where a
// refused copy goes, and that a designer killed at any moment leaves its
// project file whole and its unsaved edits in the copy.
#include "project/recovery.h"

#include "core/headless_messages.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace qvt;
using namespace qvt::test;

namespace {

struct RecordingView : ProjectView {
    std::optional<bool> commandsEnabled;
    void RefreshTitle() override {}
    void SetProjectCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
};

// A project whose version text names the edit it holds.
std::string projectBytes(const std::string& version)
{
    ProjectState project;
    project.newProject();
    project.versionText = version;
    project.variables[1].name = "ItemCode";
    return ProjectFileBytes(project);
}

const QDateTime kTime(QDate(2026, 3, 14), QTime(15, 9, 26), QTimeZone::systemTimeZone());

class RecoveryTest : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = QString::fromStdString(dir.path("recovery"));
    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    RecordingView view;
    ProjectSession session{project, messages, dialogs, view};

    QStringList filesIn(const QString& path) const { return QDir(path).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(RecoveryTest, CopyOfARunningDesignerIsNotTakenAndIsOnceItIsGone)
{
    auto crashed = std::make_unique<RecoveryCopy>(folder);
    ASSERT_TRUE(crashed->Write(projectBytes("edit 1"), "/work/a b/stock%.zmk", kTime));
    RecoveryCopy running(folder);
    ASSERT_TRUE(running.Write(projectBytes("edit 2"), "", kTime.addSecs(60)));

    EXPECT_TRUE(FindOrphanedCopies(folder).empty()) << "both designers still hold their locks";
    // Its process ended without removing the copy, as a crash would leave it.
    crashed.reset();
    std::vector<FoundCopy> found = FindOrphanedCopies(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].note.projectPath, "/work/a b/stock%.zmk");
    EXPECT_EQ(found[0].note.time, kTime);
    // Taken by this finder: a second designer starting now does not see it.
    EXPECT_TRUE(FindOrphanedCopies(folder).empty());

    running.Remove();
    EXPECT_FALSE(running.exists());
    EXPECT_FALSE(QFileInfo::exists(running.copyPath()));
}

TEST_F(RecoveryTest, NoteWithoutItsCopyGoesAndCopyWithoutAReadableNoteIsStillOffered)
{
    {
        RecoveryCopy first(folder);
        ASSERT_TRUE(first.Write(projectBytes("edit 1"), "/p/one.zmk", kTime));
        QFile::remove(first.copyPath());
        RecoveryCopy second(folder);
        ASSERT_TRUE(second.Write(projectBytes("edit 2"), "/p/two.zmk", kTime));
        writeFile(second.notePath().toStdString(), "garbage");
    }
    std::vector<FoundCopy> found = FindOrphanedCopies(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].note.projectPath, "");
    EXPECT_TRUE(found[0].note.time.isValid());
    EXPECT_EQ(filesIn(folder).filter(".note").size(), 1) << filesIn(folder).join(' ').toStdString();
}

TEST_F(RecoveryTest, YesOpensTheCopyAsTheModifiedProjectUnderItsOwnName)
{
    const std::string path = dir.path("stock.zmk");
    writeFile(path, projectBytes("saved"));
    {
        RecoveryCopy older(folder);
        ASSERT_TRUE(older.Write(projectBytes("older"), dir.path("other.zmk"), kTime.addSecs(-3600)));
        RecoveryCopy newer(folder);
        ASSERT_TRUE(newer.Write(projectBytes("unsaved"), path, kTime));
    }
    messages.answers = {AnswerYes};
    RecoveryCopy own(folder);
    ASSERT_TRUE(OfferRecovery(session, own));

    ASSERT_EQ(messages.shown.size(), 1u) << "the newest first, and no more questions after a Yes";
    EXPECT_EQ(messages.shown[0].title, "Confirm");
    EXPECT_EQ(messages.shown[0].message, "Recover the unsaved changes of " + path + " from 2026-03-14 15:09:26?");
    EXPECT_EQ(project.versionText, "unsaved");
    EXPECT_EQ(project.projectFileName, path);
    EXPECT_TRUE(project.HasUnsavedChanges());
    EXPECT_EQ(view.commandsEnabled, true);
    EXPECT_EQ(readFile(path), projectBytes("saved")) << "the project's own file is left alone";

    // The copy is now this designer's: it stays until the project is saved.
    EXPECT_TRUE(own.exists());
    EXPECT_EQ(readFile(own.copyPath().toStdString()), projectBytes("unsaved"));
    EXPECT_TRUE(FindOrphanedCopies(folder).size() == 1u) << "the older copy is still there for the next start";
    Autosaver autosaver(own);
    autosaver.Update(std::nullopt, path, kTime);
    EXPECT_FALSE(own.exists());
}

TEST_F(RecoveryTest, NoKeepsTheCopyAsideAndAClosedBoxAsksAgainNextTime)
{
    {
        RecoveryCopy unnamed(folder);
        ASSERT_TRUE(unnamed.Write(projectBytes("never saved"), "", kTime));
    }
    RecoveryCopy own(folder);
    messages.answers = {AnswerCancel};
    EXPECT_FALSE(OfferRecovery(session, own));
    EXPECT_EQ(messages.shown.back().message, "Recover the unsaved changes of noname from 2026-03-14 15:09:26?");

    messages.answers = {AnswerNo};
    EXPECT_FALSE(OfferRecovery(session, own));
    EXPECT_FALSE(project.isOpen());
    EXPECT_EQ(filesIn(folder + "/kept"), QStringList{"noname-20260314-150926.zmk"});
    EXPECT_EQ(readFile((folder + "/kept/noname-20260314-150926.zmk").toStdString()), projectBytes("never saved"));
    EXPECT_TRUE(filesIn(folder).isEmpty()) << filesIn(folder).join(' ').toStdString();

    // Nothing left to ask about.
    EXPECT_FALSE(OfferRecovery(session, own));
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(RecoveryTest, CopyThatIsNoProjectIsKeptAsideAndNothingStaysOpen)
{
    {
        RecoveryCopy broken(folder);
        ASSERT_TRUE(broken.Write("V999\r\n", dir.path("stock.zmk"), kTime));
    }
    messages.answers = {AnswerYes};
    RecoveryCopy own(folder);
    EXPECT_FALSE(OfferRecovery(session, own));
    EXPECT_FALSE(project.isOpen());
    EXPECT_EQ(view.commandsEnabled, false);
    EXPECT_EQ(filesIn(folder + "/kept"), QStringList{"stock-20260314-150926.zmk"});
    EXPECT_FALSE(own.exists());
}

TEST_F(RecoveryTest, AutosaverWritesOnlyWhatChangedAndRemovesTheCopyOnceSaved)
{
    RecoveryCopy own(folder);
    Autosaver autosaver(own);
    ASSERT_TRUE(autosaver.Update(std::nullopt, "", kTime));
    EXPECT_FALSE(own.exists());

    ASSERT_TRUE(autosaver.Update(projectBytes("edit 1"), "/p/a.zmk", kTime));
    ASSERT_TRUE(autosaver.Update(projectBytes("edit 1"), "/p/a.zmk", kTime.addSecs(30)));
    // The note still carries the time of the edit, not of the last look.
    EXPECT_NE(readFile(own.notePath().toStdString()).find(kTime.toString(Qt::ISODateWithMs).toStdString()),
              std::string::npos);

    ASSERT_TRUE(autosaver.Update(projectBytes("edit 2"), "/p/a.zmk", kTime.addSecs(31)));
    EXPECT_EQ(readFile(own.copyPath().toStdString()), projectBytes("edit 2"));
    // Saved as another file: the note follows the name.
    ASSERT_TRUE(autosaver.Update(projectBytes("edit 2"), "/p/b.zmk", kTime.addSecs(32)));
    EXPECT_NE(readFile(own.notePath().toStdString()).find("/p/b.zmk"), std::string::npos);

    ASSERT_TRUE(autosaver.Update(std::nullopt, "/p/b.zmk", kTime.addSecs(33)));
    EXPECT_FALSE(own.exists());
    EXPECT_TRUE(filesIn(folder).isEmpty()) << filesIn(folder).join(' ').toStdString();
}

TEST_F(RecoveryTest, FolderThatCannotBeMadeFailsTheWrite)
{
    const std::string file = dir.path("a-file");
    writeFile(file, "x");
    RecoveryCopy own(QString::fromStdString(file) + "/recovery");
    Autosaver autosaver(own);
    EXPECT_FALSE(autosaver.Update(projectBytes("edit 1"), "", kTime));
}

// A designer at work, in a child process: edits the project, writes its
// recovery copy after every edit and saves every seventh. It reports each
// copy and each save once it is complete ("A n", "S n"). The parent kills it
// at a random moment and then looks at what the kill left.
namespace {

constexpr int kSaveEvery = 7;

[[noreturn]] void workUntilKilled(const std::string& projectPath, const QString& folder, int firstEdit, int report)
{
    ProjectState project;
    SilentMessages quiet;
    if (LoadProjectFile(projectPath, project, quiet) != LoadResult::Opened)
        _exit(3);
    RecoveryCopy copy(folder);
    Autosaver autosaver(copy);
    if (write(report, "R\n", 2) != 2)
        _exit(6);
    for (int edit = firstEdit;; ++edit) {
        project.versionText = "edit " + std::to_string(edit);
        project.variables[size_t(1 + edit % 30)].name = "v" + std::to_string(edit);
        project.modified = true;
        if (!autosaver.Update(ProjectFileBytes(project), projectPath, QDateTime::currentDateTime()))
            _exit(4);
        std::string line = "A " + std::to_string(edit) + "\n";
        if (edit % kSaveEvery == 0) {
            if (!WriteProjectFile(projectPath, project))
                _exit(5);
            project.modified = false;
            autosaver.Update(std::nullopt, projectPath, QDateTime::currentDateTime());
            line += "S " + std::to_string(edit) + "\n";
        }
        if (write(report, line.data(), line.size()) != ssize_t(line.size()))
            _exit(6);
    }
}

// The edit a project's bytes hold, -1 when they are not a whole project.
int editIn(const std::string& path)
{
    ProjectState project;
    SilentMessages quiet;
    if (LoadProjectFile(path, project, quiet) != LoadResult::Opened || project.versionText.rfind("edit ", 0) != 0)
        return -1;
    return std::stoi(project.versionText.substr(5));
}

} // namespace

TEST_F(RecoveryTest, DesignerKilledAtAnyMomentLeavesItsProjectWholeAndItsEditsInTheCopy)
{
    const std::string path = dir.path("project.zmk");
    writeFile(path, projectBytes("edit 0"));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 150000);

    int killsWithUnsavedWork = 0;
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int firstEdit = run * 100000 + 1;
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            workUntilKilled(path, folder, firstEdit, pipeEnds[1]);
        }
        close(pipeEnds[1]);
        // The random moment counts from when the work starts.
        char ready[2] = {};
        ASSERT_EQ(read(pipeEnds[0], ready, 2), 2);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the worker stopped by itself with " << WEXITSTATUS(status);

        std::string reports;
        char buffer[4096];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            reports.append(buffer, size_t(n));
        close(pipeEnds[0]);
        int lastCopy = -1, lastSave = -1;
        bool copyAfterSave = false;
        for (size_t at = 0, end; (end = reports.find('\n', at)) != std::string::npos; at = end + 1) {
            const int number = std::stoi(reports.substr(at + 2, end - at - 2));
            if (reports[at] == 'A') {
                lastCopy = number;
                copyAfterSave = true;
            } else {
                lastSave = number;
                copyAfterSave = false;
            }
        }

        // The project file is the last save, or the save the kill caught,
        // never anything in between.
        const int saved = editIn(path);
        const int nextSave = (std::max(lastSave, firstEdit - 1) / kSaveEvery + 1) * kSaveEvery;
        if (lastSave >= 0)
            EXPECT_TRUE(saved == lastSave || saved == nextSave) << "file holds edit " << saved;
        else
            EXPECT_TRUE(saved < firstEdit || saved == nextSave) << "file holds edit " << saved;

        // The copy holds at least every edit reported as copied since the last save.
        std::vector<FoundCopy> found = FindOrphanedCopies(folder);
        ASSERT_LE(found.size(), 1u);
        // (Unless the kill came after a save had ended, before it was reported.)
        if (copyAfterSave && saved != nextSave) {
            ASSERT_EQ(found.size(), 1u) << "unsaved work lost";
            ++killsWithUnsavedWork;
        }
        if (!found.empty()) {
            const int copied = editIn((folder + "/" + found[0].id + ".zmk").toStdString());
            EXPECT_GE(copied, copyAfterSave ? lastCopy : lastSave + 1);
            EXPECT_EQ(found[0].note.projectPath, path);
        }

        // The next start: Yes on even runs, which saves the recovered project,
        // No on odd ones, which keeps the copy aside.
        if (!found.empty()) {
            found.clear(); // unlocked, so the offer can take it
            RecoveryCopy own(folder);
            messages.answers = {run % 2 == 0 ? AnswerYes : AnswerNo};
            if (OfferRecovery(session, own)) {
                ASSERT_TRUE(SaveProject(session, false));
                EXPECT_EQ(project.projectFileName, path);
                own.Remove();
            }
        }
        EXPECT_TRUE(FindOrphanedCopies(folder).empty());
    }
    EXPECT_GT(killsWithUnsavedWork, 0) << "no kill came between a copy and a save";
    std::printf("%d kills, %d with unsaved work in the copy\n", 40, killsWithUnsavedWork);
}
