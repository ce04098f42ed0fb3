// Every window at its default size shows its captions whole.
#include "editor/property_rows.h"
#include "model/item_kinds.h"
#include "shell/design_canvas.h"
#include "shell/design_window.h"
#include "shell/main_form.h"
#include "shell/property_panel.h"
#include "shell/qt_messages.h"
#include "shell/screen_editor.h"
#include "shell/variable_list.h"

#include "clipped_text.h"
#include "modal_driver.h"
#include "scripted_messages.h"
#include "test_files.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace qvt;
using namespace qvt::test;

namespace {

// Puts each finding on its own indented line for a failure message; no findings give an empty
// string.
std::string Listed(const std::vector<std::string>& findings)
{
    std::string out;
    for (const std::string& f : findings)
        out += "\n  " + f;
    return out;
}

class CaptionsTest : public ::testing::Test {
protected:
    void SetUp() override { project.newProject(); }

    ProjectState project;
    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
};

TEST_F(CaptionsTest, MainWindow)
{
    TempDir dir;
    TMainForm window(project, messages, dialogs, QString::fromStdString(dir.path("recent.ini")));
    // Shown maximised and waited on until exposed, so the layout has its final sizes before any
    // caption is measured.
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // aYeni is triggered once the window is up, so the captions are checked in the state that
    // action leaves.
    window.aYeni->trigger();
    EXPECT_TRUE(ClippedCaptions(&window).empty()) << Listed(ClippedCaptions(&window));
}

TEST_F(CaptionsTest, DesignWindowWithThePanelOfEveryKind)
{
    std::unique_ptr<TFTasarim> window = TFTasarim::Create(project, MachineId::Online, messages, dialogs);
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(ClippedCaptions(window.get()).empty()) << Listed(ClippedCaptions(window.get()));

    const std::int32_t kinds[] = {KindInput,   KindReadKey, KindSync,   KindWriteToFlash, KindGetSequence,
                                  KindStrCopy, KindStrCat,  KindStrLen, KindStrPos,       KindStrCmp,
                                  KindProcess, KindNumCmp,  KindWdt,    KindSecOfCentury, KindGetDate};
    // Each kind in the first cell, which is in view whatever the window's size.
    const QPoint first = window->canvas().ToViewport(QPoint(110, 110));
    for (std::int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        // An item left in cell (0, 0) by the previous kind is deleted first, so PlaceItem finds
        // the cell free; IdAt gives a positive id only for an occupied cell.
        if (const std::int32_t old = window->document().items().IdAt(0, 0); old > 0)
            window->document().DeleteItem(old);
        ASSERT_TRUE(window->document().PlaceItem(kind, 0, 0));
        // A double click on the item opens the property panel for it, which the next line checks
        // by id.
        QTest::mouseDClick(window->canvas().viewport(), Qt::LeftButton, {}, first);
        ASSERT_EQ(window->panel().shownItemId(), window->document().items().IdAt(0, 0));
        // The widest choice of every list box is shown whole as well.
        for (QComboBox* box : window->panel().findChildren<QComboBox*>()) {
            // Boxes hidden for this kind are skipped, since their captions are not on screen.
            if (!box->isVisibleTo(window.get()))
                continue;
            for (int i = 0; i < box->count(); ++i) {
                // Every choice is set in turn and the whole window checked again, since a choice
                // can change which rows of the panel show.
                box->setCurrentIndex(i);
                const std::vector<std::string> found = ClippedCaptions(window.get());
                EXPECT_TRUE(found.empty()) << Listed(found);
            }
        }
        EXPECT_TRUE(ClippedCaptions(window.get()).empty()) << Listed(ClippedCaptions(window.get()));
        // The screen editor lies within the panel.
        QWidget* screen = window->panel().screenEditor();
        if (screen->isVisibleTo(window.get())) {
            // The screen editor's rectangle is mapped into panel coordinates so it can be tested
            // against the panel's own rectangle.
            const QRect inPanel(screen->mapTo(&window->panel(), QPoint(0, 0)), screen->size());
            EXPECT_TRUE(window->panel().rect().contains(inPanel));
        }
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
}

TEST_F(CaptionsTest, VariableList)
{
    TFDegisken window(project, messages);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(ClippedCaptions(&window).empty()) << Listed(ClippedCaptions(&window));
}

TEST_F(CaptionsTest, MessageAndPromptDialogs)
{
    QtMessages shown(project);
    struct Case {
        const char* name;
        std::function<void()> ask;
    };
    int integer = 1000;
    std::string text = "V1";
    int variable = 0;
    int length = 0;
    const Case cases[] = {
        {"Confirm", [&] { shown.AskYesNoCancel("Confirm", "Would you like to save changes?"); }},
        {"Question", [&] { shown.AskYesNo("Warning", "Delete the item?"); }},
        {"Error", [&] { shown.ShowError("Incorrect version or file format."); }},
        {"Info", [&] { shown.ShowInfo("Compiled...", "Label Data Completed..."); }},
        {"OnlineTimer", [&] { shown.AskInteger(integer, "Online Timer Interval"); }},
        {"OfflineTimer", [&] { shown.AskInteger(integer, "Offline Timer Interval"); }},
        {"Version", [&] { shown.AskText(text, "Version"); }},
        {"SelectVariable", [&] { shown.SelectVariable(20, variable, length); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found;
        bool opened = false;
        // The handler measures the dialog's captions, then rejects it so the call that opened it
        // returns.
        onNextModal([&](QWidget* dialog) {
            opened = true;
            found = ClippedCaptions(dialog);
            static_cast<QDialog*>(dialog)->reject();
        });
        c.ask();
        // Without this, a dialog that never opened would pass, since its findings would stay
        // empty.
        EXPECT_TRUE(opened);
        EXPECT_TRUE(found.empty()) << Listed(found);
    }
}

} // namespace
