/*
 * Tests the Qt file-dialog adapter: toQtFilter's conversion of "description|pattern" pairs into Qt
 * name filters, QtFileDialogs' save and open dialogs, and StartFolder's choice of starting folder.
 * The dialogs run modally, so each test registers an onNextModal callback before the call. The
 * callback inspects the dialog, selects a file in a temp folder and queues accept. It may chain
 * another callback for the next modal box, such as an overwrite question or a missing-file
 * warning.
 */
#include "shell/qt_file_dialogs.h"

#include "modal_driver.h"
#include "test_files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

TEST(FileDialogFilter, TranslatesPairsIntoQtFilters)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Patterns joined by ';' become space-separated inside parentheses, and "*.*" becomes "*"; an
    // empty string, or a description without a pattern, gives an empty filter.
    const Case cases[] = {
        {"Visual QVT Design File|*.zmk|All Files|*.*", "Visual QVT Design File (*.zmk);;All Files (*)"},
        {"Design Files|*.zmkexp;*.zmk", "Design Files (*.zmkexp *.zmk)"},
        {"Label|*.ini", "Label (*.ini)"},
        {"", ""},
        {"Dangling description", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toQtFilter(c.in).toStdString(), c.out) << c.in;
}

namespace {

constexpr std::string_view kFilter = "Visual QVT Design File|*.zmk|All Files|*.*";

class QtFileDialogsTest : public ::testing::Test {
protected:
    TempDir dir;
    QtFileDialogs dialogs{nullptr, false};
    // Filled in by choose from the last dialog shown.
    QString title;
    QStringList filters;

    // Picks `name` in the next file dialog, as if typed, and presses its
    // accept button; `then` runs on the next modal window if one follows.
    void choose(const QString& name, std::function<void(QWidget*)> then = {})
    {
        // name and then are captured by value because the callback runs later, inside the dialog's
        // own event loop.
        onNextModal([this, name, then](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            // Pointing the dialog at the temp folder makes the typed name resolve there.
            dialog->setDirectory(QString::fromStdString(dir.path("")));
            dialog->selectFile(name);
            // The follow-up is registered before accepting, so a box raised by the accept is
            // caught.
            if (then)
                onNextModal(then, dialog);
            // Queued, so accept runs after this callback returns, within the dialog's loop.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
    }
};

} // namespace

TEST_F(QtFileDialogsTest, SaveAppendsTheDefaultExtensionOnlyWhenNoneWasTyped)
{
    struct Case {
        const char* typed;
        const char* saved;
    };
    // "plan" gains ".zmk", while "plan.txt" and "plan.zmk" are kept as typed.
    for (const Case& c : {Case{"plan", "plan.zmk"}, Case{"plan.txt", "plan.txt"}, Case{"plan.zmk", "plan.zmk"}}) {
        choose(c.typed);
        auto path = dialogs.getSaveFileName("Design FileName", kFilter, "zmk", "", false);
        ASSERT_TRUE(path.has_value()) << c.typed;
        EXPECT_EQ(*path, dir.path(c.saved));
    }
    // Title and filters come from the last of the three dialogs.
    EXPECT_EQ(title, "Design FileName");
    EXPECT_EQ(filters, (QStringList{"Visual QVT Design File (*.zmk)", "All Files (*)"}));
}

TEST_F(QtFileDialogsTest, OverwriteQuestionOnlyWhenAskedFor)
{
    writeFile(dir.path("old.zmk"), "old");

    // Without the question the existing file is simply chosen.
    choose("old");
    // With the last argument false, no question is asked and the existing path comes back.
    EXPECT_EQ(dialogs.getSaveFileName("Design FileName", kFilter, "zmk", "", false), dir.path("old.zmk"));

    // With it, the file comes back only once the user agreed to replace it.
    bool asked = false;
    choose("old", [&](QWidget* question) {
        auto* box = qobject_cast<QMessageBox*>(question);
        ASSERT_NE(box, nullptr);
        asked = true;
        // Yes agrees to replace, so the call returns the path.
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(dialogs.getSaveFileName("Design FileName", kFilter, "zmk", "", true), dir.path("old.zmk"));
    EXPECT_TRUE(asked);
}

TEST_F(QtFileDialogsTest, SaveStartsFromTheCurrentFileName)
{
    const std::string current = dir.path("current.zmk");
    QString shownFolder, shownName;
    // The dialog is read and then rejected, so the call returns nothing; it must have opened in
    // the current file's folder with that file's full path selected.
    onNextModal([&](QWidget* window) {
        auto* dialog = static_cast<QFileDialog*>(window);
        shownFolder = dialog->directory().absolutePath();
        const QStringList selected = dialog->selectedFiles();
        shownName = selected.isEmpty() ? QString() : selected.first();
        dialog->reject();
    });
    EXPECT_EQ(dialogs.getSaveFileName("Design FileName", kFilter, "zmk", current, true), std::nullopt);
    // absolutePath has no trailing slash while dir.path("") has one, so one is appended before
    // comparing.
    EXPECT_EQ(shownFolder.toStdString() + "/", dir.path(""));
    EXPECT_EQ(shownName.toStdString(), current);
}

TEST_F(QtFileDialogsTest, OpenReturnsAnExistingFileAndCancelReturnsNothing)
{
    writeFile(dir.path("there.zmk"), "V101\r\n");
    choose("there.zmk");
    EXPECT_EQ(dialogs.getOpenFileName("Select the design file...", kFilter, "zmk"), dir.path("there.zmk"));
    EXPECT_EQ(title, "Select the design file...");

    onNextModal([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
    EXPECT_EQ(dialogs.getOpenFileName("Select the design file...", kFilter, "zmk"), std::nullopt);
}

TEST_F(QtFileDialogsTest, TheDefaultExtensionsFilterIsChosen)
{
    // With three filters, the default extension must choose its own filter instead of the first
    // one.
    const char* filter = "Visual QVT Design File|*.zmk|Visual QVT Design Export file|*.zmkexp|All Files|*.*";
    for (const char* extension : {"zmkexp", "zmk"}) {
        QString chosen;
        onNextModal([&](QWidget* window) {
            auto* dialog = static_cast<QFileDialog*>(window);
            chosen = dialog->selectedNameFilter();
            dialog->reject();
        });
        EXPECT_EQ(dialogs.getOpenFileName("Select the design file...", filter, extension), std::nullopt);
        // The chosen filter must end in "(*.zmkexp)" or "(*.zmk)" to match the extension.
        EXPECT_TRUE(chosen.endsWith(QStringLiteral("(*.") + extension + ")")) << chosen.toStdString();
    }
}

TEST_F(QtFileDialogsTest, OpenRefusesAFileThatDoesNotExist)
{
    // The dialog says the file is missing and stays open for another choice.
    bool warned = false, stayedOpen = false;
    // The warning's parent is the file dialog. After the warning is dismissed, a 50 ms timer
    // checks the dialog is still shown, then rejects it so the call returns nothing.
    choose("missing.zmk", [&](QWidget* warning) {
        auto* box = qobject_cast<QMessageBox*>(warning);
        ASSERT_NE(box, nullptr);
        warned = true;
        QWidget* fileDialog = box->parentWidget();
        box->accept();
        QTimer::singleShot(50, fileDialog, [&, fileDialog] {
            stayedOpen = fileDialog->isVisible();
            static_cast<QDialog*>(fileDialog)->reject();
        });
    });
    EXPECT_EQ(dialogs.getOpenFileName("Select the design file...", kFilter, "zmk"), std::nullopt);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stayedOpen);
}

// Only an existing folder of real files is kept as the start. Empty, missing, file and kernel
// pseudo-filesystem paths all fall back to the home folder.
TEST(FileDialogStartFolder, OnlyAFolderOfFilesOnDisk)
{
    TempDir dir;
    writeFile(dir.path("file.zmk"), "V101\r\n");
    const QString home = QDir::homePath();
    const QString folder = QFileInfo(QString::fromStdString(dir.path(""))).absoluteFilePath();
    struct Case {
        const char* name;
        QString remembered;
        QString start;
    };
    const Case cases[] = {
        {"AFolder", folder, folder},
        {"Nothing", "", home},
        {"Missing", QString::fromStdString(dir.path("gone")), home},
        {"AFile", QString::fromStdString(dir.path("file.zmk")), home},
        // Made up by the kernel as they are read.
        {"Proc", "/proc", home},
        {"BelowProc", "/proc/self/fd", home},
        {"Sys", "/sys", home},
        {"Devices", "/dev/pts", home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartFolder(c.remembered), c.start);
    }
}

TEST_F(QtFileDialogsTest, SaveOfAFileNamedUnderProcStartsAtHome)
{
    // A save refused there keeps the name; the next dialog must not list /proc.
    QString shownFolder;
    // Even with a name under /proc, the save dialog must open at home.
    onNextModal([&](QWidget* window) {
        auto* dialog = static_cast<QFileDialog*>(window);
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_EQ(dialogs.getSaveFileName("Design FileName", kFilter, "zmk", "/proc/self/p.zmk", false), std::nullopt);
    EXPECT_EQ(shownFolder, QDir::homePath());
}
