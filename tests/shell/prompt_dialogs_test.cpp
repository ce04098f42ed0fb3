/*
 * Tests the prompt dialogs in three groups: whole-number parsing by itself, the integer and text
 * prompt (TFParamIntegerSor) opened through QtMessages, and the variable chooser (TFTusSecim),
 * either built directly against a ScriptedMessages recorder or opened through QtMessages. Every
 * QtMessages case first registers a callback with onNextModal and then makes the blocking call.
 * The callback looks at the window that opened and closes it by key or button, and that is what
 * lets the call return. Each case builds its own ProjectState, so edits to variable names never
 * leak between cases. The one test that changes the default QLocale restores it before it ends.
 */
#include "core/cp1254.h"
#include "shell/message_box.h"
#include "shell/qt_messages.h"
#include "shell/value_prompt.h"
#include "shell/variable_chooser.h"

#include "modal_driver.h"
#include "scripted_messages.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qvt;
using namespace qvt::test;

// ---- Whole numbers as the integer prompt takes them.

namespace {
// An input spelling and the parse result it must give; nullopt means the text is refused.
struct NumberCase {
    const char* text;
    std::optional<int> value;
};
class WholeNumberTest : public ::testing::TestWithParam<NumberCase> {};
} // namespace

// The cases accept only an optional single sign followed by ASCII digits that fit an int, with no
// surrounding spaces. Both int bounds are accepted, and one past the top bound is refused.
TEST_P(WholeNumberTest, Parses)
{
    EXPECT_EQ(parseWholeNumber(QString::fromUtf8(GetParam().text)), GetParam().value) << GetParam().text;
}

// The lowest value is written as -2147483647 - 1 so it stays an int expression; a literal
// 2147483648 does not fit an int before it is negated.
INSTANTIATE_TEST_SUITE_P(
    Spellings, WholeNumberTest,
    ::testing::Values(NumberCase{"12", 12}, NumberCase{"0", 0}, NumberCase{"-42", -42}, NumberCase{"+7", 7},
                      NumberCase{"007", 7}, NumberCase{"2147483647", 2147483647},
                      NumberCase{"-2147483648", -2147483647 - 1}, NumberCase{"", std::nullopt},
                      NumberCase{"12a", std::nullopt}, NumberCase{"a12", std::nullopt}, NumberCase{"1.5", std::nullopt},
                      NumberCase{" 12", std::nullopt}, NumberCase{"12 ", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"+", std::nullopt}, NumberCase{"+-3", std::nullopt}, NumberCase{"--3", std::nullopt},
                      NumberCase{"2147483648", std::nullopt}, NumberCase{"99999999999999999999", std::nullopt},
                      NumberCase{"\xef\xbc\x91\xef\xbc\x92", std::nullopt})); // full-width digits

// ---- The integer and text prompts, run through QtMessages.

namespace {

// Both the integer prompt and the text prompt are TFParamIntegerSor windows, so the cast holds for
// every prompt these tests receive from onNextModal.
QLineEdit* valueEdit(QWidget* prompt)
{
    return static_cast<TFParamIntegerSor*>(prompt)->valueEdit();
}

// Clears the field with select-all and a real Delete key, so the field's own key handling runs. It
// then inserts the text directly, which allows non-ASCII input, and finally sends the closing key
// (Return, Enter or Escape) that confirms or cancels the prompt.
void typeAndPress(QWidget* prompt, const QString& text, Qt::Key key)
{
    QLineEdit* edit = valueEdit(prompt);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->insert(text); // QTest types ASCII only
    QTest::keyClick(edit, key);
}

} // namespace

// Only values above zero are prefilled. With 0 and -5 the field starts empty, while 1000 shows as
// "1000". Cancel makes AskInteger return false and leaves the caller's value as it was.
TEST(IntegerPrompt, ShowsOnlyPositiveValuesAndItsCaptions)
{
    struct Case {
        int value;
        QString shown;
    };
    // Each pass needs a fresh QtMessages and its own onNextModal callback, because a callback
    // serves only the next modal window.
    for (const Case& c : {Case{0, ""}, Case{-5, ""}, Case{1000, "1000"}}) {
        ProjectState project;
        QtMessages messages(project);
        QString shown, title, label, ok, cancel;
        onNextModal([&](QWidget* prompt) {
            auto* p = static_cast<TFParamIntegerSor*>(prompt);
            shown = p->valueEdit()->text();
            title = p->windowTitle();
            label = p->valueLabel()->text();
            ok = p->okButton()->text();
            cancel = p->cancelButton()->text();
            p->cancelButton()->click();
        });
        int value = c.value;
        EXPECT_FALSE(messages.AskInteger(value, "Online Timer Interval"));
        EXPECT_EQ(value, c.value) << "Cancel keeps the value";
        EXPECT_EQ(shown, c.shown) << c.value;
        EXPECT_EQ(title, "Online Timer Interval");
        EXPECT_EQ(label, QString::fromUtf8("Değer"));
        EXPECT_EQ(ok, "&OK");
        EXPECT_EQ(cancel, "&Cancel");
    }
}

// One prompt goes through four looks. Enter on an empty field, Enter on "12a" and a click on OK
// are each refused, and the prompt stays open with a coloured field and the range hint. A
// Backspace then clears the mark. Finally "-250" is accepted, so AskInteger returns true and
// stores -250.
TEST(IntegerPrompt, RefusesOkUntilTheEntryIsAWholeNumberAndSaysWhy)
{
    ProjectState project;
    QtMessages messages(project);
    struct Seen {
        bool open;
        bool problem;
        QString hint;
        QColor field;
        // True when the active modal widget is still the prompt, which shows that no separate
        // message box was opened for the refusal.
        bool onlyThePrompt; // no second box
    };
    std::vector<Seen> seen;
    // Captured before any refusal, so the later colours are compared with the field's untouched
    // background.
    QColor plainField;
    const auto look = [&](QWidget* prompt) {
        auto* p = static_cast<TFParamIntegerSor*>(prompt);
        seen.push_back({p->isVisible(), p->showsProblem(), p->hintLabel()->isVisible() ? p->hintLabel()->text() : "",
                        p->valueEdit()->palette().color(QPalette::Base), QApplication::activeModalWidget() == prompt});
    };
    onNextModal([&](QWidget* prompt) {
        auto* p = static_cast<TFParamIntegerSor*>(prompt);
        plainField = p->valueEdit()->palette().color(QPalette::Base);
        typeAndPress(prompt, "", Qt::Key_Return);
        look(prompt);
        typeAndPress(prompt, "12a", Qt::Key_Return);
        look(prompt);
        // The OK button runs the same check as Enter.
        p->okButton()->click();
        look(prompt);
        // Editing the entry takes the mark away until the next OK.
        QTest::keyClick(p->valueEdit(), Qt::Key_Backspace);
        look(prompt);
        typeAndPress(prompt, "-250", Qt::Key_Return);
    });
    int value = 1000;
    EXPECT_TRUE(messages.AskInteger(value, "Offline Timer Interval"));
    EXPECT_EQ(value, -250);
    ASSERT_EQ(seen.size(), 4u);
    // The hint quotes the full int range, which matches the bounds that parseWholeNumber accepts.
    const QString range = "Enter a whole number from -2147483648 to 2147483647.";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].open);
        EXPECT_TRUE(seen[i].problem);
        EXPECT_EQ(seen[i].hint, range);
        EXPECT_NE(seen[i].field, plainField) << "the field is coloured";
        EXPECT_TRUE(seen[i].onlyThePrompt);
    }
    EXPECT_FALSE(seen[3].problem);
    EXPECT_EQ(seen[3].field, plainField);
}

// Built directly and never shown. With an empty initial text, the first OK click is refused at
// once, and the check is that the prompt grows in height only.
TEST(IntegerPrompt, ExplanationFitsInsideThePrompt)
{
    TFParamIntegerSor prompt(TFParamIntegerSor::Mode::Integer, "Online Timer Interval", "");
    const QSize plain = prompt.size();
    prompt.okButton()->click();
    ASSERT_TRUE(prompt.showsProblem());
    const QRect hint = prompt.hintLabel()->geometry();
    // Checks that the hint label has at least the height its wrapped text needs at its current
    // width, so no line of the explanation is cut off.
    EXPECT_GE(hint.height(), prompt.hintLabel()->heightForWidth(hint.width()));
    EXPECT_GT(prompt.okButton()->y(), hint.bottom()) << "the buttons move below the explanation";
    EXPECT_LE(prompt.okButton()->geometry().bottom(), prompt.height());
    EXPECT_EQ(prompt.width(), plain.width());
    EXPECT_GT(prompt.height(), plain.height());
}

// Escape cancels even after "5" has been typed, so the caller's 9 stays.
TEST(IntegerPrompt, EscapeCancels)
{
    ProjectState project;
    QtMessages messages(project);
    onNextModal([](QWidget* prompt) { typeAndPress(prompt, "5", Qt::Key_Escape); });
    int value = 9;
    EXPECT_FALSE(messages.AskInteger(value, "Online Timer Interval"));
    EXPECT_EQ(value, 9);
}

// Cancel is left out of the Tab order, while OK stays in it.
TEST(IntegerPrompt, CancelIsNotReachedByTab)
{
    TFParamIntegerSor prompt(TFParamIntegerSor::Mode::Integer, "T", "");
    EXPECT_FALSE(prompt.cancelButton()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(prompt.okButton()->focusPolicy() & Qt::TabFocus);
}

// With retype set, the field is cleared and c.typed is entered. Without it, Return is pressed on
// the prefilled text. Typed UTF-8 comes back as project code-page bytes, untouched bytes come back
// unchanged, and an empty entry is accepted.
TEST(TextPrompt, AcceptsAnyTextAndKeepsProjectBytes)
{
    struct Case {
        std::string before;
        QString typed; // empty optional-like: nothing typed keeps the shown text
        bool retype;
        std::string after;
    };
    const Case cases[] = {
        {"V1", "", true, ""}, // the empty text is a valid version
        {"V1", "V2 beta", true, "V2 beta"},
        {"s\xFE\xE7", "", false, "s\xFE\xE7"}, // untouched Turkish bytes come back unchanged
        {"V1", QString::fromUtf8("Sürüm ğ"), true, "S\xFCr\xFCm \xF0"},
    };
    for (const Case& c : cases) {
        ProjectState project;
        QtMessages messages(project);
        QString shown;
        onNextModal([&](QWidget* prompt) {
            shown = valueEdit(prompt)->text();
            if (c.retype)
                typeAndPress(prompt, c.typed, Qt::Key_Enter);
            else
                QTest::keyClick(valueEdit(prompt), Qt::Key_Return);
        });
        std::string text = c.before;
        EXPECT_TRUE(messages.AskText(text, "Version"));
        EXPECT_EQ(text, c.after);
        // Every case starts from a non-empty value, so the prompt must show it prefilled.
        EXPECT_FALSE(shown.isEmpty());
    }
}

// Each clipboard text is cut at its first CR or LF during the paste itself. The field already
// shows the cut text, so OK returns the same string, and a leading line break leaves nothing at
// all.
TEST(TextPrompt, PastedTextEndsAtItsFirstLineBreak)
{
    // A line break in the version would split its line of the project file.
    struct Case {
        QString clipboard;
        std::string after;
    };
    // Worked case: "V2\r\nsecond line" keeps "V2". The two-character CR LF break cuts at its CR
    // just as a bare LF does.
    const Case cases[] = {
        {"V2\r\nsecond line", "V2"},
        {"V3\nmore\nand more", "V3"},
        {"\nnothing before", ""},
        {"V4 whole", "V4 whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard.toStdString());
        ProjectState project;
        QtMessages messages(project);
        QString shown;
        onNextModal([&](QWidget* prompt) {
            QApplication::clipboard()->setText(c.clipboard);
            valueEdit(prompt)->selectAll();
            valueEdit(prompt)->paste();
            shown = valueEdit(prompt)->text();
            QTest::keyClick(valueEdit(prompt), Qt::Key_Return);
        });
        std::string text = "V1";
        EXPECT_TRUE(messages.AskText(text, "Version"));
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(shown.toStdString(), c.after) << "the box shows what will be kept";
    }
}

namespace {

// Types one character into the field as a key press with that text.
void typeCharacter(QLineEdit* edit, const QString& character)
{
    // Key_unknown carrying the character as its text delivers a key press with non-ASCII text,
    // which QTest::keyClick cannot type.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, character, Qt::NoModifier);
}

} // namespace

// Goes through four steps. Appending "2" gives "V12". Typing Ω is refused, leaving the text and
// the cursor (3) unchanged and naming the character in the hint. A paste that contains Ж is
// refused as a whole, with that character named. Typing ş at position 1 is taken and clears the
// hint.
TEST(TextPrompt, CharactersOutsideTheCodePageAreRefusedWithAReason)
{
    // Ω and Ж have no byte in Windows-1254; they would be stored as '?'.
    ProjectState project;
    QtMessages messages(project);
    struct Step {
        QString shown;
        int cursor;
        bool problem;
        QString hint;
    };
    std::vector<Step> steps;
    // The hint text is recorded only while a problem is shown, so a step without a problem records
    // an empty string.
    const auto look = [&](TFParamIntegerSor* p) {
        steps.push_back({p->valueEdit()->text(), p->valueEdit()->cursorPosition(), p->showsProblem(),
                         p->showsProblem() ? p->hintLabel()->text() : QString()});
    };
    onNextModal([&](QWidget* prompt) {
        auto* p = static_cast<TFParamIntegerSor*>(prompt);
        QLineEdit* edit = p->valueEdit();
        // Moves the cursor to the end without selecting, so the typed "2" is appended after "V1".
        edit->end(false);
        typeCharacter(edit, "2");
        look(p);
        typeCharacter(edit, QString::fromUtf8("Ω"));
        look(p);
        // A paste with one such character is refused as a whole.
        QApplication::clipboard()->setText(QString::fromUtf8(" beta Жx"));
        edit->paste();
        look(p);
        // Puts the cursor between "V" and "1", so the accepted character lands there: "V" +
        // character + "12".
        edit->setCursorPosition(1);
        typeCharacter(edit, QString::fromUtf8("ş"));
        look(p);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    std::string text = "V1";
    EXPECT_TRUE(messages.AskText(text, "Version"));
    // The literal is split because "\xFE12" would be read as one hex escape that swallows the
    // digits. Split, the expected string is "V", the byte 0xFE, then "12".
    EXPECT_EQ(text, "V\xFE"
                    "12")
        << "the last good value is what OK takes";
    // One look is taken after each of the four edits.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].shown, "V12");
    EXPECT_FALSE(steps[0].problem);
    EXPECT_EQ(steps[1].shown, "V12");
    EXPECT_EQ(steps[1].cursor, 3);
    EXPECT_TRUE(steps[1].problem);
    EXPECT_EQ(steps[1].hint,
              QString::fromUtf8("\"Ω\" cannot be stored in the project (Windows-1254) and was not taken."));
    EXPECT_EQ(steps[2].shown, "V12");
    EXPECT_EQ(steps[2].cursor, 3);
    EXPECT_EQ(steps[2].hint,
              QString::fromUtf8("\"Ж\" cannot be stored in the project (Windows-1254) and was not taken."));
    EXPECT_EQ(steps[3].shown, QString::fromUtf8("Vş12"));
    EXPECT_FALSE(steps[3].problem) << "a good edit takes the explanation away";
}

// Puts every byte from 1 to 255 except CR and LF into the field through fromCp1254. It then
// expects no problem mark and an exact round trip back to the same bytes after OK.
TEST(TextPrompt, EveryCharacterOfTheCodePageIsTaken)
{
    // All bytes but the line breaks, which end a one-line value.
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r')
            all.push_back(char(b));
    ProjectState project;
    QtMessages messages(project);
    bool problem = true;
    onNextModal([&](QWidget* prompt) {
        auto* p = static_cast<TFParamIntegerSor*>(prompt);
        p->valueEdit()->selectAll();
        // The whole string goes in through one insert call, and showsProblem is read right after
        // it.
        p->valueEdit()->insert(fromCp1254(all));
        problem = p->showsProblem();
        p->okButton()->click();
    });
    std::string text = "V1";
    EXPECT_TRUE(messages.AskText(text, "Version"));
    EXPECT_FALSE(problem);
    EXPECT_EQ(text, all);
}

// keyClicks types ASCII into the field, and the Cancel click then discards it, so AskText returns
// false with "V1" unchanged.
TEST(TextPrompt, CancelKeepsTheText)
{
    ProjectState project;
    QtMessages messages(project);
    onNextModal([](QWidget* prompt) {
        QTest::keyClicks(valueEdit(prompt), "changed");
        static_cast<TFParamIntegerSor*>(prompt)->cancelButton()->click();
    });
    std::string text = "V1";
    EXPECT_FALSE(messages.AskText(text, "Version"));
    EXPECT_EQ(text, "V1");
}

// ---- Select a variable.

TEST(SelectVariable, MaximumBelowTwoReturnsAtOnce)
{
    // With a maximum of 1, SelectVariable returns false without opening any window, as the null
    // active modal widget shows. Both output parameters keep -1.
    ProjectState project;
    QtMessages messages(project);
    int index = -1, length = -1;
    EXPECT_FALSE(messages.SelectVariable(1, index, length));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(length, -1);
}

// Builds the chooser directly with a maximum length of 20. The list must hold 100 names, including
// the two renamed entries, without "Constant" or "Label". The names must be in case-insensitive
// order, and no item may be current at the start.
TEST(SelectVariable, ListsStringIntegerAndFloatNamesSorted)
{
    ProjectState project;
    project.variables[5].name = "barcode";
    project.variables[40].name = "Amount";
    ScriptedMessages messages;
    TFTusSecim chooser(project.variables, 20, messages);
    EXPECT_EQ(chooser.windowTitle(), "Select a variable");
    QStringList names;
    for (int i = 0; i < chooser.sourceBox()->count(); ++i)
        names << chooser.sourceBox()->itemText(i);
    EXPECT_EQ(names.size(), 100);
    EXPECT_TRUE(names.contains("barcode"));
    EXPECT_TRUE(names.contains("Amount"));
    EXPECT_FALSE(names.contains("Constant"));
    EXPECT_FALSE(names.contains("Label"));
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(chooser.sourceBox()->currentIndex(), -1) << "nothing is chosen at first";
}

// The user names sort in among default names such as flt01 and str30. Names equal but for case,
// "Banana" at table index 4 and "banana" at index 5, must sit next to each other in that order.
TEST(SelectVariable, AlphabeticalOrderIgnoresCase)
{
    ProjectState project;
    project.variables[1].name = "zone";
    project.variables[2].name = "Zebra";
    project.variables[3].name = "apple";
    project.variables[4].name = "Banana";
    project.variables[5].name = "banana";
    ScriptedMessages messages;
    TFTusSecim chooser(project.variables, 20, messages);
    const QComboBox* box = chooser.sourceBox();
    const auto at = [box](const char* name) { return box->findText(QString::fromLatin1(name)); };
    EXPECT_LT(at("apple"), at("Banana"));
    EXPECT_EQ(at("Banana") + 1, at("banana"));
    EXPECT_LT(at("banana"), at("flt01"));
    EXPECT_LT(at("str30"), at("Zebra"));
    EXPECT_LT(at("Zebra"), at("zone"));
    EXPECT_EQ(at("zone"), box->count() - 1);
}

// The names are stored in the table back to front, so only real sorting can bring them into the
// listed order. Each locale gets its own expected order, and the order is checked by looking up
// every name's position in the combo box.
TEST(SelectVariable, OrderFollowsTheUsersLanguage)
{
    struct Case {
        const char* locale;
        std::vector<const char*> order; // names as they must follow each other
    };
    const Case cases[] = {
        {"en_US",
         {"Cami",
          "\xC7"
          "ay",
          "Dal", "zeta"}},
        {"tr_TR",
         {"Cami",
          "\xC7"
          "ay",
          "Dal", "\xD6l\xE7\xFC", "Su",
          "\xDE"
          "eker",
          "zeta"}},
    };
    // Holds the default locale from before the test, so QLocale::setDefault can be undone after
    // the loop.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        ProjectState project;
        for (size_t i = 0; i < c.order.size(); ++i)
            project.variables[1 + i].name = c.order[c.order.size() - 1 - i]; // stored back to front
        ScriptedMessages messages;
        TFTusSecim chooser(project.variables, 20, messages);
        std::vector<int> positions;
        for (const char* name : c.order)
            positions.push_back(chooser.sourceBox()->findText(fromCp1254(name)));
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << ::testing::PrintToString(positions);
        EXPECT_EQ(std::count(positions.begin(), positions.end(), -1), 0);
    }
    QLocale::setDefault(before);
}

namespace {

// Chooses a source by its combo text, or none when source is null, and types a length. An empty
// error means OK must accept, with the given table index and length.
struct ChoiceCase {
    const char* name;
    const char* source; // nullptr: nothing chosen
    const char* length;
    std::string_view error; // empty: accepted
    int index;
    int chosenLength;
};

class SelectVariableChecksTest : public ::testing::TestWithParam<ChoiceCase> {};

} // namespace

// "qty" is placed at indexes 5 and 33, so choosing it must give 5. The chooser is shown before OK
// is clicked, so isVisible after a refused choice really proves the window stayed open.
TEST_P(SelectVariableChecksTest, ChecksTheChoiceOnOk)
{
    const ChoiceCase& c = GetParam();
    ProjectState project;
    project.variables[5].name = "qty";
    project.variables[33].name = "qty"; // the same name twice: the lower index wins
    ScriptedMessages messages;
    TFTusSecim chooser(project.variables, 20, messages);
    if (c.source)
        chooser.sourceBox()->setCurrentIndex(chooser.sourceBox()->findText(c.source));
    chooser.lengthEdit()->setText(QString::fromLatin1(c.length));
    chooser.show();
    chooser.okButton()->click();

    if (c.error.empty()) {
        EXPECT_TRUE(messages.shown.empty()) << messages.transcript();
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        EXPECT_EQ(chooser.variableIndex(), c.index);
        EXPECT_EQ(chooser.length(), c.chosenLength);
    } else {
        EXPECT_EQ(messages.errors(), std::vector<std::string>{std::string(c.error)});
        EXPECT_TRUE(chooser.isVisible()) << "the window stays open after a message";
    }
}

// Worked ranges with maximum 20: an empty length becomes 20, "  7 " is trimmed to 7, and only
// lengths 2 to 20 pass, so "1", "21", spaces, "5x" and "-5" each raise kMsgValueOutOfRange. The
// cases map str01, str30, int01 and flt20 to table indexes 1, 30, 31 and 100.
INSTANTIATE_TEST_SUITE_P(Checks, SelectVariableChecksTest,
                         ::testing::Values(ChoiceCase{"NothingChosen", nullptr, "5", kMsgSelectSource, 0, 0},
                                           ChoiceCase{"EmptyLengthIsTheMaximum", "int01", "", {}, 31, 20},
                                           ChoiceCase{"LengthTwo", "str01", "2", {}, 1, 2},
                                           ChoiceCase{"LengthAtTheMaximum", "flt20", "20", {}, 100, 20},
                                           ChoiceCase{"SpacesAroundTheLength", "str30", "  7 ", {}, 30, 7},
                                           ChoiceCase{"LowerIndexOfADuplicateName", "qty", "", {}, 5, 20},
                                           ChoiceCase{"LengthOne", "int01", "1", kMsgValueOutOfRange, 0, 0},
                                           ChoiceCase{"LengthAboveTheMaximum", "int01", "21", kMsgValueOutOfRange, 0,
                                                      0},
                                           ChoiceCase{"LengthOfSpacesOnly", "int01", "   ", kMsgValueOutOfRange, 0, 0},
                                           ChoiceCase{"LengthNotANumber", "int01", "5x", kMsgValueOutOfRange, 0, 0},
                                           ChoiceCase{"NegativeLength", "int01", "-5", kMsgValueOutOfRange, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The source is chosen while str07 still exists, then that entry is renamed before OK. The choice
// is checked against the table at OK time, so OK now reports kMsgSelectSource and the window stays
// open.
TEST(SelectVariable, NameNoLongerInTheTableIsNotAChoice)
{
    ProjectState project;
    ScriptedMessages messages;
    TFTusSecim chooser(project.variables, 20, messages);
    chooser.sourceBox()->setCurrentIndex(chooser.sourceBox()->findText("str07"));
    project.variables[7].name = "renamed";
    chooser.show();
    chooser.okButton()->click();
    EXPECT_EQ(messages.errors(), std::vector<std::string>{std::string(kMsgSelectSource)});
    EXPECT_TRUE(chooser.isVisible());
}

// Making the chooser the active window lets focusWidget and the key events reach it. Four Enters
// move the focus eSource, eLength, btnOK and back to eSource, skipping Cancel. Enter on OK neither
// confirms nor raises a message.
TEST(SelectVariable, EnterMovesToTheNextControlAndSkipsCancel)
{
    ProjectState project;
    ScriptedMessages messages;
    TFTusSecim chooser(project.variables, 20, messages);
    chooser.show();
    QApplication::setActiveWindow(&chooser);
    std::vector<std::string> path;
    for (int i = 0; i < 4; ++i) {
        QWidget* focus = chooser.focusWidget();
        path.push_back(focus ? focus->objectName().toStdString() : "");
        QTest::keyClick(focus, Qt::Key_Return);
    }
    EXPECT_EQ(path, (std::vector<std::string>{"eSource", "eLength", "btnOK", "eSource"}));
    EXPECT_TRUE(chooser.isVisible()) << "Enter on OK moves on instead of confirming";
    EXPECT_TRUE(messages.shown.empty());
}

// The name is stored as project bytes and found by its UTF-8 display text. SelectVariable returns
// the table index 12 and the typed length 8.
TEST(SelectVariable, ConfirmedChoiceComesBackThroughQtMessages)
{
    ProjectState project;
    project.variables[12].name = "\xDC r\xFCn"; // "Ü rün" in the designer's code page
    QtMessages messages(project);
    onNextModal([](QWidget* window) {
        auto* chooser = static_cast<TFTusSecim*>(window);
        chooser->sourceBox()->setCurrentIndex(chooser->sourceBox()->findText(QString::fromUtf8("Ü rün")));
        chooser->lengthEdit()->setText("8");
        chooser->okButton()->click();
    });
    int index = 0, length = 0;
    EXPECT_TRUE(messages.SelectVariable(20, index, length));
    EXPECT_EQ(index, 12);
    EXPECT_EQ(length, 8);
}

// Cancel makes SelectVariable return false and leaves both output parameters as they were.
TEST(SelectVariable, CancelReturnsFalse)
{
    ProjectState project;
    QtMessages messages(project);
    onNextModal([](QWidget* window) { static_cast<TFTusSecim*>(window)->cancelButton()->click(); });
    int index = 3, length = 4;
    EXPECT_FALSE(messages.SelectVariable(20, index, length));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(length, 4);
}

// The chooser's callback registers a second callback for the error box, with the chooser as its
// parent argument, and then queues an OK click. When the chooser's own event loop runs that click,
// the error box opens over it. Escape closes the box, and a zero-time timer then checks that the
// chooser is still open before cancelling it, so SelectVariable returns false.
TEST(SelectVariable, CheckMessageOpensOverTheChooserAndKeepsItOpen)
{
    ProjectState project;
    QtMessages messages(project);
    QString title, text;
    QString owner;
    bool chooserOpenAfterwards = false;
    onNextModal([&](QWidget* window) {
        auto* chooser = static_cast<TFTusSecim*>(window);
        onNextModal(
            [&, chooser](QWidget* box) {
                title = box->windowTitle();
                text = static_cast<TFuyari*>(box)->shownText();
                owner = box->parentWidget() ? box->parentWidget()->objectName() : QString();
                QTest::keyClick(box->focusWidget(), Qt::Key_Escape);
                // Using the chooser as the timer's context runs this only after the error box's
                // modal loop has ended and control is back in the chooser's loop.
                QTimer::singleShot(0, chooser, [&, chooser] {
                    chooserOpenAfterwards = chooser->isVisible();
                    chooser->cancelButton()->click();
                });
            },
            chooser);
        // Queued, so the click runs after this callback returns and the chooser's exec loop is
        // already running, which lets the inner onNextModal catch the error box.
        QMetaObject::invokeMethod(chooser->okButton(), "click", Qt::QueuedConnection);
    });
    int index = 0, length = 0;
    EXPECT_FALSE(messages.SelectVariable(20, index, length));
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "\nSource variable must be selected...");
    EXPECT_EQ(owner, "TFTusSecim") << "the box belongs to the chooser";
    EXPECT_TRUE(chooserOpenAfterwards);
}
