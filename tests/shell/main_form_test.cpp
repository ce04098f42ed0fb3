/*
 * Tests drive a TMainForm built on a shared ProjectState, scripted message boxes and scripted file
 * dialogs, triggering its QActions by object name and checking which commands are enabled, the
 * window title, menus, toolbar, background, modal windows, save questions, file handling and the
 * recent-projects list. Before each trigger a test queues answers (messages.answers, integers,
 * texts) and dialog paths. Afterwards it reads back what was shown from messages.shown and
 * dialogs.requests. Modal windows are handled by an onNextModal callback registered before the
 * trigger that opens them, and the callback must close the window so the trigger returns. Two
 * standalone tests at the end cover MainWindowTitle and RecentProjects without a window.
 */
#include "shell/command_images.h"
#include "shell/main_form.h"
#include "shell/design_window.h"
#include "shell/label_window.h"
#include "label/label_design.h"

#include "modal_driver.h"

#include "scripted_messages.h"
#include "test_files.h"

#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace qvt;
using namespace qvt::test;

namespace {

// The 17 commands whose enabled state enabledActions checks; aTry appears in the menus and toolbar
// but not here, so its state is never compared.
const char* const kAllActions[] = {"aYeni",     "aYukle",      "aKaydet",      "aFarkliKaydet", "aKapat", "aDerle",
                                   "aQVTYukle", "aVariable",   "aOnline",      "aOffline",      "aOnTmr", "aOffTmr",
                                   "aEtiket",   "aSetOnTimer", "aSetOffTimer", "aSetVersion",   "aCik"};
// The six commands expected enabled with no project open; every other name in kAllActions must be
// disabled then and enabled once a project is open.
const std::set<std::string> kAlwaysEnabled = {"aYeni", "aYukle", "aCik", "aSetOnTimer", "aSetOffTimer", "aSetVersion"};

// A valid project file with recognisable header values.
std::string projectBytes(std::string_view version = "V9")
{
    // The header lines are the format marker, the version text, grid columns and rows (10, 30),
    // the online and offline timer intervals (500, 600) and the variable count 115, as
    // NewAfterOpenKeepsVersionTimersAndGrid reads them back; the remaining header numbers are
    // written as they stand.
    std::string out = "V101\r\n" + std::string(version) + "\r\n10\r\n30\r\n500\r\n600\r\n115\r\n1\r\n0\r\n0\r\n0\r\n";
    // One name line plus one empty line per variable, so the number of pairs matches the count of
    // 115 in the header.
    for (int i = 1; i <= 115; ++i)
        out += "v" + std::to_string(i) + "\r\n\r\n";
    // A single design line in the same '#...#3' form the other tests use for machine text.
    out += "#1#id=1\\#2\\#3\r\n";
    // The file ends on this empty line; WrongCounts appends one more line after it and the open is
    // refused with kMsgIncorrectFormat.
    out += "\r\n";
    return out;
}

// Every test gets a fresh temporary folder, project and fakes, and SetUp builds the window over
// them; tests reset the fakes by assigning to these members, which keeps the same objects the
// window was built with.
class MainFormTest : public ::testing::Test {
protected:
    TempDir dir;
    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
    // Replaced through makeWindow inside case loops; assigning a new pointer destroys the previous
    // window first.
    std::unique_ptr<TMainForm> window;

    void SetUp() override { window = makeWindow(); }

    std::unique_ptr<TMainForm> makeWindow()
    {
        // The recent list file lives in the temporary folder, so every window made in one test
        // reads and writes the same list, which the restart test relies on.
        return std::make_unique<TMainForm>(project, messages, dialogs, QString::fromStdString(dir.path("recent.ini")));
    }

    // Looks the action up by its objectName; a missing name gives nullptr, so tests that may hit
    // one assert on it before use.
    QAction* action(const char* name) { return window->findChild<QAction*>(name); }
    void trigger(const char* name) { action(name)->trigger(); }

    // Collects the enabled names among kAllActions so the whole set can be compared in one
    // expectation.
    std::set<std::string> enabledActions()
    {
        std::set<std::string> out;
        for (const char* name : kAllActions)
            if (action(name)->isEnabled())
                out.insert(name);
        return out;
    }

    std::string put(std::string_view name, std::string_view bytes)
    {
        std::string path = dir.path(name);
        writeFile(path, bytes);
        return path;
    }

    // The path is queued before the trigger so the open dialog returns it; if a save question
    // comes first, its answer must be queued too.
    void openFile(const std::string& path)
    {
        dialogs.paths.push_back(path);
        trigger("aYukle");
    }

    std::string title() { return window->windowTitle().toStdString(); }
};

std::set<std::string> allActions()
{
    return {std::begin(kAllActions), std::end(kAllActions)};
}

} // namespace

TEST_F(MainFormTest, CommandAvailabilityAndTitleFollowTheProject)
{
    // Before any project the project holds its defaults: version "V1" and both timer intervals at
    // 1000.
    EXPECT_EQ(enabledActions(), kAlwaysEnabled);
    EXPECT_EQ(title(), "Visual QVT Program Designer");
    EXPECT_EQ(project.versionText, "V1");
    EXPECT_EQ(project.onlineTimerInterval, 1000);
    EXPECT_EQ(project.offlineTimerInterval, 1000);

    trigger("aYeni");
    EXPECT_TRUE(project.isOpen());
    EXPECT_EQ(enabledActions(), allActions());
    EXPECT_EQ(title(), "Visual QVT Program Designer - 'noname'");

    // b.zmk does not exist yet, so no replace question appears, which keeps messages.shown empty
    // for the final check.
    const std::string path = dir.path("b.zmk");
    dialogs.paths.push_back(path);
    trigger("aFarkliKaydet");
    // Once saved, the title carries the version and the quoted path, with two spaces between them.
    EXPECT_EQ(title(), "Visual QVT Program Designer - Design Version V1  '" + path + "'");

    trigger("aKapat");
    EXPECT_FALSE(project.isOpen());
    EXPECT_EQ(enabledActions(), kAlwaysEnabled);
    EXPECT_EQ(title(), "Visual QVT Program Designer");
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(MainFormTest, ActionsCarryTheirCaptionsHintsImagesAndShortcuts)
{
    // One expected row per action; the image number is passed to commandImage, and numbers 8, 9
    // and 37 are each shared by two actions.
    struct Row {
        const char* name;
        const char* caption;
        const char* hint; // empty: no hint of its own
        int image;        // -1: none
        const char* shortcut;
    };
    const Row rows[] = {
        {"aYeni", "New", "New Project", 3, "Ctrl+N"},
        {"aYukle", "Open", "Open project", 2, "Ctrl+O"},
        {"aKaydet", "Save", "", 1, "Ctrl+S"},
        {"aFarkliKaydet", "Save as..", "", -1, "Ctrl+Shift+S"},
        {"aKapat", "Close", "", -1, ""},
        {"aDerle", "Compile", "Compile program", 4, ""},
        {"aQVTYukle", "Upload", "Upload to QVT", 6, ""},
        {"aVariable", "Variables", "", 7, ""},
        {"aOnline", "Online", "", 8, ""},
        {"aOffline", "Offline", "", 9, ""},
        {"aOnTmr", "On-Tmr", "", 8, ""},
        {"aOffTmr", "Off-Tmr", "", 9, ""},
        {"aEtiket", "Label", "", 27, ""},
        {"aSetOnTimer", "Set Online Timer", "", 37, ""},
        {"aSetOffTimer", "Set Offline Timer", "", 37, ""},
        {"aSetVersion", "Set Version", "", 10, ""},
        {"aCik", "Exit", "", 0, "Ctrl+Q"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAction* a = action(row.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), row.caption);
        // statusTip is compared even when the hint is empty, so an action without a hint must have
        // no status tip at all.
        EXPECT_EQ(a->statusTip(), row.hint);
        // The tool tip is checked only when there is a hint, because QAction reports a tool tip
        // derived from its text when none is set.
        if (*row.hint) {
            EXPECT_EQ(a->toolTip(), row.hint);
        }
        // An icon exists exactly when the row has an image number.
        EXPECT_EQ(a->icon().isNull(), row.image < 0);
        if (row.image >= 0) {
            // The action shows the picture of its image number.
            const QImage shown = a->icon().pixmap(24, 24).toImage();
            const QImage expected = commandImage(row.image).pixmap(24, 24).toImage();
            EXPECT_EQ(shown, expected);
            EXPECT_FALSE(shown.isNull());
        }
        // QKeySequence::toString gives the portable form such as "Ctrl+Shift+S", and an empty
        // string when there is no shortcut.
        EXPECT_EQ(a->shortcut().toString().toStdString(), row.shortcut);
    }
}

TEST_F(MainFormTest, MenusAndToolBarAreLaidOutInOrder)
{
    // Separators map to "-", submenu entries to "menu:" plus their text (ampersand mnemonics
    // included), and plain actions to their objectName.
    auto names = [](const QList<QAction*>& actions) {
        std::vector<std::string> out;
        for (QAction* a : actions)
            out.push_back(a->isSeparator() ? "-"
                          : a->menu()      ? "menu:" + a->text().toStdString()
                                           : a->objectName().toStdString());
        return out;
    };
    auto* file = window->findChild<QMenu*>("mnuFile");
    auto* edit = window->findChild<QMenu*>("mnuEdit");
    auto* program = window->findChild<QMenu*>("mnuProgram");
    ASSERT_TRUE(file && edit && program);
    EXPECT_EQ(names(window->menuBar()->actions()),
              (std::vector<std::string>{"menu:&File", "menu:&Edit", "menu:&Program"}));
    // aEtiket appears only on the toolbar, aCik sits alone in the Program menu, and the File menu
    // ends in the Recent Projects submenu.
    EXPECT_EQ(names(file->actions()),
              (std::vector<std::string>{"aYeni", "aYukle", "-", "aKaydet", "aFarkliKaydet", "-", "aKapat", "-",
                                        "aDerle", "aQVTYukle", "aTry", "-", "menu:Recent Projects"}));
    EXPECT_EQ(names(edit->actions()),
              (std::vector<std::string>{"aVariable", "-", "aOnline", "aOffline", "-", "aOnTmr", "aOffTmr", "-",
                                        "aSetOnTimer", "aSetOffTimer", "aSetVersion"}));
    EXPECT_EQ(names(program->actions()), (std::vector<std::string>{"aCik"}));

    auto* tools = window->findChild<QToolBar*>("ToolBar1");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(names(tools->actions()),
              (std::vector<std::string>{"aYeni", "aYukle", "aKaydet", "-", "aVariable", "aOnline", "aOffline", "aOnTmr",
                                        "aOffTmr", "aEtiket", "-", "aQVTYukle", "aTry", "-", "aCik"}));
    EXPECT_EQ(tools->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(MainFormTest, BackgroundIsTheTiledPicture)
{
    // The window is shown and events processed so the MDI viewport has its real size and
    // background before it is grabbed.
    window->resize(900, 700);
    window->show();
    QApplication::processEvents();
    QWidget* area = window->mdiArea()->viewport();
    // The viewport must be wider and taller than one 320x240 tile so the sampled repeats fall
    // inside it.
    ASSERT_GT(area->width(), 330);
    ASSERT_GT(area->height(), 250);
    const QImage tile = backgroundTile().toImage();
    EXPECT_EQ(tile.size(), QSize(320, 240));
    const QImage shown = area->grab().toImage();
    // The first copy starts at the top left corner; the next ones follow it.
    for (QPoint p : {QPoint(3, 3), QPoint(60, 60), QPoint(150, 100)}) {
        SCOPED_TRACE(p.x());
        const QRgb expected = tile.pixel(p);
        EXPECT_EQ(shown.pixel(p), expected);
        EXPECT_EQ(shown.pixel(p + QPoint(320, 0)), expected);
        EXPECT_EQ(shown.pixel(p + QPoint(0, 240)), expected);
    }
}

TEST_F(MainFormTest, MachineCommandsOpenTheirDesignWindow)
{
    trigger("aYeni");
    // Each machine command must open a TFTasarim window with the matching title.
    const std::pair<const char*, const char*> commands[] = {{"aOnline", "Online State Machine"},
                                                            {"aOffline", "Offline State Machine"},
                                                            {"aOnTmr", "Online/Timer State Machine"},
                                                            {"aOffTmr", "Offline/Timer State Machine"}};
    // The binding named title hides the fixture's title() inside this loop.
    for (auto [name, title] : commands) {
        std::string shownTitle;
        // Registered before the trigger; the callback closes the design window so the modal call
        // inside the trigger returns.
        test::onNextModal([&](QWidget* modal) {
            auto* design = qobject_cast<TFTasarim*>(modal);
            ASSERT_NE(design, nullptr) << name;
            shownTitle = design->windowTitle().toStdString();
            design->close();
        });
        trigger(name);
        EXPECT_EQ(shownTitle, title) << name;
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(MainFormTest, LabelOpensTheLabelWindowOnTheProjectsLabel)
{
    // The example project is copied into the temporary folder and opened through the Open command.
    openFile(put("p.zmk", test::readFile(test::sourcePath("examples/stockcount.zmk"))));
    // The label folder is pointed into the temporary folder before the label window opens.
    project.defaultFolder = dir.path("labels");
    // Clears what the open recorded so the final check covers only the label command.
    messages.shown.clear();
    bool opened = false;
    test::onNextModal([&](QWidget* modal) {
        auto* label = qobject_cast<TFEtiketDuzenle*>(modal);
        ASSERT_NE(label, nullptr);
        opened = true;
        EXPECT_EQ(label->savedLabelText(), project.labelText);
        // The example's label design has five elements.
        EXPECT_EQ(label->document().design().Elements.size(), 5u);
        // Leaves through the label window's own aCik action rather than close().
        label->aCik()->trigger();
    });
    trigger("aEtiket");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainFormTest, CompileWritesTheImageAndSaysCompiled)
{
    openFile(put("p.zmk", test::readFile(test::sourcePath("examples/stockcount.zmk"))));
    messages.shown.clear();
    trigger("aDerle");
    ASSERT_EQ(messages.shown.size(), 1u) << messages.transcript();
    EXPECT_EQ(messages.shown[0].kind, "info");
    EXPECT_EQ(messages.shown[0].title, "Info");
    EXPECT_EQ(messages.shown[0].message, "Compiled.");
    // Compiling writes p.ITF beside the project, with the same base name.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.path("p.ITF"))));

    // A machine with errors opens in its design window with the error list,
    // and no "Compiled." follows.
    project.machineText(MachineId::Offline) = {"#1#id=1\\#sat=0\\#sut=0\\#tip=194\\#2\\#3"};
    messages.shown.clear();
    std::string shownTitle;
    int errorRows = 0;
    // On errors the design window of the failing machine opens in place of the info box.
    test::onNextModal([&](QWidget* modal) {
        auto* design = qobject_cast<TFTasarim*>(modal);
        ASSERT_NE(design, nullptr);
        shownTitle = design->windowTitle().toStdString();
        errorRows = design->errorList().rowCount();
        design->close();
    });
    trigger("aDerle");
    EXPECT_EQ(shownTitle, "Offline State Machine");
    EXPECT_GT(errorRows, 0);
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(MainFormTest, CompileCountsWarningsAndOpensTheFirstMachineWithOne)
{
    openFile(put("p.zmk", test::readFile(test::sourcePath("examples/stockcount.zmk"))));
    auto* status = window->findChild<QLabel*>("warningStatus");
    ASSERT_NE(status, nullptr);
    // The warning status label stays hidden until the first compile.
    EXPECT_TRUE(status->isHidden());
    trigger("aDerle");
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->text(), "No warnings");

    // A Process of the Offline/Timer machine that nothing leads to and that
    // loops on itself: two warnings, and the project still compiles.
    project.machineText(MachineId::OfflineTimer)
        .push_back("#1#id=9\\#sat=4\\#sut=0\\#tip=200\\#2#hedef=33\\#kaynak=0\\#islem=0\\#sabit=0\\#sonraki=9\\#3");
    messages.shown.clear();
    trigger("aDerle");
    ASSERT_EQ(messages.shown.size(), 1u) << messages.transcript();
    EXPECT_EQ(messages.shown[0].message, "Compiled.");
    // Warnings show as a rich-text link whose href is "machine"; emitting linkActivated with that
    // href opens the machine the warnings belong to.
    EXPECT_EQ(status->text().toStdString(), "<a href=\"machine\">2 warnings</a>");

    std::string shownTitle;
    int rows = 0;
    test::onNextModal([&](QWidget* modal) {
        auto* design = qobject_cast<TFTasarim*>(modal);
        ASSERT_NE(design, nullptr);
        shownTitle = design->windowTitle().toStdString();
        rows = design->errorList().rowCount();
        design->close();
    });
    emit status->linkActivated("machine");
    EXPECT_EQ(shownTitle, "Offline/Timer State Machine");
    // The error list of the opened window holds one row per warning, here two.
    EXPECT_EQ(rows, 2);
}

TEST_F(MainFormTest, ExitAsksToSaveAndCancelKeepsRunning)
{
    struct Case {
        const char* name;
        std::vector<int> answers;
        // nullopt when no dialog path is needed; YesButSaveCancelled still gets a cancelling
        // nullopt queued below.
        std::optional<std::string> saveDialog; // path chosen in the save dialog, if one opens
        bool closes;
    };
    const std::vector<Case> cases = {
        {"Cancel", {AnswerCancel}, std::nullopt, false},
        {"YesButSaveCancelled", {AnswerYes}, std::nullopt, false},
        {"No", {AnswerNo}, std::nullopt, true},
        {"YesAndSaved", {AnswerYes}, std::string("saved.zmk"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        project.modified = false;
        // A fresh window per case, since a window that closed cannot be reused; showing it lets
        // isVisible report whether Exit closed it.
        window = makeWindow();
        window->show();
        trigger("aYeni");
        // Set after New, which leaves the project unmodified, so Exit has a change to ask about.
        project.modified = true;
        for (int a : c.answers)
            messages.answers.push_back(a);
        // A save dialog opens only when Yes is answered for a project never saved; cancelling it
        // with nullopt must keep the window open.
        const bool dialogOpens = c.name == std::string("YesButSaveCancelled") || c.saveDialog;
        if (dialogOpens)
            dialogs.paths.push_back(c.saveDialog ? std::optional(dir.path(*c.saveDialog)) : std::nullopt);

        trigger("aCik");
        EXPECT_EQ(window->isVisible(), !c.closes);
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].kind, "yesnocancel");
        EXPECT_EQ(messages.shown[0].title, "Confirm");
        EXPECT_EQ(messages.shown[0].message, "Would you like to save changes?");
        // Every queued dialog path was consumed.
        EXPECT_TRUE(dialogs.paths.empty());
        if (c.saveDialog) {
            // The saved file starts with the format marker written by a save.
            EXPECT_EQ(readFile(dir.path(*c.saveDialog)).substr(0, 6), "V101\r\n");
        }
    }
}

TEST_F(MainFormTest, ExitWithoutChangesAsksNothing)
{
    window->show();
    trigger("aYeni");
    // close() returning true means the close was accepted without any question.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainFormTest, SaveQuestionGuardsNewOpenAndClose)
{
    for (const char* command : {"aYeni", "aYukle", "aKapat"}) {
        SCOPED_TRACE(command);
        // The project is opened directly, so SetProjectCommandsEnabled(true) brings the commands
        // to the state New would leave.
        project.newProject();
        window->SetProjectCommandsEnabled(true);
        project.variables[3].name = "kept";
        project.modified = true;
        messages.shown.clear();
        messages.answers.push_back(AnswerCancel);
        trigger(command);
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(project.isOpen());
        EXPECT_TRUE(project.modified);
        EXPECT_EQ(project.variables[3].name, "kept");
        // dialogs.requests accumulates over all three commands, so an empty list proves none of
        // them reached a file dialog.
        EXPECT_TRUE(dialogs.requests.empty()) << "Cancel stops before any file dialog";
    }
}

TEST_F(MainFormTest, SetTimersAndVersionStoreTheAnswer)
{
    trigger("aYeni");

    // The three prompts consume these in order: 0 is stored, nullopt cancels, and a negative -15
    // is stored as given.
    messages.integers = {0, std::nullopt, -15};
    trigger("aSetOnTimer");
    EXPECT_EQ(project.onlineTimerInterval, 0);
    trigger("aSetOffTimer"); // cancelled
    EXPECT_EQ(project.offlineTimerInterval, 1000);
    trigger("aSetOffTimer");
    EXPECT_EQ(project.offlineTimerInterval, -15);

    // Each prompt is recorded, its message holding the value it started from.
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].title, "Online Timer Interval");
    EXPECT_EQ(messages.shown[0].message, "1000") << "the prompt starts from the current interval";
    EXPECT_EQ(messages.shown[1].title, "Offline Timer Interval");

    // An empty answer is accepted and stored as an empty version, unlike nullopt, which cancels.
    messages.texts = {std::string("V7"), std::nullopt, std::string("")};
    trigger("aSetVersion");
    EXPECT_EQ(project.versionText, "V7");
    EXPECT_EQ(messages.shown.back().title, "Version");
    EXPECT_EQ(messages.shown.back().message, "V1");
    trigger("aSetVersion"); // cancelled
    EXPECT_EQ(project.versionText, "V7");
    trigger("aSetVersion");
    EXPECT_EQ(project.versionText, "");
}

TEST_F(MainFormTest, LabelVersionAndTimerChangesAskBeforeTheyAreDropped)
{
    // Each is stored in the project file, so Close must ask about it as about
    // any other change; an answer that changes nothing asks nothing.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool asks;
    };
    // Builds a change that opens the label window and switches LabelType between two values, so
    // the design differs whatever type it had, then either saves with aSakla or closes without
    // saving.
    const auto labelWindow = [this](bool save) {
        return [this, save] {
            test::onNextModal([this, save](QWidget* modal) {
                auto* label = qobject_cast<TFEtiketDuzenle*>(modal);
                ASSERT_NE(label, nullptr);
                LabelDesign design = label->document().design();
                design.LabelType = design.LabelType == "Et60x60" ? "Et40x60" : "Et60x60";
                label->document().Reset(design);
                if (save)
                    label->aSakla()->trigger();
                else
                    messages.answers = {AnswerYes}; // to leaving without saving
                label->close();
            });
            trigger("aEtiket");
        };
    };
    const Case cases[] = {
        {"LabelSaved", labelWindow(true), true},
        {"LabelNotSaved", labelWindow(false), false},
        {"Version",
         [this] {
             messages.texts = {std::string("V2")};
             trigger("aSetVersion");
         },
         true},
        {"SameVersion",
         [this] {
             messages.texts = {project.versionText};
             trigger("aSetVersion");
         },
         false},
        {"OnlineTimer",
         [this] {
             messages.integers = {250};
             trigger("aSetOnTimer");
         },
         true},
        {"OfflineTimer",
         [this] {
             messages.integers = {0};
             trigger("aSetOffTimer");
         },
         true},
        {"SameTimer",
         [this] {
             messages.integers = {project.offlineTimerInterval};
             trigger("aSetOffTimer");
         },
         false},
        {"TimerCancelled",
         [this] {
             messages.integers = {std::nullopt};
             trigger("aSetOnTimer");
         },
         false},
    };
    const std::string path = put("p.zmk", test::readFile(test::sourcePath("examples/stockcount.zmk")));
    project.defaultFolder = dir.path("labels");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening the file before each case clears the modified flag, which the assert confirms.
        window->OpenProjectFile(path, false);
        ASSERT_FALSE(project.modified);
        // Fresh fakes so no answer left from the previous case is consumed by this one.
        messages = ScriptedMessages{};
        c.change();
        // An error here would mean the change itself failed, not the question.
        ASSERT_TRUE(messages.errors().empty()) << messages.transcript();
        messages.shown.clear();
        // If Close asks, Cancel keeps the project open; if it does not ask, the project closes and
        // the next case reopens it.
        messages.answers = {AnswerCancel};
        trigger("aKapat");
        if (c.asks) {
            ASSERT_EQ(messages.shown.size(), 1u) << messages.transcript();
            EXPECT_EQ(messages.shown[0].kind, "yesnocancel");
            EXPECT_EQ(messages.shown[0].message, "Would you like to save changes?");
            EXPECT_TRUE(project.isOpen()) << "Cancel keeps the project and its change";
        } else {
            EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
            EXPECT_FALSE(project.isOpen());
        }
    }
}

TEST_F(MainFormTest, TitleShowsTheNewVersionAtOnceAndAfterSave)
{
    trigger("aYeni");
    const std::string path = dir.path("v.zmk");
    dialogs.paths.push_back(path);
    trigger("aFarkliKaydet");
    const std::string prefix = "Visual QVT Program Designer - Design Version ";
    EXPECT_EQ(title(), prefix + "V1  '" + path + "'");

    messages.texts = {std::string("V7 beta")};
    trigger("aSetVersion");
    // The title shows a new version at once, before any save.
    EXPECT_EQ(title(), prefix + "V7 beta  '" + path + "'");

    trigger("aKaydet");
    EXPECT_EQ(title(), prefix + "V7 beta  '" + path + "'");
    // 15 bytes cover the 6 of "V101\r\n" and the 9 of "V7 beta\r\n".
    EXPECT_EQ(readFile(path).substr(0, 15), "V101\r\nV7 beta\r\n");
    EXPECT_TRUE(messages.errors().empty()) << messages.transcript();
}

TEST_F(MainFormTest, SaveAfterARefusedOpenAsksForANameAndLeavesTheFileAlone)
{
    struct Case {
        const char* name;
        std::string refused;
        std::string_view message;
    };
    const Case cases[] = {
        {"OlderFormat", "V100\r\nsome design\r\n", kMsgIncorrectVersion},
        {"NewerVersion", "V102\r\n" + projectBytes().substr(6), kMsgIncorrectVersion},
        {"WrongCounts", projectBytes() + "one line too many\r\n", kMsgIncorrectFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = makeWindow();
        messages = ScriptedMessages{};
        dialogs = ScriptedFileDialogs{};
        // A good project is opened first so each refused open starts from an open project, which
        // it leaves as an empty 'noname' project with Save still enabled.
        openFile(put("good.zmk", projectBytes("V5")));
        const std::string path = put(std::string(c.name) + ".zmk", c.refused);
        openFile(path);
        EXPECT_EQ(messages.errors(), std::vector<std::string>{std::string(c.message)});
        EXPECT_EQ(title(), "Visual QVT Program Designer - 'noname'");
        EXPECT_TRUE(action("aKaydet")->isEnabled());

        // Ctrl+S asks for a name; cancelling it writes nothing.
        dialogs.paths.push_back(std::nullopt);
        trigger("aKaydet");
        // Three requests: the two opens and then the save dialog, so index 2 is the save.
        ASSERT_EQ(dialogs.requests.size(), 3u);
        EXPECT_TRUE(dialogs.requests[2].save);
        // The refused file keeps its bytes exactly.
        EXPECT_EQ(readFile(path), c.refused);
    }
}

TEST_F(MainFormTest, SavingOverAnExistingFileAnsweredNoLeavesItUntouched)
{
    const std::string existing = put("existing.zmk", "someone else's project\r\n");
    // The replace question is the chosen path followed by this fixed text.
    const std::string replaceQuestion = existing + " already exists.\r\nDo you want to replace it?";

    // Save of a project never saved.
    trigger("aYeni");
    // The cancelling path after existing answers any further save dialog shown after No.
    dialogs.paths = {existing, std::nullopt};
    messages.answers = {AnswerNo};
    trigger("aKaydet");
    ASSERT_EQ(messages.shown.size(), 1u) << messages.transcript();
    EXPECT_EQ(messages.shown[0].kind, "yesno");
    EXPECT_EQ(messages.shown[0].message, replaceQuestion);
    EXPECT_EQ(readFile(existing), "someone else's project\r\n");
    EXPECT_EQ(title(), "Visual QVT Program Designer - 'noname'");

    // Yes to the save question before New: No to replacing abandons New.
    project.variables[3].name = "mine";
    project.modified = true;
    messages.shown.clear();
    // Yes to the save question before New, then No to replacing the file.
    messages.answers = {AnswerYes, AnswerNo};
    dialogs.paths = {existing, std::nullopt};
    trigger("aYeni");
    EXPECT_EQ(readFile(existing), "someone else's project\r\n");
    EXPECT_EQ(project.variables[3].name, "mine");
    EXPECT_TRUE(project.modified);
    // Two messages: the save question first, then the replace question.
    ASSERT_EQ(messages.shown.size(), 2u) << messages.transcript();
    EXPECT_EQ(messages.shown[1].message, replaceQuestion);

    // Yes replaces it.
    messages.answers = {AnswerYes};
    dialogs.paths = {existing};
    trigger("aKaydet");
    // After Yes the file holds exactly what ProjectFileBytes gives for the project, and the
    // modified flag is cleared.
    EXPECT_EQ(readFile(existing), ProjectFileBytes(project));
    EXPECT_FALSE(project.modified);
}

TEST_F(MainFormTest, SetCommandsWorkWithoutAProject)
{
    // Answers for the set commands are queued while no project is open; they change the project's
    // values without opening it.
    messages.integers = {250};
    messages.texts = {std::string("V2")};
    trigger("aSetOnTimer");
    trigger("aSetVersion");
    EXPECT_EQ(project.onlineTimerInterval, 250);
    EXPECT_EQ(project.versionText, "V2");
    EXPECT_FALSE(project.isOpen());
}

TEST_F(MainFormTest, NewAfterAProjectWithALabelClearsTheLabel)
{
    trigger("aYeni");
    // Label text, label bytes, a variable name and a machine line are all set so New has each kind
    // of content to clear.
    project.labelText = "#1#x=1\\";
    project.labelData = std::string("\x01\x02label", 7);
    project.variables[40].name = "count";
    project.machineText(MachineId::Online).push_back("#1#id=1\\#2\\#3");
    // No to the save question lets New go ahead without saving.
    messages.answers.push_back(AnswerNo);
    project.modified = true;

    trigger("aYeni");
    EXPECT_EQ(project.labelText, "");
    EXPECT_EQ(project.labelData, "");
    // New puts back the default name of variable 40.
    EXPECT_EQ(project.variables[40].name, "int10");
    EXPECT_TRUE(project.machineText(MachineId::Online).empty());
    EXPECT_FALSE(project.modified);
}

TEST_F(MainFormTest, NewAfterOpenKeepsVersionTimersAndGrid)
{
    // projectBytes() carries version V9, grid 10x30 and timers 500/600.
    openFile(put("p.zmk", projectBytes()));
    ASSERT_TRUE(project.isOpen());
    EXPECT_EQ(project.versionText, "V9");

    trigger("aYeni");
    EXPECT_EQ(project.versionText, "V9");
    EXPECT_EQ(project.gridColumns, 10);
    EXPECT_EQ(project.gridRows, 30);
    EXPECT_EQ(project.onlineTimerInterval, 500);
    EXPECT_EQ(project.offlineTimerInterval, 600);
    // New keeps the header values read from the file but drops the file name and resets the
    // variable names, so variable 1 is "str01" again.
    EXPECT_EQ(project.projectFileName, "");
    EXPECT_EQ(project.variables[1].name, "str01");
    EXPECT_EQ(title(), "Visual QVT Program Designer - 'noname'");
}

TEST_F(MainFormTest, OpenOutcomesSetCommandsAndTitle)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool projectBefore;
        bool open;
        bool commandsEnabled;
        bool titleHasFile;
    };
    const Case cases[] = {
        {"ValidFromNothing", projectBytes(), false, true, true, true},
        // A format error leaves an empty project without the refused file's
        // name, and the commands as they were.
        {"FormatErrorFromNothing", "V100\r\n", false, true, false, false},
        {"FormatErrorFromAProject", "V100\r\n", true, true, true, false},
        // N above 115 leaves no project at all.
        {"LoadErrorFromAProject",
         [] {
             // Replaces the 7 characters "\r\n115\r\n" with a count of 116 and appends two more
             // lines, one variable entry more, so the counts still match and only N is out of
             // range.
             std::string b = projectBytes();
             b.replace(b.find("\r\n115\r\n"), 7, "\r\n116\r\n");
             return b + "x\r\nx\r\n";
         }(),
         true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = makeWindow();
        // Each case starts on a new window with no project; projectBefore then opens an empty one
        // with New.
        project.closeProject();
        if (c.projectBefore)
            trigger("aYeni");
        const std::string path = put(std::string(c.name) + ".zmk", c.bytes);
        openFile(path);
        EXPECT_EQ(project.isOpen(), c.open);
        EXPECT_EQ(action("aKaydet")->isEnabled(), c.commandsEnabled);
        EXPECT_EQ(action("aKapat")->isEnabled(), c.commandsEnabled);
        EXPECT_EQ(title().find(path) != std::string::npos, c.titleHasFile) << title();
    }
}

TEST_F(MainFormTest, ProjectFromTheCommandLineOpensWithoutQuestions)
{
    // Opened directly, with no dialog and no question; every command in kAllActions becomes
    // enabled.
    window->OpenProjectFile(sourcePath("examples/stockcount.zmk"), false);
    EXPECT_TRUE(project.isOpen());
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
    EXPECT_EQ(enabledActions(), allActions());
    EXPECT_NE(title().find("stockcount.zmk'"), std::string::npos) << title();
}

TEST_F(MainFormTest, MissingProjectFileIsReportedAndNothingChanges)
{
    trigger("aYeni");
    project.variables[2].name = "kept";
    // A path with no file behind it: one error naming the file, and the open project keeps its
    // content.
    window->OpenProjectFile(dir.path("gone.zmk"), false);
    ASSERT_EQ(messages.errors().size(), 1u);
    EXPECT_NE(messages.errors()[0].find("gone.zmk"), std::string::npos);
    EXPECT_TRUE(project.isOpen());
    EXPECT_EQ(project.variables[2].name, "kept");
}

TEST_F(MainFormTest, RecentProjectsListNewestFirstAndSurvivesARestart)
{
    const std::string first = put("first.zmk", projectBytes());
    const std::string second = put("second.zmk", projectBytes());
    openFile(first);
    openFile(second);
    // first is already listed, so it moves to the front rather than appearing twice.
    openFile(first); // already listed: moves to the front
    trigger("aYeni");
    const std::string third = dir.path("third.zmk");
    dialogs.paths.push_back(third);
    // The name chosen in the save dialog goes on the front of the list.
    trigger("aKaydet"); // a save of a new project asks for the name

    EXPECT_EQ(window->recentProjects().paths(), (std::vector<std::string>{third, first, second}));
    auto* menu = window->findChild<QMenu*>("mnuRecent");
    ASSERT_EQ(menu->actions().size(), 3);
    // Menu entries are numbered from 1 with a mnemonic ampersand, so index 1 reads "&2 " followed
    // by first.
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "&2 " + first);

    // A failed open is not remembered.
    openFile(put("bad.zmk", "V100\r\n"));
    EXPECT_EQ(window->recentProjects().paths().size(), 3u);

    // A second window on the same list file reads it back, and its entries open projects.
    trigger("aKapat");
    auto again = makeWindow();
    EXPECT_EQ(again->recentProjects().paths(), (std::vector<std::string>{third, first, second}));
    // The third entry is second.zmk, and triggering it opens that project.
    again->findChild<QMenu*>("mnuRecent")->actions()[2]->trigger();
    EXPECT_EQ(project.projectFileName, second);
    EXPECT_TRUE(project.isOpen());
}

TEST_F(MainFormTest, RecentEntryOfADeletedFileIsDropped)
{
    const std::string path = put("gone.zmk", projectBytes());
    openFile(path);
    trigger("aKapat");
    QFile::remove(QString::fromStdString(path));
    trigger("aYeni");
    project.variables[2].name = "kept";
    // The only entry names the deleted file: one error, the current project untouched, the entry
    // removed and the empty menu disabled.
    window->findChild<QMenu*>("mnuRecent")->actions()[0]->trigger();
    EXPECT_EQ(messages.errors().size(), 1u);
    EXPECT_EQ(project.variables[2].name, "kept");
    EXPECT_TRUE(window->recentProjects().paths().empty());
    EXPECT_FALSE(window->findChild<QMenu*>("mnuRecent")->isEnabled());
}

TEST(MainWindowTitle, ThreeForms)
{
    ProjectState project;
    // No project, an unsaved project, and a saved one with version and quoted path.
    EXPECT_EQ(MainWindowTitle(project), "Visual QVT Program Designer");
    project.newProject();
    EXPECT_EQ(MainWindowTitle(project), "Visual QVT Program Designer - 'noname'");
    project.projectFileName = "C:\\a\\b.zmk";
    project.versionText = "V1";
    EXPECT_EQ(MainWindowTitle(project), "Visual QVT Program Designer - Design Version V1  'C:\\a\\b.zmk'");
    project.versionText = "S\xFCr\xFCm"; // code page bytes show as their characters
    EXPECT_EQ(MainWindowTitle(project),
              QString::fromUtf8("Visual QVT Program Designer - Design Version Sürüm  'C:\\a\\b.zmk'"));
}

TEST(RecentProjectsList, KeepsTheNewestEightOnceEach)
{
    TempDir dir;
    const QString file = QString::fromStdString(dir.path("recent.ini"));
    {
        // The inner scope ends this object before the file is read again below.
        RecentProjects recent(file);
        for (int i = 1; i <= 10; ++i)
            recent.add("/p/" + std::to_string(i) + ".zmk");
        recent.add("/p/5.zmk");
        recent.add(""); // a project never saved has no name to remember
        // Adding 1 to 10 keeps the newest eight, 10 down to 3; adding 5 again moves it to the
        // front, giving 5, 10, 9, 8, 7, 6, 4, 3, and the empty path is ignored.
        EXPECT_EQ(recent.paths(), (std::vector<std::string>{"/p/5.zmk", "/p/10.zmk", "/p/9.zmk", "/p/8.zmk", "/p/7.zmk",
                                                            "/p/6.zmk", "/p/4.zmk", "/p/3.zmk"}));
        recent.remove("/p/9.zmk");
    }
    // Reading the file back shows the removal of 9 was stored.
    RecentProjects reread(file);
    EXPECT_EQ(reread.paths(), (std::vector<std::string>{"/p/5.zmk", "/p/10.zmk", "/p/8.zmk", "/p/7.zmk", "/p/6.zmk",
                                                        "/p/4.zmk", "/p/3.zmk"}));
    // Built without a file, the list still keeps its entries in memory.
    RecentProjects inMemory;
    inMemory.add("/p/1.zmk");
    EXPECT_EQ(inMemory.paths().size(), 1u);
}
